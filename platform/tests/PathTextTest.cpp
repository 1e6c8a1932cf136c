#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/PathNoCase.h"
#include "platform/PathText.h"
#include "testing/TestFolder.h"

namespace {

TEST(PathText, FileNameOfTakesTheTextAfterEitherSeparator)
{
    struct Case { std::wstring_view path, name; } cases[] = {
        {L"a/b/c.jpg", L"c.jpg"}, {L"a\\b\\c.jpg", L"c.jpg"}, {L"a\\b/c", L"c"}, {L"a/b\\c", L"c"},
        {L"plain", L"plain"}, {L"", L""}, {L"folder/", L""}, {L"\\", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::FileNameOf(c.path), c.name) << std::wstring(c.path).size();
    EXPECT_EQ(platform::FileNameOf(std::string_view("x\\y/z.bin")), "z.bin");
}

TEST(PathText, SafeNamesStayInTheirFolder)
{
    struct Case { std::wstring_view name; bool safe; } cases[] = {
        {L"page.jpg", true}, {L"페이지-001.jpg", true}, {L"a b", true}, {L"...", true}, {L"..x", true},
        {L"", false}, {L".", false}, {L"..", false}, {L" ..", false}, {L".. ", false}, {L"\t.\t", false},
        {L"a/b", false}, {L"..\\..\\x", false}, {L"a\\b", false}, {L"a\nb", false}, {L"a\rb", false},
        {L"\x7f", false}, {L" ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::IsSafeName(c.name), c.safe) << static_cast<int>(c.name.size());
}

TEST(PathText, EqualNoCaseFoldsAsciiAndLatin1Only)
{
    EXPECT_TRUE(platform::EqualNoCase(L"Report.PDF", L"report.pdf"));
    EXPECT_TRUE(platform::EqualNoCase(L"\u00C9t\u00E9", L"\u00E9T\u00C9"));
    EXPECT_FALSE(platform::EqualNoCase(L"a", L"ab"));
    EXPECT_FALSE(platform::EqualNoCase(L"\u00D7", L"\u00F7")) << "multiplication and division signs are not a case pair";
    EXPECT_EQ(platform::ToLocalSeparators(L"C:\\a\\b/c"), L"C:/a/b/c");
}

}  // namespace

namespace {

TEST(PathText, ContainedPathsStayBelowTheirFolder)
{
    struct Case { std::wstring_view path; bool contained; } cases[] = {
        {L"a.txt", true}, {L"bin/a.so", true}, {L"bin\\a.so", true}, {L"dir/", true}, {L"a//b", true},
        {L"...", true}, {L"..x/y", true}, {L"x../y", true}, {L"설정/목록.xml", true},
        {L"", false}, {L"/etc/passwd", false}, {L"\\abs", false}, {L"..", false}, {L"../evil", false},
        {L"a/../../evil", false}, {L"a\\..\\b", false}, {L"a/./b", false}, {L"a/ .. /b", false},
        {L"a\nb", false}, {L"a/\x7f", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::IsContainedPath(c.path), c.contained) << std::wstring(c.path).size();
        std::string narrow;
        for (wchar_t ch : c.path) narrow += ch < 0x80 ? static_cast<char>(ch) : 'x';
        EXPECT_EQ(platform::IsContainedPath(std::string_view(narrow)), c.contained) << narrow;
    }
}

TEST(PathText, FindPathNoCaseTakesEachSegmentAsOnDisk)
{
    namespace fs = std::filesystem;
    const TestFolder folder;
    const fs::path root = folder.Path();
    fs::create_directories(root / "skins" / "icon");
    std::ofstream(root / "skins" / "icon" / "Marking.bmp") << "x";
    fs::create_directories(root / "Exact" / "exact");
    const std::wstring base = root.wstring();
    struct Case { std::wstring_view relative, expected; } cases[] = {
        {L"Skins\\icon\\Marking.bmp", L"/skins/icon/Marking.bmp"},
        {L"SKINS/ICON/marking.BMP", L"/skins/icon/Marking.bmp"},
        {L"Skins\\icon\\Missing.bmp", L"/skins/icon/Missing.bmp"},  // kept as given
        {L"Exact\\exact", L"/Exact/exact"},
        {L"exact", L"/Exact"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::FindPathNoCase(base, c.relative), base + std::wstring(c.expected))
            << std::string(c.relative.begin(), c.relative.end());
}

}  // namespace
