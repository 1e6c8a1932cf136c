// The downloaded-file list: one record per local file, found by content and page name.
#include <gtest/gtest.h>
#include <string>

#include "slatehall/engine/model/DownloadedFiles.h"

namespace {

TEST(DownloadedFilesTest, LocalPathsDifferingOnlyInCaseKeepOneRecord)
{
    ASSERT_TRUE(AddDownloadedFile(L"/DocFiles/_NOTE_/kim/Lesson1.jpg", L"Lesson1.jpg", L"kim", L"/tmp/dl/Lesson1.jpg", 1,
                                  L"Kim"));
    ASSERT_TRUE(AddDownloadedFile(L"/other/server/path.jpg", L"other.jpg", L"lee", L"/TMP/DL/lesson1.JPG", 2, L"Lee"));
    stDOWNLOADED_FILE* record = FindDownloadedFileByLocalPath(L"/tmp/dl/LESSON1.jpg");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::wstring(record->serverPath), L"/DocFiles/_NOTE_/kim/Lesson1.jpg");
    EXPECT_EQ(std::wstring(record->owner), L"kim");
    EXPECT_EQ(std::wstring(record->userName), L"Kim");
    EXPECT_EQ(record->kind, 1);
    EXPECT_EQ(std::wstring(record->contentName), L"_Unknown_");
}

TEST(DownloadedFilesTest, FoundByContentNameOnlyAfterItWasOpenedAsAContent)
{
    ASSERT_TRUE(AddDownloadedFile(L"/DocFiles/_WRITING_/park/Essay.Draft.hwp", L"Essay.Draft.hwp", L"park",
                                  L"/tmp/dl/Essay.Draft.hwp", 2, L"Park"));
    EXPECT_EQ(FindDownloadedFile(L"_Unknown_x", L"Essay.Draft"), nullptr);
    EXPECT_EQ(FindDownloadedFile(L"Essay", L"Essay.Draft"), nullptr);  // not opened yet

    stDOWNLOADED_FILE* record = FindDownloadedFileByLocalPath(L"/tmp/dl/Essay.Draft.hwp");
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(SetDownloadedFileContentName(*record, L"Essay.Draft.hwp"));
    // Page name: the file name without folder and extension, ignoring case.
    EXPECT_EQ(FindDownloadedFile(L"ESSAY.DRAFT.HWP", L"essay.draft"), record);
    EXPECT_EQ(FindDownloadedFile(L"Essay.Draft.hwp", L"Essay"), nullptr);
    EXPECT_EQ(FindDownloadedFile(L"Essay.Draft.hwp", L"Essay.Draft.hwp"), nullptr);

    // A picture other than JPEG and GIF keeps its extension in its page's name.
    ASSERT_TRUE(AddDownloadedFile(L"/DocFiles/_NOTE_/park/Lesson.png_park", L"Lesson.png", L"park",
                                  L"/tmp/dl/Lesson.png", 2, L"Park"));
    stDOWNLOADED_FILE* picture = FindDownloadedFileByLocalPath(L"/tmp/dl/Lesson.png");
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(SetDownloadedFileContentName(*picture, L"Lesson.png"));
    EXPECT_EQ(FindDownloadedFile(L"Lesson.png", L"LESSON.PNG"), picture);
    EXPECT_EQ(FindDownloadedFile(L"Lesson.png", L"Lesson"), picture);
}

TEST(DownloadedFilesTest, TextsTooLongForTheirFieldsRefuseTheRecord)
{
    const std::wstring path259 = L"/tmp/" + std::wstring(250, L'p') + L".jpg";  // 259 characters
    ASSERT_EQ(path259.size(), 259u);
    EXPECT_TRUE(AddDownloadedFile(L"/s/a.jpg", L"a.jpg", std::wstring(79, L'o').c_str(), path259.c_str(), 0, L"u"));
    EXPECT_NE(FindDownloadedFileByLocalPath(path259.c_str()), nullptr);

    const std::wstring path260 = path259 + L"x";
    EXPECT_FALSE(AddDownloadedFile(L"/s/a.jpg", L"a.jpg", L"o", path260.c_str(), 0, L"u"));
    EXPECT_EQ(FindDownloadedFileByLocalPath(path260.c_str()), nullptr);
    EXPECT_FALSE(AddDownloadedFile(L"/s/b.jpg", L"b.jpg", std::wstring(80, L'o').c_str(), L"/tmp/b.jpg", 0, L"u"));
    EXPECT_EQ(FindDownloadedFileByLocalPath(L"/tmp/b.jpg"), nullptr);
}

}  // namespace
