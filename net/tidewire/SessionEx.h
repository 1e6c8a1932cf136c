#pragma once
// ISessionEx: one connection's session. The base class holds what every kind shares:
// the state flags, the send and receive queues, the I/O thread that runs the
// connection's I/O context, and the dispatch thread that hands received blocks up.
// Socket operations run on the I/O thread; callers queue and post. A plain TCP socket
// has two exceptions: a write that finds nothing queued goes from the caller's thread
// (see WriteDirectly), and the dispatch thread reads the socket itself and hands each
// read up at once (see ReadAndDeliver). Blocks waiting to be sent gather in batches
// that the I/O thread takes whole, one per write, once a burst has been queued (see
// AwaitBurstEnd).
//
// A TCP or TLS byte stream is never cut: when the upper layer falls behind by
// kMaxQueuedBlocks received blocks, reading stops until the dispatch thread has
// handed half of them up (the peer is held back by TCP's own flow control; a socket
// its dispatch thread reads is simply not read while an upcall runs), and a
// send that finds kMaxQueuedBlocks blocks waiting is refused. UDP datagrams stand on
// their own, so a UDP backlog of more than kMaxQueuedBlocks is dropped instead.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/error_code.hpp>

#include "common/PktBuffData.h"
#include "net/tidewire/BlockBatch.h"
#include "net/tidewire/BlockQueue.h"
#include "net/tidewire/Tidewire.h"
#include "platform/Sync.h"

namespace tidewire {

class ISessionEx {
public:
    // The largest block a send takes: a maximum frame of the frame layer (8-byte header
    // and 38600 payload bytes).
    static constexpr int kMaxBlockBytes = 38608;
    static constexpr int kReadBytes = 37600;
    static constexpr int kMaxQueuedBlocks = 500;
    // Reading starts again once no more than this many received blocks wait.
    static constexpr int kResumeReadBlocks = kMaxQueuedBlocks / 2;
    // One write takes the waiting blocks up to about this many bytes.
    static constexpr std::size_t kGatherBytes = 4 * kMaxBlockBytes;
    // Sends closer together than this count as one burst (see WriteDirectly).
    static constexpr std::chrono::microseconds kBurstGap{20};
    // The I/O thread writes a burst once no block came for this long (or after at
    // most kMaxBurstWait), see AwaitBurstEnd.
    static constexpr std::chrono::microseconds kBurstQuiet{2};
    static constexpr std::chrono::microseconds kMaxBurstWait{200};
    static constexpr std::chrono::nanoseconds kBurstLook{500};

    ISessionEx(boost::asio::io_context& io, CTidewire_transport* sink);
    virtual ~ISessionEx();
    ISessionEx(const ISessionEx&) = delete;
    ISessionEx& operator=(const ISessionEx&) = delete;

    // The session operations, in their virtual slot order. `host` is the dotted address to
    // use; `requestedHost` is the name the caller asked for.
    virtual int Connect(const std::string& host, const std::string& requestedHost, int port) = 0;
    virtual void AsyncWrite(const char* data, int length) = 0;
    virtual void AsyncRead() = 0;
    virtual void Close() = 0;
    virtual void OnConnected() = 0;
    virtual void OnHandshake() = 0;
    virtual void SetRemote(const std::string& host, int port) = 0;

    void SetConnecting()
    {
        m_connectDone.Reset();
        m_connecting = true;
    }
    void ClearClosing() { m_closing = false; }
    bool IsConnected() const { return m_connected; }
    // Queues a block (see Tidewire_SendPacket); 1 while connected. 0 when
    // kMaxQueuedBlocks blocks already wait: queued bytes are never thrown away.
    int Send(CBlockParts block, int queueLimit);
    // Waits at most `timeoutMs` until every queued block was handed to the socket, or
    // the link was lost or is closing. True when that came about in time.
    bool WaitUntilSent(DWORD timeoutMs);
    // Closes the socket and ends the I/O thread without reporting the loss.
    void Disconnect();
    // Closes the socket on the I/O thread and waits for that thread to end.
    void CloseAndJoin();
    // Waits for the I/O thread to end (after the I/O context was stopped).
    void JoinIoThread();
    // Stops the dispatch thread; no upcall runs after this returns.
    void StopDispatch();

protected:
    // Runs the I/O context on the I/O thread.
    void StartIoThread();
    // TCP connect of `socket` to the dotted address: starts the connect and the I/O
    // thread, then waits up to the connect wait (15000 ms) for OnConnected (and for TLS
    // the handshake) to make the session usable. 1 when connected.
    int ConnectStream(boost::asio::ip::tcp::socket& socket, const std::string& host, int port);
    // The connect (or handshake) finished: usable from now on.
    void MarkConnected(bool socketOpen);
    void ConnectFailed();
    // Hands the socket's reading to the dispatch thread, once its wake descriptor exists.
    bool MakeReaderWake();
    void StartDirectRead(int fd);
    void HandleWrite(const boost::system::error_code& error);
    // False for datagrams: each block is sent on its own.
    virtual bool GathersWrites() const { return true; }
    // The descriptor a caller's thread may write to directly while nothing is queued
    // (plain TCP only); -1 otherwise.
    virtual int DirectWriteHandle() { return -1; }
    // The descriptor the dispatch thread reads itself (plain TCP only), or -1 for a
    // session whose I/O thread reads; asked once the session is connected (I/O thread).
    virtual int DirectReadHandle() { return -1; }
    // Makes the dispatch thread leave a descriptor it reads, and waits until it has, so
    // that the descriptor can be closed (and its number reused) safely. Every Close()
    // of a directly read socket calls this first.
    void ReleaseReader();
    // Writing and reading on a TCP socket or a TLS stream.
    template <typename Stream>
    void WriteAll(Stream& stream, const char* data, int length)
    {
        boost::asio::async_write(stream, boost::asio::buffer(data, static_cast<std::size_t>(length)),
                                 [this](const boost::system::error_code& error, std::size_t) { HandleWrite(error); });
    }
    template <typename Stream>
    void ReadSome(Stream& stream)
    {
        stream.async_read_some(boost::asio::buffer(m_readBuffer),
                               [this](const boost::system::error_code& error, std::size_t bytes) {
                                   HandleReceive(error, bytes);
                               });
    }
    void HandleReceive(const boost::system::error_code& error, std::size_t bytes);
    // Takes the oldest batch of queued blocks and starts writing it, or ends the
    // writer's turn when none wait; I/O thread only.
    void WriteQueued();
    // Waits while callers are still queueing the blocks of a burst; I/O thread only.
    void AwaitBurstEnd();

    boost::asio::io_context& m_io;
    std::array<char, kReadBytes> m_readBuffer{};

private:
    void DispatchLoop();
    bool WaitForDelivery();
    // The dispatch loop of a directly read socket: waits for bytes (or a stop or close)
    // and hands each read up at once, until the socket is closed or lost.
    void ReadAndDeliver();
    // The socket read found the link gone: reported once, unless closing.
    void ReadFailed(int error);
    void WakeDispatch();
    void WakeSentWaiters();
    void ResumeReadingIfDrained();
    int ReceivedBlocks() const { return static_cast<int>(m_receiveQueue.Count()); }
    // Starts the write of what is left of m_writing; false when it is all written.
    bool WriteNextPart();
    // Writes what the kernel takes at once; returns the bytes written. Under m_sendLock.
    std::size_t WriteDirectly(const CBlockParts& block);
    // Closes the socket and lets the I/O thread end once its handlers ran; I/O thread.
    void CloseOnIoThread();
    void LinkLost();
    void ClearQueues();
    bool OnIoThread() const;

    CTidewire_transport* const m_sink;
    std::atomic<bool> m_connecting{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_closing{false};
    CBlockQueue m_sendQueue{kGatherBytes};  // under m_sendLock
    // A write is posted or in flight: the I/O thread takes the queue before it rests.
    // Under m_sendLock.
    bool m_writerActive = false;
    // The blocks being written (I/O thread) and the first of them not yet started.
    CBlockBatch m_writing;
    int m_writeNext = 0;
    // Received blocks, each in just its bytes. The dispatch thread takes a block by
    // swapping buffers with its node, so the bytes are not copied again on the way up.
    common::CPktBlockRing<kMaxBlockBytes> m_receiveQueue;
    std::vector<char> m_delivering;  // dispatch thread
    std::thread m_ioThread;
    // Keeps the I/O thread alive while reading is paused and nothing else is pending.
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_work;
    std::thread m_dispatchThread;
    platform::Event m_connectDone{true, false};
    // The dispatch thread sleeps until a block arrives or it is stopped.
    std::mutex m_dispatchMutex;
    std::condition_variable m_dispatchWake;
    std::atomic<bool> m_stopRequested{false};
    // A directly read socket (see ReadAndDeliver), under m_dispatchMutex: its
    // descriptor (-1 before the connect and once it was released), whether the
    // dispatch thread is inside poll/recv on it, and the event that wakes it from poll
    // to leave the descriptor or stop.
    int m_readFd = -1;
    bool m_readerInFd = false;
    int m_readerWake = -1;
    // Senders waiting for the queue to be written out (WaitUntilSent).
    std::mutex m_sentMutex;
    std::condition_variable m_sentWake;
    bool m_readPaused = false;  // under m_receiveLock
    std::chrono::steady_clock::time_point m_lastSend{};  // end of the last send; under m_sendLock
    std::mutex m_sendLock;
    // The count of bytes ever queued, watched by AwaitBurstEnd; written under m_sendLock,
    // read without it.
    std::atomic<std::uint64_t> m_appendedBytes{0};
    std::mutex m_receiveLock;
};

}  // namespace tidewire
