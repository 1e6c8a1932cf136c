// Saving drafts, submitting and shutting down through the exports, against the FTP
// test server behind the real file-sharing kit.
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <unistd.h>

#include <filesystem>

#include "hwp/sheetwell/SheetwellControl.h"
#include "hwp/sheetwell/tests/RecordingHwpControl.h"
#include "platform/TextCodec.h"
#include "quillpad/ContentUploadDlg.h"
#include "quillpad/DlgBoardContainer.h"
#include "quillpad/HandInMark.h"
#include "quillpad/paper/PaperBack.h"
#include "quillpad/paper/PaperEdit.h"
#include "quillpad/rtf/RtfCodec.h"
#include "quillpad/tests/QuillpadTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The failed-save box: it names the essay's file and says the text stays on this computer.
std::wstring SaveFailedBox(const std::filesystem::path& essay)
{
    return L"논술자료 저장 실패: 서버에 저장하지 못했습니다.\n글은 이 컴퓨터에 남아 있습니다(" + W(essay) +
           L"). 프로그램을 다시 시작해도 목록에 나오며, 다음에 [저장]을 누르면 서버로 보냅니다.\n"
           L"계속해서 이 메시지가 나오면 관리자에게 문의 바랍니다.";
}

class SubmissionTest : public BoardTest {
protected:
    void StartPaper()
    {
        QUILLPAD_SetWtringBoardType(kBoardTypePaper);
        ASSERT_EQ(host.Initialize(), 1);
    }
    fs::path Server(const std::string& relative) const { return fileServer.Root(relative); }
    // Every file below a server folder, by name.
    std::vector<std::string> ServerFiles(const std::string& folder) const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(Server(folder), ec))
            if (entry.is_regular_file())
                names.push_back(fs::relative(entry.path(), Server(folder)).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

TEST(SubmissionFolder, NamesTheOwnerTheUserAndTheEssay)
{
    QuillpadSettingsScope settings;
    EXPECT_EQ(EssaySubmissionFolder(L"Essay_1"), L"\\DocFiles\\_WRITING_\\t01\\Kim(kim)_kim\\Essay_1_kim");
    Quillpad().userId = L"kim@x.y";
    EXPECT_EQ(EssaySubmissionFolder(L"E_0"), L"\\DocFiles\\_WRITING_\\t01\\Kim(kim)_kim@x.y\\E_0_kim@x.y");
    EXPECT_EQ(GetLocalPartOfUserId(L"a@b@c"), L"a@b");
    EXPECT_EQ(GetLocalPartOfUserId(L"plain"), L"plain");
    // Every part becomes a folder name.
    for (const wchar_t* owner : {L"..", L"t/01", L""}) {
        Quillpad().ownerId = owner;
        EXPECT_EQ(EssaySubmissionFolder(L"E_0"), L"");
    }
}

TEST(SubmissionFolder, ProgressIsAPercentOfSixtyFourBitCounts)
{
    using kits::FileClientArgs;
    EXPECT_EQ(ProgressPercent(FileClientArgs{std::int64_t{512}, std::int64_t{0}, std::int64_t{2048}, std::int64_t{0}}), 25);
    // 3 GiB of 6 GiB: past 32 bits.
    EXPECT_EQ(ProgressPercent(FileClientArgs{std::int64_t{0x40000000}, std::int64_t{0}, std::int64_t{0x80000000},
                                             std::int64_t{1}}),
              16);
    EXPECT_EQ(ProgressPercent(FileClientArgs{std::int64_t{0}, std::int64_t{0}, std::int64_t{0}, std::int64_t{0}}),
              std::nullopt);
}

TEST_F(SubmissionTest, SavingUploadsADraftOnlyWhenTheEssayChanged)
{
    StartPaper();
    NewEssay(L"Essay", 1);
    QUILLPAD_DocControlCommand(WRITING_TOOL_SAVE, nullptr);
    EXPECT_TRUE(ServerFiles("DocFiles").empty());
    EXPECT_TRUE(answers.dialogTitles.size() == 1u) << "only the new-essay dialog";

    Paper()->Edit()->insertPlainText(QStringLiteral("초안입니다"));
    QUILLPAD_DocControlCommand(WRITING_TOOL_SAVE, nullptr);
    EXPECT_EQ(ServerFiles("DocFiles"), std::vector<std::string>{"_WRITING_TEMP_/kim/Essay_1.rtf_kim"});
    const auto draft = rtf::ReadRtf(TestFolder::Read(Server("DocFiles/_WRITING_TEMP_/kim/Essay_1.rtf_kim")));
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(*draft, L"초안입니다");
    EXPECT_EQ(answers.dialogTitles.back(), L"논술자료 저장");
    EXPECT_TRUE(answers.boxes.empty());

    // A refused session: the failure is shown, and the command answers that nothing was
    // stored on the server.
    Paper()->Edit()->insertPlainText(QStringLiteral(" 더"));
    fileServer.Account().Set(fileServer.Server().User(), "wrong");
    EXPECT_EQ(QUILLPAD_DocControlCommand(WRITING_TOOL_SAVE, nullptr), 0);
    EXPECT_EQ(answers.boxes, std::vector<std::wstring>{SaveFailedBox(EssayFile("Essay_1.rtf"))});
}

TEST_F(SubmissionTest, PaperEssayOfThreePagesIsSubmittedAsNumberedPages)
{
    StartPaper();
    NewEssay(L"Essay", 1);
    QStringList lines;
    for (int i = 1; i <= 41; ++i)
        lines << QStringLiteral("줄 %1").arg(i);
    Paper()->Edit()->insertPlainText(lines.join(QLatin1Char('\n')));
    ASSERT_EQ(Paper()->GetPageCount(), 3);
    QUILLPAD_DocControlCommand(WRITING_TOOL_SUBMIT, nullptr);
    EXPECT_TRUE(answers.boxes.empty());
    const std::string folder = "DocFiles/_WRITING_/t01/Kim(kim)_kim/Essay_1_kim";
    EXPECT_EQ(ServerFiles(folder), (std::vector<std::string>{"Essay_1-000.mark_kim", "Essay_1-001.jpg_kim",
                                                             "Essay_1-002.jpg_kim", "Essay_1-003.jpg_kim"}));
    EXPECT_EQ(TestFolder::Read(Server(folder + "/Essay_1-002.jpg_kim")),
              TestFolder::Read(settings.WorkFolder() / ("pages-" + std::to_string(::getpid())) / "Essay_1_002.jpg"));
    // The mark, stored last, names each page by name, size and digest, and reads whole.
    const std::optional<HandInMark> mark = ParseHandInMark(TestFolder::Read(Server(folder + "/Essay_1-000.mark_kim")));
    ASSERT_TRUE(mark);
    ASSERT_EQ(mark->pages.size(), 3u);
    for (const MarkedPage& page : mark->pages) {
        const std::string bytes = TestFolder::Read(Server(folder + "/" + platform::ToUtf8(page.name)));
        EXPECT_EQ(page.size, bytes.size());
        EXPECT_EQ(page.digest, QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
                                   .toHex()
                                   .toStdString());
    }
    EXPECT_GT(mark->lastPageTime, 0);
    // Submitting saved the draft first.
    EXPECT_TRUE(fs::exists(Server("DocFiles/_WRITING_TEMP_/kim/Essay_1.rtf_kim")));

    // Submit all on the paper only saves, says that nothing was handed in, and answers 0.
    Paper()->Edit()->insertPlainText(QStringLiteral(" 더"));
    fs::remove_all(Server("DocFiles/_WRITING_"));
    answers.boxes.clear();
    EXPECT_EQ(QUILLPAD_DocControlCommand(WRITING_TOOL_SUBMIT_ALL, nullptr), 0);
    EXPECT_FALSE(fs::exists(Server("DocFiles/_WRITING_")));
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].rfind(L"원고지의 논술은 [모두 제출]로 제출하지 않습니다: 아무것도 제출하지 않았습니다.\n"
                                     L"열린 논술(Essay_1.rtf)은 서버에 임시 저장했습니다.",
                                     0),
              0u);
    const auto draft = rtf::ReadRtf(TestFolder::Read(Server("DocFiles/_WRITING_TEMP_/kim/Essay_1.rtf_kim")));
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(draft->substr(draft->size() - 2), L" 더");
}

TEST_F(SubmissionTest, FailedSubmissionIsShown)
{
    StartPaper();
    NewEssay(L"Essay", 0);
    fileServer.Account().Set(fileServer.Server().User(), "wrong");
    EXPECT_EQ(QUILLPAD_DocControlCommand(WRITING_TOOL_SUBMIT, nullptr), 0);
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].rfind(L"논술자료 제출 실패\n", 0), 0u);
}

TEST_F(SubmissionTest, LocalHwpDocumentIsShownByTheHostNotUploaded)
{
    InstalledHwp hwp(fileServer.Server());
    QUILLPAD_SetWtringBoardType(kBoardTypeHwp);
    ASSERT_EQ(host.Initialize(), 1);
    ASSERT_EQ(QUILLPAD_IsRunHWPCtrl(), 1);
    const fs::path local = settings.Folder() / "my.hwp";
    TestFolder::Write(local, "HWP");
    answers.promptFile = W(local);
    QUILLPAD_DocControlCommand(WRITING_TOOL_OPEN_LOCAL, nullptr);
    ASSERT_EQ(QUILLPAD_GetHWPDocType(), kDocLocal);
    EXPECT_EQ(fs::path(QUILLPAD_GetHWPDocFileName()), local);
    QUILLPAD_DocControlCommand(WRITING_TOOL_SUBMIT, nullptr);
    EXPECT_TRUE(PumpUntil([&] {
        return std::count(host.window.codes.begin(), host.window.codes.end(), WRITING_EVENT_LOCAL_SUBMITTED) == 1;
    }));
    EXPECT_TRUE(ServerFiles("").empty());
    EXPECT_TRUE(answers.boxes.empty());
    // The same file again is already open.
    QUILLPAD_DocControlCommand(WRITING_TOOL_OPEN_LOCAL, nullptr);
    EXPECT_EQ(answers.boxes, std::vector<std::wstring>{L"이미 열려있는 문서입니다."});
}

TEST_F(SubmissionTest, PaperRefusesLocalFilesThatAreNoEssays)
{
    StartPaper();
    const fs::path local = settings.Folder() / "my.hwp";
    TestFolder::Write(local, "HWP");
    answers.promptFile = W(local);
    QUILLPAD_DocControlCommand(WRITING_TOOL_OPEN_LOCAL, nullptr);
    EXPECT_EQ(answers.boxes, std::vector<std::wstring>{L"잘못된 논술자료 입니다."});
    EXPECT_FALSE(Paper() && Paper()->IsOpen());
    QUILLPAD_DocControlCommand(WRITING_TOOL_NEW_LOCAL, nullptr);
    EXPECT_EQ(answers.boxes.size(), 1u);
}

TEST_F(SubmissionTest, ShutdownKeepsEssaysWithUnsentChanges)
{
    StartPaper();
    NewEssay(L"Kept", 0);
    const QString typed = QStringLiteral("아직 보내지 않은 글\n둘째 줄");
    Paper()->Edit()->insertPlainText(typed);
    // The draft of the first essay cannot be stored when the second one is made.
    fileServer.Account().Set(fileServer.Server().User(), "wrong");
    NewEssay(L"Other", 1);
    EXPECT_EQ(answers.boxes, std::vector<std::wstring>{SaveFailedBox(EssayFile("Kept_0.rtf"))});
    const QString open = QStringLiteral("열린 채로 끝나는 글");
    Paper()->Edit()->insertPlainText(open);
    QUILLPAD_Finalize();
    EXPECT_TRUE(ServerFiles("").empty()) << "nothing is uploaded at shutdown";
    for (const auto& [name, text] : {std::pair{"Kept_0.rtf", typed}, std::pair{"Other_1.rtf", open}}) {
        const auto stored = rtf::ReadRtf(TestFolder::Read(EssayFile(name)));
        ASSERT_TRUE(stored.has_value()) << name;
        EXPECT_EQ(QString::fromStdWString(*stored), text) << name;
    }
    // The rest of the work folder is gone.
    EXPECT_FALSE(fs::exists(EssayFile("Kept_0.rtf_kim")));
}

// A save whose essay file cannot be written stores nothing: it says so (the text is on
// the screen only) and answers 0, and nothing goes to the server.
TEST_F(SubmissionTest, ASaveThatWritesNothingSaysSoAndAnswersZero)
{
    StartPaper();
    NewEssay(L"Blocked", 1);
    Paper()->Edit()->insertPlainText(QStringLiteral("쓸 수 없는 곳의 글"));
    fs::create_directories(EssayFile("Blocked_1.rtf"));  // a folder where the file goes
    EXPECT_EQ(QUILLPAD_DocControlCommand(WRITING_TOOL_SAVE, nullptr), 0);
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].rfind(L"논술자료 저장 실패: 이 컴퓨터에 쓰지 못했고 서버에도 보내지 않았습니다(" +
                                         W(EssayFile("Blocked_1.rtf")) + L").",
                                     0),
              0u)
        << QString::fromStdWString(answers.boxes[0]).toStdString();
    EXPECT_TRUE(ServerFiles("DocFiles").empty());
    EXPECT_EQ(Paper()->Edit()->toPlainText(), QStringLiteral("쓸 수 없는 곳의 글"));
}
