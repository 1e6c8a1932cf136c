// Unpacking and applying an update of 2,000 files (200 MB) against `unzip` writing the
// same archive to the same install folder, in one run:
//   build/bin/freshet_apply_benchmark
// The archive is made once by Python's zipfile (half of each file random, half text).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "freshet/Patcher.h"
#include "freshet/SecondStage.h"
#include "freshet/ShellRun.h"
#include "freshet/UnzipMove.h"
#include "platform/ProgramLaunch.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 2000;
constexpr int kFileSize = 100 * 1024;

struct Fixture {
    fs::path root;
    fs::path archive;  // the kept copy; each run unpacks a hard link to it
    Fixture()
    {
        root = fs::temp_directory_path() / ("freshet-bench-" + std::to_string(::getpid()));
        fs::create_directories(root / "upgrade");
        archive = root / "source.zip";
        const std::string script = R"(
import os, random, sys, zipfile
files, size, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
words = [b"update", b"board", b"class", b"teacher", b"student", b"page", b"ink", b"server"]
rnd = random.Random(7)
names = ["f%04d.bin" % i for i in range(files)]
def listxml(ver, own, items):
    rows = "".join("<file><name>%s</name><ipath>%s</ipath></file>" % (n, p) for n, p in [(own, "config")] + items)
    return '<files_info ver="%s">%s</files_info>' % (ver, rows)
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("master_1.xml", listxml("2.0", "master_1.xml", []))
    z.writestr("Prod.xml", listxml("3.0", "Prod.xml", [(n, "data") for n in names]))
    for n in names:
        text = b" ".join(rnd.choice(words) for _ in range(size // 14))[: size // 2]
        z.writestr(n, os.urandom(size - len(text)) + text)
)";
        const int pid = platform::SpawnProgram({L"/usr/bin/python3", L"-c", platform::FromUtf8(script),
                                               std::to_wstring(kFiles), std::to_wstring(kFileSize), archive.wstring()});
        if (pid < 0 || freshet::WaitForProgram(pid) != 0)
            std::abort();
    }
    ~Fixture()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path Install() const { return root / "install"; }
    fs::path Download() const { return root / "upgrade" / "updatefile.zip"; }
    void PrepareInstall() const { fs::create_directories(Install() / "config"); }
    void LinkDownload() const
    {
        std::error_code ec;
        fs::remove(Download(), ec);
        fs::create_hard_link(archive, Download());
    }
};

const Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_FreshetUnpackAndApply(benchmark::State& state)
{
    const Fixture& f = Shared();
    f.PrepareInstall();
    for (auto _ : state) {
        state.PauseTiming();
        f.LinkDownload();
        state.ResumeTiming();
        CPatcher patcher;
        patcher.SetFileLists({L"master_1.xml", L"Prod.xml"});
        if (patcher.Patch(f.Download().wstring().c_str()) != kFiles + 2 || !patcher.DoneEvent().Wait(600000))
            state.SkipWithError("unpacking failed");
        std::wstring line;
        BuildSecondStageLine(f.Download().wstring(), 1, L"Prod", f.Install().wstring(), line);
        CUnzipMove move;
        if (!move.Run(line.c_str()))
            state.SkipWithError("moving failed");
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kFiles) * kFileSize);
}

void BM_UnzipToTheSameFolder(benchmark::State& state)
{
    const Fixture& f = Shared();
    f.PrepareInstall();
    for (auto _ : state) {
        const int pid = platform::SpawnProgram(
            {L"/usr/bin/unzip", L"-o", L"-q", f.archive.wstring(), L"-d", (f.Install() / "data").wstring()});
        if (pid < 0 || freshet::WaitForProgram(pid) != 0)
            state.SkipWithError("unzip failed");
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kFiles) * kFileSize);
}

}  // namespace

BENCHMARK(BM_FreshetUnpackAndApply)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_UnzipToTheSameFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_MAIN();
