// Reading a settings file of 20 MB of one kind of line, beside a plain line reader
// (std::getline over the same file), and listing the keys of a section of about a million
// keys into a small buffer. A read should take well under a second for every kind of
// line, and the file should cost a few times its size in memory ("heap_per_byte":
// what the kept file holds on the heap, per byte of the file). Run by hand:
//   scripts/bench platform_profile_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/Profile.h"
#include "platform/TextCodec.h"
#include "testing/HeapInUse.h"
#include "testing/TestFolder.h"

namespace {

constexpr std::size_t kFileBytes = 20'000'000;

std::string Utf16Le(const std::string& utf8)
{
    return platform::Utf16LeBytes(platform::ToUtf16(platform::FromUtf8(utf8)));
}

// Every kind of line, each filling a file of its own, which ends in the section the
// read looks in.
std::string Line(const std::string& kind, int i)
{
    if (kind == "blank") return " \r\n";
    if (kind == "empty") return "\r\n";
    if (kind == "comments") return "; a comment that says what the next key is for\r\n";
    if (kind == "entries") return "key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
    if (kind == "short_entries") return "k" + std::to_string(i) + "=v\r\n";
    if (kind == "sections") return "[section" + std::to_string(i) + "]\r\n";
    if (kind == "cp949") return "\xC7\xD1\xB1\xDB" + std::to_string(i) + "=\xB0\xA1\xB3\xAA\r\n";
    if (kind == "long_lines") return "x=" + std::string(100'000, 'v') + "\r\n";
    return Utf16Le("키" + std::to_string(i) + "=값 " + std::to_string(i) + "\r\n");  // "utf16"
}

const std::filesystem::path& FileOf(const std::string& kind)
{
    static TestFolder folder;
    static std::map<std::string, std::filesystem::path> files;
    auto& path = files[kind];
    if (path.empty()) {
        path = folder / (kind + ".ini");
        std::string text = kind == "utf16" ? std::string("\xFF\xFE") : std::string();
        text.reserve(kFileBytes + 200'000);
        text += kind == "utf16" ? Utf16Le("[FIRST]\r\n") : "[FIRST]\r\n";
        for (int i = 0; text.size() < kFileBytes; ++i)
            text += Line(kind, i);
        text += kind == "utf16" ? Utf16Le("[LAST]\r\nkey=found\r\n") : "[LAST]\r\nkey=found\r\n";
        TestFolder::Write(path, text);
    }
    return path;
}

// A key missing from the first section, which holds the file's lines: one call that
// parses the file and builds every index a lookup in it needs. (A file changed on disk
// within the last tick of the clock that stamps files is read again by the next call,
// so two calls could measure two reads.)
bool LookUpMissing(const std::wstring& file)
{
    return platform::ReadProfileString(file, L"FIRST", L"missing", L"none") == L"none";
}

void BM_ProfileRead(benchmark::State& state, const std::string& kind)
{
    const std::filesystem::path& path = FileOf(kind);
    const std::wstring file = platform::FromUtf8(path.string());
    if (platform::ReadProfileString(file, L"LAST", L"key") != L"found")
        state.SkipWithError("the key at the end was not found");
    // Read once under a name of its own, for memory: what the new kept file holds. Files
    // never seen before, read first, take the place of every file kept before, so that
    // no big one goes while this one is measured.
    static int measured = 0;
    for (int i = 0; i < 40; ++i)
        platform::ReadProfileString(
            platform::FromUtf8((path.parent_path() / ("none-" + std::to_string(measured) + "-" + std::to_string(i))).string()),
            L"A", L"b");
    const std::filesystem::path name = path.parent_path() / ("measured-" + std::to_string(++measured) + ".ini");
    std::filesystem::create_hard_link(path, name);
    const std::size_t before = HeapInUse();
    if (!LookUpMissing(platform::FromUtf8(name.string())))
        state.SkipWithError("a missing key was found");
    state.counters["heap_per_byte"] =
        static_cast<double>(HeapInUse() - before) / static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(name);
    for (auto _ : state) {
        state.PauseTiming();
        ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);  // changed on disk: read again
        state.ResumeTiming();
        benchmark::DoNotOptimize(LookUpMissing(file));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
}

// The reference: every line of the same file read with std::getline, the last one's
// text kept.
void BM_PlainLineRead(benchmark::State& state, const std::string& kind)
{
    const std::filesystem::path& path = FileOf(kind);
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::string line, last;
        std::size_t lines = 0;
        while (std::getline(in, line)) {
            ++lines;
            if (!line.empty())
                last.swap(line);
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(last);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
}

#define PROFILE_KINDS(X) X(blank) X(empty) X(comments) X(entries) X(short_entries) X(sections) X(cp949) \
                         X(long_lines) X(utf16)
#define PROFILE_BENCHMARKS(kind)                                                                         \
    BENCHMARK_CAPTURE(BM_ProfileRead, kind, std::string(#kind))->Unit(benchmark::kMillisecond);          \
    BENCHMARK_CAPTURE(BM_PlainLineRead, kind, std::string(#kind))->Unit(benchmark::kMillisecond);
PROFILE_KINDS(PROFILE_BENCHMARKS)

// The first names of a section of a million keys, into a buffer of 256 characters.
void BM_ListKeysIntoASmallBuffer(benchmark::State& state)
{
    const std::filesystem::path& path = FileOf("entries");
    const std::wstring file = platform::FromUtf8(path.string());
    wchar_t buffer[256];
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::GetPrivateProfileStringW(L"FIRST", nullptr, L"", buffer, 256, file.c_str()));
}
BENCHMARK(BM_ListKeysIntoASmallBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
