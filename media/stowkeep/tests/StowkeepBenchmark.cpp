// The media list at 10 and at 10,000 records: loading it and adding one more record
// (the add writes the list file). Both should cost about the same at either size, well
// under 10 ms. Run by hand:
//   build-bench/bin/stowkeep_benchmark
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "media/stowkeep/Stowkeep.h"
#include "platform/TextCodec.h"
#include "testing/TestFolder.h"

namespace {

// A private local application-data folder with a list of `records` records, and one
// media file that is not in it.
struct ListFixture {
    TestFolder appData;
    TestFolder media;
    std::wstring extra;

    explicit ListFixture(int records)
    {
        ::setenv("VARSK_LOCAL_APPDATA", appData.Path().c_str(), 1);
        std::string text = "[INFO]\r\nCOUNT=" + std::to_string(records) + "\r\n";
        for (int i = 0; i < records; ++i)
            text += "VALUE" + std::to_string(i) + "=stu01\x01/home/stu01/Videos/Lecture " + std::to_string(i) +
                    ".mp4\x01Week " + std::to_string(i % 52) + " lecture\x01/home/stu01/Videos/Lecture " +
                    std::to_string(i) + ".jpg\x01" "2024-03-05 PM 14:07:00\x01" "2024-03-05 PM 14:07:00\x01"
                    "files.school.test\x01" "2121\x01" "720\x01" "0\x02\r\n";
        std::filesystem::create_directories(appData / "Bench");
        TestFolder::Write(appData / "Bench" / "media_fileinfo.ini", text);
        TestFolder::Write(media / "new.mp4", "video");
        extra = platform::FromUtf8((media / "new.mp4").string());
    }
};

void BM_LoadList(benchmark::State& state)
{
    ListFixture list(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Stowkeep_Init(L"Bench", L"files.school.test", 2121);
        if (Stowkeep_GetCount() != state.range(0))
            state.SkipWithError("the list did not load whole");
    }
}
BENCHMARK(BM_LoadList)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_AddRecord(benchmark::State& state)
{
    ListFixture list(static_cast<int>(state.range(0)));
    Stowkeep_Init(L"Bench", L"files.school.test", 2121);
    for (auto _ : state) {
        if (Stowkeep_AddInfo(L"stu01", list.extra.c_str(), 720) != 1)
            state.SkipWithError("the add was not written");
        state.PauseTiming();
        Stowkeep_DeleteInfo(list.extra.c_str());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddRecord)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
