#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "slatehall/contents/fileserver/FileServerRules.h"

namespace {

TEST(FileServerRules, LocalFileChecksInOrder)
{
    const std::wstring name127(123, L'a');  // + ".pdf" = 127 characters
    const std::wstring name128(124, L'a');
    struct Case {
        std::wstring path;
        long long size;
        bool listed;
        LocalFileCheck expected;
    };
    const Case cases[] = {
        {L"/x/shape.ggb", 0, true, LocalFileCheck::Geometry},  // before every other check
        {L"/x/SHAPE.GGB", -1, false, LocalFileCheck::Geometry},
        {L"/x/" + name127 + L".pdf", 10, false, LocalFileCheck::Open},
        {L"/x/" + name128 + L".pdf", 10, false, LocalFileCheck::NameTooLong},
        {L"/x/" + name128 + L".pdf", 0, true, LocalFileCheck::NameTooLong},  // the name comes first
        {L"/x/empty.pdf", 0, false, LocalFileCheck::Empty},
        {L"/x/missing.pdf", -1, true, LocalFileCheck::Empty},
        {L"/x/a.pdf", 5, true, LocalFileCheck::Duplicate},
        {L"/x/a.pdf", 5, false, LocalFileCheck::Open},
        {L"/folder.ggb/a.png", 5, false, LocalFileCheck::Open},  // the folder's dot does not count
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckLocalFile(c.path, c.size, c.listed), c.expected) << c.path.size();
}

TEST(FileServerRules, ClosingMessageOfALocalOpen)
{
    struct Case {
        int chosen, opened, duplicates, text;
    };
    const Case cases[] = {
        {1, 0, 1, 1012}, {1, 1, 0, 0}, {1, 0, 0, 0},     {3, 0, 3, 1012},
        {3, 2, 1, 1050}, {3, 3, 0, 0}, {2, 0, 0, 0},     {2, 1, 1, 1050},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalOpenSummaryText(c.chosen, c.opened, c.duplicates), c.text)
            << c.chosen << " " << c.opened << " " << c.duplicates;
}

TEST(FileServerRules, ProjectFilterAndDialogFilter)
{
    struct Case {
        ProjectFilter filter;
        const wchar_t* ext;
        BOOL allowed;
    };
    const Case cases[] = {
        {{1000, 1, 2001}, L"sym", TRUE},  {{1000, 0, 0}, L"docx", TRUE},
        {{2000, 1, 2001}, L"pdf", TRUE},  {{2000, 1, 2001}, L"PDF", TRUE},
        {{2000, 1, 2002}, L"sym", FALSE}, {{2000, 1, 2001}, L"png", FALSE},
        {{2000, 1, 2005}, L"png", TRUE},  {{2000, 1, 2005}, L"sym", FALSE},
        {{2000, 0, 2001}, L"sym", TRUE},  {{2000, 0, 2002}, L"pdf", TRUE},
        {{2000, 0, 2001}, L"png", FALSE}, {{2000, 0, 2005}, L"png", TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProjectAllowsExtension(c.filter, c.ext), c.allowed)
            << c.filter.projectId << " " << c.filter.userType << " " << c.filter.subId;

    const std::wstring all = OpenFileDialogFilter({1000, 1, 2001});
    EXPECT_EQ(all.rfind(L"Image Files (.bmp;", 0), 0u);
    EXPECT_NE(all.find(L"Geogebra Files (.ggb)|*.ggb|"), std::wstring::npos);
    EXPECT_EQ(std::wstring(OpenFileDialogFilter({2000, 1, 2002})), L"PDF Files|*.pdf|");
    EXPECT_EQ(std::wstring(OpenFileDialogFilter({2000, 0, 2001})),
              L"PDF Files|*.pdf|SYM Files|*.sym|Supported Files|*.pdf;*.sym|");
    const std::wstring member = OpenFileDialogFilter({2000, 1, 7});
    EXPECT_EQ(member.rfind(L"PDF Files|*.pdf|Image Files", 0), 0u);
    EXPECT_EQ(member.find(L"sym"), std::wstring::npos);
    const std::wstring owner = OpenFileDialogFilter({2000, 0, 7});
    EXPECT_NE(owner.find(L";*.sym;*.dnt|"), std::wstring::npos);
}

TEST(FileServerRules, NamesFromOutsideStayInTheDownloadFolder)
{
    EXPECT_EQ(DownloadTargetPath(L"/b/Slatehall/7", L"a.pdf"), L"/b/Slatehall/7/a.pdf");
    EXPECT_EQ(DownloadTargetPath(L"/b/Slatehall\\7", L"a b.pdf"), L"/b/Slatehall/7/a b.pdf");
    for (const wchar_t* bad : {L"", L"..", L" .. ", L".", L"../x.pdf", L"..\\x.pdf", L"a/b.pdf", L"/etc/passwd",
                               L"x\n.pdf", L"note.txt,target", L"page.txt,.", L".profile,.", L"lesson.desktop,Desktop"})
        EXPECT_EQ(DownloadTargetPath(L"/b", bad), L"") << bad;
    EXPECT_EQ(DownloadTargetPath(L"", L"a.pdf"), L"");
}

TEST(FileServerRules, PageNamesAndSuffixes)
{
    EXPECT_EQ(PageNameOf(1), L"Page 001");
    EXPECT_EQ(PageNameOf(12), L"Page 012");
    EXPECT_EQ(PageNameOf(1000), L"Page 1000");
    EXPECT_EQ(StripPageSuffixes(L"photo.jpg"), L"photo");
    EXPECT_EQ(StripPageSuffixes(L"a.jpg.gif.png"), L"a.png");
    EXPECT_EQ(StripPageSuffixes(L"A.JPG"), L"A.JPG");  // exact, case-sensitive
}

TEST(FileServerRules, FileTimeText)
{
    const char* oldZone = std::getenv("TZ");
    const std::string saved = oldZone ? oldZone : "";
    setenv("TZ", "UTC", 1);
    tzset();
    constexpr unsigned long long kUnixEpoch = 116444736000000000ULL;
    // 2021-03-04 05:06:07 UTC
    EXPECT_EQ(FormatFileTime(kUnixEpoch + 1614834367ULL * 10000000ULL), L"2021-03-04 05:06:07");
    EXPECT_EQ(FormatFileTime(kUnixEpoch), L"1970-01-01 00:00:00");
    // Before 1900: time 0.
    EXPECT_EQ(FormatFileTime(0), L"1970-01-01 00:00:00");
    // 1950 stays itself.
    EXPECT_EQ(FormatFileTime(kUnixEpoch - 631152000ULL * 10000000ULL), L"1950-01-01 00:00:00");
    setenv("TZ", "Asia/Seoul", 1);
    tzset();
    EXPECT_EQ(FormatFileTime(kUnixEpoch), L"1970-01-01 09:00:00");
    if (oldZone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
