#include "net/hallgate/SessionClient.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <utility>

#include "platform/ModuleLog.h"
#include "platform/SessionTimings.h"
#include "platform/TextCodec.h"

using platform::LogWriteln;

namespace hallgate {
namespace {

constexpr int kReconnectTries = 2;
constexpr std::size_t kMaxHostBytes = 63;

platform::SessionTimings Timings() { return platform::GetSessionTimings(); }

// Commands that the server sends on its own; they never answer a request.
constexpr WORD kNotifications[] = {
    3,    7,    30,   31,   32,   33,   55,   56,   61,   65,   66,   67,   69,   73,   77,   82,
    83,   85,   89,   102,  109,  111,  116,  128,  139,  167,  208,  233,  242,  246,  254,  303,
    304,  323,  324,  325,  411,  433,  461,  470,  527,  531,  553,  582,  671,  704,  718,  719,
    721,  752,  854,  898,  1004, 1006, 1605, 1607, 1609, 1612, 1614, 1616, 1618, 1620, 1622, 1628,
    1630, 1632, 1635, 1637, 1639, 1642, 1644, 1646, 1648, 1701, 1703, 1706, 1708, 1710, 1712, 1714,
    1716, 1718, 1801, 1803, 1805, 1809, 1812, 1814, 5001, 6018, 6020, 6022, 6024};
static_assert(std::size(kNotifications) == 93);

// Notifications after which the server takes a dropped session back.
constexpr WORD kAllowReconnect[] = {85, 242};

bool IsNotification(WORD command)
{
    return std::binary_search(std::begin(kNotifications), std::end(kNotifications), command);
}

}  // namespace

std::atomic<int> CSessionClient::s_autoReconnect{0};

CSessionClient::CSessionClient() { LogWriteln(FALSE, L"Hallgate DLL load"); }

CSessionClient::~CSessionClient()
{
    StopReconnect();
    {
        std::lock_guard connect(m_connectMutex);
        StopKeepAlive();
        m_closing = true;
        DropLink();
    }
    LogWriteln(FALSE, L"Hallgate DLL unload");
}

int CSessionClient::ConnectTo(const wchar_t* host, unsigned port)
{
    const std::string narrowHost = host ? platform::ToUtf8(host) : std::string();
    if (narrowHost.empty() || narrowHost.size() > kMaxHostBytes || port > 0xFFFF) {
        LogWriteln(FALSE, L"CSessionClient::ConnectTo() => FAIL : Port = %d", static_cast<int>(port));
        return 0;
    }
    std::lock_guard connect(m_connectMutex);
    if (!IsConnected() && !Open(narrowHost, port))
        return 0;

    m_sessionIdEvent.Reset();
    bool asked;
    {
        std::lock_guard link(m_linkMutex);
        asked = m_link && Linkmere_RequestRCOPID(m_link);
    }
    if (asked && m_sessionIdEvent.Wait(Timings().sessionIdWaitMs))
        return 1;
    CloseLink();
    return 0;
}

// Connects a new link, remembers the first endpoint of the process (reconnects go
// back to it) and starts the link's keep-alive. A link that lost its connection is
// let go first.
bool CSessionClient::Open(const std::string& host, unsigned port)
{
    DropLink();
    m_reconnectAllowed = false;
    {
        // A new connection is never answered with replies meant for the old one.
        std::lock_guard reply(m_replyMutex);
        m_owedReplies.clear();
    }
    void* link = Linkmere_Connect(0, 0, host.c_str(), static_cast<int>(port), this);
    if (!link) {
        LogWriteln(FALSE, L"CSessionClient::ConnectTo() => FAIL : Port = %d", static_cast<int>(port));
        return false;
    }
    {
        std::lock_guard lock(m_linkMutex);
        m_link = link;
    }
    LogWriteln(FALSE, L"CSessionClient::ConnectTo() => RESULT : %d,  Port = %d", Linkmere_IsConnected(link),
               static_cast<int>(port));
    if (m_firstHost.empty()) {
        m_firstHost = host;
        m_firstPort = port;
    }
    StartKeepAlive();
    Touch();
    return true;
}

void CSessionClient::Disconnect()
{
    std::lock_guard connect(m_connectMutex);
    CloseLink();
}

// Stops the keep-alive, says goodbye with "DCON" and lets the link go once the
// goodbye is on its way (or the server has closed the link), waiting at most the
// disconnect pause; the drop that follows is not reported.
void CSessionClient::CloseLink()
{
    StopKeepAlive();
    m_closing = true;
    void* link;
    {
        std::lock_guard lock(m_linkMutex);
        link = m_link;
        if (link)
            Linkmere_SetDCON(link);
    }
    // The handle stays valid: only DropLink frees it, and that runs under the connect
    // lock that every caller of CloseLink holds.
    if (link)
        Linkmere_WaitSent(link, Timings().disconnectPauseMs);
    DropLink();
    m_closing = false;
}

void CSessionClient::DropLink()
{
    void* link;
    {
        std::lock_guard lock(m_linkMutex);
        link = std::exchange(m_link, nullptr);
    }
    if (link)
        Linkmere_Disconnect(link);
}

int CSessionClient::IsConnected()
{
    std::lock_guard lock(m_linkMutex);
    return m_link ? Linkmere_IsConnected(m_link) : 0;
}

int CSessionClient::Request(WORD command, WORD sub, const wchar_t* text, WORD& replyCommand, WORD& replySub,
                            wchar_t* replyText, int& replyChars, bool wait, int timeoutMs)
{
    return RequestUnless(nullptr, command, sub, text, replyCommand, replySub, replyText, replyChars, wait, timeoutMs);
}

int CSessionClient::RequestUnless(const platform::Event* cancel, WORD command, WORD sub, const wchar_t* text,
                                  WORD& replyCommand, WORD& replySub, wchar_t* replyText, int& replyChars, bool wait,
                                  int timeoutMs)
{
    if (m_reconnecting)
        return 0;
    // A request that can be called off does not queue behind another one: the session
    // is busy then, and a disconnect must not wait for that request to end.
    std::unique_lock request(m_requestMutex, std::defer_lock);
    if (cancel) {
        if (!request.try_lock())
            return 0;
    } else {
        request.lock();
    }
    const auto size = WriteCmdPkt(m_request.data(), command, sub, text ? text : L"");
    if (!size)
        return 0;  // the text does not fit into one packet
    {
        std::lock_guard reply(m_replyMutex);
        std::memset(m_reply.data(), 0, m_reply.size());
        m_replySize = 0;
        m_pendingCommand = command;
        m_replyWanted = wait;
        m_replyArrived = false;
        m_replyEvent.Reset();
        // The answer to a request that does not wait is owed from before it leaves,
        // since it may come back before the send returns.
        if (!wait)
            ++m_owedReplies[command];
    }
    bool sent;
    {
        std::lock_guard lock(m_linkMutex);
        sent = m_link && Linkmere_IsConnected(m_link) &&
               Linkmere_SendPacket(m_link, m_request.data(), static_cast<int>(*size), 0);
    }
    if (!sent && !wait) {
        std::lock_guard reply(m_replyMutex);
        ForgetOwedReply(command);
    }
    bool answered = sent && !wait;
    if (sent && wait) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        while (true) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // Checked before each wait: a cancel set before the event was reset above
            // is seen here, a later one wakes the wait.
            if (!(cancel && cancel->IsSet()))
                m_replyEvent.Wait(static_cast<DWORD>(std::max<std::int64_t>(left.count(), 0)));
            std::lock_guard reply(m_replyMutex);
            if (m_replyArrived) {
                answered = true;
                break;
            }
            if (left.count() <= 0 || (cancel && cancel->IsSet()))
                break;
            m_replyEvent.Reset();  // woken for a cancel meant for another request
        }
    }
    std::lock_guard reply(m_replyMutex);
    if (sent && wait && !answered) {
        if (m_replyArrived)
            answered = true;  // came in just as the wait ended
        else
            ++m_owedReplies[command];
    }
    m_pendingCommand = 0;
    m_replyWanted = false;
    if (!answered)
        return 0;
    // Without waiting the cleared buffer gives command 0, sub 0 and no text.
    const auto packet = ReadCmdPkt(m_reply.data(), std::max(m_replySize, kHeaderSize));
    const std::string_view bytes = packet ? TextBeforeZero(packet->text) : std::string_view();
    int chars = 0;
    if (replyText) {
        // The text arrives whole or not at all: a reply that does not fit the
        // caller's PKT_TEXT_LEN characters fails instead of losing its end.
        bool whole = false;
        std::array<wchar_t, PKT_TEXT_LEN + 1>& decoded = m_decoded;
        const std::size_t n = platform::FromUtf8ToBuffer(bytes, decoded.data(), decoded.size(), &whole);
        if (!whole || n + 1 > static_cast<std::size_t>(PKT_TEXT_LEN)) {
            LogWriteln(FALSE, L"CSessionClient::Request() => reply of %d characters does not fit", static_cast<int>(n));
            return 0;
        }
        std::wmemcpy(replyText, decoded.data(), n + 1);
        chars = static_cast<int>(n);
    }
    replyCommand = packet ? packet->command : 0;
    replySub = packet ? packet->sub : 0;
    replyChars = chars;
    Touch();
    return 1;
}

void CSessionClient::OnPacket(const wchar_t*, int, const char* data, int length)
{
    const auto packet = ReadCmdPkt(data, length > 0 ? static_cast<std::size_t>(length) : 0);
    if (!packet)
        return;  // not a whole command packet
    if (IsNotification(packet->command)) {
        if (std::find(std::begin(kAllowReconnect), std::end(kAllowReconnect), packet->command) !=
            std::end(kAllowReconnect))
            m_reconnectAllowed = true;
        const HallgateCallbackFunc callback = m_callback.load();
        if (!callback)
            return;
        std::lock_guard lock(m_notifyMutex);
        int chars = 0;
        m_notifyText[0] = L'\0';
        if (!packet->text.empty() && packet->text.size() < PKT_TEXT_LEN - 1)
            chars = static_cast<int>(
                platform::FromUtf8ToBuffer(TextBeforeZero(packet->text), m_notifyText.data(), m_notifyText.size()));
        callback(packet->command, packet->sub, m_notifyText.data(), chars);
        return;
    }
    std::lock_guard reply(m_replyMutex);
    if (ForgetOwedReply(packet->command))
        return;  // the answer to a request that did not wait or gave up waiting
    if (!m_replyWanted || m_replyArrived || packet->command != m_pendingCommand)
        return;
    m_replySize = kHeaderSize + packet->text.size();
    std::memcpy(m_reply.data(), data, m_replySize);
    m_replyArrived = true;
    m_replyEvent.Set();
}

bool CSessionClient::ForgetOwedReply(WORD command)
{
    const auto owed = m_owedReplies.find(command);
    if (owed == m_owedReplies.end())
        return false;
    if (--owed->second == 0)
        m_owedReplies.erase(owed);
    return true;
}

void CSessionClient::OnRCOPID(DWORD sessionId)
{
    LogWriteln(FALSE, L"CSessionClient::OnRCOPID() => dwSessionID = %d", static_cast<int>(sessionId));
    m_sessionId = sessionId;
    s_autoReconnect = sessionId != 0 ? 1 : 0;
    m_sessionIdEvent.Set();
}

void CSessionClient::OnRCON(DWORD sessionId)
{
    LogWriteln(FALSE, L"CSessionClient::OnRCON() => dwSessionID = %d", static_cast<int>(sessionId));
    m_sessionId = sessionId;
    m_sessionIdEvent.Set();
}

void CSessionClient::OnDCON() { LogWriteln(FALSE, L"CSessionClient::OnDCON()"); }

void CSessionClient::OnClose()
{
    // An explicit disconnect reports nothing; a reconnect under way handles the loss
    // of its own new link.
    if (m_closing || m_reconnecting)
        return;
    if (!m_reconnectAllowed && !s_autoReconnect) {
        ReportLost();
        return;
    }
    m_reconnecting = true;
    StartReconnect();
}

void CSessionClient::StartReconnect()
{
    std::lock_guard lock(m_reconnectMutex);
    if (m_stopReconnect.IsSet())
        return;  // the session is ending
    // The previous reconnect has cleared the reconnecting flag, so it is at its end.
    if (m_reconnectThread.joinable())
        m_reconnectThread.join();
    m_reconnectThread = std::thread(&CSessionClient::ReconnectLoop, this);
}

void CSessionClient::StopReconnect()
{
    std::lock_guard lock(m_reconnectMutex);
    m_stopReconnect.Set();
    m_sessionIdEvent.Set();  // ends a wait for the server's answer
    if (m_reconnectThread.joinable())
        m_reconnectThread.join();
}

void CSessionClient::ReconnectLoop()
{
    LogWriteln(FALSE, L"ThreadReconnect start");
    bool back = false;
    for (int i = 0; i < kReconnectTries && !back; ++i) {
        if (m_stopReconnect.Wait(Timings().reconnectPauseMs))
            break;
        back = Reconnect();
    }
    m_reconnecting = false;
    if (!back && !m_stopReconnect.IsSet())
        ReportLost();
}

// One reconnect try: a new link to the first endpoint, then "RCON" with the old id.
bool CSessionClient::Reconnect()
{
    std::lock_guard connect(m_connectMutex);
    LogWriteln(FALSE, L"CSessionClient::Reconnect(MAIN) => 시작");
    StopKeepAlive();
    DropLink();
    LogWriteln(FALSE, L"CSessionClient::Reconnect(MAIN) => 기존정보 삭제");
    if (m_stopReconnect.IsSet() || m_firstHost.empty() || !Open(m_firstHost, m_firstPort)) {
        LogWriteln(FALSE, L"CSessionClient::Reconnect() => 서버연결 실패");
        return false;
    }
    m_sessionIdEvent.Reset();
    // A stop asked for before the reset must not be missed (StopReconnect sets the
    // flag before the event).
    const bool stopping = m_stopReconnect.IsSet();
    if (!stopping) {
        std::lock_guard lock(m_linkMutex);
        if (m_link)
            Linkmere_RequestRCON(m_link, m_sessionId.load());
    }
    if (!stopping && m_sessionIdEvent.Wait(Timings().sessionIdWaitMs) && !m_stopReconnect.IsSet() &&
        m_sessionId != 0) {
        LogWriteln(FALSE, L"CSessionClient::Reconnect(MAIN) => 재 접속 성공");
        return true;
    }
    LogWriteln(FALSE, L"CSessionClient::Reconnect(MAIN) => 재 접속 요구 실패");
    CloseLink();
    return false;
}

void CSessionClient::ReportLost()
{
    if (const HallgateCallbackFunc callback = m_callback.load())
        callback(CMD_CONNECTION_LOST, 0, nullptr, 0);
}

void CSessionClient::StartKeepAlive()
{
    StopKeepAlive();
    m_keepAliveStop = std::make_unique<platform::Event>(true, false);
    m_keepAlive = std::thread(&CSessionClient::KeepAliveLoop, this, m_keepAliveStop.get());
}

void CSessionClient::StopKeepAlive()
{
    if (!m_keepAlive.joinable())
        return;
    m_keepAliveStop->Set();
    // A keep-alive waiting for its answer gives up at once: the goodbye that follows
    // must not wait for a server that is slow to answer.
    m_replyEvent.Set();
    m_keepAlive.join();
    m_keepAliveStop.reset();
}

// ThreadAliveChecker: after the start delay (10 s), once a check interval (1 s), a
// keep-alive when the session has been idle for more than the idle time (10 s).
void CSessionClient::KeepAliveLoop(platform::Event* stop)
{
    LogWriteln(FALSE, L"ThreadAliveChecker start");
    const platform::SessionTimings timings = Timings();
    if (!stop->Wait(timings.keepAliveStartMs)) {
        while (!stop->Wait(timings.keepAliveCheckMs)) {
            if (m_reconnecting || platform::GetTickCount() - m_lastActivity.load() <= timings.keepAliveIdleMs)
                continue;
            WORD replyCommand = 0;
            WORD replySub = 0;
            int replyChars = 0;
            RequestUnless(stop, CMD_KEEP_ALIVE, CMD_SUB_REQUEST, nullptr, replyCommand, replySub, nullptr, replyChars,
                          true, timings.keepAliveReplyMs);
        }
    }
    LogWriteln(FALSE, L"ThreadAliveChecker Killed");
}

}  // namespace hallgate
