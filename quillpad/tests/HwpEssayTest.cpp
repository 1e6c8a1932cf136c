// HWP mode with the word processor installed here (LibreOffice behind the document
// control): a new essay opens from its shipped template, and the essay on screen is
// written to its file before another one is opened and when the board ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "hwp/sheetwell/Sheetwell.h"
#include "platform/SpecialFolders.h"
#include "quillpad/tests/QuillpadTestSupport.h"

namespace fs = std::filesystem;

namespace {

class HwpEssayTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        sheetwell::SetControlFactory({});  // the real control
        if (const char* old = std::getenv("VARSK_SOFFICE"))
            m_soffice = old;
        unsetenv("VARSK_SOFFICE");  // the installed LibreOffice, which is also the installed HWP
    }
    void TearDown() override
    {
        BoardTest::TearDown();
        if (m_soffice)
            setenv("VARSK_SOFFICE", m_soffice->c_str(), 1);
    }

private:
    std::optional<std::string> m_soffice;
};

}  // namespace

TEST_F(HwpEssayTest, EssaysOpenFromTheirTemplatesAndAreWrittenBeforeAnotherOpensAndAtTheEnd)
{
    QUILLPAD_SetWtringBoardType(kBoardTypeHwp);
    ASSERT_EQ(host.Initialize(), 1);
    ASSERT_EQ(QUILLPAD_IsRunHWPCtrl(), 1);
    const std::string blank = TestFolder::Read(fs::path(platform::MovableProgramFolder()) / "data" / "W_400.wdt");

    NewEssay(L"Essay", 1);
    const fs::path first = EssayFile("Essay_1.hwp");
    ASSERT_EQ(Sheetwell_IsOpened(), 1) << "the word processor opened the template's copy";
    EXPECT_EQ(fs::path(QUILLPAD_GetHWPDocFileName()), first);
    EXPECT_TRUE(WaitForOpened(1));
    EXPECT_EQ(TestFolder::Read(first), blank);

    NewEssay(L"Second", 1);
    const fs::path second = EssayFile("Second_1.hwp");
    EXPECT_EQ(fs::path(QUILLPAD_GetHWPDocFileName()), second);
    EXPECT_NE(TestFolder::Read(first), blank) << "the first essay was written by the word processor before the second opened";
    EXPECT_NE(TestFolder::Read(first).find("opendocument.text"), std::string::npos);
    EXPECT_TRUE(answers.boxes.empty());

    QUILLPAD_Finalize();
    ASSERT_TRUE(fs::exists(second)) << "an essay not sent stays";
    EXPECT_NE(TestFolder::Read(second), blank) << "written when the board ended";
}
