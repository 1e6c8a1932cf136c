#pragma once
// The plain TCP session. Its I/O thread connects; from then on the descriptor is the
// session's own, outside the I/O context's event loop: the dispatch thread reads it, a
// caller writes to it directly while nothing is queued, and the I/O thread writes what
// callers queue. Only while the kernel takes no more does the I/O thread watch the
// socket (through a copy of the descriptor) to go on writing, so bytes that arrive do
// not wake it.
#include <optional>
#include <span>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include "net/tidewire/SessionEx.h"

namespace tidewire {

class CSessionClient final : public ISessionEx {
public:
    CSessionClient(boost::asio::io_context& io, CTidewire_transport* sink);
    ~CSessionClient() override;

    int Connect(const std::string& host, const std::string& requestedHost, int port) override;
    void AsyncWrite(const char* data, int length) override;
    void AsyncRead() override;
    void Close() override;
    void OnConnected() override;
    void OnHandshake() override {}
    void SetRemote(const std::string&, int) override {}
    int DirectWriteHandle() override { return m_fd; }
    int DirectReadHandle() override { return m_fd; }

private:
    // Writes what is left of m_unwritten; I/O thread.
    void WriteOn();
    // Goes on with WriteOn once the kernel takes bytes again.
    void WaitUntilWritable();

    boost::asio::ip::tcp::socket m_socket;  // until connected
    int m_fd = -1;                          // once connected; changed on the I/O thread under the send lock
    std::span<const char> m_unwritten;      // I/O thread
    std::optional<boost::asio::posix::stream_descriptor> m_writeWatch;  // I/O thread
};

}  // namespace tidewire
