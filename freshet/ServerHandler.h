#pragma once
// CServerHandler: the request/reply connection to a lookup server (mode 1, the DNS
// hosts at port MSP) or an upgrade server (mode 0, the upgrade hosts at port UPP),
// with its receive thread and the update protocol's commands.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "freshet/UpdateCommands.h"
#include "freshet/MngrSocket.h"
#include "platform/Sync.h"

class CParam;

class CServerHandler : public CMngrSocket {
public:
    static constexpr int MODE_UPGRADE = 0;
    static constexpr int MODE_LOOKUP = 1;
    static constexpr std::size_t kMaxServerPath = 999;    // bytes of a patch or setup path
    static constexpr std::size_t kMaxXMLData = 38399;     // bytes of an XML list sent

    CServerHandler(CParam* param, int mode);
    ~CServerHandler() override;

    // Tries the hosts of the handler's mode in order and starts the receive thread.
    virtual bool Connect();
    // Closes the socket and stops the receive thread.
    virtual void Close();

    // Sends one request; with `wait`, waits up to `timeoutMs` for the reply of the same
    // command and copies it into `reply`. True when sent (and, with `wait`, answered).
    bool SendPacket(WORD command, std::string_view body, stCMD_PKT* reply, bool wait, DWORD timeoutMs);

    int GetMode() const { return m_nMode; }
    // Connected and the server has not closed the connection.
    bool IsLinkUp() const;

    bool GetQueryResult(std::string& body);    // 620
    bool GetQueryResultEx(std::string& body);  // 129
    bool GetCompanyServerInfo();
    bool SendMasterXML();   // 2001
    bool SendProductXML();  // 2002
    bool GetUpdateURL();    // 2003
    bool GetSetupURL();     // 2004
    bool GetSetupExURL();   // 2006

    // The content of a file of the config folder (at most 38399 bytes); empty when the
    // file is missing or the name is not one plain file name.
    std::string SetXMLData(const std::wstring& fileName);

private:
    void ThreadCServer();
    void OnPacket(const stCMD_PKT& packet);
    bool RequestStatus(WORD command, std::string_view body, stCMD_PKT& reply);

    CParam* m_pParam;
    const int m_nMode;
    std::thread m_hThread;
    std::unique_ptr<platform::Event> m_hStopEvent;
    std::unique_ptr<platform::Event> m_hReplyEvent;
    // Wakes the receive thread out of its wait for data when the handler closes.
    const int m_wakeFd;
    std::mutex m_replyMutex;
    stCMD_PKT* m_pReply = nullptr;  // the waiting request's buffer
    WORD m_wAwaited = 0;            // the waiting request's command
    std::atomic<bool> m_bLinkLost{false};
    bool m_bMasterSent = false;
    bool m_bProductSent = false;
};
