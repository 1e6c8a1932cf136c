#include "freshet/ServerHandler.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <fstream>

#include "common/PktParser.h"
#include "common/SqlText.h"
#include "freshet/AnsiText.h"
#include "freshet/Param.h"
#include "freshet/Timing.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

namespace {

// Only without a wake descriptor (eventfd refused) does the receive thread look for
// the stop event this often.
constexpr int kStopPollMs = 10;
constexpr std::size_t kReceiveChunk = 4096;

std::wstring W(std::string_view text) { return AnsiToWide(text); }

// A reply body as a text: up to its first zero byte.
std::string_view TextOf(std::string_view body)
{
    const auto nul = body.find('\0');
    return nul == std::string_view::npos ? body : body.substr(0, nul);
}

}  // namespace

CServerHandler::CServerHandler(CParam* param, int mode)
    : m_pParam(param), m_nMode(mode), m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

CServerHandler::~CServerHandler()
{
    Close();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

bool CServerHandler::IsLinkUp() const { return IsConnected() && !m_bLinkLost; }

bool CServerHandler::Connect()
{
    Close();
    SetProxy(m_pParam->GetProxyType(), WideToAnsi(m_pParam->GetProxyHost()), m_pParam->GetProxyPort(),
             WideToAnsi(m_pParam->GetProxyUser()), WideToAnsi(m_pParam->GetProxyPass()));
    const bool lookup = m_nMode == MODE_LOOKUP;
    const auto& hosts = lookup ? m_pParam->GetDNSHosts() : m_pParam->GetUpgradeHosts();
    const WORD port = lookup ? m_pParam->GetMSPort() : m_pParam->GetUpPort();
    bool connected = false;
    for (const std::wstring& host : hosts) {
        SetTarget(WideToAnsi(host), port);
        connected = CMngrSocket::Connect();
        platform::LogWriteln(FALSE, L"Connect() : %s:%d", host.c_str(), static_cast<int>(port));
        if (connected) {
            if (!lookup)
                m_pParam->SetUpgradeHostConnected(host);
            break;
        }
    }
    if (!connected)
        return false;
    if (!m_hReplyEvent)
        m_hReplyEvent = std::make_unique<platform::Event>(true);
    if (!m_hStopEvent)
        m_hStopEvent = std::make_unique<platform::Event>(true);
    m_hStopEvent->Reset();
    m_bLinkLost = false;
    m_bMasterSent = false;
    m_bProductSent = false;
    m_hThread = std::thread([this] { ThreadCServer(); });
    return true;
}

void CServerHandler::Close()
{
    if (m_hThread.joinable()) {
        m_hStopEvent->Set();
        // The receive thread sleeps in poll until data comes or this wakes it.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
        m_hThread.join();
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t m = ::read(m_wakeFd, &count, sizeof count);
    }
    CloseSocket();
    m_bLinkLost = false;
}

void CServerHandler::ThreadCServer()
{
    CCmdPktReader reader([this](const stCMD_PKT& packet) { OnPacket(packet); });
    const int fd = m_hSocket;
    BYTE chunk[kReceiveChunk];
    while (!m_hStopEvent->IsSet()) {
        // Sleeps until the server sends or Close wakes the thread: idle costs nothing.
        pollfd p[2] = {{fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        const int ready = poll(p, m_wakeFd >= 0 ? 2 : 1, m_wakeFd >= 0 ? -1 : kStopPollMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0 || !(p[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            // The server closed or reset the connection: a waiting request fails now.
            platform::LogWriteln(FALSE, L"SocketError");
            {
                std::lock_guard lock(m_replyMutex);
                m_bLinkLost = true;
                m_hReplyEvent->Set();
            }
            m_hStopEvent->Set();
            break;
        }
        reader.Feed(chunk, static_cast<std::size_t>(n));
    }
    m_hStopEvent->Reset();
    platform::LogWriteln(FALSE, L"ThreadCServer kill thread");
}

void CServerHandler::OnPacket(const stCMD_PKT& packet)
{
    std::lock_guard lock(m_replyMutex);
    // Only the reply of the waiting request's command ends its wait.
    if (!m_pReply || packet.command != m_wAwaited)
        return;
    m_pReply->command = packet.command;
    m_pReply->ucCmdSub = packet.ucCmdSub;
    m_pReply->reserved = packet.reserved;
    m_pReply->length = packet.length;
    std::memcpy(m_pReply->body, packet.body, packet.length);
    m_pReply = nullptr;
    m_hReplyEvent->Set();
}

bool CServerHandler::SendPacket(WORD command, std::string_view body, stCMD_PKT* reply, bool wait, DWORD timeoutMs)
{
    if (!IsLinkUp() || (wait && !reply))
        return false;
    const std::string packet = BuildCmdPkt(command, CMD_SUB_REQUEST, body);
    if (packet.empty()) {
        platform::LogWriteln(FALSE, L"CServerHandler::SendPacket : command=%d body too long (%d)",
                             static_cast<int>(command), static_cast<int>(body.size()));
        return false;
    }
    const FreshetTiming timing = GetFreshetTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(timing.requestDelayMs));
    {
        std::lock_guard lock(m_replyMutex);
        m_pReply = wait ? reply : nullptr;
        m_wAwaited = command;
        m_hReplyEvent->Reset();
    }
    const auto unregister = [this] {
        std::lock_guard lock(m_replyMutex);
        m_pReply = nullptr;
    };
    pollfd p{m_hSocket, POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(timing.writableWaitMs)) == 1 && (p.revents & POLLOUT)) {
        if (!CMngrSocket::SendPacket(packet.data(), packet.size())) {
            unregister();
            return false;
        }
    }
    if (!wait) {
        unregister();
        return true;
    }
    m_hReplyEvent->Wait(timeoutMs);
    std::lock_guard lock(m_replyMutex);
    // The receive thread clears the registration when it delivers the reply.
    const bool answered = wait && m_pReply == nullptr && !m_bLinkLost;
    m_pReply = nullptr;
    return answered;
}

bool CServerHandler::RequestStatus(WORD command, std::string_view body, stCMD_PKT& reply)
{
    reply.command = 0;
    reply.ucCmdSub = 0;
    reply.length = 0;
    return SendPacket(command, body, &reply, true, m_pParam->GetTimeOut());
}

bool CServerHandler::GetQueryResult(std::string& body)
{
    body.clear();
    if (!IsLinkUp())
        return false;
    const std::wstring sql =
        platform::FormatW(L"select serverip,checkerversion from companyserverinfo where companycode='%s'",
                          SqlQuoted(m_pParam->GetDNSCode()).c_str());
    const std::string request = WideToAnsi(sql) + "\x01" "2" "\x02";
    auto reply = std::make_unique<stCMD_PKT>();
    const bool answered = RequestStatus(CMD_QUERY_RESULT, request, *reply);
    if (answered && reply->ucCmdSub == CMD_SUB_SUCCESS && reply->length > 0) {
        body.assign(reply->Body());
        return true;
    }
    platform::LogWriteln(FALSE, L"GetQueryResult failed SendPacket(%d) receive=%s", static_cast<int>(reply->ucCmdSub),
                         W(TextOf(reply->Body())).c_str());
    return false;
}

bool CServerHandler::GetQueryResultEx(std::string& body)
{
    body.clear();
    if (!IsLinkUp())
        return false;
    const std::string request = WideToAnsi(m_pParam->GetDNSCode()) + "\x02";
    auto reply = std::make_unique<stCMD_PKT>();
    const bool answered = RequestStatus(CMD_QUERY_RESULT_EX, request, *reply);
    if (answered && reply->ucCmdSub == CMD_SUB_SUCCESS && reply->length > 0) {
        body.assign(reply->Body());
        return true;
    }
    platform::LogWriteln(FALSE, L"GetQueryResultEx failed SendPacket(%d) receive=%s", static_cast<int>(reply->ucCmdSub),
                         W(TextOf(reply->Body())).c_str());
    return false;
}

bool CServerHandler::GetCompanyServerInfo()
{
    m_pParam->SetServerIP(L"");
    if (!IsLinkUp())
        return false;
    std::string body;
    switch (m_pParam->GetQueryType()) {
    case 1:
        if (!GetQueryResultEx(body))
            return false;
        break;
    case 2:
        body = GetHost() + "\x01\x02";
        break;
    default:
        if (!GetQueryResult(body))
            return false;
        break;
    }
    CPktParserA parser;
    parser.Parse(body.data(), static_cast<int>(body.size()));
    if (parser.GetCount() == 0)
        return false;
    const std::wstring address = W(parser.GetAt(0));
    platform::LogWriteln(FALSE, L"GetCompanyServerInfo SendPacket : 0=%s", address.c_str());
    // An address that does not fit its field is refused rather than cut.
    if (address.size() >= CParam::kServerIPLen)
        return false;
    m_pParam->SetServerIP(address);
    return true;
}

std::string CServerHandler::SetXMLData(const std::wstring& fileName)
{
    const std::wstring folder = m_pParam->GetConfigPath();
    const std::wstring path = folder.empty() ? std::wstring() : folder + L"/" + fileName;
    std::string content;
    std::ifstream in;
    if (platform::IsSafeName(fileName) && !folder.empty())
        in.open(platform::ToUtf8(path), std::ios::binary);
    if (!in) {
        platform::LogWriteln(FALSE, L"SetXMLData failed : hFile=%x szXMLFile=%s path=%s", 0xFFFFFFFFu,
                             fileName.c_str(), path.c_str());
        return content;
    }
    content.resize(kMaxXMLData);
    in.read(content.data(), static_cast<std::streamsize>(kMaxXMLData));
    content.resize(static_cast<std::size_t>(in.gcount()));
    return content;
}

bool CServerHandler::SendMasterXML()
{
    m_bMasterSent = false;
    if (!IsLinkUp())
        return false;
    const std::wstring name =
        platform::FormatW(L"master_%d", static_cast<int>(m_pParam->GetProductType())) + L".xml";
    const std::string body = WideToAnsi(name) + "\x01" + SetXMLData(name) + "\x02";
    auto reply = std::make_unique<stCMD_PKT>();
    const bool answered = RequestStatus(CMD_MASTER_XML, body, *reply);
    platform::LogWriteln(FALSE, L"SendMasterXML result = %d", answered ? static_cast<int>(reply->ucCmdSub) : -1);
    m_bMasterSent = answered && reply->ucCmdSub == CMD_SUB_SUCCESS;
    return m_bMasterSent;
}

bool CServerHandler::SendProductXML()
{
    m_bProductSent = false;
    if (!IsLinkUp())
        return false;
    const std::wstring name = platform::FormatW(L"%s.xml", m_pParam->GetProductID());
    const std::string body = WideToAnsi(name) + "\x01" + SetXMLData(name) + "\x02";
    auto reply = std::make_unique<stCMD_PKT>();
    const bool answered = RequestStatus(CMD_PRODUCT_XML, body, *reply);
    platform::LogWriteln(FALSE, L"SendProductXML result = %d", answered ? static_cast<int>(reply->ucCmdSub) : -1);
    m_bProductSent = answered && reply->ucCmdSub == CMD_SUB_SUCCESS;
    return m_bProductSent;
}

bool CServerHandler::GetUpdateURL()
{
    m_pParam->SetPatchURL(L"");
    if (!IsLinkUp())
        return false;
    if (!m_bMasterSent || !m_bProductSent) {
        platform::LogWriteln(FALSE, L"CServerHandler::GetUpdateURL : the file lists were not accepted");
        return false;
    }
    auto reply = std::make_unique<stCMD_PKT>();
    const bool answered = RequestStatus(CMD_UPDATE_URL, {}, *reply);
    const std::string_view path = TextOf(reply->Body());
    bool ok = false;
    if (answered && reply->ucCmdSub == CMD_SUB_SUCCESS && path.size() <= kMaxServerPath) {
        m_pParam->SetPatchURL(W(path));
        ok = true;
    } else if (answered && reply->ucCmdSub == CMD_SUB_NOTHING) {
        ok = true;
    }
    platform::LogWriteln(FALSE, L"CServerHandler::GetUpdateURL : ucCmdSub=%d SetPatchURL=%s",
                         static_cast<int>(reply->ucCmdSub), m_pParam->GetPatchURL().c_str());
    return ok;
}

bool CServerHandler::GetSetupURL()
{
    m_pParam->SetSetupURL(L"");
    if (!IsLinkUp())
        return false;
    const std::string body = WideToAnsi(m_pParam->GetProductID()) + "\x02";
    auto reply = std::make_unique<stCMD_PKT>();
    const bool answered = RequestStatus(CMD_SETUP_URL, body, *reply);
    const std::string_view path = TextOf(reply->Body());
    if (answered && reply->ucCmdSub == CMD_SUB_SUCCESS && path.size() <= kMaxServerPath) {
        m_pParam->SetSetupURL(W(path));
        return true;
    }
    platform::LogWriteln(FALSE, L"GetSetupURL SendPacket(%d) receive failed =%s", static_cast<int>(reply->ucCmdSub),
                         W(path).c_str());
    return false;
}

bool CServerHandler::GetSetupExURL()
{
    m_pParam->SetSetupURL(L"");
    if (!IsLinkUp())
        return false;
    if (!m_bMasterSent || !m_bProductSent) {
        platform::LogWriteln(FALSE, L"CServerHandler::GetSetupExURL : the file lists were not accepted");
        return false;
    }
    const std::string body = WideToAnsi(m_pParam->GetProductID()) + "\x02";
    auto reply = std::make_unique<stCMD_PKT>();
    const bool answered = RequestStatus(CMD_SETUP_EX_URL, body, *reply);
    if (answered && (reply->ucCmdSub == CMD_SUB_SUCCESS || reply->ucCmdSub == CMD_SUB_NOTHING))
        return true;
    if (answered && reply->ucCmdSub == CMD_SUB_INSTALLER)
        return GetSetupURL();
    platform::LogWriteln(FALSE, L"GetSetupExURL SendPacket(%d) receive failed =%s", static_cast<int>(reply->ucCmdSub),
                         W(TextOf(reply->Body())).c_str());
    return false;
}
