// The updater idle: an upgrade-server connection that carries nothing, for one second
// per iteration. Counters: wake-ups of the process's threads per second (voluntary
// context switches; the benchmark's own thread adds one per second) and its processor
// time per second. Run through scripts/bench, or by hand.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "freshet/Param.h"
#include "freshet/ServerHandler.h"
#include "testing/IdleWakeups.h"

namespace {

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A listening socket on 127.0.0.1 that accepts the connection and says nothing.
struct SilentServer {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int peer = -1;
    WORD port = 0;
    SilentServer()
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        bind(fd, reinterpret_cast<sockaddr*>(&a), n);
        listen(fd, 1);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~SilentServer()
    {
        if (peer >= 0)
            close(peer);
        close(fd);
    }
};

void BM_UpgradeConnectionIdle(benchmark::State& state)
{
    SilentServer server;
    CParam param;
    param.SetUpgradeHost(L"127.0.0.1");
    param.SetUpPort(server.port);
    CServerHandler handler(&param, CServerHandler::MODE_UPGRADE);
    if (!handler.Connect()) {
        state.SkipWithError("no connection");
        return;
    }
    server.peer = accept(server.fd, nullptr, nullptr);
    double wakeups = 0;
    double cpu = 0;
    for (auto _ : state) {
        const long switches = idle::VoluntarySwitches();
        const double before = CpuMs();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        cpu += CpuMs() - before;
        wakeups += double(idle::VoluntarySwitches() - switches);
    }
    state.counters["wakeups_per_s"] = wakeups / double(state.iterations());
    state.counters["cpu_ms_per_s"] = cpu / double(state.iterations());
    handler.Close();
}
BENCHMARK(BM_UpgradeConnectionIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
