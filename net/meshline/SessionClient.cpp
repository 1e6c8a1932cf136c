#include "net/meshline/SessionClient.h"

#include <chrono>
#include <cstring>

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include "platform/SessionTimings.h"

namespace meshline {
namespace {


void WriteHeader(char* out, const char* magic, int relay, int length)
{
    std::memcpy(out, magic, 4);
    out[4] = static_cast<char>(relay & 0xFF);
    out[5] = static_cast<char>(relay >> 8 & 0xFF);
    out[6] = static_cast<char>(length & 0xFF);
    out[7] = static_cast<char>(length >> 8 & 0xFF);
}

}  // namespace

CSessionClient::CSessionClient(boost::asio::io_context& io, CMeshline_transport* sink)
    : m_io(io), m_sink(sink), m_socket(io)
{
}

CSessionClient::~CSessionClient()
{
    Disconnect();
}

bool CSessionClient::Connect(const std::string& address, int port)
{
    boost::system::error_code error;
    const auto ip = boost::asio::ip::make_address_v4(address, error);
    if (error || port < 0 || port > 0xFFFF)
        return false;
    m_closed = false;
    m_connecting = true;
    m_connectDone.Reset();
    m_socket.async_connect({ip, static_cast<unsigned short>(port)},
                           [this](const boost::system::error_code& result) { HandleConnect(result); });
    m_ioThread = std::thread([this] { m_io.run(); });
    m_connectDone.Wait(platform::GetSessionTimings().connectWaitMs);
    if (!m_connected)
        return false;
    m_closing = false;
    return true;
}

void CSessionClient::HandleConnect(const boost::system::error_code& error)
{
    if (error) {
        m_connected = false;
        m_closed = true;
    } else {
        m_connected = true;
        m_closed = false;
        StartRead();
    }
    m_connecting = false;
    m_connectDone.Set();
}

int CSessionClient::Send(int frameMode, const char* data, int length)
{
    if (!m_connected)
        return 0;
    if (length < 0 || length > kMaxSendPayload || (length > 0 && !data))
        return 0;
    if (frameMode < 0 || frameMode > 2)
        return 1;
    {
        std::lock_guard lock(m_sendLock);
        m_sendRing.Push(static_cast<std::size_t>(8 + length), [&](SendFrame& frame) {
            WriteHeader(frame.data.data(), frameMode == 0 ? "YOLM" : "YOLR", frameMode == 1 ? 1 : 0, length);
            if (length > 0)
                std::memcpy(frame.data.data() + 8, data, static_cast<std::size_t>(length));
            frame.length = 8 + length;
        });
    }
    boost::asio::post(m_io, [this] {
        std::lock_guard lock(m_sendLock);
        StartWriteLocked();
    });
    return 1;
}

void CSessionClient::StartWriteLocked()
{
    if (!m_writeIdle || m_closed)
        return;
    const SendFrame* node = m_sendRing.Oldest();
    if (!node)
        return;
    m_writeIdle = false;
    boost::asio::async_write(m_socket, boost::asio::buffer(node->data.data(), static_cast<std::size_t>(node->length)),
                             [this](const boost::system::error_code& error, std::size_t) { HandleWrite(error); });
}

void CSessionClient::HandleWrite(const boost::system::error_code& error)
{
    {
        std::lock_guard lock(m_sendLock);
        if (!error) {
            m_sendRing.ReleaseOldest();
            m_writeIdle = true;
            StartWriteLocked();
            return;
        }
    }
    LinkFailed();
}

void CSessionClient::StartRead()
{
    m_socket.async_read_some(boost::asio::buffer(m_readBuffer),
                             [this](const boost::system::error_code& error, std::size_t bytes) {
                                 HandleRead(error, bytes);
                             });
}

void CSessionClient::HandleRead(const boost::system::error_code& error, std::size_t bytes)
{
    if (error) {
        LinkFailed();
        return;
    }
    m_verifier.Append(m_readBuffer.data(), static_cast<int>(bytes));
    while (const auto frame = m_verifier.Next())
        m_sink->OnReceive("", 0, frame->body, frame->length);
    StartRead();
}

void CSessionClient::LinkFailed()
{
    m_connected = false;
    m_closed = true;
    // A read and a write may both fail on one loss; it is reported once.
    if (!m_closing && !m_lossReported.exchange(true))
        m_sink->OnClose();
}

void CSessionClient::Disconnect()
{
    m_closing = true;
    const auto close = [this] {
        boost::system::error_code ignored;
        if (m_socket.is_open())
            m_socket.close(ignored);
    };
    if (m_ioThread.joinable()) {
        boost::asio::post(m_io, close);
        m_ioThread.join();
    }
    close();
    m_connected = false;
}

}  // namespace meshline
