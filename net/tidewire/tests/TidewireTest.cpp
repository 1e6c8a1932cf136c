#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/ip/udp.hpp>

#include "net/tidewire/BlockBatch.h"
#include "net/tidewire/Tidewire.h"
#include "net/tidewire/tests/RecordingSink.h"
#include "platform/SessionTimings.h"
#include "testing/LoopbackPeer.h"
#include "testing/ThreadStates.h"

namespace {

using Ms = std::chrono::milliseconds;
constexpr int kBlock = 38600;

// A block of `size` bytes that carries its number in the first four bytes.
std::string NumberedBlock(std::uint32_t number, std::size_t size)
{
    std::string block(size, static_cast<char>('a' + number % 26));
    std::memcpy(block.data(), &number, sizeof number);
    return block;
}
std::uint32_t BlockNumber(const std::string& bytes, std::size_t offset = 0)
{
    std::uint32_t number = 0;
    std::memcpy(&number, bytes.data() + offset, sizeof number);
    return number;
}

struct Connection {
    void* handle = nullptr;
    ~Connection() { Tidewire_Disconnect(handle); }
};

TEST(TidewireTcp, ExchangesBlocksBothWaysInOrder)
{
    LoopbackPeer peer;
    RecordingSink sink;
    Connection c{Tidewire_Connect(0, "localhost", peer.Port(), &sink)};
    ASSERT_NE(c.handle, nullptr);
    ASSERT_TRUE(peer.Accept());
    EXPECT_EQ(Tidewire_IsConnected(c.handle), 1);

    const std::string sent[] = {"abc", std::string(1, '\0'), NumberedBlock(7, 38608), "tail"};
    std::string expected;
    for (const auto& block : sent) {
        EXPECT_EQ(Tidewire_SendPacket(c.handle, block.data(), static_cast<int>(block.size()), 0), 1);
        expected += block;
    }
    EXPECT_EQ(peer.Read(expected.size()), expected);

    // Blocks the transport cannot carry are refused, not cut.
    const std::string tooLong(38609, 'x');
    EXPECT_EQ(Tidewire_SendPacket(c.handle, tooLong.data(), 38609, 0), 0);
    EXPECT_EQ(Tidewire_SendPacket(c.handle, "x", 0, 0), 0);
    EXPECT_EQ(Tidewire_SendPacket(c.handle, nullptr, 5, 0), 0);
    EXPECT_EQ(Tidewire_SendPacket(nullptr, "x", 1, 0), 0);

    std::string incoming;
    for (std::uint32_t i = 0; i < 20; ++i)
        incoming += NumberedBlock(i, 10000);
    peer.Write(incoming);
    ASSERT_TRUE(sink.WaitForBytes(incoming.size()));
    EXPECT_EQ(sink.Bytes(), incoming);
    EXPECT_TRUE(sink.HostsOk());

    // The disconnect has stopped the connection's threads when it returns, so
    // nothing can be reported after it.
    Tidewire_Disconnect(c.handle);
    c.handle = nullptr;
    EXPECT_TRUE(peer.SeesEndOfStream());
    EXPECT_EQ(sink.Closed(), 0);
}

TEST(TidewireTcp, FailedConnectsReturnNull)
{
    LoopbackPeer closed;
    const int refusedPort = closed.Port();
    closed.StopListening();
    RecordingSink sink;
    const struct {
        const char* name;
        const char* host;
        int port;
        CTidewire_transport* sink;
    } cases[] = {
        {"refused", "127.0.0.1", refusedPort, &sink},
        {"unresolvable name", "no-such-host.invalid", 80, &sink},
        {"bad address", "999.1.1.1", 80, &sink},
        {"empty host", "", 80, &sink},
        {"host over 63 characters", "a123456789012345678901234567890123456789012345678901234567890123", 80, &sink},
        {"port out of range", "127.0.0.1", 70000, &sink},
        {"no sink", "127.0.0.1", refusedPort, nullptr},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Tidewire_Connect(0, t.host, t.port, t.sink), nullptr);
        EXPECT_LT(std::chrono::steady_clock::now() - start, Ms(3000));
    }
    EXPECT_EQ(Tidewire_Connect(0, nullptr, 80, &sink), nullptr);
    EXPECT_EQ(sink.Closed(), 0);
    EXPECT_EQ(Tidewire_IsConnected(nullptr), 0);
    Tidewire_Disconnect(nullptr);
}

TEST(TidewireTcp, LostLinkIsReportedOnceAndDisconnectAfterItReportsNothing)
{
    LoopbackPeer peer;
    RecordingSink sink;
    Connection c{Tidewire_Connect(0, "127.0.0.1", peer.Port(), &sink)};
    ASSERT_NE(c.handle, nullptr);
    ASSERT_TRUE(peer.Accept());
    peer.Close();

    ASSERT_TRUE(sink.WaitForClose());
    EXPECT_EQ(Tidewire_IsConnected(c.handle), 0);
    EXPECT_EQ(Tidewire_SendPacket(c.handle, "x", 1, 0), 0);
    // Every report the connection's threads could make has been made once the
    // disconnect has stopped them.
    Tidewire_Disconnect(c.handle);
    c.handle = nullptr;
    EXPECT_EQ(sink.Closed(), 1);
}

// Bytes the client has written into the kernel: its unsent or unacknowledged send
// queue plus what waits unread at the peer.
class KernelBytes {
public:
    KernelBytes(LoopbackPeer& peer)
        : m_peerFd(peer.Socket().native_handle()), m_clientFd(peer.ClientSocketInThisProcess())
    {
    }
    bool Found() const { return m_clientFd >= 0; }
    long Now() const
    {
        int unsent = 0;
        int unread = 0;
        ioctl(m_clientFd, SIOCOUTQ, &unsent);
        ioctl(m_peerFd, FIONREAD, &unread);
        return static_cast<long>(unsent) + unread;
    }
    // Bytes the peer wrote that wait unread at the client.
    long UnreadByClient() const
    {
        int unread = 0;
        ioctl(m_clientFd, FIONREAD, &unread);
        return unread;
    }

private:
    int m_peerFd;
    int m_clientFd;
};

// Sends numbered blocks one at a time to a peer that reads nothing, until the kernel
// takes no more of one: once the connection's threads sleep with the last block not all
// in the kernel, it is being written (the write waits for room). The blocks sent, or 0
// when the write never stalled.
std::uint32_t SendUntilStalled(void* handle, const ThreadIds& transport, const KernelBytes& kernel)
{
    for (std::uint32_t sent = 0; sent < 2000;) {
        const std::string block = NumberedBlock(sent, kBlock);
        if (Tidewire_SendPacket(handle, block.data(), kBlock, 0) != 1)
            return 0;
        ++sent;
        const long all = long(sent) * kBlock;
        bool taken = false;
        if (!WaitWhileAsleep(transport, [&] {
                taken = kernel.Now() >= all;
                return true;
            }, Ms(10000)))
            return 0;
        if (!taken)
            return sent;
    }
    return 0;
}

// A connection to a peer with a small receive buffer, so that its writes stall early
// once the peer stops reading, with the connection's own threads and the kernel's byte
// counts at hand.
struct StallableLink {
    LoopbackPeer peer{4096};
    RecordingSink sink;
    Connection c;
    ThreadIds transport;
    std::unique_ptr<KernelBytes> kernel;

    // True once the peer has accepted and the client's socket is found.
    bool Open()
    {
        const ThreadIds before = TaskIds();
        c.handle = Tidewire_Connect(0, "127.0.0.1", peer.Port(), &sink);
        if (!c.handle || !peer.Accept())
            return false;
        transport = NewTaskIds(before);
        kernel = std::make_unique<KernelBytes>(peer);
        return kernel->Found();
    }
};

TEST(TidewireTcp, QueueLimitDropsNewBlocksWhileAWriteIsStalled)
{
    const struct {
        int limit;
        int kept;  // of 10 blocks sent while the write is stalled
    } cases[] = {{0, 10}, {-1, 10}, {1, 2}, {3, 4}};
    for (const auto& t : cases) {
        SCOPED_TRACE("queue limit " + std::to_string(t.limit));
        StallableLink link;
        ASSERT_TRUE(link.Open());
        void* const handle = link.c.handle;

        // The peer reads nothing: the write stalls, and nothing waits in the queue.
        const std::uint32_t sent = SendUntilStalled(handle, link.transport, *link.kernel);
        ASSERT_GT(sent, 0u);
        for (std::uint32_t i = 0; i < 10; ++i) {
            const std::string block = NumberedBlock(sent + i, kBlock);
            EXPECT_EQ(Tidewire_SendPacket(handle, block.data(), kBlock, t.limit), 1);
        }
        // One last block that no limit drops ends what the peer reads.
        const std::uint32_t last = 99999;
        ASSERT_EQ(Tidewire_SendPacket(handle, NumberedBlock(last, kBlock).data(), kBlock, 0), 1);

        const std::size_t blocks = sent + t.kept;
        const std::string received = link.peer.Read((blocks + 1) * kBlock, Ms(20000));
        ASSERT_EQ(received.size(), (blocks + 1) * kBlock);
        for (std::size_t i = 0; i < blocks; ++i)
            ASSERT_EQ(BlockNumber(received, i * kBlock), i);
        EXPECT_EQ(BlockNumber(received, blocks * kBlock), last) << "more blocks were kept";
    }
}

// Bytes `count` long, each position carrying a value of its own, so that a gap or a
// repeat anywhere changes the text.
std::string PatternedBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    std::uint32_t state = 0x12345678;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

TEST(TidewireTcp, AStreamIsHeldBackNeverCutWhenTheReceiverFallsBehind)
{
    // The sink holds its first delivery while a fast peer writes far more than 500
    // reads' worth; every byte must still come up, in order, once the sink goes on.
    LoopbackPeer peer;
    RecordingSink sink;
    platform::Event gate(true, false);
    sink.HoldDeliveriesAt(&gate);
    const ThreadIds before = TaskIds();
    Connection c{Tidewire_Connect(0, "127.0.0.1", peer.Port(), &sink)};
    ASSERT_NE(c.handle, nullptr);
    ASSERT_TRUE(peer.Accept());
    const ThreadIds transport = NewTaskIds(before);
    const KernelBytes kernel(peer);
    ASSERT_TRUE(kernel.Found());

    const std::string flood = PatternedBytes(24u << 20);
    std::atomic<bool> allWritten{false};
    std::thread writer([&] {
        constexpr std::size_t kChunk = 256 * 1024;
        boost::system::error_code error;
        for (std::size_t at = 0; at < flood.size() && !error; at += kChunk)
            boost::asio::write(peer.Socket(), boost::asio::buffer(flood.data() + at, std::min(kChunk, flood.size() - at)),
                               error);
        allWritten = true;
    });
    // The reader stops taking bytes once 500 blocks wait: the connection's threads
    // then sleep while bytes wait unread (unless the writer got everything out first).
    EXPECT_TRUE(WaitWhileAsleep(transport, [&] { return allWritten || kernel.UnreadByClient() > 0; }, Ms(30000)))
        << "the connection went on reading";
    gate.Set();
    const bool all = sink.WaitForBytes(flood.size(), Ms(60000));
    writer.join();
    ASSERT_TRUE(all) << sink.Bytes().size() << " of " << flood.size() << " bytes arrived";
    EXPECT_TRUE(sink.Bytes() == flood) << "the stream arrived with a gap";
    EXPECT_EQ(sink.Closed(), 0);
}

TEST(TidewireTcp, SendsBeyondFiveHundredWaitingBlocksAreRefusedAndNothingQueuedIsLost)
{
    LoopbackPeer peer(4096);
    RecordingSink sink;
    Connection c{Tidewire_Connect(0, "127.0.0.1", peer.Port(), &sink)};
    ASSERT_NE(c.handle, nullptr);
    ASSERT_TRUE(peer.Accept());

    // The peer reads nothing: the kernel fills, then the queue.
    std::uint32_t accepted = 0;
    int refused = 0;
    for (std::uint32_t i = 0; i < 700 && refused == 0; ++i) {
        const std::string block = NumberedBlock(accepted, kBlock);
        if (Tidewire_SendPacket(c.handle, block.data(), kBlock, 0) == 1)
            ++accepted;
        else
            ++refused;
    }
    EXPECT_EQ(refused, 1) << "the send queue never refused a block";
    EXPECT_GE(accepted, 500u);
    EXPECT_EQ(Tidewire_IsConnected(c.handle), 1);

    const std::string received = peer.Read(std::size_t(accepted) * kBlock, Ms(30000));
    ASSERT_EQ(received.size(), std::size_t(accepted) * kBlock);
    for (std::uint32_t i = 0; i < accepted; ++i)
        ASSERT_EQ(BlockNumber(received, std::size_t(i) * kBlock), i) << "block " << i;
}

TEST(TidewireTcp, AStalledConnectDelaysNoOtherConnection)
{
    LoopbackPeer healthyPeer;
    RecordingSink healthySink;
    Connection healthy{Tidewire_Connect(0, "127.0.0.1", healthyPeer.Port(), &healthySink)};
    ASSERT_NE(healthy.handle, nullptr);
    ASSERT_TRUE(healthyPeer.Accept());

    // A TLS connect to a peer that accepts and then never answers the handshake
    // waits the whole connect time.
    platform::SessionTimings timings;
    timings.connectWaitMs = 800;
    platform::SetSessionTimings(timings);
    Tidewire_Init("/nonexistent/ca.pem");
    LoopbackPeer silent;
    RecordingSink silentSink;
    auto stalled = std::async(std::launch::async, [&] { return Tidewire_Connect(0, "127.0.0.1", silent.Port(), &silentSink); });
    ASSERT_TRUE(silent.Accept());
    // The client's first handshake bytes: it now waits for the answer.
    ASSERT_TRUE(LoopbackPeer::WaitReadable(silent.Socket().native_handle(), Ms(5000)));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Tidewire_SendPacket(healthy.handle, "ping", 4, 0), 1);
    EXPECT_EQ(Tidewire_IsConnected(healthy.handle), 1);
    EXPECT_EQ(healthyPeer.Read(4, Ms(1000)), "ping");
    EXPECT_LT(std::chrono::steady_clock::now() - start, Ms(1000));

    EXPECT_EQ(stalled.get(), nullptr);
    Tidewire_Init(nullptr);
    platform::SetSessionTimings({});
}

TEST(TidewireTcp, ASendFromTheCallbackDoesNotDeadlockADisconnect)
{
    // The callback sends on its own connection while another thread disconnects it.
    struct SendingSink final : CTidewire_transport {
        void OnReceive(const wchar_t*, int, const char*, int) override
        {
            entered.Set();
            gate.Wait(5000);
            Tidewire_SendPacket(handle, "echo", 4, 0);
        }
        void OnConnectRefused() override {}
        void OnClose() override {}
        void* handle = nullptr;
        platform::Event entered{true, false};
        platform::Event gate{true, false};
    };
    LoopbackPeer peer;
    auto sink = std::make_unique<SendingSink>();
    sink->handle = Tidewire_Connect(0, "127.0.0.1", peer.Port(), sink.get());
    ASSERT_NE(sink->handle, nullptr);
    ASSERT_TRUE(peer.Accept());
    peer.Write("x");
    ASSERT_TRUE(sink->entered.Wait(5000));

    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    std::atomic<int> disconnecting{0};
    std::thread([handle = sink->handle, done, &disconnecting] {
        disconnecting = CurrentTaskId();
        Tidewire_Disconnect(handle);
        done->set_value();
    }).detach();
    // The disconnect has marked the connection closed and waits for the callback to
    // return (the handle lives until then).
    ASSERT_TRUE(WaitWhileAsleep({}, [&] {
        const int id = disconnecting.load();
        if (!id || Tidewire_IsConnected(sink->handle) != 0)
            return false;
        const auto state = ReadTaskState(id);
        return state && state->state == 'S';
    }, Ms(5000)));
    sink->gate.Set();
    if (finished.wait_for(Ms(5000)) != std::future_status::ready) {
        sink.release();  // still in use by the stuck threads
        FAIL() << "Tidewire_Disconnect and the callback's send wait for each other";
    }
}

// CPU time of the whole process, in milliseconds.
double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

TEST(TidewireTcp, IdleConnectionsUseNoProcessorTime)
{
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    std::vector<std::unique_ptr<RecordingSink>> sinks;
    std::vector<Connection> connections(10);
    const ThreadIds before = TaskIds();
    for (auto& c : connections) {
        peers.push_back(std::make_unique<LoopbackPeer>());
        sinks.push_back(std::make_unique<RecordingSink>());
        c.handle = Tidewire_Connect(0, "127.0.0.1", peers.back()->Port(), sinks.back().get());
        ASSERT_NE(c.handle, nullptr);
        ASSERT_TRUE(peers.back()->Accept());
    }
    // Once the connections' threads have gone to sleep, they stay asleep: measured
    // over half a second, ten dispatch threads polling every millisecond would cost
    // well over 50 ms.
    const ThreadIds transport = NewTaskIds(before);
    ASSERT_TRUE(WaitWhileAsleep(transport, [] { return true; }, Ms(5000)));
    const double cpuBefore = ProcessCpuMs();
    std::this_thread::sleep_for(Ms(500));
    EXPECT_LT(ProcessCpuMs() - cpuBefore, 20.0);
}

// A sink that records which threads its upcalls come from, and can hold an upcall
// until released (to find the dispatch thread inside one).
class ThreadRecordingSink final : public CTidewire_transport {
public:
    void OnReceive(const wchar_t*, int, const char* data, int length) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_threads.insert(std::this_thread::get_id());
            m_bytes.append(data, static_cast<std::size_t>(length));
        }
        entered.Set();
        if (m_holdFirst.exchange(false))
            release.Wait(10000);
        m_changed.notify_all();
    }
    void OnConnectRefused() override {}
    void OnClose() override
    {
        std::lock_guard lock(m_mutex);
        m_threads.insert(std::this_thread::get_id());
        ++m_closed;
        m_changed.notify_all();
    }
    void HoldFirstDelivery() { m_holdFirst = true; }
    bool WaitForClose(Ms timeout = Ms(5000))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_closed > 0; });
    }
    std::string Bytes() const { std::lock_guard lock(m_mutex); return m_bytes; }
    int Closed() const { std::lock_guard lock(m_mutex); return m_closed; }
    std::size_t Threads() const { std::lock_guard lock(m_mutex); return m_threads.size(); }

    platform::Event entered{true, false};
    platform::Event release{true, false};

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::thread::id> m_threads;
    std::string m_bytes;
    int m_closed = 0;
    std::atomic<bool> m_holdFirst{false};
};

// A plain TCP connection's dispatch thread reads the socket itself. A loss it finds is
// reported once, from that same thread, after what came before it was handed up:
// whether the thread waits for bytes when the link goes or is inside a slow upcall,
// and whether the peer closes the link or resets it.
TEST(TidewireTcp, ALossFoundByTheReaderIsReportedOnceFromTheDispatchThreadAfterTheBytesBeforeIt)
{
    const struct {
        const char* name;
        bool reset;
        bool inUpcall;
    } cases[] = {{"closed while the reader waits", false, false},
                 {"reset while the reader waits", true, false},
                 {"closed during an upcall", false, true},
                 {"reset during an upcall", true, true}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        LoopbackPeer peer;
        ThreadRecordingSink sink;
        if (t.inUpcall)
            sink.HoldFirstDelivery();
        Connection c{Tidewire_Connect(0, "127.0.0.1", peer.Port(), &sink)};
        ASSERT_NE(c.handle, nullptr);
        ASSERT_TRUE(peer.Accept());
        peer.Write("first");
        ASSERT_TRUE(sink.entered.Wait(5000));
        if (!t.inUpcall)
            ASSERT_TRUE(peer.WaitUntilClientHasRead());
        peer.Write("second");
        if (t.reset)
            peer.Socket().set_option(boost::asio::socket_base::linger(true, 0));
        peer.Close();
        sink.release.Set();

        ASSERT_TRUE(sink.WaitForClose());
        const std::string received = sink.Bytes();
        if (t.reset)
            EXPECT_EQ(std::string_view("firstsecond").substr(0, received.size()), received);
        else
            EXPECT_EQ(received, "firstsecond");
        EXPECT_EQ(sink.Threads(), 1u) << "upcalls came from more than one thread";
        EXPECT_EQ(Tidewire_IsConnected(c.handle), 0);
        Tidewire_Disconnect(c.handle);
        c.handle = nullptr;
        EXPECT_EQ(sink.Closed(), 1);
    }
}

// The connection owns its socket's descriptor (and, while a write waits for room, a
// copy of it): however it ends, none is left open.
TEST(TidewireTcp, EveryWayOfEndingLeavesNoDescriptorOpen)
{
    auto openDescriptors = [] {
        std::error_code ec;
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd", ec),
                             std::filesystem::directory_iterator());
    };
    enum class Ending { Disconnect, PeerClosed, DisconnectWhileAWriteWaits };
    for (const Ending ending : {Ending::Disconnect, Ending::PeerClosed, Ending::DisconnectWhileAWriteWaits}) {
        SCOPED_TRACE(static_cast<int>(ending));
        const auto before = openDescriptors();
        {
            StallableLink link;
            ASSERT_TRUE(link.Open());
            if (ending == Ending::PeerClosed) {
                link.peer.Close();
                ASSERT_TRUE(link.sink.WaitForClose());
            }
            if (ending == Ending::DisconnectWhileAWriteWaits)
                ASSERT_GT(SendUntilStalled(link.c.handle, link.transport, *link.kernel), 0u);
        }
        EXPECT_EQ(openDescriptors(), before);
    }
}

// A block can come in two parts (a frame's header and its payload): they leave back to
// back as one block, also when the kernel takes only some of it at once.
TEST(TidewireTcp, SendPartsSendsBothPartsAsOneBlock)
{
    // A peer with a small receive buffer: the kernel takes a large block in pieces.
    StallableLink link;
    ASSERT_TRUE(link.Open());
    LoopbackPeer& peer = link.peer;
    void* const handle = link.c.handle;
    const std::string big = PatternedBytes(38600);
    const struct {
        const char* first;
        int firstLength;
        const char* second;
        int secondLength;
        int result;
        std::string sent;
    } cases[] = {
        {"head", 4, "body", 4, 1, "headbody"},
        {"alone", 5, nullptr, 0, 1, "alone"},
        {"h", 1, "", 0, 1, "h"},
        {"HEADER!!", 8, big.data(), 38600, 1, "HEADER!!" + big},
        {"HEADER!!", 8, big.data(), 38601, 0, ""},  // over one block in all
        {nullptr, 0, "body", 4, 0, ""},
        {"head", 4, nullptr, 4, 0, ""},
        {"head", 4, "body", -1, 0, ""},
    };
    std::string expected;
    for (const auto& t : cases) {
        SCOPED_TRACE(t.sent.substr(0, 12));
        EXPECT_EQ(Tidewire_SendParts(handle, t.first, t.firstLength, t.second, t.secondLength, 0), t.result);
        expected += t.sent;
    }
    EXPECT_EQ(Tidewire_SendParts(nullptr, "head", 4, "body", 4, 0), 0);
    const std::string received = peer.Read(expected.size());
    EXPECT_TRUE(received == expected) << received.size() << " of " << expected.size() << " bytes";

    // What the kernel did not take of a block is queued from where the write stopped,
    // in either part.
    const std::string head = "0123456789";
    const std::string body = "abcdefghij";
    for (std::size_t taken = 0; taken <= head.size() + body.size(); ++taken) {
        tidewire::CBlockParts parts{head, body};
        parts.DropFront(taken);
        EXPECT_EQ(std::string(parts.first.begin(), parts.first.end()) + std::string(parts.second.begin(), parts.second.end()),
                  (head + body).substr(taken))
            << taken << " bytes taken";
    }
}

// UDP peer on 127.0.0.1 with bounded waits.
class UdpPeer {
public:
    UdpPeer() : m_socket(m_io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0}) {}
    int Port() const { return m_socket.local_endpoint().port(); }
    std::string Receive(Ms timeout = Ms(2000))
    {
        if (!LoopbackPeer::WaitReadable(m_socket.native_handle(), timeout))
            return "<nothing>";
        char buffer[65536];
        const std::size_t n = m_socket.receive_from(boost::asio::buffer(buffer), m_last);
        return std::string(buffer, n);
    }
    void ReplyToLast(const std::string& bytes) { m_socket.send_to(boost::asio::buffer(bytes), m_last); }

private:
    boost::asio::io_context m_io;
    boost::asio::ip::udp::socket m_socket;
    boost::asio::ip::udp::endpoint m_last;
};

TEST(TidewireUdp, SendsOnlyAfterSetRemoteNetAndReceivesFromThePeer)
{
    UdpPeer peer;
    RecordingSink sink;
    const ThreadIds before = TaskIds();
    Connection c{Tidewire_Connect(1, "anything", 0, &sink)};
    ASSERT_NE(c.handle, nullptr);
    const ThreadIds transport = NewTaskIds(before);
    EXPECT_EQ(Tidewire_IsConnected(c.handle), 1);

    // A block with nowhere to go is dropped once the connection's threads have dealt
    // with it; the connection stays usable and the block is not sent later.
    EXPECT_EQ(Tidewire_SendPacket(c.handle, "early", 5, 0), 1);
    ASSERT_TRUE(WaitWhileAsleep(transport, [] { return true; }, Ms(5000)));
    EXPECT_EQ(Tidewire_IsConnected(c.handle), 1);
    Tidewire_SetRemoteNet(c.handle, "127.0.0.1", peer.Port());
    EXPECT_EQ(Tidewire_SendPacket(c.handle, "one", 3, 0), 1);
    EXPECT_EQ(peer.Receive(), "one");
    EXPECT_EQ(Tidewire_IsConnected(c.handle), 1);

    peer.ReplyToLast("pong");
    ASSERT_TRUE(sink.WaitForBlocks(1));
    EXPECT_EQ(sink.Blocks()[0], "pong");

    // A destination that is not a numeric address leaves the last one in place.
    Tidewire_SetRemoteNet(c.handle, "localhost", 9);
    EXPECT_EQ(Tidewire_SendPacket(c.handle, "two", 3, 0), 1);
    EXPECT_EQ(peer.Receive(), "two");
    EXPECT_EQ(sink.Closed(), 0);
}

TEST(TidewireUdp, ABurstGoesOutAsOneDatagramPerBlockInOrder)
{
    UdpPeer peer;
    RecordingSink sink;
    Connection c{Tidewire_Connect(1, "127.0.0.1", 0, &sink)};
    ASSERT_NE(c.handle, nullptr);
    Tidewire_SetRemoteNet(c.handle, "127.0.0.1", peer.Port());
    std::vector<std::string> burst;
    for (std::uint32_t i = 0; i < 60; ++i)
        burst.push_back(NumberedBlock(i, 4 + i * 37 % 1400));
    for (const auto& block : burst)
        ASSERT_EQ(Tidewire_SendPacket(c.handle, block.data(), int(block.size()), 0), 1);
    for (const auto& block : burst)
        ASSERT_EQ(peer.Receive(), block) << "datagram " << BlockNumber(block);
}

TEST(TidewireUdp, DispatchDropsABacklogOfMoreThan500Blocks)
{
    UdpPeer peer;
    RecordingSink sink;
    platform::Event gate(true, false);
    sink.HoldDeliveriesAt(&gate);
    const ThreadIds before = TaskIds();
    Connection c{Tidewire_Connect(1, "127.0.0.1", 0, &sink)};
    ASSERT_NE(c.handle, nullptr);
    const ThreadIds transport = NewTaskIds(before);
    Tidewire_SetRemoteNet(c.handle, "127.0.0.1", peer.Port());
    ASSERT_EQ(Tidewire_SendPacket(c.handle, "hello", 5, 0), 1);
    ASSERT_EQ(peer.Receive(), "hello");

    // The first delivery waits at the gate while 600 blocks pile up behind it. They
    // go in groups, each read from the kernel (the connection's threads asleep) before
    // the next, so that the kernel's datagram buffer never overflows.
    for (std::uint32_t i = 0; i < 600; ++i) {
        peer.ReplyToLast(NumberedBlock(i, 8));
        if (i % 50 == 49) {
            ASSERT_TRUE(WaitWhileAsleep(transport, [] { return true; }, Ms(10000))) << "block " << i;
        }
    }
    gate.Set();

    // Blocks that arrive after the backlog was dropped are delivered again. One that
    // arrives before the drop goes with the backlog, so a new one is sent at each look.
    const auto fresh = [](const std::vector<std::string>& blocks) {
        return std::any_of(blocks.begin(), blocks.end(), [](const std::string& b) { return BlockNumber(b) == 1000; });
    };
    bool delivered = false;
    for (int tries = 0; tries < 100 && !delivered; ++tries) {
        peer.ReplyToLast(NumberedBlock(1000, 8));
        delivered = sink.WaitForBlocksWhere(fresh, Ms(100));
    }
    ASSERT_TRUE(delivered);

    // Before it, only the blocks of the pass that was under way when the gate opened.
    const auto blocks = sink.Blocks();
    std::size_t backlog = 0;
    while (BlockNumber(blocks[backlog]) != 1000) {
        EXPECT_EQ(BlockNumber(blocks[backlog]), backlog);
        ++backlog;
    }
    EXPECT_GE(backlog, 1u);
    EXPECT_LE(backlog, 20u);
    for (std::size_t i = backlog; i < blocks.size(); ++i)
        EXPECT_EQ(BlockNumber(blocks[i]), 1000u);
}

// Bursts of small blocks wake the I/O thread once per burst; every block of every
// burst still reaches the peer, in order.
TEST(TidewireTcp, BurstsOfSmallBlocksArriveWholeAndInOrder)
{
    LoopbackPeer peer;
    RecordingSink sink;
    Connection c{Tidewire_Connect(0, "127.0.0.1", peer.Port(), &sink)};
    ASSERT_NE(c.handle, nullptr);
    ASSERT_TRUE(peer.Accept());
    constexpr std::uint32_t kBursts = 50;
    constexpr std::uint32_t kPerBurst = 200;
    constexpr std::size_t kSmall = 72;
    for (std::uint32_t burst = 0; burst < kBursts; ++burst) {
        for (std::uint32_t i = 0; i < kPerBurst; ++i) {
            const std::string block = NumberedBlock(burst * kPerBurst + i, kSmall);
            ASSERT_EQ(Tidewire_SendPacket(c.handle, block.data(), int(kSmall), 0), 1);
        }
        const std::string received = peer.Read(kPerBurst * kSmall);
        ASSERT_EQ(received.size(), kPerBurst * kSmall) << "burst " << burst << " stopped short";
        for (std::uint32_t i = 0; i < kPerBurst; ++i)
            ASSERT_EQ(BlockNumber(received, i * kSmall), burst * kPerBurst + i);
    }
}

// `stream` cut into blocks whose sizes run through `sizes` again and again, so that
// one batch mixes single bytes, small frames and full blocks.
std::vector<std::string_view> CutIntoBlocks(const std::string& stream, std::initializer_list<std::size_t> sizes)
{
    std::vector<std::string_view> blocks;
    auto size = sizes.begin();
    for (std::size_t at = 0; at < stream.size(); at += blocks.back().size()) {
        blocks.push_back(std::string_view(stream).substr(at, *size));
        if (++size == sizes.end())
            size = sizes.begin();
    }
    return blocks;
}

bool SendAll(void* handle, const std::vector<std::string_view>& blocks)
{
    return std::all_of(blocks.begin(), blocks.end(), [&](std::string_view block) {
        return Tidewire_SendPacket(handle, block.data(), int(block.size()), 0) == 1;
    });
}

// A burst that comes while the previous batch is still being written (the peer reads
// nothing, so the write stalls) waits in the next batch and follows it: every byte
// once, in order.
TEST(TidewireTcp, ABurstQueuedWhileABatchIsWrittenFollowsItWholeAndInOrder)
{
    StallableLink link;
    ASSERT_TRUE(link.Open());
    const std::string stream = PatternedBytes(6u << 20);
    const auto blocks = CutIntoBlocks(stream, {1, 72, 5000, 38608, 64, 38607});
    const std::size_t half = blocks.size() / 2;
    ASSERT_LT(half, std::size_t(500));
    ASSERT_TRUE(SendAll(link.c.handle, {blocks.begin(), blocks.begin() + long(half)}));
    // The connection's threads sleep with bytes still to write: a batch is in flight.
    bool stalled = false;
    ASSERT_TRUE(WaitWhileAsleep(link.transport, [&] {
        stalled = link.kernel->Now() < long(stream.size() / 2);
        return true;
    }, Ms(10000)));
    EXPECT_TRUE(stalled) << "the kernel took the whole first burst";
    ASSERT_TRUE(SendAll(link.c.handle, {blocks.begin() + long(half), blocks.end()}));

    auto reader = std::async(std::launch::async, [&] { return link.peer.Read(stream.size(), Ms(30000)); });
    EXPECT_EQ(Tidewire_WaitSent(link.c.handle, 30000), 1);
    const std::string received = reader.get();
    ASSERT_EQ(received.size(), stream.size());
    EXPECT_TRUE(received == stream) << "the stream arrived with a gap, a repeat or out of order";
}

// Closing with blocks waiting: what the peer gets is always a leading part of what was
// sent (nothing doubled or reordered); after a wait for the queue, all of it.
TEST(TidewireTcp, DisconnectWithBlocksWaitingLeavesThePeerALeadingPartOfTheStream)
{
    for (const bool waitSent : {false, true}) {
        SCOPED_TRACE(waitSent ? "after waiting for the queue" : "at once");
        LoopbackPeer peer(4096);
        RecordingSink sink;
        Connection c{Tidewire_Connect(0, "127.0.0.1", peer.Port(), &sink)};
        ASSERT_NE(c.handle, nullptr);
        ASSERT_TRUE(peer.Accept());
        auto reader = std::async(std::launch::async, [&] { return peer.ReadToEnd(Ms(30000)); });

        const std::string stream = PatternedBytes(8u << 20);
        ASSERT_TRUE(SendAll(c.handle, CutIntoBlocks(stream, {38608, 72, 38608, 1, 20000})));
        if (waitSent)
            EXPECT_EQ(Tidewire_WaitSent(c.handle, 30000), 1);
        const auto start = std::chrono::steady_clock::now();
        Tidewire_Disconnect(c.handle);
        c.handle = nullptr;
        EXPECT_LT(std::chrono::steady_clock::now() - start, Ms(5000));

        const std::string received = reader.get();
        ASSERT_LE(received.size(), stream.size()) << "more than was sent: " << received.substr(received.size() - 8);
        EXPECT_TRUE(received == std::string_view(stream).substr(0, received.size())) << "not a leading part";
        if (waitSent)
            EXPECT_EQ(received.size(), stream.size());
        EXPECT_EQ(sink.Closed(), 0);
    }
}

TEST(TidewireTcp, WaitSentEndsOnceTheQueueIsWrittenOrTheLinkIsGone)
{
    EXPECT_EQ(Tidewire_WaitSent(nullptr, 10), 0);
    StallableLink link;
    ASSERT_TRUE(link.Open());
    void* const handle = link.c.handle;
    EXPECT_EQ(Tidewire_SendPacket(handle, "hello", 5, 0), 1);
    EXPECT_EQ(Tidewire_WaitSent(handle, 5000), 1);
    EXPECT_EQ(link.peer.Read(5), "hello");

    // The peer reads nothing: once the write stalls, blocks stay queued and the wait
    // runs out.
    const std::uint32_t sent = SendUntilStalled(handle, link.transport, *link.kernel);
    ASSERT_GT(sent, 0u);
    const std::string last = NumberedBlock(sent, kBlock);
    ASSERT_EQ(Tidewire_SendPacket(handle, last.data(), kBlock, 0), 1);
    EXPECT_EQ(Tidewire_WaitSent(handle, 50), 0);

    // The peer reads: the queue drains and the wait ends.
    auto reader =
        std::async(std::launch::async, [&] { return link.peer.Read(std::size_t(sent + 1) * kBlock, Ms(20000)); });
    EXPECT_EQ(Tidewire_WaitSent(handle, 20000), 1);
    EXPECT_EQ(reader.get().size(), std::size_t(sent + 1) * kBlock);

    // A link the peer has closed ends the wait too.
    ASSERT_EQ(Tidewire_SendPacket(handle, last.data(), kBlock, 0), 1);
    link.peer.Close();
    EXPECT_EQ(Tidewire_WaitSent(handle, 20000), 1);
}

}  // namespace
