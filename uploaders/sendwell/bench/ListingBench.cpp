// Listing a server folder of 1,000 and 10,000 videos in the content uploader's window,
// against the FTP test server: from the request to the sorted list. The time grows with
// the number of entries, not with its square. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bin/sendwell_listing_bench
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/TextCodec.h"
#include "testing/FtpServer.h"
#include "testing/LoopbackHost.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"
#include "uploaders/common/tests/UploaderTestFolders.h"
#include "uploaders/sendwell/SendwellDlg.h"
#include "uploaders/sendwell/SendwellSkin.h"

namespace {

void ListVideos(benchmark::State& state)
{
    const int kEntries = static_cast<int>(state.range(0));
    UploaderTestFolders folders;
    const std::string host = FreeLoopbackHost({SendwellConfig::kFileServerPort});
    FtpServer::Options options;
    options.host = host;
    options.port = SendwellConfig::kFileServerPort;
    FtpServer ftp(options);
    if (host.empty() || !ftp.Running()) {
        state.SkipWithError("no FTP test server");
        return;
    }
    folders.SetFileServerAccount(ftp.User(), ftp.Password());
    InitSendwellSkin();
    const std::filesystem::path root = ftp.Root() / "kim";
    std::filesystem::create_directories(root);
    // Names in an order the list must change: the numbers backwards.
    for (int i = 0; i < kEntries; ++i)
        TestFolder::Write(root / ("v" + std::to_string(kEntries - i) + ".mp4"), "");

    SendwellConfig config;
    config.userId = L"kim";
    config.caption = L"Velquor";
    config.serverAddress = platform::FromUtf8(host);
    config.serverPort = SendwellConfig::kFileServerPort;
    CSendwellDlg dialog(config);
    dialog.Create();
    const auto idle = [&] { return dialog.IsConnected() && !dialog.IsBusy() && !dialog.IsListing(); };
    if (!PumpUntil(idle, std::chrono::seconds(60))) {
        state.SkipWithError("no first listing");
        return;
    }
    for (auto _ : state) {
        dialog.ListOpenFolder();
        if (!PumpUntil(idle, std::chrono::seconds(60))) {
            state.SkipWithError("the listing did not end");
            return;
        }
    }
    if (dialog.ServerList().topLevelItemCount() != kEntries)
        state.SkipWithError("not every entry listed");
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(ListVideos)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("SUITE_SOURCE_DIR", SUITE_SOURCE_FOLDER, 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
