#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "testing/TestFolder.h"
#include "uploaders/common/UploadLog.h"
#include "uploaders/common/tests/UploadLogText.h"
#include "uploaders/common/tests/UploaderTestFolders.h"

namespace fs = std::filesystem;

namespace {

class UploadLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetLocalClock({2024, 3, 6, 9, 14, 5, 30, 0});
    }
    void TearDown() override
    {
        platform::SetClockOffset(std::chrono::milliseconds(0));
        SetUploadLogWriter(nullptr);
    }
    fs::path LogFile(const char* program, const char* suffix) const
    {
        return UploadLogPath(folders.Documents(), program, suffix);
    }
    UploaderTestFolders folders;
};

}  // namespace

TEST_F(UploadLogTest, EachProgramAppendsToItsOwnDayFileEveryLineBehindAByteOrderMark)
{
    ASSERT_FALSE(fs::exists(folders.Documents() / "VELQUOR"));
    EXPECT_EQ(LogFile("Sendwell", "AA"), folders.Documents() / "VELQUOR/Sendwell/Log/2024/0309AA.log");
    WriteUploadLog(L"업로드 요청 => 파일 명 : a.avi");
    WriteUploadLog(L"second");
    WriteLectureUploadLog(L"lecture");

    const std::string bytes = TestFolder::Read(LogFile("Sendwell", "AA"));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(DecodeUtf16Le(bytes), L"\xFEFF[2024-03-09 14:05:30] 업로드 요청 => 파일 명 : a.avi\r\n"
                             L"\xFEFF[2024-03-09 14:05:30] second\r\n");
    EXPECT_EQ(DecodeUtf16Le(TestFolder::Read(LogFile("Reelpost", ""))), L"\xFEFF[2024-03-09 14:05:30] lecture\r\n");
    EXPECT_FALSE(fs::exists(LogFile("Sendwell", "")));
    EXPECT_FALSE(fs::exists(LogFile("Reelpost", "AA")));
}

TEST_F(UploadLogTest, WriteLogFormatsOnceForTheChosenWriterAndCutsLongTexts)
{
    WriteLog(L"dropped: no writer chosen");
    EXPECT_FALSE(fs::exists(folders.Documents() / "VELQUOR"));

    SetUploadLogWriter(&WriteLectureUploadLog);
    WriteLog(L"%s : %d", L"100% %s done", 7);
    WriteLog(L"%s", std::wstring(50000, L'x').c_str());
    const std::wstring text = DecodeUtf16Le(TestFolder::Read(LogFile("Reelpost", "")));
    const std::wstring first = L"\xFEFF[2024-03-09 14:05:30] 100% %s done : 7\r\n";
    ASSERT_EQ(text.substr(0, first.size()), first) << "the formatted message goes into the line unchanged";
    EXPECT_EQ(text.substr(first.size()), L"\xFEFF[2024-03-09 14:05:30] " + std::wstring(40959, L'x') + L"\r\n");
}
