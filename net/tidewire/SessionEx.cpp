#include "net/tidewire/SessionEx.h"

#include <chrono>

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>

#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"
#include "platform/ThreadPriority.h"

namespace tidewire {
namespace {

constexpr int kDeliveriesPerPass = 20;
constexpr DWORD kDispatchIdleMs = 1;
constexpr auto kConnectPoll = std::chrono::milliseconds(10);

void LogError(const wchar_t* format, const boost::system::error_code& error)
{
    platform::LogWriteln(FALSE, format, error.value(), platform::FromUtf8(error.message()).c_str());
}

}  // namespace

ISessionEx::ISessionEx(boost::asio::io_context& io, CTidewire_transport* sink) : m_io(io), m_sink(sink)
{
    m_dispatchThread = std::thread([this] { DispatchLoop(); });
}

ISessionEx::~ISessionEx()
{
    StopDispatch();
    JoinIoThread();
}

bool ISessionEx::OnIoThread() const
{
    return m_ioThread.get_id() == std::this_thread::get_id();
}

void ISessionEx::StartIoThread()
{
    m_ioThread = std::thread([this] { m_io.run(); });
}

int ISessionEx::ConnectStream(boost::asio::ip::tcp::socket& socket, const std::string& host, int port)
{
    boost::system::error_code error;
    const auto address = boost::asio::ip::make_address_v4(host, error);
    if (error || port < 0 || port > 0xFFFF) {
        ConnectFailed();
        return 0;
    }
    socket.async_connect({address, static_cast<unsigned short>(port)},
                         [this, &socket](const boost::system::error_code& result) {
                             if (result) {
                                 ConnectFailed();
                                 return;
                             }
                             boost::system::error_code ignored;
                             socket.set_option(boost::asio::socket_base::keep_alive(true), ignored);
                             OnConnected();
                         });
    StartIoThread();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectWaitMs);
    while (m_connecting && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kConnectPoll);
    return m_connected ? 1 : 0;
}

void ISessionEx::MarkConnected(bool socketOpen)
{
    if (!socketOpen)
        return;
    m_connecting = false;
    m_connected = true;
    ClearQueues();
    AsyncRead();
}

void ISessionEx::ConnectFailed()
{
    m_connecting = false;
    m_connected = false;
}

void ISessionEx::ClearQueues()
{
    m_sendQueue.Clear();
    m_receiveQueue.Clear();
}

int ISessionEx::Send(const char* data, int length, int queueLimit)
{
    if (!m_connected)
        return 0;
    if (!data || length <= 0 || length > CPktBuffData::kNodeBytes)
        return 0;
    {
        std::lock_guard lock(m_sessionLock);
        if (queueLimit <= 0 || m_sendQueue.Count() <= queueLimit)
            m_sendQueue.Push(data, length);
    }
    boost::asio::post(m_io, [this] { StartNextWrite(); });
    return 1;
}

void ISessionEx::StartNextWrite()
{
    if (m_sending || !m_connected || m_closing)
        return;
    m_sending = true;
    int length = 0;
    bool taken = false;
    {
        std::lock_guard lock(m_sendLock);
        taken = m_sendQueue.Pop(m_staging.data(), length);
        // A consumer this far behind will not catch up: start again with new blocks.
        if (taken && m_sendQueue.Count() > kMaxQueuedBlocks)
            m_sendQueue.Clear();
    }
    if (taken)
        AsyncWrite(m_staging.data(), length);
    else
        m_sending = false;
}

void ISessionEx::HandleWrite(const boost::system::error_code& error)
{
    if (!error) {
        m_sending = false;
        StartNextWrite();
        return;
    }
    m_connected = false;
    LogError(L"ISession::handle_write => error no : %d, error message : %s", error);
    if (!m_closing)
        LinkLost();
}

void ISessionEx::HandleReceive(const boost::system::error_code& error, std::size_t bytes)
{
    if (!error) {
        if (bytes > 0) {
            std::lock_guard lock(m_receiveLock);
            m_receiveQueue.Push(m_readBuffer.data(), static_cast<int>(bytes));
        }
        AsyncRead();
        return;
    }
    LogError(L"ISession::handle_receive => error no : %d, error message : %s", error);
    if (error == boost::asio::error::connection_refused) {
        m_sink->OnConnectRefused();
        AsyncRead();
        return;
    }
    m_connected = false;
    if (!m_closing)
        LinkLost();
}

void ISessionEx::LinkLost()
{
    ClearQueues();
    Disconnect();
    m_sink->OnClose();
}

void ISessionEx::Disconnect()
{
    m_closing = true;
    if (!m_connected)
        return;
    platform::LogWriteln(FALSE, L"ISession::Disconnect() : %d", 1);
    // The socket belongs to the I/O thread while that runs.
    if (OnIoThread())
        Close();
    else
        boost::asio::post(m_io, [this] { Close(); });
    platform::LogWriteln(FALSE, L"ISession::Disconnect() : %d", 2);
    if (!OnIoThread()) {
        JoinIoThread();
        Close();  // in case the I/O thread had already ended; closing twice does nothing
    }
    platform::LogWriteln(FALSE, L"ISession::Disconnect() : %d", 3);
    m_connected = false;
    platform::LogWriteln(FALSE, L"ISession::Disconnect() : %d", 4);
}

void ISessionEx::CloseAndJoin()
{
    boost::asio::post(m_io, [this] { Close(); });
    JoinIoThread();
    Close();
}

void ISessionEx::JoinIoThread()
{
    if (m_ioThread.joinable() && !OnIoThread())
        m_ioThread.join();
}

void ISessionEx::StopDispatch()
{
    if (!m_dispatchThread.joinable())
        return;
    m_stopDispatch.Set();
    m_dispatchThread.join();
}

void ISessionEx::DispatchLoop()
{
    platform::RaiseCurrentThreadPriority();
    for (;;) {
        for (int i = 0; i < kDeliveriesPerPass; ++i) {
            if (!m_connected || !m_receiveQueue.OldestUsed())
                continue;
            int length = 0;
            {
                std::lock_guard lock(m_sessionLock);
                if (!m_receiveQueue.Pop(m_dispatchBuffer.data(), length))
                    length = 0;
            }
            if (length > 0)
                m_sink->OnReceive(L"127.0.0.1", 0, m_dispatchBuffer.data(), length);
        }
        if (m_receiveQueue.Count() > kMaxQueuedBlocks) {
            std::lock_guard lock(m_sessionLock);
            m_receiveQueue.Clear();
        }
        if (m_stopDispatch.Wait(kDispatchIdleMs)) {
            m_stopDispatch.Reset();
            return;
        }
    }
}

}  // namespace tidewire
