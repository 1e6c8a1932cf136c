// Transfers through the file-sharing kit beside the `curl` program on the same FTP test
// server: one 50 MB file and 500 small files, each way. Each kit run opens its session
// and each curl run is one process that logs on once, so both include one log-on.
// Run by hand from the source tree:
//   SUITE_SOURCE_DIR=$PWD build/bin/fileclient_benchmark
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kits/fileclient/FileClient.h"
#include "platform/TextCodec.h"
#include "testing/FileServerAccount.h"
#include "testing/FtpServer.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace kits;

namespace {

constexpr std::size_t kBigBytes = 50u << 20;
constexpr int kSmallCount = 500;
constexpr std::size_t kSmallBytes = 4096;

FtpServer::Options BenchOptions()
{
    FtpServer::Options options;
    options.password = "bench";
    return options;
}

struct Setup {
    FtpServer server{BenchOptions()};
    FileServerAccount account{server};
    TestFolder local;

    Setup()
    {
        std::string big(kBigBytes, '\0');
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>((i * 2654435761u) >> 13);
        fs::create_directories(local / "src/small");
        TestFolder::Write(local / "src/big.bin", big);
        for (int i = 1; i <= kSmallCount; ++i)
            TestFolder::Write(local / "src/small" / Name(i), std::string(kSmallBytes, static_cast<char>('a' + i % 26)));
    }

    static std::string Name(int i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "f%03d.txt", i);
        return name;
    }

    std::string Url(const std::string& path) const
    {
        return "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/" + path;
    }

    // Empties a folder of the server or of this side.
    static void Reset(const fs::path& folder)
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

bool RunCurl(std::vector<std::string> args)
{
    const Setup& s = Shared();
    args.insert(args.begin(), {"curl", "-s", "-S", "--user", s.server.User() + ":" + s.server.Password()});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Counts done events; fails on the first non-zero code.
class Counter : public IFileClientEvents {
public:
    void Invoke(int dispId, const FileClientArgs& args) override
    {
        if (dispId == fcevent::OnSessionOpen)
            open = true;
        else if (dispId == fcevent::OnSessionRejected)
            failed = true;
        else if (dispId == fcevent::OnDownloadDone || dispId == fcevent::OnUploadDone) {
            ++done;
            failed = failed || ArgNumber(args, 0) != 0;
        }
    }
    bool open = false;
    bool failed = false;
    int done = 0;
};

// One kit session: opens it, starts the transfers, waits for every done event.
template <typename Start>
bool RunKit(int count, Start start)
{
    auto client = CreateFileClient(kFileClientProgId);
    auto counter = std::make_shared<Counter>();
    client->Advise(counter);
    client->OpenSession(L"127.0.0.1", Shared().server.Port(), L"", L"");
    if (!PumpUntil([&] { return counter->open || counter->failed; }) || counter->failed)
        return false;
    for (int i = 1; i <= count; ++i)
        if (!start(*client, i))
            return false;
    return PumpUntil([&] { return counter->done == count || counter->failed; }, std::chrono::minutes(5)) &&
           !counter->failed;
}

std::wstring W(const fs::path& path) { return platform::FromUtf8(path.string()); }

void BM_KitUploadBig(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        Setup::Reset(s.server.Root() / "up");
        state.ResumeTiming();
        if (!RunKit(1, [&](IFileClient& c, int) { return c.Upload(W(s.local / "src/big.bin"), L"\\up", FALSE); }))
            state.SkipWithError("kit upload failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigBytes));
}

void BM_CurlUploadBig(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        Setup::Reset(s.server.Root() / "up");
        state.ResumeTiming();
        if (!RunCurl({"-T", (s.local / "src/big.bin").string(), s.Url("up/")}))
            state.SkipWithError("curl upload failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigBytes));
}

void BM_KitDownloadBig(benchmark::State& state)
{
    Setup& s = Shared();
    fs::create_directories(s.server.Root() / "pub");
    fs::copy_file(s.local / "src/big.bin", s.server.Root() / "pub/big.bin", fs::copy_options::overwrite_existing);
    for (auto _ : state) {
        state.PauseTiming();
        Setup::Reset(s.local / "down");
        state.ResumeTiming();
        if (!RunKit(1, [&](IFileClient& c, int) { return c.Download(L"\\pub\\big.bin", W(s.local / "down"), FALSE); }))
            state.SkipWithError("kit download failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigBytes));
}

void BM_CurlDownloadBig(benchmark::State& state)
{
    Setup& s = Shared();
    fs::create_directories(s.server.Root() / "pub");
    fs::copy_file(s.local / "src/big.bin", s.server.Root() / "pub/big.bin", fs::copy_options::overwrite_existing);
    for (auto _ : state) {
        state.PauseTiming();
        Setup::Reset(s.local / "down");
        state.ResumeTiming();
        if (!RunCurl({"-o", (s.local / "down/big.bin").string(), s.Url("pub/big.bin")}))
            state.SkipWithError("curl download failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigBytes));
}

void BM_KitUploadSmall(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        Setup::Reset(s.server.Root() / "up");
        state.ResumeTiming();
        if (!RunKit(kSmallCount, [&](IFileClient& c, int i) {
                return c.Upload(W(s.local / "src/small" / Setup::Name(i)), L"\\up", FALSE);
            }))
            state.SkipWithError("kit upload failed");
    }
    state.SetItemsProcessed(state.iterations() * kSmallCount);
}

void BM_CurlUploadSmall(benchmark::State& state)
{
    Setup& s = Shared();
    std::string list = "{";
    for (int i = 1; i <= kSmallCount; ++i)
        list += (i > 1 ? "," : "") + (s.local / "src/small" / Setup::Name(i)).string();
    list += "}";
    for (auto _ : state) {
        state.PauseTiming();
        Setup::Reset(s.server.Root() / "up");
        state.ResumeTiming();
        if (!RunCurl({"-T", list, s.Url("up/")}))
            state.SkipWithError("curl upload failed");
    }
    state.SetItemsProcessed(state.iterations() * kSmallCount);
}

void SeedSmallOnServer(Setup& s)
{
    if (fs::exists(s.server.Root() / "pubsmall"))
        return;
    fs::create_directories(s.server.Root() / "pubsmall");
    for (int i = 1; i <= kSmallCount; ++i)
        fs::copy_file(s.local / "src/small" / Setup::Name(i), s.server.Root() / "pubsmall" / Setup::Name(i));
}

void BM_KitDownloadSmall(benchmark::State& state)
{
    Setup& s = Shared();
    SeedSmallOnServer(s);
    for (auto _ : state) {
        state.PauseTiming();
        Setup::Reset(s.local / "down");
        state.ResumeTiming();
        if (!RunKit(kSmallCount, [&](IFileClient& c, int i) {
                return c.Download(L"\\pubsmall\\" + platform::FromUtf8(Setup::Name(i)), W(s.local / "down"), FALSE);
            }))
            state.SkipWithError("kit download failed");
    }
    state.SetItemsProcessed(state.iterations() * kSmallCount);
}

void BM_CurlDownloadSmall(benchmark::State& state)
{
    Setup& s = Shared();
    SeedSmallOnServer(s);
    for (auto _ : state) {
        state.PauseTiming();
        Setup::Reset(s.local / "down");
        state.ResumeTiming();
        if (!RunCurl({s.Url("pubsmall/f[001-" + std::to_string(kSmallCount) + "].txt"), "-o",
                      (s.local / "down/f#1.txt").string()}))
            state.SkipWithError("curl download failed");
    }
    state.SetItemsProcessed(state.iterations() * kSmallCount);
}

BENCHMARK(BM_KitUploadBig)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlUploadBig)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_KitDownloadBig)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlDownloadBig)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_KitUploadSmall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_CurlUploadSmall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_KitDownloadSmall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_CurlDownloadSmall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!Shared().server.Running()) {
        std::fprintf(stderr, "%s\n", Shared().server.Error().c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
