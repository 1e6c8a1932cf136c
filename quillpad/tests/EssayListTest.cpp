// The server essay list against the FTP test server behind the real file-sharing kit:
// which entries each mode shows, opening (downloads in turn, a local essay replaced
// only when the user says so),
// the empty-file refusal, and the rename rules.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include <filesystem>

#include "platform/Clock.h"
#include "quillpad/ContentListDlg.h"
#include "quillpad/tests/QuillpadTestSupport.h"
#include "testing/LoopbackPeer.h"
#include "uikit/Language.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The list with the kit's listing end recorded.
class RecordingList : public CContentListDlg {
public:
    using CContentListDlg::CContentListDlg;
    bool listed = false;
    int renamed = 0;
    std::vector<std::int64_t> rejections;  // the code of each refused session

protected:
    void OnTransferEvent(int dispId, const kits::FileClientArgs& args) override
    {
        CContentListDlg::OnTransferEvent(dispId, args);
        if (dispId == kits::fcevent::OnSessionRejected)
            rejections.push_back(kits::ArgNumber(args, 0));
        if (dispId == kits::fcevent::OnListFolderDone)
            listed = true;
        if (dispId == kits::fcevent::OnRenameFileDone)
            ++renamed;
    }
};

class EssayListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fileServer.Running());
        fs::create_directories(Drafts());
    }
    fs::path Drafts() const { return fileServer.Root("DocFiles/_WRITING_TEMP_/kim"); }
    void Put(const std::string& name, const std::string& bytes) const { TestFolder::Write(Drafts() / name, bytes); }

    // Runs the list modally; `step` runs once the listing is in.
    int Run(RecordingList& dialog, const std::function<void(RecordingList&)>& step)
    {
        answers.script = [&](QDialog&) {
            ASSERT_TRUE(PumpUntil([&] { return dialog.listed; }, 20s));
            step(dialog);
        };
        return dialog.DoModal();
    }
    static std::vector<std::pair<std::wstring, std::wstring>> Rows(const CContentListDlg& dialog)
    {
        std::vector<std::pair<std::wstring, std::wstring>> rows;
        for (int row = 0; row < dialog.List()->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = dialog.List()->topLevelItem(row);
            rows.emplace_back(item->text(CContentListDlg::kColName).toStdWString(),
                              item->text(CContentListDlg::kColSuffix).toStdWString());
        }
        return rows;
    }
    static void Select(CContentListDlg& dialog, std::initializer_list<int> rows)
    {
        dialog.List()->clearSelection();
        for (int row : rows)
            dialog.List()->topLevelItem(row)->setSelected(true);
    }

    QuillpadSettingsScope settings;
    FileServerScope fileServer;
    BoardAnswers answers;
};

}  // namespace

TEST_F(EssayListTest, EachModeShowsItsOwnEssaysOnly)
{
    Put("essay.hwp_kim", "hwp");
    Put("notes.rtf_kim", "{\\rtf1 notes}");
    Put("_x.hwp", "x");
    Put("..\\evil.rtf_kim", "evil");
    Put("plain", "no suffix");
    const struct {
        int boardType;
        std::vector<std::pair<std::wstring, std::wstring>> rows;
    } cases[] = {
        {kBoardTypeHwp, {{L"essay.hwp", L"kim"}}},
        {kBoardTypePaper, {{L"notes.rtf", L"kim"}}},
    };
    for (const auto& c : cases) {
        Quillpad().boardType = c.boardType;
        RecordingList dialog(nullptr);
        std::vector<std::pair<std::wstring, std::wstring>> shown;
        EXPECT_EQ(Run(dialog, [&](RecordingList& d) {
                      shown = Rows(d);
                      d.Button(CContentListDlg::kCancelId).click();
                  }),
                  IDCANCEL);
        EXPECT_EQ(shown, c.rows) << c.boardType;
    }
    EXPECT_EQ(answers.dialogTitles.front(), LangText(1651));
}

// An essay put where the hand-ins go, or saved in the other mode, is not listed: the
// empty list says which server folder it looked in and which names it lists; a list
// with a row says nothing over it.
TEST_F(EssayListTest, AnEmptyListSaysWhereItLooked)
{
    TestFolder::Write(fileServer.Root("DocFiles/_WRITING_/t01") / "Essay_1.rtf", "{\\rtf1 handed in}");
    Put("essay.hwp_kim", "hwp");
    const struct {
        int boardType;
        const wchar_t* note;  // null: hidden
    } cases[] = {
        {kBoardTypePaper, L"/DocFiles/_WRITING_TEMP_/kim (이름이 '제목.rtf_kim' 꼴인 논술)"},
        {kBoardTypeHwp, nullptr},
    };
    for (const auto& c : cases) {
        Quillpad().boardType = c.boardType;
        RecordingList dialog(nullptr);
        bool shown = false;
        std::wstring note;
        Run(dialog, [&](RecordingList& d) {
            shown = d.EmptyNote()->isVisible();
            note = d.EmptyNote()->text().toStdWString();
            d.Button(CContentListDlg::kCancelId).click();
        });
        EXPECT_EQ(shown, c.note != nullptr) << c.boardType;
        if (c.note)
            EXPECT_NE(note.find(c.note), std::wstring::npos) << QString::fromStdWString(note).toStdString();
    }
}

// Two server essays are downloaded in turn into the user's essay folder. One of them has
// a local essay of the same name with another text: the newer of the two is offered
// (neither side is known to be in step, so the files' times decide), and whichever is
// not opened stays on this computer as an essay of its own.
TEST_F(EssayListTest, OpeningTwoFilesDownloadsBothInTurnAndOffersTheNewerOfTwoTexts)
{
    Quillpad().boardType = kBoardTypePaper;
    Put("b_1.rtf_kim", "{\\rtf1 second}");
    Put("a_0.rtf_kim", "{\\rtf1 first}");
    const fs::path essays = settings.WorkFolder() / "WritingTemp" / "kim";
    fs::create_directories(essays);
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const struct {
        bool localNewer;
        int answer;
        const char* opened;  // a_0.rtf's text afterwards
        const char* aside;   // a-2_0.rtf's
        const wchar_t* said;
    } cases[] = {
        {true, IDYES, "local", "{\\rtf1 first}", L"더 나중에 고친 것은 이 컴퓨터의 논술입니다.\n이 컴퓨터의 논술을 여시겠습니까?"},
        {true, IDNO, "{\\rtf1 first}", "local", L"더 나중에 고친 것은 이 컴퓨터의 논술입니다."},
        {false, IDYES, "{\\rtf1 first}", "local", L"더 나중에 고친 것은 서버의 논술입니다.\n서버의 논술을 여시겠습니까?"},
        {false, IDNO, "local", "{\\rtf1 first}", L"더 나중에 고친 것은 서버의 논술입니다."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.localNewer) + " " + std::to_string(c.answer));
        TestFolder::Write(essays / "a_0.rtf", "local");
        fs::remove(essays / "a-2_0.rtf");
        fs::remove(essays / "b_1.rtf");
        fs::last_write_time(c.localNewer ? Drafts() / "a_0.rtf_kim" : essays / "a_0.rtf", hourAgo);
        fs::last_write_time(c.localNewer ? essays / "a_0.rtf" : Drafts() / "a_0.rtf_kim",
                            fs::file_time_type::clock::now());
        answers.boxes.clear();
        answers.yesNo = c.answer;
        RecordingList dialog(nullptr);
        EXPECT_EQ(Run(dialog,
                      [&](RecordingList& d) {
                          ASSERT_EQ(d.List()->topLevelItemCount(), 2);
                          Select(d, {0, 1});
                          EXPECT_TRUE(d.Button(CContentListDlg::kOpenId).isEnabled());
                          EXPECT_FALSE(d.Button(CContentListDlg::kOpenAllId).isEnabled());
                          EXPECT_FALSE(d.Button(CContentListDlg::kRenameId).isEnabled()) << "no renaming on the paper";
                          d.Button(CContentListDlg::kOpenId).click();
                      }),
                  IDOK);
        ASSERT_EQ(answers.boxes.size(), 1u) << "asked for the local a_0.rtf only";
        EXPECT_NE(answers.boxes[0].find(c.said), std::wstring::npos) << QString::fromStdWString(answers.boxes[0]).toStdString();
        EXPECT_NE(answers.boxes[0].find(L"'a-2_0.rtf'"), std::wstring::npos) << "names where the other text stays";
        ASSERT_EQ(dialog.m_arrOpenedFiles.size(), 2u);
        EXPECT_EQ(fs::path(dialog.m_arrOpenedFiles[0]), essays / "a_0.rtf");
        EXPECT_EQ(fs::path(dialog.m_arrOpenedFiles[1]), essays / "b_1.rtf");
        EXPECT_EQ(TestFolder::Read(essays / "a_0.rtf"), c.opened);
        EXPECT_EQ(TestFolder::Read(essays / "a-2_0.rtf"), c.aside);
        ASSERT_EQ(dialog.m_keptAside.size(), 1u);
        EXPECT_EQ(fs::path(dialog.m_keptAside[0].second), essays / "a-2_0.rtf");
        EXPECT_EQ(dialog.m_arrReplacedFiles.size(), std::string(c.opened) == "local" ? 0u : 1u);
        EXPECT_EQ(TestFolder::Read(essays / "b_1.rtf"), "{\\rtf1 second}");
        EXPECT_FALSE(fs::exists(essays / "a_0.rtf_kim"));
    }
}

TEST_F(EssayListTest, AnEmptyFileStopsTheOpening)
{
    Quillpad().boardType = kBoardTypeHwp;
    Put("empty.hwp_kim", "");
    Put("full.hwp_kim", "content");
    RecordingList dialog(nullptr);
    EXPECT_EQ(Run(dialog,
                  [&](RecordingList& d) {
                      ASSERT_EQ(d.List()->topLevelItemCount(), 2);
                      EXPECT_EQ(d.List()->topLevelItem(0)->text(CContentListDlg::kColSize), QStringLiteral("0"));
                      Select(d, {0, 1});
                      d.OpenSelected();
                      PumpFor(200ms);
                      d.Button(CContentListDlg::kCloseId).click();
                  }),
              IDCANCEL);
    EXPECT_EQ(answers.boxes, std::vector<std::wstring>{LangText(1107)});
    EXPECT_TRUE(dialog.m_arrOpenedFiles.empty());
    EXPECT_FALSE(fs::exists(settings.WorkFolder() / "WritingTemp" / "kim" / "full.hwp"));
    EXPECT_FALSE(fs::exists(settings.WorkFolder() / "full.hwp"));
}

TEST_F(EssayListTest, RenameRules)
{
    Quillpad().boardType = kBoardTypeHwp;
    Put("essay.hwp_kim", "content");
    RecordingList dialog(nullptr);
    EXPECT_EQ(Run(dialog,
                  [&](RecordingList& d) {
                      Select(d, {0});
                      // A double quotation mark, and a name that leaves the folder.
                      d.OnEndLabelEdit(0, L"new\".hwp");
                      d.OnEndLabelEdit(0, L"../x.hwp");
                      // The same name in other letter case: nothing to do.
                      d.OnEndLabelEdit(0, L"ESSAY.HWP");
                      PumpFor(300ms);
                      EXPECT_EQ(d.renamed, 0);
                      d.OnEndLabelEdit(0, L"final.hwp");
                      ASSERT_TRUE(PumpUntil([&] { return d.renamed == 1; }, 10s));
                      EXPECT_EQ(d.List()->topLevelItem(0)->text(0), QStringLiteral("final.hwp"));
                      // On the paper nothing is renamed.
                      Quillpad().boardType = kBoardTypePaper;
                      d.OnEndLabelEdit(0, L"paper.hwp");
                      PumpFor(300ms);
                      EXPECT_EQ(d.renamed, 1);
                      d.Button(CContentListDlg::kCloseId).click();
                  }),
              IDCANCEL);
    EXPECT_EQ(answers.boxes, (std::vector<std::wstring>{LangText(1032), LangText(1032)}));
    EXPECT_TRUE(fs::exists(Drafts() / "final.hwp_kim"));
    EXPECT_FALSE(fs::exists(Drafts() / "essay.hwp_kim"));
    EXPECT_FALSE(fs::exists(Drafts() / "paper.hwp_kim"));
}

// A rename never replaces a draft: a name the list shows, or one stored on the server
// after the listing, is refused with the words the other lists use, and both drafts keep
// their bytes.
TEST_F(EssayListTest, ARenameOntoATakenNameIsRefused)
{
    Quillpad().boardType = kBoardTypeHwp;
    Put("a.hwp_kim", "draft A");
    Put("b.hwp_kim", "draft B");
    RecordingList dialog(nullptr);
    EXPECT_EQ(Run(dialog,
                  [&](RecordingList& d) {
                      ASSERT_EQ(Rows(d), (std::vector<std::pair<std::wstring, std::wstring>>{{L"a.hwp", L"kim"},
                                                                                           {L"b.hwp", L"kim"}}));
                      // Listed.
                      d.OnEndLabelEdit(0, L"B.HWP");
                      PumpFor(300ms);
                      EXPECT_EQ(d.renamed, 0) << "the kit was asked to rename onto a listed name";
                      // Stored by someone else after the listing.
                      Put("c.hwp_kim", "draft C");
                      d.OnEndLabelEdit(0, L"c.hwp");
                      ASSERT_TRUE(PumpUntil([&] { return d.renamed == 1; }, 10s));
                      PumpFor(100ms);
                      EXPECT_EQ(Rows(d), (std::vector<std::pair<std::wstring, std::wstring>>{{L"a.hwp", L"kim"},
                                                                                           {L"b.hwp", L"kim"}}));
                      d.Button(CContentListDlg::kCloseId).click();
                  }),
              IDCANCEL);
    EXPECT_EQ(answers.boxes, (std::vector<std::wstring>{LangText(1038), LangText(1038)}));
    EXPECT_EQ(TestFolder::Read(Drafts() / "a.hwp_kim"), "draft A");
    EXPECT_EQ(TestFolder::Read(Drafts() / "b.hwp_kim"), "draft B");
    EXPECT_EQ(TestFolder::Read(Drafts() / "c.hwp_kim"), "draft C");
}

TEST_F(EssayListTest, RefusedSessionEndsTheList)
{
    fileServer.Account().Set(fileServer.Server().User(), "wrong");
    RecordingList dialog(nullptr);
    answers.script = [](QDialog&) {};
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(answers.boxes, std::vector<std::wstring>{LangText(1030)});
}

// A server that takes the connection and never answers: once the session wait is over
// the list gives up by itself, before the kit's own connect limit, and ends as a refusal
// does, after the same message.
TEST_F(EssayListTest, ASilentServerEndsTheListAfterTheSessionWaitAsARefusalDoes)
{
    LoopbackPeer silent;
    Quillpad().fileServerPort = silent.Port();
    RecordingList dialog(nullptr);
    bool waited = false;
    answers.script = [&](QDialog&) {
        // The session has been asked for once its connection waits at the peer.
        ASSERT_TRUE(PumpUntil([&] { return silent.Accept(0ms); }, 10s));
        waited = dialog.rejections.empty() && answers.boxes.empty();
        platform::SetClockOffset(SessionWait::kTimeout + 1s);
    };
    const int result = dialog.DoModal();
    platform::SetClockOffset(0ms);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(waited);
    // The wait's own refusal, not the kit's (a broken connection at its connect limit).
    EXPECT_EQ(dialog.rejections, (std::vector<std::int64_t>{kits::fcerror::NotConnected}));
    EXPECT_EQ(answers.boxes, std::vector<std::wstring>{LangText(1030)});
}
