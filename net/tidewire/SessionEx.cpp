#include "net/tidewire/SessionEx.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>

#include "platform/ModuleLog.h"
#include "platform/SessionTimings.h"
#include "platform/TextCodec.h"
#include "platform/ThreadPriority.h"

namespace tidewire {
namespace {

constexpr int kDeliveriesPerPass = 20;

// Tells the processor that this thread spins (and lets a sibling thread run).
inline void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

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
    if (m_readerWake >= 0)
        ::close(m_readerWake);
}

bool ISessionEx::OnIoThread() const
{
    return m_ioThread.get_id() == std::this_thread::get_id();
}

void ISessionEx::StartIoThread()
{
    m_work.emplace(m_io.get_executor());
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
                             // Blocks go out as they are handed over, not held for coalescing
                             // (bursts are gathered by the queue instead, see WriteDirectly).
                             socket.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
                             OnConnected();
                         });
    StartIoThread();
    m_connectDone.Wait(platform::GetSessionTimings().connectWaitMs);
    return m_connected ? 1 : 0;
}

void ISessionEx::MarkConnected(bool socketOpen)
{
    if (!socketOpen) {
        m_connectDone.Set();
        return;
    }
    const int readFd = DirectReadHandle();
    // A socket the dispatch thread reads needs the descriptor that wakes it to stop.
    if (readFd >= 0 && !MakeReaderWake()) {
        ConnectFailed();
        return;
    }
    m_connecting = false;
    m_connected = true;
    ClearQueues();
    if (readFd >= 0)
        StartDirectRead(readFd);
    else
        AsyncRead();
    m_connectDone.Set();
}

bool ISessionEx::MakeReaderWake()
{
    std::lock_guard lock(m_dispatchMutex);
    if (m_readerWake < 0)
        m_readerWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return m_readerWake >= 0;
}

void ISessionEx::StartDirectRead(int fd)
{
    {
        std::lock_guard lock(m_dispatchMutex);
        m_readFd = fd;
    }
    m_dispatchWake.notify_all();
}

void ISessionEx::ConnectFailed()
{
    m_connecting = false;
    m_connected = false;
    m_connectDone.Set();
}

void ISessionEx::ClearQueues()
{
    {
        std::lock_guard lock(m_sendLock);
        m_sendQueue.Clear();
        m_writerActive = false;
    }
    std::lock_guard lock(m_receiveLock);
    m_receiveQueue.Clear();
    m_readPaused = false;
}

int ISessionEx::Send(CBlockParts block, int queueLimit)
{
    if (!m_connected)
        return 0;
    if (block.Size() == 0 || block.Size() > static_cast<std::size_t>(kMaxBlockBytes))
        return 0;
    {
        // Whether the I/O thread is writing, and so will take the queue, is decided under
        // the send lock, together with the append.
        std::lock_guard lock(m_sendLock);
        const int waiting = m_sendQueue.Count();
        // The caller's own limit drops the new block and still counts as sent.
        if (queueLimit > 0 && waiting > queueLimit)
            return 1;
        // A peer this far behind gets no more: the caller learns it from the result,
        // and nothing already queued is lost.
        if (waiting >= kMaxQueuedBlocks)
            return 0;
        // A block that finds nothing queued and no write under way either starts a
        // burst or stands alone: it goes to the socket at once (WriteDirectly), unless
        // it comes within kBurstGap of the end of the previous send, which makes it part
        // of a burst still being sent. Every later block of a burst finds the queue
        // busy and is queued, so the I/O thread sends the rest of the burst in gathered
        // writes. The gap is counted from the end of the previous send, so that a slow
        // system call does not make every block of a burst look like a block of its own.
        if (waiting == 0 && !m_writerActive) {
            const auto now = std::chrono::steady_clock::now();
            const bool inBurst = now - m_lastSend < kBurstGap;
            m_lastSend = now;
            if (!inBurst) {
                const std::size_t written = WriteDirectly(block);
                m_lastSend = std::chrono::steady_clock::now();
                if (written == block.Size())
                    return 1;
                block.DropFront(written);
            }
        }
        m_sendQueue.Append(block);
        m_appendedBytes.store(m_appendedBytes.load(std::memory_order_relaxed) + block.Size(),
                              std::memory_order_relaxed);
        // A writer that is active takes this block with the next write; only an idle
        // one is woken, so a burst costs one wake-up however many blocks it has.
        if (m_writerActive)
            return 1;
        m_writerActive = true;
    }
    boost::asio::post(m_io, [this] { WriteQueued(); });
    return 1;
}

bool ISessionEx::WaitUntilSent(DWORD timeoutMs)
{
    std::unique_lock lock(m_sentMutex);
    return m_sentWake.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        if (!m_connected || m_closing)
            return true;
        std::lock_guard send(m_sendLock);
        return m_sendQueue.Empty() && !m_writerActive;
    });
}

void ISessionEx::WakeSentWaiters()
{
    // Taking the mutex orders this wake after the waiter's last look at the state.
    { std::lock_guard lock(m_sentMutex); }
    m_sentWake.notify_all();
}

std::size_t ISessionEx::WriteDirectly(const CBlockParts& block)
{
    // Called under the send lock. With nothing queued and no write in flight, the kernel's
    // send buffer is the end of the line: the bytes go there at once from the caller's
    // thread, without waking the I/O thread. Whatever the kernel does not take (or an
    // error, which the I/O thread's write then reports) goes through the queue.
    const int fd = DirectWriteHandle();
    if (fd < 0 || m_writerActive || m_closing || !m_connected)
        return 0;
    iovec parts[2] = {{const_cast<char*>(block.first.data()), block.first.size()},
                      {const_cast<char*>(block.second.data()), block.second.size()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = block.second.empty() ? 1 : 2;
    const ssize_t n = ::sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void ISessionEx::AwaitBurstEnd()
{
    // The caller appends a block in a fraction of a microsecond, while waking this
    // thread takes tens of them: the I/O thread usually starts while a burst is still
    // being queued. It waits until no block came for kBurstQuiet, a batch's worth came,
    // or kMaxBurstWait passed, so the burst leaves in one write instead of racing the
    // caller for the queue block by block. It looks at the count every kBurstLook
    // only: each look takes the count's cache line away from the caller.
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const std::uint64_t first = m_appendedBytes.load(std::memory_order_relaxed);
    std::uint64_t seen = first;
    auto quietFrom = start;
    auto now = start;
    for (;;) {
        const auto look = now + kBurstLook;
        while ((now = Clock::now()) < look)
            SpinPause();
        const std::uint64_t appended = m_appendedBytes.load(std::memory_order_relaxed);
        if (appended != seen) {
            seen = appended;
            quietFrom = now;
            if (appended - first >= kGatherBytes)
                return;
        } else if (now - quietFrom >= kBurstQuiet) {
            return;
        }
        if (now - start >= kMaxBurstWait)
            return;
    }
}

void ISessionEx::WriteQueued()
{
    if (!m_connected || m_closing)
        return;
    if (GathersWrites())
        AwaitBurstEnd();
    m_writing.Clear();
    {
        // The blocks waiting go into this write a batch at a time, each with one swap.
        // A queue found empty ends the writer's turn under the same lock, so a block
        // appended after this look wakes the writer again; it also ends the burst, and
        // a block that follows within kBurstGap is still counted in it.
        std::lock_guard lock(m_sendLock);
        m_writerActive = m_sendQueue.TakeOldest(m_writing);
        if (!m_writerActive)
            m_lastSend = std::chrono::steady_clock::now();
    }
    m_writeNext = 0;
    if (!WriteNextPart())
        WakeSentWaiters();
}

bool ISessionEx::WriteNextPart()
{
    if (m_writeNext >= m_writing.Count()) {
        m_writing.Clear();
        return false;
    }
    // A stream takes the whole batch in one write; datagrams go one at a time.
    const std::span<const char> part = GathersWrites() ? m_writing.All() : m_writing.Block(m_writeNext);
    m_writeNext = GathersWrites() ? m_writing.Count() : m_writeNext + 1;
    AsyncWrite(part.data(), static_cast<int>(part.size()));
    return true;
}

void ISessionEx::HandleWrite(const boost::system::error_code& error)
{
    if (!error) {
        // A closing session starts no further write (WriteQueued stops there too).
        if (m_closing || !WriteNextPart())
            WriteQueued();
        return;
    }
    m_connected = false;
    WakeSentWaiters();
    LogError(L"ISession::handle_write => error no : %d, error message : %s", error);
    LinkLost();
}

void ISessionEx::HandleReceive(const boost::system::error_code& error, std::size_t bytes)
{
    if (!error) {
        bool pause = false;
        if (bytes > 0) {
            std::lock_guard lock(m_receiveLock);
            m_receiveQueue.Push(m_readBuffer.data(), static_cast<int>(bytes));
            // A stream is held back, never cut: the next read starts once the
            // dispatch thread has caught up (ResumeReadingIfDrained).
            if (GathersWrites() && ReceivedBlocks() >= kMaxQueuedBlocks)
                pause = m_readPaused = true;
        }
        WakeDispatch();
        if (!pause)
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
    WakeSentWaiters();
    LinkLost();
}

void ISessionEx::LinkLost()
{
    // The reader and the writer can find the link gone at the same time, and a local
    // disconnect may be under way: whoever marks the session closing first decides, so
    // the loss is reported once and never after a disconnect.
    if (m_closing.exchange(true))
        return;
    ClearQueues();
    Disconnect();
    m_sink->OnClose();
}

void ISessionEx::Disconnect()
{
    m_closing = true;
    WakeSentWaiters();
    if (!m_connected)
        return;
    platform::LogWriteln(FALSE, L"ISession::Disconnect() : %d", 1);
    // The socket belongs to the I/O thread while that runs.
    if (OnIoThread())
        CloseOnIoThread();
    else
        boost::asio::post(m_io, [this] { CloseOnIoThread(); });
    platform::LogWriteln(FALSE, L"ISession::Disconnect() : %d", 2);
    if (!OnIoThread()) {
        JoinIoThread();
        std::lock_guard lock(m_sendLock);
        Close();  // in case the I/O thread had already ended; closing twice does nothing
    }
    platform::LogWriteln(FALSE, L"ISession::Disconnect() : %d", 3);
    m_connected = false;
    platform::LogWriteln(FALSE, L"ISession::Disconnect() : %d", 4);
}

void ISessionEx::CloseOnIoThread()
{
    {
        // A direct write never goes to a descriptor that is closed (and maybe reused).
        std::lock_guard lock(m_sendLock);
        Close();
    }
    m_work.reset();
}

void ISessionEx::CloseAndJoin()
{
    boost::asio::post(m_io, [this] { CloseOnIoThread(); });
    JoinIoThread();
    std::lock_guard lock(m_sendLock);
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
    {
        std::lock_guard lock(m_dispatchMutex);
        m_stopRequested = true;
        if (m_readerWake >= 0)
            ::eventfd_write(m_readerWake, 1);
    }
    m_dispatchWake.notify_all();
    // Asked from inside an upcall, the stop takes effect when the upcall returns; the
    // thread is joined by whoever stops it from outside (at the latest the destructor).
    if (m_dispatchThread.get_id() != std::this_thread::get_id())
        m_dispatchThread.join();
}

void ISessionEx::ReleaseReader()
{
    std::unique_lock lock(m_dispatchMutex);
    if (m_readFd < 0)
        return;
    m_readFd = -1;
    ::eventfd_write(m_readerWake, 1);
    // Inside an upcall the dispatch thread is not in the descriptor.
    if (m_dispatchThread.get_id() != std::this_thread::get_id())
        m_dispatchWake.wait(lock, [this] { return !m_readerInFd; });
}

void ISessionEx::WakeDispatch()
{
    // Taking the mutex orders this wake after the waiter's last look at the queue.
    { std::lock_guard lock(m_dispatchMutex); }
    m_dispatchWake.notify_one();
}

bool ISessionEx::WaitForDelivery()
{
    std::unique_lock lock(m_dispatchMutex);
    m_dispatchWake.wait(lock, [this] {
        return m_stopRequested || (m_connected && (m_readFd >= 0 || m_receiveQueue.OldestUsed()));
    });
    return !m_stopRequested;
}

void ISessionEx::ResumeReadingIfDrained()
{
    {
        std::lock_guard lock(m_receiveLock);
        if (!m_readPaused || ReceivedBlocks() > kResumeReadBlocks)
            return;
        m_readPaused = false;
    }
    boost::asio::post(m_io, [this] {
        if (m_connected && !m_closing)
            AsyncRead();
    });
}

// Hands received blocks up in arrival order, at most kDeliveriesPerPass per pass,
// and sleeps while none wait. Nothing is handed up once a stop was asked for.
void ISessionEx::DispatchLoop()
{
    platform::RaiseCurrentThreadPriority();
    while (WaitForDelivery()) {
        ReadAndDeliver();
        for (int i = 0; i < kDeliveriesPerPass && !m_stopRequested && m_connected; ++i) {
            if (!m_receiveQueue.Pop(m_delivering))
                break;
            ResumeReadingIfDrained();
            const int length = static_cast<int>(m_delivering.size());
            m_sink->OnReceive(L"127.0.0.1", 0, m_delivering.data(), length);
        }
        // Datagrams stand alone: an upper layer this far behind loses the backlog.
        if (!GathersWrites() && ReceivedBlocks() > kMaxQueuedBlocks) {
            std::lock_guard lock(m_receiveLock);
            m_receiveQueue.Clear();
        }
    }
}

// A plain TCP socket is read here, on the dispatch thread, and each read is handed up
// at once: no hand-over between threads per read, and no read while an upcall runs,
// so a slow upper layer holds the peer back through TCP's own flow control. The
// thread is inside the descriptor (poll and recv) only while m_readerInFd is set;
// ReleaseReader wakes it from there before the descriptor is closed.
void ISessionEx::ReadAndDeliver()
{
    for (;;) {
        int fd = -1;
        int wake = -1;
        {
            std::lock_guard lock(m_dispatchMutex);
            if (m_stopRequested || m_readFd < 0)
                return;
            fd = m_readFd;
            wake = m_readerWake;
            m_readerInFd = true;
        }
        pollfd waits[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        ssize_t bytes = -1;
        int error = EINTR;
        if (::poll(waits, 2, -1) > 0 && waits[1].revents == 0) {
            bytes = ::recv(fd, m_readBuffer.data(), m_readBuffer.size(), MSG_DONTWAIT);
            error = bytes < 0 ? errno : 0;
        }
        const bool retry = bytes < 0 && (error == EINTR || error == EAGAIN || error == EWOULDBLOCK);
        const bool lost = !retry && bytes <= 0 && error != ECONNREFUSED;
        {
            std::lock_guard lock(m_dispatchMutex);
            m_readerInFd = false;
            // A read that found the link gone leaves the descriptor for good.
            if (lost)
                m_readFd = -1;
        }
        m_dispatchWake.notify_all();
        if (lost) {
            ReadFailed(error);
            return;
        }
        if (bytes > 0 && !m_stopRequested && m_connected)
            m_sink->OnReceive(L"127.0.0.1", 0, m_readBuffer.data(), static_cast<int>(bytes));
        else if (bytes < 0 && error == ECONNREFUSED)
            m_sink->OnConnectRefused();
    }
}

void ISessionEx::ReadFailed(int error)
{
    const boost::system::error_code code =
        error == 0 ? boost::system::error_code(boost::asio::error::eof)
                   : boost::system::error_code(error, boost::system::system_category());
    LogError(L"ISession::handle_receive => error no : %d, error message : %s", code);
    m_connected = false;
    WakeSentWaiters();
    LinkLost();
}

}  // namespace tidewire
