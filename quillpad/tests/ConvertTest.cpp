// Submitting an HWP essay: the real converter program Wordmill turns it into pages
// (with LibreOffice, or a stand-in office for the failing document), whose pages are
// uploaded in page order; a missing, silent or failing converter fails the submission.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "kits/docrender/ConversionAllowance.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/SessionTimings.h"
#include "platform/TextCodec.h"
#include "quillpad/ContentUploadDlg.h"
#include "quillpad/QuillpadModule.h"
#include "quillpad/tests/QuillpadTestSupport.h"
#include "testing/FakeOffice.h"
#include "testing/PdfFixture.h"
#include "uikit/Language.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_previous = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_previous)
            setenv(m_name, m_previous->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_previous;
};

// A program folder with a converter that is a shell script.
fs::path ScriptedConverter(const TestFolder& folder, const std::string& body)
{
    const fs::path program = folder / "Wordmill";
    TestFolder::Write(program, "#!/bin/sh\n" + body + "\n");
    chmod(program.c_str(), 0755);
    return folder.Path();
}

class ConvertTest : public ::testing::Test {
protected:
    // The local file server may be slow to let a session in on a machine with every core
    // busy, and the dialog slow to take the converter's reports: the waits for these
    // peers are the tests' own, long enough for that and inside the program's time-out.
    void SetUp() override
    {
        ASSERT_TRUE(fileServer.Running());
        platform::SessionTimings timings;
        timings.connectWaitMs = timings.ftpConnectMs = 120000;
        timings.sessionOpenWaitMs = 120000;
        platform::SetSessionTimings(timings);
    }
    void TearDown() override { platform::SetSessionTimings({}); }
    fs::path Essay(const std::string& bytes) const
    {
        const fs::path file = settings.Folder() / "Essay_1.hwp";
        TestFolder::Write(file, bytes);
        return file;
    }
    std::vector<fs::path> Uploaded() const
    {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(fileServer.Root(kFolder), ec))
            if (entry.path().filename().string().find("-000.mark_") == std::string::npos)
                files.push_back(entry.path());  // the pages, without the hand-in's mark
        std::sort(files.begin(), files.end());
        return files;
    }

    static constexpr const char* kFolder = "DocFiles/_WRITING_/t01/Kim(kim)_kim/Essay_1_kim";
    ScopedEnv reportWait{"VARSK_WORDMILL_REPORT_TIMEOUT_MS", "120000"};
    QuillpadSettingsScope settings;
    FileServerScope fileServer;
    BoardAnswers answers;
};

}  // namespace

TEST_F(ConvertTest, TwoPagesAreUploadedInPageOrder)
{
    // A document LibreOffice reads (RTF content under the essay's name) of two pages.
    const fs::path essay = Essay("{\\rtf1\\ansi First page\\page Second page\\par}");
    EXPECT_EQ(UploadEssayFile(nullptr, W(essay)), IDOK);
    EXPECT_TRUE(answers.boxes.empty());
    const std::vector<fs::path> files = Uploaded();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(fs::exists(fileServer.Root(kFolder) / "Essay_1-000.mark_kim"));
    EXPECT_EQ(files[0].filename(), "Essay_1-001.jpg_kim");
    EXPECT_EQ(files[1].filename(), "Essay_1-002.jpg_kim");
    // Each upload is the converter's page of that number.
    for (int page = 1; page <= 2; ++page) {
        std::string converted;
        for (const auto& entry : fs::recursive_directory_iterator(settings.WorkFolder()))
            if (entry.path().filename().string().ends_with("-000" + std::to_string(page) + ".jpg"))
                converted = TestFolder::Read(entry.path());
        ASSERT_FALSE(converted.empty()) << page;
        EXPECT_EQ(TestFolder::Read(files[static_cast<std::size_t>(page - 1)]), converted) << page;
    }
    EXPECT_FALSE(QImage(QString::fromStdString(files[0].string()), "JPEG").isNull());
}

TEST_F(ConvertTest, UnreadableDocumentFailsWithTheConversionError)
{
    TestFolder office;
    TestFolder::Write(office / "broken.pdf", "%PDF-1.4 broken");
    ScopedEnv soffice("VARSK_SOFFICE", WriteFakeOffice(office.Path()));
    ScopedEnv mode("FAKE_OFFICE_MODE", "copy");
    ScopedEnv pdf("FAKE_OFFICE_PDF", (office / "broken.pdf").string());
    EXPECT_EQ(UploadEssayFile(nullptr, W(Essay("not an hwp"))), IDCANCEL);
    EXPECT_EQ(answers.boxes, std::vector<std::wstring>{L"파일 변환 에러"});
    EXPECT_TRUE(Uploaded().empty());
}

// The converter's pages take from the allowance of the conversions on their disk: an
// essay whose pages pass it is refused with that allowance named, as the board's
// converter names it, and nothing of it is uploaded or kept.
TEST_F(ConvertTest, AnEssayPastTheDisksAllowanceIsRefusedWithIt)
{
    TestFolder office;
    ASSERT_TRUE(WritePdfFixture((office / "three.pdf").string(), 3));  // bitmaps of about 4 MB a page
    ScopedEnv soffice("VARSK_SOFFICE", WriteFakeOffice(office.Path()));
    ScopedEnv mode("FAKE_OFFICE_MODE", "copy");
    ScopedEnv pdf("FAKE_OFFICE_PDF", (office / "three.pdf").string());
    const std::string work = platform::ToUtf8(GetBoardTempFolder());
    ASSERT_FALSE(work.empty());
    // The seam is the allowance of every share, the converter program's too (each one
    // measures the disk as it opens).
    ScopedEnv bound("VARSK_PDF_OUTPUT_BYTES", std::to_string(std::uint64_t{6} << 20));
    const auto open = std::make_unique<docrender::ConversionShare>(work);
    ASSERT_TRUE(open->Open());
    EXPECT_EQ(UploadEssayFile(nullptr, W(Essay("x"))), IDCANCEL);
    EXPECT_EQ(answers.boxes, std::vector<std::wstring>{platform::FormatW(LangText(1841).c_str(), L"6")});
    EXPECT_TRUE(Uploaded().empty());
    for (const auto& entry : fs::recursive_directory_iterator(work))
        EXPECT_NE(entry.path().extension(), ".bmp") << entry.path();
    EXPECT_EQ(open->Left(), open->Bound());
}

// A shared ledger of the allowance that another user planted (a pipe at its name)
// refuses no essay: its conversion counts alone in the person's own folder, and the essay
// is handed in. Where the person's own folder cannot be used either, the essay is refused
// with a box that names it and what is wrong with it, not the general conversion error;
// nothing is uploaded.
TEST_F(ConvertTest, AnEssayWhoseSharedAllowanceLedgerIsPlantedGoesInAlone)
{
    TestFolder office;
    ASSERT_TRUE(WritePdfFixture((office / "three.pdf").string(), 3));
    ScopedEnv soffice("VARSK_SOFFICE", WriteFakeOffice(office.Path()));
    ScopedEnv mode("FAKE_OFFICE_MODE", "copy");
    ScopedEnv pdf("FAKE_OFFICE_PDF", (office / "three.pdf").string());
    TestFolder local;
    ScopedEnv data("VARSK_LOCAL_APPDATA", local.Path().string());
    const std::string work = platform::ToUtf8(GetBoardTempFolder());
    ASSERT_FALSE(work.empty());
    struct stat disk{};
    ASSERT_EQ(::stat(work.c_str(), &disk), 0);
    const fs::path ledger = fs::path(docrender::AllowanceLedgerFolder()) / ("disk-" + std::to_string(disk.st_dev));
    ASSERT_NE(ledger.parent_path(), fs::path(docrender::OwnLedgerFolder()));
    fs::remove(ledger);
    ASSERT_EQ(::mkfifo(ledger.c_str(), 0666), 0);
    EXPECT_EQ(UploadEssayFile(nullptr, W(Essay("x"))), IDOK) << "an essay refused for a planted shared ledger";
    EXPECT_EQ(answers.boxes, std::vector<std::wstring>{});
    EXPECT_FALSE(Uploaded().empty());
    EXPECT_TRUE(fs::is_directory(docrender::OwnLedgerFolder()));

    fs::remove_all(fileServer.Root(kFolder));
    fs::remove_all(docrender::OwnLedgerFolder());
    TestFolder::Write(docrender::OwnLedgerFolder(), "not a folder");
    EXPECT_EQ(UploadEssayFile(nullptr, W(Essay("x"))), IDCANCEL);
    const std::string trouble = "'" + docrender::OwnLedgerFolder() + "' is not a folder";
    EXPECT_EQ(answers.boxes,
              std::vector<std::wstring>{platform::FormatW(LangText(1842).c_str(), platform::FromUtf8(trouble).c_str())});
    EXPECT_TRUE(Uploaded().empty());
    fs::remove(ledger);
}

TEST_F(ConvertTest, MissingOrSilentConverterFailsTheSubmission)
{
    const fs::path essay = Essay("{\\rtf1 x}");
    {
        TestFolder empty;
        ScopedEnv program("VARSK_PROGRAM_DIR", empty.Path().string());
        EXPECT_EQ(UploadEssayFile(nullptr, W(essay)), IDCANCEL);
    }
    {
        TestFolder folder;
        ScopedEnv program("VARSK_PROGRAM_DIR", ScriptedConverter(folder, "exit 0").string());
        EXPECT_EQ(UploadEssayFile(nullptr, W(essay)), IDCANCEL);
    }
    {
        TestFolder folder;
        ScopedEnv program("VARSK_PROGRAM_DIR", ScriptedConverter(folder, "exec sleep 60").string());
        bool converting = false;
        answers.script = [&](QDialog& dialog) {
            auto& upload = dynamic_cast<CContentUploadDlg&>(dialog);
            converting = PumpUntil([&] { return upload.StatusText().startsWith(QStringLiteral("자료를 쪽 그림으로 바꾸는")); }, 20s);
            PumpFor(300ms);
            platform::SetClockOffset(CContentUploadDlg::kConversionTimeout + 1s);
        };
        EXPECT_EQ(UploadEssayFile(nullptr, W(essay)), IDCANCEL);
        platform::SetClockOffset(0ms);
        EXPECT_TRUE(converting);
    }
    EXPECT_TRUE(answers.boxes.empty());
    EXPECT_TRUE(Uploaded().empty());
}
