#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "platform/Module.h"
#include "platform/SpecialFolders.h"
#include "testing/TestFolder.h"

namespace {

using LoadStringFn = int (*)(WORD, UINT, wchar_t*, int);

std::wstring Lookup(LoadStringFn load, WORD language, UINT id, const wchar_t* before = L"(caller)")
{
    wchar_t buffer[256];
    std::wcsncpy(buffer, before, 255);
    buffer[255] = 0;
    load(language, id, buffer, 256);
    return buffer;
}

// Every "<id>\t<text>" line of a table file; fails the test on a line of another form.
std::map<UINT, std::string> ReadTableFile(const std::filesystem::path& file)
{
    std::map<UINT, std::string> ids;
    std::ifstream in(file);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        const auto tab = line.find('\t');
        const bool digits = tab != 0 && tab != std::string::npos &&
                            line.find_first_not_of("0123456789") == tab && tab <= 9;
        EXPECT_TRUE(digits && tab + 1 < line.size()) << file << ":" << number << " is not <id><tab><text>";
        if (digits) {
            EXPECT_TRUE(ids.emplace(std::stoul(line.substr(0, tab)), line.substr(tab + 1)).second)
                << file << ":" << number << " repeats an id";
        }
    }
    return ids;
}

}  // namespace

TEST(VarskLang, LooksTextsUpByLanguageAndId)
{
    auto module = platform::Module::Load("VarskLang");
    ASSERT_NE(module, nullptr);
    const auto load = module->ResolveAs<LoadStringFn>("VarskLang_LoadString");
    ASSERT_NE(load, nullptr);

    const struct {
        WORD language;
        std::wstring text;
    } cases[] = {
        {1042, L"예"}, {1033, L"Yes"}, {0x0809, L"Yes"}, {1041, L"はい"}, {2052, L"是"}, {0x0C04, L"是"},
        {0x0407, L"Yes"},  // a language without a table reads English
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lookup(load, c.language, 271), c.text) << c.language;

    EXPECT_EQ(load(1042, 270, nullptr, 0), 5) << "length of \"다시 시도\"";
    wchar_t small[3] = {L'x', L'x', L'x'};
    EXPECT_EQ(load(1042, 270, small, 3), 2);
    EXPECT_EQ(std::wstring(small), L"다시");
    EXPECT_EQ(load(1042, 999999, small, 3), 0);
    EXPECT_EQ(Lookup(load, 1042, 999999), L"(caller)") << "a missing id leaves the caller's text";
}

TEST(VarskLang, EveryTableIsWellFormedAndKoreanAndEnglishHaveEveryId)
{
    const std::filesystem::path folder = std::filesystem::path(platform::MovableProgramFolder()) / "VarskLang";
    const auto korean = ReadTableFile(folder / "1042.txt");
    const auto english = ReadTableFile(folder / "1033.txt");
    ASSERT_FALSE(korean.empty());
    for (const char* name : {"1042.txt", "1033.txt", "1041.txt", "2052.txt"}) {
        ASSERT_TRUE(std::filesystem::exists(folder / name)) << name;
        for (const auto& [id, text] : ReadTableFile(folder / name)) {
            EXPECT_TRUE(korean.count(id)) << name << " has " << id << " that Korean lacks";
            EXPECT_TRUE(english.count(id)) << name << " has " << id << " that English lacks";
        }
    }
    EXPECT_TRUE(korean.count(200) && english.count(200)) << "the UI font face";
}

TEST(VarskLang, ReadsItsTablesStrictlyAndFallsBackToEnglish)
{
    auto installed = platform::Module::Load("VarskLang");
    ASSERT_NE(installed, nullptr);
    TestFolder folder;
    std::filesystem::copy_file(installed->Path(), folder / "libVarskLang.so");
    std::filesystem::create_directory(folder / "VarskLang");
    TestFolder::Write(folder / "VarskLang" / "1042.txt",
                      "# comment\r\n"
                      "1\t첫째 줄\\n둘째 줄\\t탭 \\\\ 끝\r\n"
                      "2\tkorean only\n"
                      "\t no id\n"
                      "x3\tnot a number\n"
                      "4 no tab\n"
                      "99999999999\toverflows\n"
                      "-5\tnegative\n"
                      "6\t\n"
                      "7\tfirst\n"
                      "7\tlast wins\n");
    TestFolder::Write(folder / "VarskLang" / "1033.txt", "2\tenglish two\n8\tenglish only\n");

    void* handle = dlopen((folder / "libVarskLang.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const auto load = reinterpret_cast<LoadStringFn>(dlsym(handle, "VarskLang_LoadString"));
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(Lookup(load, 1042, 1), L"첫째 줄\n둘째 줄\t탭 \\ 끝");
    EXPECT_EQ(Lookup(load, 1042, 2), L"korean only");
    EXPECT_EQ(Lookup(load, 1042, 8), L"english only");
    EXPECT_EQ(Lookup(load, 1033, 2), L"english two");
    EXPECT_EQ(Lookup(load, 1042, 6), L"");
    EXPECT_EQ(Lookup(load, 1042, 7), L"last wins");
    for (const UINT ignored : {3u, 4u, 5u, static_cast<UINT>(99999999999ull & 0xFFFFFFFFu)})
        EXPECT_EQ(Lookup(load, 1042, ignored), L"(caller)") << ignored;
    EXPECT_EQ(Lookup(load, 1041, 8), L"english only") << "no Japanese table: English";
    dlclose(handle);
}
