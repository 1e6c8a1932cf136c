#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "testing/TestFolder.h"
#include "uploaders/common/UploadLog.h"
#include "uploaders/common/tests/UploaderTestFolders.h"

namespace fs = std::filesystem;

namespace {

std::wstring Decode(const std::string& bytes)
{
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return platform::FromUtf16(units);
}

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
    fs::path LogFile(const char* program, const char* name) const
    {
        return folders.Documents() / "VELQUOR" / program / "Log" / "2024" / name;
    }
    UploaderTestFolders folders;
};

}  // namespace

TEST_F(UploadLogTest, EachProgramAppendsToItsOwnDayFileEveryLineBehindAByteOrderMark)
{
    ASSERT_FALSE(fs::exists(folders.Documents() / "VELQUOR"));
    WriteUploadLog(L"업로드 요청 => 파일 명 : a.avi");
    WriteUploadLog(L"second");
    WriteLectureUploadLog(L"lecture");

    const std::string bytes = TestFolder::Read(LogFile("Sendwell", "0309AA.log"));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(Decode(bytes), L"\xFEFF[2024-03-09 14:05:30] 업로드 요청 => 파일 명 : a.avi\r\n"
                             L"\xFEFF[2024-03-09 14:05:30] second\r\n");
    EXPECT_EQ(Decode(TestFolder::Read(LogFile("Reelpost", "0309.log"))), L"\xFEFF[2024-03-09 14:05:30] lecture\r\n");
    EXPECT_FALSE(fs::exists(LogFile("Sendwell", "0309.log")));
    EXPECT_FALSE(fs::exists(LogFile("Reelpost", "0309AA.log")));
}

TEST_F(UploadLogTest, WriteLogFormatsOnceForTheChosenWriterAndCutsLongTexts)
{
    WriteLog(L"dropped: no writer chosen");
    EXPECT_FALSE(fs::exists(folders.Documents() / "VELQUOR"));

    SetUploadLogWriter(&WriteLectureUploadLog);
    WriteLog(L"%s : %d", L"100% %s done", 7);
    WriteLog(L"%s", std::wstring(50000, L'x').c_str());
    const std::wstring text = Decode(TestFolder::Read(LogFile("Reelpost", "0309.log")));
    const std::wstring first = L"\xFEFF[2024-03-09 14:05:30] 100% %s done : 7\r\n";
    ASSERT_EQ(text.substr(0, first.size()), first) << "the formatted message goes into the line unchanged";
    EXPECT_EQ(text.substr(first.size()), L"\xFEFF[2024-03-09 14:05:30] " + std::wstring(40959, L'x') + L"\r\n");
}
