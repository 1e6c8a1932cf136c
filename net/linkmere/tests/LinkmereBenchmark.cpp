// Frames through Linkmere and Tidewire against the same frames over a plain Boost.Asio
// socket, both talking to one echo server on 127.0.0.1: round-trip time of one frame,
// and frames per second for batches of 200 (below the transport's 500-block limit),
// which the reference writes with one call and Linkmere gets frame by frame;
// and the processor time that ten idle connections use.
#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <vector>
#include <mutex>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "net/linkmere/Linkmere.h"

namespace {

using boost::asio::ip::tcp;
using namespace std::string_literals;

constexpr int kPayload = 64;
constexpr int kBatch = 200;

// Echoes every byte back to each client it accepts, one thread per client.
class EchoServer {
public:
    EchoServer() : m_acceptor(m_io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0})
    {
        m_thread = std::thread([this] {
            for (;;) {
                auto socket = std::make_shared<tcp::socket>(m_io);
                boost::system::error_code error;
                m_acceptor.accept(*socket, error);
                if (error)
                    return;
                socket->set_option(tcp::no_delay(true));
                std::thread([socket] {
                    char buffer[65536];
                    boost::system::error_code e;
                    for (;;) {
                        const std::size_t n = socket->read_some(boost::asio::buffer(buffer), e);
                        if (e || (boost::asio::write(*socket, boost::asio::buffer(buffer, n), e), e))
                            return;
                    }
                }).detach();
            }
        });
    }
    ~EchoServer()
    {
        // Closing alone does not wake a blocking accept; shutting the socket down does.
        ::shutdown(m_acceptor.native_handle(), SHUT_RDWR);
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
        m_thread.join();
    }
    int Port() const { return m_acceptor.local_endpoint().port(); }

private:
    boost::asio::io_context m_io;
    tcp::acceptor m_acceptor;
    std::thread m_thread;
};

EchoServer& Server()
{
    static EchoServer server;
    return server;
}

class CountingSink final : public CLinkmere_transport {
public:
    // The waiter is woken once, when the count it waits for is reached, and a frame
    // costs one atomic increment, not a lock: the reference reads its whole batch with
    // one call, and the measure is the transport's, not the waking of this thread.
    void OnPacket(const wchar_t*, int, const char*, int) override
    {
        if (m_frames.fetch_add(1) + 1 != m_awaited.load())
            return;
        { std::lock_guard lock(m_mutex); }
        m_changed.notify_all();
    }
    void OnRCOPID(DWORD) override {}
    void OnRCON(DWORD) override {}
    void OnDCON() override {}
    void OnClose() override {}
    void WaitFor(long frames)
    {
        std::unique_lock lock(m_mutex);
        m_awaited = frames;
        m_changed.wait(lock, [&] { return m_frames.load() >= frames; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<long> m_frames{0};
    std::atomic<long> m_awaited{0};
};

void Linkmere(benchmark::State& state, int framesPerRound)
{
    CountingSink sink;
    void* link = Linkmere_Connect(0, 0, "127.0.0.1", Server().Port(), &sink);
    if (!link) {
        state.SkipWithError("no connection");
        return;
    }
    const std::string payload(kPayload, 'p');
    long sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < framesPerRound; ++i)
            Linkmere_SendPacket(link, payload.data(), kPayload, 0);
        sent += framesPerRound;
        sink.WaitFor(sent);
    }
    state.SetItemsProcessed(sent);
    Linkmere_Disconnect(link);
}

void PlainAsio(benchmark::State& state, int framesPerRound)
{
    boost::asio::io_context io;
    tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(Server().Port())});
    socket.set_option(tcp::no_delay(true));
    const std::string frame = "YOLM\0\0"s + static_cast<char>(kPayload) + '\0' + std::string(kPayload, 'p');
    // The reference knows the whole batch up front: it writes it at once.
    std::string batch;
    for (int i = 0; i < framesPerRound; ++i)
        batch += frame;
    std::string echoed(batch.size(), '\0');
    long sent = 0;
    for (auto _ : state) {
        boost::asio::write(socket, boost::asio::buffer(batch));
        boost::asio::read(socket, boost::asio::buffer(echoed));
        sent += framesPerRound;
    }
    state.SetItemsProcessed(sent);
}

void BM_RoundTrip_LinkmereTidewire(benchmark::State& state) { Linkmere(state, 1); }
void BM_RoundTrip_PlainAsio(benchmark::State& state) { PlainAsio(state, 1); }
void BM_Throughput_LinkmereTidewire(benchmark::State& state) { Linkmere(state, kBatch); }
void BM_Throughput_PlainAsio(benchmark::State& state) { PlainAsio(state, kBatch); }

// Ten connections that carry nothing for one second per iteration; the counter is the
// processor time of the whole process in that second.
void BM_Idle10Connections_CpuMsPerSecond(benchmark::State& state)
{
    auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
    };
    std::vector<std::unique_ptr<CountingSink>> sinks;
    std::vector<void*> links;
    for (int i = 0; i < 10; ++i) {
        sinks.push_back(std::make_unique<CountingSink>());
        links.push_back(Linkmere_Connect(0, 0, "127.0.0.1", Server().Port(), sinks.back().get()));
        if (!links.back()) {
            state.SkipWithError("no connection");
            return;
        }
    }
    double used = 0;
    for (auto _ : state) {
        const double before = cpuMs();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        used += cpuMs() - before;
    }
    state.counters["cpu_ms_per_s"] = used / double(state.iterations());
    for (void* link : links)
        Linkmere_Disconnect(link);
}

BENCHMARK(BM_RoundTrip_LinkmereTidewire)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoundTrip_PlainAsio)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Throughput_LinkmereTidewire)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Throughput_PlainAsio)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Idle10Connections_CpuMsPerSecond)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
