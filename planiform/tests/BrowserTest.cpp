// The server content browser against the FTP test server behind the real file-sharing
// kit: what it lists and where, the authority rules, downloads, uploads, renames,
// folders and deletes; and the two name prompts.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <chrono>
#include <filesystem>

#include "planiform/BoardDocs.h"
#include "planiform/DlgGetFolder.h"
#include "planiform/ServerContentDlg.h"
#include "planiform/tests/PlaniformTestSupport.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "testing/LoopbackPeer.h"

namespace fs = std::filesystem;
using namespace ggbtest;
using namespace std::chrono_literals;

namespace {

// The browser with the kit's completions counted.
class RecordingBrowser : public CServerContentDlg {
public:
    using CServerContentDlg::CServerContentDlg;
    int listed = 0;
    int done = 0;  // completions of anything but a listing
    std::vector<std::int64_t> rejections;  // the code of each refused session

protected:
    void OnTransferEvent(int dispId, const kits::FileClientArgs& args) override
    {
        CServerContentDlg::OnTransferEvent(dispId, args);
        namespace ev = kits::fcevent;
        if (dispId == ev::OnSessionRejected)
            rejections.push_back(kits::ArgNumber(args, 0));
        if (dispId == ev::OnListFolderDone)
            ++listed;
        else if (dispId == ev::OnDownloadDone || dispId == ev::OnUploadDone || dispId == ev::OnCreateFolderDone ||
                 dispId == ev::OnDeleteFileDone || dispId == ev::OnDeleteFolderDone ||
                 dispId == ev::OnRenameFileDone || dispId == ev::OnRenameFolderDone)
            ++done;
    }
};

using Rows = std::vector<std::wstring>;

Rows Names(const CServerContentDlg& browser)
{
    Rows rows;
    for (int row = 0; row < browser.List()->topLevelItemCount(); ++row)
        rows.push_back(browser.List()->topLevelItem(row)->text(CServerContentDlg::kColName).toStdWString());
    return rows;
}

int RowOf(const CServerContentDlg& browser, const std::wstring& name)
{
    const Rows rows = Names(browser);
    const auto found = std::find(rows.begin(), rows.end(), name);
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

void Select(CServerContentDlg& browser, std::initializer_list<const wchar_t*> names)
{
    browser.List()->clearSelection();
    for (const wchar_t* name : names)
        if (const int row = RowOf(browser, name); row >= 0)
            browser.List()->topLevelItem(row)->setSelected(true);
}

bool WaitListed(RecordingBrowser& browser, int count) { return PumpUntil([&] { return browser.listed >= count; }); }

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Running());
        Planiform().authorityMode = GGB_AUTHORITY_FULL;
    }
    void Put(const std::string& name, const std::string& bytes) const
    {
        TestFolder::Write(server.Root() / name, bytes);
    }

    // Runs the browser modally; `step` runs once the first listing is in.
    int Run(RecordingBrowser& browser, const std::function<void(RecordingBrowser&)>& step)
    {
        answers.scripts.push_back([&](QDialog&) {
            ASSERT_TRUE(WaitListed(browser, 1));
            step(browser);
        });
        return browser.DoModal();
    }

    ModuleScope module;
    FileServerScope server{"u1"};
    Answers answers;
};

}  // namespace

TEST_F(BrowserTest, ListsOwnedGgbFilesAndFoldersAndTheParentEntryBelowTheRoot)
{
    Put("x.ggb_u1", "x");
    Put("y.txt_u1", "y");
    Put("z.ggb", "no owner");
    Put("_w.ggb", "owner only");
    fs::create_directories(server.Root() / "notes_u1");
    TestFolder::Write(server.Root() / "notes_u1" / "inner.ggb_t2", "inner");
    RecordingBrowser browser(nullptr);
    EXPECT_EQ(Run(browser,
                  [&](RecordingBrowser& b) {
                      EXPECT_EQ(b.RootFolder(), L"\\DocFiles\\Contents\\u1\\");
                      EXPECT_EQ(Names(b), (Rows{L"notes", L"x.ggb"}));
                      EXPECT_EQ(b.RowKind(0), CServerContentDlg::kItemFolder);
                      EXPECT_EQ(b.List()->topLevelItem(1)->text(CServerContentDlg::kColOwner), QStringLiteral("u1"));
                      EXPECT_EQ(b.List()->topLevelItem(1)->text(CServerContentDlg::kColSize), QStringLiteral("1"));
                      SaveShot(b, "ggb_server_browser.png");

                      b.ActivateRow(0);
                      ASSERT_TRUE(WaitListed(b, 2));
                      EXPECT_EQ(b.CurrentFolder(), L"\\DocFiles\\Contents\\u1\\notes_u1\\");
                      EXPECT_EQ(Names(b), (Rows{L"..", L"inner.ggb"}));
                      EXPECT_EQ(b.RowKind(0), CServerContentDlg::kItemParent);

                      b.ActivateRow(0);
                      ASSERT_TRUE(WaitListed(b, 3));
                      EXPECT_EQ(b.CurrentFolder(), b.RootFolder());
                      EXPECT_EQ(Names(b), (Rows{L"notes", L"x.ggb"}));
                      b.Button(CServerContentDlg::kCloseId).click();
                  }),
              IDCANCEL);
    EXPECT_EQ(browser.windowTitle(), LangQString(1692));
}

TEST_F(BrowserTest, ButtonsAndOperationsFollowTheUserTypeAndAuthority)
{
    Put("x.ggb_u1", "x");
    fs::create_directories(server.Root() / "notes_u1");
    answers.yesNo = IDNO;
    const struct {
        int userType;
        int authority;
        bool download;
        bool change;  // upload, new folder, rename, delete
    } cases[] = {
        {GGB_USERTYPE_MEMBER, GGB_AUTHORITY_VIEW, false, false},
        {GGB_USERTYPE_MEMBER, GGB_AUTHORITY_EDIT, true, false},
        {GGB_USERTYPE_OWNER, GGB_AUTHORITY_VIEW, false, true},
        {GGB_USERTYPE_OWNER, GGB_AUTHORITY_FULL, true, true},
    };
    for (const auto& c : cases) {
        Planiform().userType = c.userType;
        Planiform().authorityMode = c.authority;
        answers.boxes.clear();
        RecordingBrowser browser(nullptr);
        const int result = Run(browser, [&](RecordingBrowser& b) {
            Select(b, {L"notes"});
            EXPECT_FALSE(b.Button(CServerContentDlg::kDownloadId).isEnabled());
            Select(b, {L"x.ggb"});
            EXPECT_EQ(b.Button(CServerContentDlg::kDownloadId).isEnabled(), c.download) << c.userType << c.authority;
            for (const UINT id : {CServerContentDlg::kUploadId, CServerContentDlg::kNewFolderId,
                                  CServerContentDlg::kRenameId, CServerContentDlg::kDeleteId})
                EXPECT_EQ(b.Button(id).isEnabled(), c.change) << id << " " << c.userType << c.authority;
            EXPECT_FALSE(b.Button(CServerContentDlg::kSelectAllId).isEnabled());
            // What the buttons refuse, the operations refuse too: the delete asks only
            // where it is allowed (and is answered no), the download starts only where
            // it is allowed and then ends the browser.
            b.DeleteSelected();
            EXPECT_EQ(answers.boxes.size(), c.change ? 1u : 0u);
            b.DownloadSelected();
            EXPECT_EQ(b.IsBusy() != 0, c.download);
            if (!c.download)
                b.Button(CServerContentDlg::kCloseId).click();
        });
        EXPECT_EQ(result, c.download ? IDOK : IDCANCEL);
        EXPECT_TRUE(fs::exists(server.Root() / "x.ggb_u1"));
    }
}

TEST_F(BrowserTest, DownloadsTakeTheNameWithoutTheOwnerAndAnEmptyFileStopsTheRun)
{
    Put("a.ggb_u1", "new a");
    Put("b.ggb_t2", "new b");
    Put("empty.ggb_u1", "");
    fs::create_directories(module.BoardFiles());
    TestFolder::Write(module.BoardFiles() / "a.ggb", "stale a");
    RecordingBrowser browser(nullptr);
    EXPECT_EQ(Run(browser,
                  [&](RecordingBrowser& b) {
                      ASSERT_EQ(Names(b), (Rows{L"a.ggb", L"b.ggb", L"empty.ggb"}));
                      Select(b, {L"a.ggb", L"empty.ggb"});
                      b.DownloadSelected();
                      EXPECT_FALSE(b.IsBusy());
                      EXPECT_TRUE(b.isVisible());
                      Select(b, {L"a.ggb", L"b.ggb"});
                      b.Button(CServerContentDlg::kDownloadId).click();
                  }),
              IDOK);
    EXPECT_EQ(browser.m_downloadedFiles, (std::vector<std::wstring>{W(module.BoardFiles() / "a.ggb"),
                                                                     W(module.BoardFiles() / "b.ggb")}));
    EXPECT_EQ(TestFolder::Read(module.BoardFiles() / "a.ggb"), "new a");
    EXPECT_EQ(TestFolder::Read(module.BoardFiles() / "b.ggb"), "new b");
    EXPECT_FALSE(fs::exists(module.BoardFiles() / "a.ggb_u1"));
}

TEST_F(BrowserTest, RenamesRefuseUnusableAndTakenNamesAndShowTheNewName)
{
    Put("x.ggb_u1", "x");
    Put("y.ggb_u1", "y");
    RecordingBrowser browser(nullptr);
    Run(browser, [&](RecordingBrowser& b) {
        const int x = RowOf(b, L"x.ggb");
        for (const wchar_t* bad : {L"a\\b.ggb", L"it's.ggb", L"..", L"a/b.ggb"})
            b.OnEndLabelEdit(x, bad);
        b.OnEndLabelEdit(x, L"Y.GGB");
        std::vector<std::wstring> expected(4, LangText(1032));
        expected.push_back(LangText(1038));
        EXPECT_EQ(answers.boxes, expected);
        EXPECT_EQ(b.done, 0);

        // Through the list's own editor: Rename opens it on the selected row.
        Select(b, {L"x.ggb"});
        b.Button(CServerContentDlg::kRenameId).click();
        auto* editor = b.List()->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QStringLiteral("w.ggb"));
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(PumpUntil([&] { return b.done == 1; }));
        EXPECT_EQ(b.List()->topLevelItem(x)->text(CServerContentDlg::kColName), QStringLiteral("w.ggb"));
        b.Button(CServerContentDlg::kCloseId).click();
    });
    EXPECT_TRUE(fs::exists(server.Root() / "w.ggb_u1"));
    EXPECT_FALSE(fs::exists(server.Root() / "x.ggb_u1"));
}

TEST_F(BrowserTest, UploadsStoreTheOwnersSuffixAndSendTheFileItselfNotAnOldCopy)
{
    const fs::path local = module.Folder() / "mine";
    fs::create_directories(local);
    TestFolder::Write(local / "a.ggb", "today's a");
    fs::permissions(local / "a.ggb", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::others_read);
    TestFolder::Write(local / "notes.txt", "not geometry");
    // A copy left by an earlier upload of another a.ggb.
    fs::create_directories(module.BoardFiles());
    TestFolder::Write(module.BoardFiles() / "a.ggb_u1", "yesterday's a");
    answers.files = {W(local / "a.ggb"), W(local / "notes.txt")};
    RecordingBrowser browser(nullptr);
    Run(browser, [&](RecordingBrowser& b) {
        b.Button(CServerContentDlg::kUploadId).click();
        ASSERT_TRUE(WaitListed(b, 2));
        EXPECT_EQ(Names(b), (Rows{L"a.ggb"}));
        // The same name again is refused with a message, before anything is sent.
        b.UploadFiles();
        EXPECT_EQ(answers.boxes, (std::vector<std::wstring>{LangText(1038)}));
        b.Button(CServerContentDlg::kCloseId).click();
    });
    EXPECT_EQ(TestFolder::Read(server.Root() / "a.ggb_u1"), "today's a");
    EXPECT_EQ(TestFolder::Read(module.BoardFiles() / "a.ggb_u1"), "today's a");
    // The upload's copy is the person's alone, however open the file it came from.
    EXPECT_EQ(fs::status(module.BoardFiles() / "a.ggb_u1").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(server.Root() / "notes.txt_u1"));
}

// Someone's a.ggb, stored after the folder was listed, keeps every byte and the upload
// says so; a listing the server refuses is said, and no upload takes a name from it.
TEST_F(BrowserTest, AFileStoredMeanwhileIsKeptAndARefusedListingIsSaid)
{
    const fs::path local = module.Folder() / "mine";
    fs::create_directories(local);
    TestFolder::Write(local / "a.ggb", "today's a");
    TestFolder::Write(local / "b.ggb", "today's b");
    answers.files = {W(local / "a.ggb")};
    RecordingBrowser browser(nullptr);
    Run(browser, [&](RecordingBrowser& b) {
        Put("a.ggb_u1", "the other a");
        b.UploadFiles();
        ASSERT_TRUE(WaitListed(b, 2));
        b.Button(CServerContentDlg::kCloseId).click();
    });
    EXPECT_EQ(TestFolder::Read(server.Root() / "a.ggb_u1"), "the other a");
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_NE(answers.boxes[0].find(L"a.ggb_u1"), std::wstring::npos) << platform::ToUtf8(answers.boxes[0]);
    EXPECT_EQ(answers.boxes[0].find(L"%"), std::wstring::npos);

    FtpServer::Options options;
    options.refuse = "LIST,MLSD";
    FileServerScope refusing("u1", options);
    ASSERT_TRUE(refusing.Running());
    TestFolder::Write(refusing.Root() / "a.ggb_u1", "the other a");
    answers.boxes.clear();
    const std::wstring said = LangText(1902);
    RecordingBrowser blind(nullptr);
    Run(blind, [&](RecordingBrowser& b) {
        ASSERT_EQ(answers.boxes.size(), 1u);
        EXPECT_EQ(answers.boxes[0].substr(0, said.find(L'%')), said.substr(0, said.find(L'%')));
        EXPECT_NE(answers.boxes[0].find(L"Contents\\u1"), std::wstring::npos) << platform::ToUtf8(answers.boxes[0]);
        EXPECT_TRUE(Names(b).empty());
        // An upload of two files while no listing came in: said once for the action, not
        // once for each file and again for each listing that failed meanwhile.
        answers.boxes.clear();
        answers.files = {W(local / "a.ggb"), W(local / "b.ggb")};
        b.UploadFiles();
        ASSERT_TRUE(WaitListed(b, 2));
        ASSERT_EQ(answers.boxes.size(), 1u);
        EXPECT_EQ(answers.boxes[0].substr(0, said.find(L'%')), said.substr(0, said.find(L'%')));
        b.Button(CServerContentDlg::kCloseId).click();
    });
    EXPECT_EQ(blind.done, 0) << "nothing was sent";
    EXPECT_EQ(TestFolder::Read(refusing.Root() / "a.ggb_u1"), "the other a");
}

// An upload that goes wrong says so in words, in one box, and the run stops there: a
// file that cannot be copied for its upload (its copy's name is taken by a folder), and
// an upload the file server refuses (the box names the file, the server's reason and the
// file that stays).
TEST_F(BrowserTest, AFailedCopyOrUploadIsSaidInOneBox)
{
    const fs::path local = module.Folder() / "mine";
    fs::create_directories(local);
    TestFolder::Write(local / "a.ggb", "today's a");
    TestFolder::Write(local / "b.ggb", "today's b");
    fs::create_directories(module.BoardFiles() / "a.ggb_u1" / "taken");
    answers.files = {W(local / "a.ggb"), W(local / "b.ggb")};
    RecordingBrowser copying(nullptr);
    Run(copying, [&](RecordingBrowser& b) {
        b.UploadFiles();
        ASSERT_TRUE(WaitListed(b, 2));
        b.Button(CServerContentDlg::kCloseId).click();
    });
    ASSERT_EQ(answers.boxes.size(), 1u);
    // The file and why, in words.
    EXPECT_NE(answers.boxes[0].find(W(local / "a.ggb")), std::wstring::npos) << platform::ToUtf8(answers.boxes[0]);
    EXPECT_NE(answers.boxes[0].find(L"directory"), std::wstring::npos) << platform::ToUtf8(answers.boxes[0]);
    EXPECT_EQ(answers.boxes[0].find(L"%"), std::wstring::npos) << platform::ToUtf8(answers.boxes[0]);
    EXPECT_EQ(copying.done, 0) << "the run went on after the copy failed";
    fs::remove_all(module.BoardFiles() / "a.ggb_u1");

    FtpServer::Options options;
    options.refuse = "STOR";
    FileServerScope refusing("u1", options);
    ASSERT_TRUE(refusing.Running());
    answers.boxes.clear();
    RecordingBrowser refused(nullptr);
    Run(refused, [&](RecordingBrowser& b) {
        b.UploadFiles();
        ASSERT_TRUE(WaitListed(b, 2));
        b.Button(CServerContentDlg::kCloseId).click();
    });
    ASSERT_EQ(answers.boxes.size(), 1u);
    for (const std::wstring& part : {std::wstring(L"a.ggb_u1"), W(local / "a.ggb")})
        EXPECT_NE(answers.boxes[0].find(part), std::wstring::npos) << platform::ToUtf8(answers.boxes[0]);
    EXPECT_EQ(refused.done, 1) << "the run went on after the upload failed";
    EXPECT_FALSE(fs::exists(refusing.Root() / "b.ggb_u1"));
}

TEST_F(BrowserTest, NewFoldersCarryTheOwnerAndDeletesAskFirst)
{
    Put("x.ggb_u1", "x");
    Put("y.ggb_u1", "y");
    RecordingBrowser browser(nullptr);
    Run(browser, [&](RecordingBrowser& b) {
        answers.scripts.push_back([](QDialog& dialog) {
            auto& prompt = dynamic_cast<CDlgGetFolder&>(dialog);
            for (const char* name : {"  ", "bad\\name", "  maps  "}) {
                prompt.Edit()->setText(QString::fromLatin1(name));
                prompt.OkButton().click();
            }
        });
        b.NewFolder();
        ASSERT_TRUE(PumpUntil([&] { return b.listed == 2; }));
        EXPECT_EQ(Names(b), (Rows{L"maps", L"x.ggb", L"y.ggb"}));
        EXPECT_EQ(answers.boxes, (std::vector<std::wstring>{LangText(1039), LangText(1032)}));

        answers.yesNo = IDNO;
        Select(b, {L"x.ggb", L"y.ggb"});
        b.DeleteSelected();
        answers.yesNo = IDYES;
        b.DeleteSelected();
        ASSERT_TRUE(WaitListed(b, 3));
        EXPECT_EQ(Names(b), (Rows{L"maps"}));

        Select(b, {L"maps"});
        b.Button(CServerContentDlg::kDeleteId).click();
        ASSERT_TRUE(WaitListed(b, 4));
        EXPECT_TRUE(Names(b).empty());
        b.Button(CServerContentDlg::kCancelId).click();
    });
    EXPECT_EQ(answers.boxes.size(), 5u);
    EXPECT_EQ(answers.boxes[2], LangText(1052));
    EXPECT_EQ(answers.boxes[4], platform::FormatW(LangText(1042).c_str(), L"maps"));
    EXPECT_TRUE(fs::is_empty(server.Root()));
}

// An item whose name would not split back into itself and its owner would never be
// listed again: the upload or the new folder is refused with the class contents' text,
// and nothing reaches the server.
TEST_F(BrowserTest, NamesThatWouldNotSplitBackAreRefusedWithTheirReason)
{
    const fs::path local = module.Folder() / "mine";
    fs::create_directories(local);
    TestFolder::Write(local / "c.ggb", "a document");
    const struct {
        const char* what;
        const wchar_t* owner;
        const wchar_t* name;
        bool upload;  // else a new folder
    } cases[] = {
        {"an upload under an owner id with an underscore", L"u_1", L"c.ggb", true},
        {"a folder named with one character", L"u1", L"m", false},
        {"a folder under an owner id with an underscore", L"u_1", L"maps", false},
    };
    for (const auto& c : cases) {
        Planiform().ownUserId = c.owner;
        fs::create_directories(server.Root());
        answers.boxes.clear();
        answers.files = {W(local / "c.ggb")};
        RecordingBrowser browser(nullptr);
        Run(browser, [&](RecordingBrowser& b) {
            if (c.upload) {
                b.Button(CServerContentDlg::kUploadId).click();
                ASSERT_TRUE(WaitListed(b, 2)) << c.what << ": the list is read again";
            } else {
                answers.scripts.push_back([&](QDialog& dialog) {
                    auto& prompt = dynamic_cast<CDlgGetFolder&>(dialog);
                    prompt.Edit()->setText(QString::fromWCharArray(c.name));
                    prompt.OkButton().click();
                });
                b.NewFolder();
            }
            b.Button(CServerContentDlg::kCloseId).click();
        });
        EXPECT_EQ(answers.boxes, std::vector<std::wstring>{platform::FormatW(LangText(1810).c_str(), c.name, c.owner)})
            << c.what;
        EXPECT_TRUE(fs::is_empty(server.Root())) << c.what << ": nothing reaches the server";
    }
}

TEST_F(BrowserTest, ARefusedSessionEndsTheBrowserAfterAMessage)
{
    Planiform().fileServerPort = 1;
    RecordingBrowser browser(nullptr);
    answers.scripts.push_back([](QDialog&) {});
    EXPECT_EQ(browser.DoModal(), IDCANCEL);
    EXPECT_EQ(answers.boxes, (std::vector<std::wstring>{LangText(1030)}));
}

// A server that takes the connection and never answers: once the session wait is over
// the browser gives up by itself, before the kit's own connect limit, and ends as a
// refusal does, after the same message.
TEST_F(BrowserTest, ASilentServerEndsTheBrowserAfterTheSessionWaitAsARefusalDoes)
{
    LoopbackPeer silent;
    Planiform().fileServerPort = silent.Port();
    RecordingBrowser browser(nullptr);
    bool waited = false;
    answers.scripts.push_back([&](QDialog&) {
        // The session has been asked for once its connection waits at the peer.
        ASSERT_TRUE(PumpUntil([&] { return silent.Accept(0ms); }, 10s));
        waited = browser.rejections.empty() && answers.boxes.empty();
        platform::SetClockOffset(SessionWait::kTimeout + 1s);
    });
    const int result = browser.DoModal();
    platform::SetClockOffset(0ms);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(waited);
    // The wait's own refusal, not the kit's (a broken connection at its connect limit).
    EXPECT_EQ(browser.rejections, (std::vector<std::int64_t>{kits::fcerror::NotConnected}));
    EXPECT_EQ(answers.boxes, (std::vector<std::wstring>{LangText(1030)}));
}

TEST(NamePrompts, TakeTrimmedUsableNamesOnly)
{
    ModuleScope module;
    Answers answers;
    const struct {
        const char* typed;
        bool title;  // the title prompt, else the folder prompt
        const wchar_t* taken;  // null: refused, the prompt stays
    } cases[] = {
        {"  circle 1 ", true, L"circle 1"}, {"../up", true, nullptr},     {"..", true, nullptr},
        {"it's", true, L"it's"},            {"it's", false, nullptr},     {"a\"b", false, nullptr},
        {" maps ", false, L"maps"},         {"", true, nullptr},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CNamePromptDlg> prompt;
        if (c.title)
            prompt = std::make_unique<CGetTitleDlg>(nullptr);
        else
            prompt = std::make_unique<CDlgGetFolder>(L"New folder", nullptr);
        answers.scripts.push_back([&](QDialog&) {
            prompt->Edit()->setText(QString::fromUtf8(c.typed));
            if (&c == &cases[0])
                SaveShot(*prompt, "ggb_title_dialog.png");
            prompt->OkButton().click();
            if (prompt->isVisible())
                prompt->CancelButton().click();
        });
        const int result = prompt->DoModal();
        EXPECT_EQ(result, c.taken ? IDOK : IDCANCEL) << c.typed;
        if (c.taken) {
            EXPECT_EQ(prompt->Name(), c.taken);
        }
    }
    // The folder prompt takes at most 40 characters.
    CDlgGetFolder folder(L"New folder", nullptr);
    answers.scripts.push_back([&](QDialog&) {
        EXPECT_EQ(folder.Edit()->maxLength(), CDlgGetFolder::kMaxLength);
        folder.CloseButton().click();
    });
    EXPECT_EQ(folder.DoModal(), IDCANCEL);
}

TEST_F(BrowserTest, AMissingContentFileIsFetchedWithTheTransferDialog)
{
    // A content file's text as the board stores it: UTF-16LE characters.
    std::string utf16;
    for (const wchar_t c : pagetest::Base64(pagetest::Zip({{"geogebra.xml", pagetest::PointsXml(1)}})))
        utf16 += std::string{static_cast<char>(c), '\0'};
    Put("a.ggb_u1", utf16);
    stGGB_DOC doc{L"a.ggb", L"\\DocFiles\\Contents\\u1\\a.ggb_u1", 0, W(module.BoardFiles() / "gone_ggb.dat"), L""};
    answers.scripts.push_back([](QDialog& dialog) { SaveShot(dialog, "ggb_transfer_dialog.png"); });
    std::wstring text;
    ASSERT_TRUE(ReadBoardDocContent(doc, text));
    EXPECT_EQ(text, pagetest::Base64(pagetest::Zip({{"geogebra.xml", pagetest::PointsXml(1)}})));
    EXPECT_EQ(P(doc.contentFilePath), module.BoardFiles() / "a.ggb_u1");

    // A source the server does not have: the dialog ends as failed, nothing is read.
    stGGB_DOC missing{L"b.ggb", L"\\DocFiles\\Contents\\u1\\b.ggb_u1", 0, W(module.BoardFiles() / "b_ggb.dat"), L""};
    answers.scripts.push_back([](QDialog&) {});
    EXPECT_FALSE(ReadBoardDocContent(missing, text));
    EXPECT_EQ(P(missing.contentFilePath), module.BoardFiles() / "b_ggb.dat");
}
