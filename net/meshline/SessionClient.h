#pragma once
// CSessionClient: one Meshline connection's TCP session. Socket work runs on the I/O
// thread; callers queue frames and post.
#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "common/PktBuffData.h"
#include "net/meshline/Meshline.h"
#include "net/FrameReassembler.h"
#include "platform/Sync.h"

namespace meshline {

constexpr int kMaxPayload = 38610;  // received
// One frame on the send ring: the 8-byte header and up to kMaxSendPayload bytes. A
// frame keeps its node until its write has completed.
using SendFrame = common::CPktBlock<38612>;
constexpr int kMaxSendPayload = SendFrame::kCapacity - 8;
using MeshFrameReader = net::FrameReassembler<38620, kMaxPayload, kMaxPayload>;

class CSessionClient {
public:
    CSessionClient(boost::asio::io_context& io, CMeshline_transport* sink);
    ~CSessionClient();
    CSessionClient(const CSessionClient&) = delete;
    CSessionClient& operator=(const CSessionClient&) = delete;

    // Connects to the dotted address, waiting at most the connect wait (15000 ms). True
    // when connected.
    bool Connect(const std::string& address, int port);
    int Send(int frameMode, const char* data, int length);
    bool IsConnected() const { return m_connected; }
    // Closes the socket without reporting and waits for the I/O thread.
    void Disconnect();

private:
    void HandleConnect(const boost::system::error_code& error);
    void StartRead();
    void HandleRead(const boost::system::error_code& error, std::size_t bytes);
    void StartWriteLocked();
    void HandleWrite(const boost::system::error_code& error);
    void LinkFailed();

    boost::asio::io_context& m_io;
    CMeshline_transport* const m_sink;
    boost::asio::ip::tcp::socket m_socket;
    std::thread m_ioThread;
    std::atomic<bool> m_connecting{false};
    platform::Event m_connectDone{true, false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_lossReported{false};
    bool m_writeIdle = true;  // under m_sendLock
    std::mutex m_sendLock;
    common::CPktBuffData<SendFrame> m_sendRing;
    std::array<char, kMaxPayload> m_readBuffer{};
    MeshFrameReader m_verifier;
};

}  // namespace meshline
