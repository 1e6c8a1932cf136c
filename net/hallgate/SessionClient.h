#pragma once
// The process's one classroom session over a Linkmere connection.
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net/hallgate/CmdPkt.h"
#include "net/hallgate/Hallgate.h"
#include "net/linkmere/Linkmere.h"
#include "common/PktParser.h"
#include "platform/Sync.h"

namespace hallgate {

class CSessionClient final : public CLinkmere_transport {
public:
    CSessionClient();
    ~CSessionClient();
    CSessionClient(const CSessionClient&) = delete;
    CSessionClient& operator=(const CSessionClient&) = delete;

    int ConnectTo(const wchar_t* host, unsigned port);
    void Disconnect();
    int Request(WORD command, WORD sub, const wchar_t* text, WORD& replyCommand, WORD& replySub, wchar_t* replyText,
                int& replyChars, bool wait, int timeoutMs);
    int IsConnected();
    void SetCallback(HallgateCallbackFunc callback) { m_callback.store(callback); }

    // Set by Hallgate_SetUseAutoReconnect and by every session-id answer.
    static std::atomic<int> s_autoReconnect;

    void OnPacket(const wchar_t* host, int port, const char* data, int length) override;
    void OnRCOPID(DWORD sessionId) override;
    void OnRCON(DWORD sessionId) override;
    void OnDCON() override;
    void OnClose() override;

private:
    // Request that is left out while another request is under way, and gives up its
    // wait for the reply once `cancel` is set.
    int RequestUnless(const platform::Event* cancel, WORD command, WORD sub, const wchar_t* text, WORD& replyCommand,
                      WORD& replySub, wchar_t* replyText, int& replyChars, bool wait, int timeoutMs);
    bool Open(const std::string& host, unsigned port);
    void CloseLink();
    void DropLink();
    void StartKeepAlive();
    void StopKeepAlive();
    void KeepAliveLoop(platform::Event* stop);
    void StartReconnect();
    void StopReconnect();
    void ReconnectLoop();
    bool Reconnect();
    void ReportLost();
    void Touch() { m_lastActivity.store(platform::GetTickCount()); }
    // Takes one owed reply of `command` off the count; false when none is owed.
    // Called with m_replyMutex held.
    bool ForgetOwedReply(WORD command);

    // Serialises requests (the keep-alive included).
    std::mutex m_requestMutex;
    // Serialises connect, disconnect and reconnect against each other.
    std::mutex m_connectMutex;
    // Guards the link handle while it is used or replaced.
    std::mutex m_linkMutex;
    void* m_link = nullptr;

    // The awaited reply: written by the dispatch thread, read by the requester.
    std::mutex m_replyMutex;
    WORD m_pendingCommand = 0;
    // Replies still owed, by command, to requests that did not wait or timed out: each
    // is dropped when it comes, so it never answers a later request of the same command.
    std::map<WORD, int> m_owedReplies;
    bool m_replyWanted = false;
    bool m_replyArrived = false;
    platform::Event m_replyEvent{true, false};
    platform::Event m_sessionIdEvent{true, false};
    std::atomic<DWORD> m_sessionId{0};

    std::atomic<bool> m_reconnectAllowed{false};
    std::atomic<bool> m_reconnecting{false};
    std::atomic<bool> m_closing{false};
    std::atomic<DWORD> m_lastActivity{0};
    std::atomic<HallgateCallbackFunc> m_callback{nullptr};

    std::string m_firstHost;
    unsigned m_firstPort = 0;

    std::thread m_keepAlive;
    std::unique_ptr<platform::Event> m_keepAliveStop;

    // The one reconnect thread, owned by the session: stopped and joined before a new
    // one starts and when the session ends.
    std::mutex m_reconnectMutex;
    std::thread m_reconnectThread;
    platform::Event m_stopReconnect{true, false};

    std::array<char, kMaxPacket> m_request{};
    std::array<char, kMaxPacket> m_reply{};
    // The reply text decoded; one character more than the caller's buffer, so that a
    // text that does not fit is told apart from one that does.
    std::array<wchar_t, PKT_TEXT_LEN + 1> m_decoded{};
    std::size_t m_replySize = 0;
    std::mutex m_notifyMutex;
    std::array<wchar_t, PKT_TEXT_LEN> m_notifyText{};
};

}  // namespace hallgate
