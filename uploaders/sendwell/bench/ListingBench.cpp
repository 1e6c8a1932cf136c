// Listing a server folder of 1,000 and 10,000 videos in the content uploader's window,
// against the FTP test server. Each listing is split in two:
//   - the server's part: from the request until the first entry reaches the window
//     (the FTP test server, a Python script, building and sending the listing, and the
//     kit reading it), reported as the counter server_ms, and the FTP test server's
//     processor time as server_cpu_ms;
//   - the product's part: from the first entry's arrival until the sorted list has been
//     painted, reported as the benchmark's time (and as shown_ms).
// The CPU column is this process's processor time for the whole listing, every thread
// counted (the kit's worker that reads and parses the listing too), the FTP test server
// not. The time grows with the number of entries, not with its square. Run by hand:
//   QT_QPA_PLATFORM=offscreen build-bench/bin/sendwell_listing_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "kits/fileclient/FileClient.h"
#include "platform/TextCodec.h"
#include "testing/FtpServer.h"
#include "testing/LoopbackHost.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"
#include "uploaders/common/tests/UploaderTestFolders.h"
#include "uploaders/sendwell/SendwellDlg.h"
#include "uploaders/sendwell/SendwellSkin.h"

namespace {

using Clock = std::chrono::steady_clock;

// The processor time the children of this process (the FTP test server) have used so
// far, in milliseconds, from /proc.
double ChildrenCpuMs()
{
    double ticks = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream children(task.path() / "children");
        for (long pid = 0; children >> pid;) {
            std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
            std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
            // After the name in parentheses: state is field 3, utime 14 and stime 15.
            const std::size_t close = stat.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream fields(stat.substr(close + 2));
            std::string field;
            for (int number = 3; number <= 15 && fields >> field; ++number)
                if (number >= 14)
                    ticks += std::stod(field);
        }
    }
    return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Watches one listing from outside the window: a second sink of the kit notes when the
// first entry is delivered on the window's thread, and a filter on the list notes the
// first paint once the listing is done, then ends the waiting loop.
class ListingWatch : public QObject, public kits::IFileClientEvents {
public:
    explicit ListingWatch(CSendwellDlg& dialog) : m_dialog(dialog) {}

    void Invoke(int dispId, const kits::FileClientArgs&) override
    {
        if (dispId == kits::fcevent::OnHaveListItem && m_waiting && !m_arrived)
            m_arrived = Clock::now();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_waiting && !m_dialog.IsListing() && m_arrived && m_loop) {
            m_painted = true;
            // Quit once this paint has been handled.
            QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

    struct Times {
        double serverMs;
        double shownMs;
    };

    // Lists the open folder again; nullopt when it did not end and paint in time.
    std::optional<Times> ListOnce()
    {
        m_arrived.reset();
        m_painted = false;
        QEventLoop loop;
        m_loop = &loop;
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(std::chrono::seconds(60));
        m_waiting = true;
        const Clock::time_point requested = Clock::now();
        m_dialog.ListOpenFolder();
        if (m_dialog.IsListing())
            loop.exec();
        const Clock::time_point shown = Clock::now();
        m_waiting = false;
        m_loop = nullptr;
        if (!m_painted || !m_arrived)
            return std::nullopt;
        using Ms = std::chrono::duration<double, std::milli>;
        return Times{Ms(*m_arrived - requested).count(), Ms(shown - *m_arrived).count()};
    }

private:
    CSendwellDlg& m_dialog;
    QEventLoop* m_loop = nullptr;
    bool m_waiting = false;
    bool m_painted = false;
    std::optional<Clock::time_point> m_arrived;
};

// The FTP test server with one folder of `entries` videos, and the window connected to
// it. Made once per size: Google Benchmark calls the benchmark several times.
struct Rig {
    explicit Rig(int entries) : entries(entries)
    {
        host = FreeLoopbackHost({SendwellConfig::kFileServerPort});
        FtpServer::Options options;
        options.host = host;
        options.port = SendwellConfig::kFileServerPort;
        ftp = std::make_unique<FtpServer>(options);
        if (host.empty() || !ftp->Running()) {
            error = "no FTP test server";
            return;
        }
        folders.SetFileServerAccount(ftp->User(), ftp->Password());
        InitSendwellSkin();
        const std::filesystem::path root = ftp->Root() / "kim";
        std::filesystem::create_directories(root);
        // Names in an order the list must change: the numbers backwards.
        for (int i = 0; i < entries; ++i)
            TestFolder::Write(root / ("v" + std::to_string(entries - i) + ".mp4"), "");

        SendwellConfig config;
        config.userId = L"kim";
        config.caption = L"Velquor";
        config.serverAddress = platform::FromUtf8(host);
        config.serverPort = SendwellConfig::kFileServerPort;
        dialog = std::make_unique<CSendwellDlg>(config);
        dialog->Create();
        const auto idle = [&] { return dialog->IsConnected() && !dialog->IsBusy() && !dialog->IsListing(); };
        if (!PumpUntil(idle, std::chrono::seconds(60)) || !dialog->Dispatch()) {
            error = "no first listing";
            return;
        }
        watch = std::make_shared<ListingWatch>(*dialog);
        dialog->Dispatch()->Advise(watch);
        dialog->ServerList().viewport()->installEventFilter(watch.get());
    }

    int entries;
    UploaderTestFolders folders;
    std::string host;
    std::unique_ptr<FtpServer> ftp;
    std::unique_ptr<CSendwellDlg> dialog;
    std::shared_ptr<ListingWatch> watch;
    std::string error;
};

// One rig at a time: each sets the process's special folders.
std::unique_ptr<Rig> g_rig;

Rig& RigFor(int entries)
{
    if (!g_rig || g_rig->entries != entries) {
        g_rig.reset();
        g_rig = std::make_unique<Rig>(entries);
    }
    return *g_rig;
}

void ListVideos(benchmark::State& state)
{
    const int kEntries = static_cast<int>(state.range(0));
    Rig& rig = RigFor(kEntries);
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    double serverMs = 0;
    double shownMs = 0;
    const double serverCpuBefore = ChildrenCpuMs();
    for (auto _ : state) {
        const auto times = rig.watch->ListOnce();
        if (!times) {
            state.SkipWithError("the listing did not end or was not shown");
            return;
        }
        state.SetIterationTime(times->shownMs / 1000.0);
        serverMs += times->serverMs;
        shownMs += times->shownMs;
    }
    if (rig.dialog->ServerList().topLevelItemCount() != kEntries)
        state.SkipWithError("not every entry listed");
    state.counters["server_ms"] = benchmark::Counter(serverMs, benchmark::Counter::kAvgIterations);
    state.counters["shown_ms"] = benchmark::Counter(shownMs, benchmark::Counter::kAvgIterations);
    state.counters["server_cpu_ms"] =
        benchmark::Counter(ChildrenCpuMs() - serverCpuBefore, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(ListVideos)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("SUITE_SOURCE_DIR", SUITE_SOURCE_FOLDER, 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_rig.reset();
    return 0;
}
