// The server folder dialogs against the FTP test server seeded with a \DocFiles tree:
// listing and hiding rules, student note folders, naming and renaming rules,
// downloads under the board's names, uploads (a notes document turned into pages),
// one done event per operation, the single-operation transfer dialog with its
// failures and time-out, the progress popup and the folder name dialog.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "slatehall/contents/transfer/tests/BoardFileHostStandIn.h"
#include "slatehall/contents/transfer/DlgFileTransProgress.h"
#include "slatehall/contents/transfer/BoardTransfer.h"
#include "slatehall/contents/transfer/DlgGetFolder.h"
#include "slatehall/contents/transfer/DlgMngrContents.h"
#include "slatehall/contents/transfer/ServerNames.h"
#include "slatehall/engine/model/DownloadedFiles.h"
#include "testing/FileServerAccount.h"
#include "testing/FtpServer.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"
#include "testing/LoopbackPeer.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/Language.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::wstring W(const fs::path& path) { return platform::FromUtf8(path.string()); }

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    TestFolder::Write(file, bytes);
}

// The manager with every kit event recorded before the dialog handles it.
class RecordingManager : public CDlgMngrContents {
public:
    RecordingManager(int mode, int kind, QWidget* parent, IBoardFileHost* host)
        : CDlgMngrContents(mode, kind, parent, host)
    {
        QObject::connect(this, &QDialog::finished, this, [this] { ended = true; });
    }
    bool ended = false;
    std::vector<int> events;
    std::vector<std::int64_t> codes;
    int Count(int id) const { return static_cast<int>(std::count(events.begin(), events.end(), id)); }
    void Clear()
    {
        events.clear();
        codes.clear();
    }

protected:
    void OnTransferEvent(int dispId, const kits::FileClientArgs& args) override
    {
        events.push_back(dispId);
        codes.push_back(kits::ArgNumber(args, 0));
        CDlgMngrContents::OnTransferEvent(dispId, args);
    }
};

class RecordingTransfer : public CDlgFileTransfer {
public:
    using CDlgFileTransfer::CDlgFileTransfer;
    void Event(int dispId, const kits::FileClientArgs& args) { OnTransferEvent(dispId, args); }
};

// Answers every modal request of a test: message boxes are recorded and answered,
// the folder name dialog and the open prompt are filled, and the dialog under test
// runs the test's script.
struct Answers {
    std::vector<std::wstring> boxes;
    int yesNo = IDYES;
    std::wstring folderName;
    std::vector<std::wstring> openFiles;
    int openFilterIndex = -1;  // the filter the last open prompt started on
    std::function<void(QDialog&)> script;

    int operator()(platform::ModalRequest& r)
    {
        using Kind = platform::ModalRequest::Kind;
        switch (r.kind) {
        case Kind::MessageBox:
            boxes.push_back(r.text);
            return (r.style & MB_TYPEMASK) == MB_YESNO ? yesNo : IDOK;
        case Kind::OpenFile:
            openFilterIndex = r.filterIndex;
            r.fileNames = openFiles;
            return openFiles.empty() ? IDCANCEL : IDOK;
        case Kind::SaveFile: return IDCANCEL;
        case Kind::Dialog:
            if (auto* folder = dynamic_cast<CDlgGetFolder*>(r.dialog)) {
                folder->Edit()->setText(QString::fromStdWString(folderName));
                QTest::keyClick(folder->Edit(), Qt::Key_Return);
                return IDCANCEL;
            }
            if (script && r.dialog) {
                auto run = std::move(script);
                run(*r.dialog);
            }
            return IDCANCEL;
        }
        return IDCANCEL;
    }
    // A box showed language text `id`; a text with "%s" or "%d" matches any box that
    // holds its fixed parts in order.
    bool Saw(UINT id) const
    {
        const std::wstring format = LangText(id);
        std::vector<std::wstring> parts(1);
        for (std::size_t i = 0; i < format.size(); ++i) {
            if (format[i] == L'%' && i + 1 < format.size() && (format[i + 1] == L's' || format[i + 1] == L'd')) {
                parts.emplace_back();
                ++i;
            } else {
                parts.back() += format[i];
            }
        }
        for (const std::wstring& box : boxes) {
            std::size_t at = 0;
            bool all = true;
            for (const std::wstring& part : parts) {
                at = box.find(part, at);
                if (at == std::wstring::npos) {
                    all = false;
                    break;
                }
                at += part.size();
            }
            if (all && (parts.size() > 1 || box == format))
                return true;
        }
        return false;
    }
};

class TransferTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitSkinTables(BoardSkinTables());
        InitSkinResources();
    }

    TransferTest() : account(server)
    {
        host.settings.userId = L"tch01";
        host.settings.userName = L"Teacher";
        host.settings.ownerId = L"tch01";
        host.settings.userType = 0;
        host.settings.fileServerAddress = L"127.0.0.1";
        host.settings.fileServerPort = server.Port();
        host.settings.workFolder = W(work.Path());
    }

    void SetUp() override
    {
        ASSERT_TRUE(server.Running()) << server.Error();
        fs::create_directories(Server("DocFiles/Contents/tch01"));
    }

    fs::path Server(const std::string& relative) const { return server.Root() / relative; }

    void AsMember(const std::wstring& id, const std::wstring& name)
    {
        host.settings.userId = id;
        host.settings.userName = name;
        host.settings.userType = 1;
    }

    // Runs the manager modally; `script` runs once its first listing is shown.
    int RunManager(RecordingManager& dlg, std::function<void(RecordingManager&)> script)
    {
        answers.script = [&dlg, script](QDialog&) {
            EXPECT_TRUE(
                PumpUntil([&] { return dlg.ended || (dlg.IsConnected() && !dlg.IsListing() && !dlg.m_bFolderChain); }));
            if (!dlg.ended)
                script(dlg);
        };
        platform::ScopedModalAnswerer answer(std::ref(answers));
        return dlg.DoModal();
    }

    int FindRow(RecordingManager& dlg, const std::wstring& name)
    {
        for (int row = 0; row < dlg.RowCount(); ++row)
            if (dlg.RowText(row, CDlgMngrContents::kColName) == name)
                return row;
        return -1;
    }
    void Select(RecordingManager& dlg, std::initializer_list<std::wstring> names)
    {
        dlg.List().clearSelection();
        for (const std::wstring& name : names) {
            const int row = FindRow(dlg, name);
            ASSERT_GE(row, 0) << platform::ToUtf8(name);
            dlg.List().topLevelItem(row)->setSelected(true);
        }
    }
    static bool Settled(RecordingManager& dlg) { return !dlg.IsListing() && !dlg.IsBusy(); }

    FtpServer server;
    FileServerAccount account;
    TestFolder work;
    TestFolder local;
    CBoardFileHostStandIn host;
    Answers answers;
};

// ---------------------------------------------------------------------------------

TEST(ServerNamesTest, SplitSuffixAndSafety)
{
    struct Case {
        const wchar_t* name;
        bool splits;
        const wchar_t* display;
        const wchar_t* owner;
    };
    const Case cases[] = {
        {L"report.pdf_kim", true, L"report.pdf", L"kim"},
        {L"a_b_kim", true, L"a_b", L"kim"},
        {L"notes.txt", false, L"", L""},
        {L"_x", false, L"", L""},
        {L"a_x", false, L"", L""},  // the underscore must stand at index 2 or later
        {L"ab_", true, L"ab", L""},
    };
    for (const Case& c : cases) {
        std::wstring display, owner;
        EXPECT_EQ(transfer::SplitServerName(c.name, display, owner), c.splits) << platform::ToUtf8(c.name);
        EXPECT_EQ(display, c.display);
        EXPECT_EQ(owner, c.owner);
    }
    EXPECT_EQ(transfer::AppendSuffix(L"Lee(s1)", L"tch01"), L"Lee(s1)_tch01");
    for (const wchar_t* bad : {L"..", L".", L"a/b", L"a\\b", L"a\tb", L"", L" .. "})
        EXPECT_FALSE(transfer::IsSafeServerName(bad)) << platform::ToUtf8(bad);
    EXPECT_TRUE(transfer::IsSafeServerName(L"Unit 2"));
    // A name goes to the server only when it splits back into itself and its owner.
    struct Back {
        const wchar_t* name;
        const wchar_t* owner;
        bool splits;
    };
    for (const Back& b : {Back{L"lesson.pdf", L"HANBIT-T01", true}, Back{L"a_b", L"kim", true},
                          Back{L"lesson.pdf", L"HANBIT_T01", false}, Back{L"x", L"kim", false},
                          Back{L"ab", L"kim", true}, Back{L"lesson.pdf", L"", false}})
        EXPECT_EQ(transfer::SplitsBack(b.name, b.owner), b.splits)
            << platform::ToUtf8(b.name) << " of " << platform::ToUtf8(b.owner);
    EXPECT_TRUE(transfer::HasInvalidNameChar(L"a\"b"));
    EXPECT_TRUE(transfer::HasInvalidNameChar(L"it's"));
    EXPECT_FALSE(transfer::HasInvalidNameChar(L"plain"));
}

TEST_F(TransferTest, ListingHidesForeignNamesSortsAndShowsColumns)
{
    const std::string root = "DocFiles/Contents/tch01/";
    Put(Server(root + "lesson.pdf_tch01"), std::string(1234, 'p'));
    // A day ago, to the minute (what the listing carries): shown as FormatFileTime shows it.
    const std::time_t listed = (std::time(nullptr) - 86400) / 60 * 60;
    const utimbuf times{listed, listed};
    ASSERT_EQ(::utime(Server(root + "lesson.pdf_tch01").c_str(), &times), 0);
    constexpr unsigned long long kFileTimeUnixSeconds = 11644473600ULL;
    Put(Server(root + "notes.txt"), "x");
    Put(Server(root + "_x"), "x");
    Put(Server(root + "a_b_kim"), "abc");
    Put(Server(root + "report.docx_transfer"), "r");
    fs::create_directories(Server(root + "Unit1_tch01"));
    Put(Server(root + "Unit1_tch01/inner.txt_tch01"), "i");

    RecordingManager dlg(0, 0, nullptr, &host);
    RunManager(dlg, [&](RecordingManager& d) {
        EXPECT_EQ(d.m_sRootFolder, L"\\DocFiles\\Contents\\tch01\\");
        ASSERT_EQ(d.RowCount(), 4);
        EXPECT_EQ(d.RowText(0, 0), L"Unit1");
        EXPECT_EQ(d.RowType(0), CDlgMngrContents::kRowFolder);
        EXPECT_EQ(d.RowText(0, 1), L"  ");
        EXPECT_EQ(d.RowIconName(0), L"Folder");
        EXPECT_EQ(d.RowText(1, 0), L"a_b");
        EXPECT_EQ(d.RowText(1, 3), L"kim");
        EXPECT_EQ(d.RowText(2, 0), L"lesson.pdf");
        EXPECT_EQ(d.RowText(2, 1), L"1,234");
        EXPECT_EQ(d.RowIconName(2), L"pdf");
        EXPECT_EQ(d.RowText(2, 2),
                  transfer::FormatFileTime((static_cast<unsigned long long>(listed) + kFileTimeUnixSeconds) * 10000000ULL));
        EXPECT_EQ(d.RowText(3, 0), L"report.docx");
        EXPECT_EQ(d.RowIconName(3), L"doc");

        // Buttons: another user's item may be deleted by the owner but not renamed;
        // opening by button needs authority mode 2.
        Select(d, {L"a_b"});
        d.UpdateButtons();
        EXPECT_TRUE(d.Button(CDlgMngrContents::kDeleteId).isEnabled());
        EXPECT_FALSE(d.Button(CDlgMngrContents::kRenameId).isEnabled());
        EXPECT_FALSE(d.Button(CDlgMngrContents::kOpenId).isEnabled());
        Select(d, {L"report.docx"});
        EXPECT_TRUE(d.Button(CDlgMngrContents::kRenameId).isEnabled());
        EXPECT_FALSE(d.Button(CDlgMngrContents::kSpare1Id).isVisible());

        // Into the folder and back through "..".
        Select(d, {L"Unit1"});
        d.OnDblclkList();
        ASSERT_TRUE(PumpUntil([&] { return Settled(d) && d.RowCount() == 2; }));
        EXPECT_EQ(d.m_sCurFolder, L"\\DocFiles\\Contents\\tch01\\Unit1_tch01\\");
        EXPECT_EQ(d.RowType(0), CDlgMngrContents::kRowParent);
        EXPECT_EQ(d.RowText(1, 0), L"inner.txt");
        Select(d, {L".."});
        d.OnDblclkList();
        ASSERT_TRUE(PumpUntil([&] { return Settled(d) && d.RowCount() == 4; }));
        EXPECT_EQ(d.m_sCurFolder, d.m_sRootFolder);
        EXPECT_EQ(FindRow(d, L".."), -1);
    });
    // One done event per listing: the first one and the two folder changes.
    EXPECT_EQ(dlg.Count(kits::fcevent::OnListFolderDone), 3);
    EXPECT_EQ(dlg.Count(kits::fcevent::OnSessionOpen), 1);
}

TEST_F(TransferTest, OwnerNotesRootGetsOneFolderPerStudent)
{
    fs::create_directories(Server("DocFiles/_NOTE_/tch01/Lee(s1)_tch01"));  // already there: an error, the chain goes on
    host.settings.students = {{L"s1", L"Lee"}, {L"s2", L"Park"}, {L"x", L"../evil"}};
    RecordingManager dlg(0, 1, nullptr, &host);
    RunManager(dlg, [&](RecordingManager& d) {
        EXPECT_EQ(d.m_sRootFolder, L"\\DocFiles\\_NOTE_\\tch01\\");
        ASSERT_EQ(d.RowCount(), 2);
        EXPECT_EQ(d.RowText(0, 0), L"Lee(s1)");
        EXPECT_EQ(d.RowText(1, 0), L"Park(s2)");
        EXPECT_EQ(d.RowText(1, 3), L"tch01");
        // At the owner's notes root: no upload, no new folder, but student folders may go.
        Select(d, {L"Park(s2)"});
        EXPECT_FALSE(d.Button(CDlgMngrContents::kUploadId).isEnabled());
        EXPECT_FALSE(d.Button(CDlgMngrContents::kNewFolderId).isEnabled());
        EXPECT_TRUE(d.Button(CDlgMngrContents::kDeleteId).isEnabled());
    });
    EXPECT_TRUE(fs::is_directory(Server("DocFiles/_NOTE_/tch01/Park(s2)_tch01")));
    EXPECT_FALSE(fs::exists(Server("DocFiles/_NOTE_/evil(x)_tch01")));
    EXPECT_FALSE(fs::exists(Server("DocFiles/_NOTE_/tch01/..")) && fs::exists(Server("DocFiles/_NOTE_/evil(x)_tch01")));
    // Three students, one refused before asking: two creations, each with one done event.
    EXPECT_EQ(dlg.Count(kits::fcevent::OnCreateFolderDone), 2);
}

TEST_F(TransferTest, MemberRootsAndKindSelection)
{
    AsMember(L"kim@school@x", L"Kim");
    RecordingManager dlg(0, 2, nullptr, &host);
    RunManager(dlg, [&](RecordingManager& d) {
        EXPECT_EQ(d.Combo()->currentIndex(), -1);
        EXPECT_EQ(d.m_sRootFolder, L"\\DocFiles\\_WRITING_\\tch01\\Kim(kim@school)_tch01\\");
        d.Combo()->setCurrentIndex(1);
        EXPECT_EQ(d.m_sRootFolder, L"\\DocFiles\\_NOTE_\\tch01\\Kim(kim@school@x)_tch01\\");
        // A member drops nothing.
        const fs::path file = local.Path() / "a.png";
        Put(file, "png");
        d.OnDropFiles({W(file)});
        EXPECT_FALSE(d.IsBusy());
    });

    // A user name that would lead out of the tree gives no root at all.
    AsMember(L"kim", L"../..");
    RecordingManager unsafe(0, 1, nullptr, &host);
    RunManager(unsafe, [&](RecordingManager& d) {
        EXPECT_TRUE(d.m_sRootFolder.empty());
        EXPECT_FALSE(d.RefreshList());
    });
}

TEST_F(TransferTest, NewFolderAndRenameRules)
{
    const std::string root = "DocFiles/Contents/tch01/";
    Put(Server(root + "lesson.pdf_tch01"), "lesson");
    Put(Server(root + "report.docx_tch01"), "report");
    fs::create_directories(Server(root + "Unit1_tch01"));

    RecordingManager dlg(0, 0, nullptr, &host);
    RunManager(dlg, [&](RecordingManager& d) {
        // A typed name is trimmed and gets the user's suffix.
        answers.folderName = L"  Unit2  ";
        d.OnNewFolder();
        ASSERT_TRUE(PumpUntil([&] { return Settled(d) && FindRow(d, L"Unit2") >= 0; }));
        EXPECT_TRUE(fs::is_directory(Server(root + "Unit2_tch01")));

        // Names that would leave the folder, and a name already listed.
        for (const wchar_t* bad : {L"..", L"a/b", L"x\\..\\y"}) {
            answers.boxes.clear();
            answers.folderName = bad;
            d.OnNewFolder();
            EXPECT_TRUE(answers.Saw(1032)) << platform::ToUtf8(bad);
        }
        answers.boxes.clear();
        answers.folderName = L"unit1";
        d.OnNewFolder();
        EXPECT_TRUE(answers.Saw(1037));

        // Renames refused before the server is asked.
        const int lesson = FindRow(d, L"lesson.pdf");
        struct Bad {
            const wchar_t* name;
            UINT text;
        };
        for (const Bad& bad : {Bad{L"les\"son.pdf", 1032u}, Bad{L"..", 1032u}, Bad{L"REPORT.docx", 1038u}}) {
            answers.boxes.clear();
            d.m_sOldName = L"lesson.pdf";
            d.OnEndLabelEdit(lesson, bad.name, false);
            EXPECT_TRUE(answers.Saw(bad.text)) << platform::ToUtf8(bad.name);
            EXPECT_EQ(d.RowText(lesson, 0), L"lesson.pdf");
        }
        EXPECT_EQ(dlg.Count(kits::fcevent::OnRenameFileDone), 0);

        // A rename through the list's editor: the row changes once the server did it.
        Select(d, {L"lesson.pdf"});
        d.BeginRename();
        auto* editor = d.List().findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QStringLiteral("lesson2.pdf"));
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(PumpUntil([&] { return dlg.Count(kits::fcevent::OnRenameFileDone) == 1; }));
        // The kit answers in order: none of the refused folder names reached the server
        // before this rename.
        EXPECT_FALSE(fs::exists(Server("DocFiles/Contents/a")));
        EXPECT_EQ(dlg.Count(kits::fcevent::OnCreateFolderDone), 1);
        EXPECT_EQ(d.RowText(lesson, 0), L"lesson2.pdf");
        EXPECT_TRUE(fs::exists(Server(root + "lesson2.pdf_tch01")));
        EXPECT_FALSE(fs::exists(Server(root + "lesson.pdf_tch01")));

        // Deleting a file after a yes.
        Select(d, {L"report.docx"});
        answers.yesNo = IDYES;
        d.OnDelete();
        ASSERT_TRUE(PumpUntil([&] { return Settled(d) && FindRow(d, L"report.docx") < 0; }));
        EXPECT_FALSE(fs::exists(Server(root + "report.docx_tch01")));
    });
}

// A name that would not split back into itself and its owner is never sent: the file
// or folder would be listed under another owner (an id with '_') or not at all (a
// one-letter name), and could not be opened again. The user is told instead.
TEST_F(TransferTest, NamesThatWouldNotSplitBackAreRefusedWithTheirReason)
{
    const fs::path doc = local.Path() / "lesson.pdf";
    Put(doc, "lesson");
    const std::string root = "DocFiles/Contents/tch01/";
    Put(Server(root + "report.docx_tch01"), "report");
    RecordingManager dlg(0, 0, nullptr, &host);
    RunManager(dlg, [&](RecordingManager& d) {
        answers.folderName = L"A";
        d.OnNewFolder();
        ASSERT_TRUE(answers.Saw(1810));
        EXPECT_NE(answers.boxes.back().find(L"'A'"), std::wstring::npos) << platform::ToUtf8(answers.boxes.back());

        answers.boxes.clear();
        const int report = FindRow(d, L"report.docx");
        d.m_sOldName = L"report.docx";
        d.OnEndLabelEdit(report, L"r", false);
        EXPECT_TRUE(answers.Saw(1810));
        EXPECT_EQ(d.RowText(report, 0), L"report.docx");
        EXPECT_TRUE(PumpUntil([&] { return Settled(d); }));
    });
    EXPECT_EQ(dlg.Count(kits::fcevent::OnCreateFolderDone), 0);
    EXPECT_EQ(dlg.Count(kits::fcevent::OnRenameFileDone), 0);
    EXPECT_FALSE(fs::exists(Server(root + "A_tch01")));
    EXPECT_TRUE(fs::exists(Server(root + "report.docx_tch01")));

    // A user id with an underscore: no upload, no new folder, no student folders.
    host.settings.userId = host.settings.ownerId = L"HANBIT_T01";
    host.settings.students = {{L"s1", L"Lee"}};
    fs::create_directories(Server("DocFiles/Contents/HANBIT_T01"));
    fs::create_directories(Server("DocFiles/_NOTE_/HANBIT_T01"));
    answers.boxes.clear();
    RecordingManager underscore(0, 0, nullptr, &host);
    RunManager(underscore, [&](RecordingManager& d) {
        answers.openFiles = {W(doc)};
        d.OnUpload();
        ASSERT_TRUE(answers.Saw(1810));
        EXPECT_NE(answers.boxes.back().find(L"HANBIT_T01"), std::wstring::npos);
        EXPECT_FALSE(d.IsBusy());
        answers.boxes.clear();
        answers.folderName = L"Unit2";
        d.OnNewFolder();
        EXPECT_TRUE(answers.Saw(1810));
        EXPECT_TRUE(PumpUntil([&] { return Settled(d); }));
    });
    EXPECT_EQ(underscore.Count(kits::fcevent::OnUploadDone), 0);
    EXPECT_EQ(underscore.Count(kits::fcevent::OnCreateFolderDone), 0);
    EXPECT_TRUE(fs::is_empty(Server("DocFiles/Contents/HANBIT_T01")));
    EXPECT_TRUE(fs::is_empty(Server("DocFiles/_NOTE_/HANBIT_T01")));

    // Opened on the notes, the students' folders are refused once, with the first name.
    answers.boxes.clear();
    RecordingManager notes(0, 1, nullptr, &host);
    RunManager(notes, [&](RecordingManager&) {});
    EXPECT_EQ(answers.boxes.size(), 1u);
    EXPECT_TRUE(answers.Saw(1810));
    EXPECT_TRUE(fs::is_empty(Server("DocFiles/_NOTE_/HANBIT_T01")));
}

TEST_F(TransferTest, OwnerFetchesStudentNoteUnderTheBoardName)
{
    host.settings.students = {{L"s1", L"Lee"}};
    const std::string folder = "DocFiles/_NOTE_/tch01/Lee(s1)_tch01/";
    const std::string bytes(300000, 'n');
    Put(Server(folder + "lesson.pdf_tch01"), bytes);

    RecordingManager dlg(0, 1, nullptr, &host);
    const int result = RunManager(dlg, [&](RecordingManager& d) {
        Select(d, {L"Lee(s1)"});
        d.OnDblclkList();
        ASSERT_TRUE(PumpUntil([&] { return Settled(d) && FindRow(d, L"lesson.pdf") >= 0; }));
        EXPECT_EQ(d.m_sEnteredOwner, L"tch01");
        EXPECT_EQ(d.m_sEnteredName, L"Lee(s1)");
        d.Clear();
        Select(d, {L"lesson.pdf"});
        d.OnDblclkList();
        EXPECT_TRUE(PumpUntil([&] { return d.ended; }));
    });
    EXPECT_EQ(result, IDOK);
    const std::wstring expected = W(work.Path() / "tch01-lesson.pdf");
    ASSERT_EQ(dlg.m_arrResultFiles, std::vector<std::wstring>{expected});
    EXPECT_TRUE(ReadAll(work.Path() / "tch01-lesson.pdf") == bytes);
    EXPECT_FALSE(fs::exists(work.Path() / "lesson.pdf_tch01"));
    const stDOWNLOADED_FILE* record = FindDownloadedFileByLocalPath(expected.c_str());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, 1);
    EXPECT_STREQ(record->owner, L"tch01");
    EXPECT_STREQ(record->userName, L"Lee(s1)");
    EXPECT_STREQ(record->fileName, L"lesson.pdf");
    // One download: progress before exactly one done event.
    EXPECT_EQ(dlg.Count(kits::fcevent::OnDownloadDone), 1);
    EXPECT_GE(dlg.Count(kits::fcevent::OnDownloadProgress), 1);
    ASSERT_FALSE(dlg.events.empty());
    EXPECT_EQ(dlg.events.back(), kits::fcevent::OnDownloadDone);
}

TEST_F(TransferTest, ContentsDownloadsRefusalsAndVideos)
{
    const std::string root = "DocFiles/Contents/tch01/";
    Put(Server(root + "movie.mp4_kim"), "movie");
    Put(Server(root + "empty.pdf_tch01"), "");
    Put(Server(root + "shown.pdf_tch01"), "shown");

    RecordingManager dlg(0, 0, nullptr, &host);
    host.contents = {L"SHOWN.pdf"};
    const int result = RunManager(dlg, [&](RecordingManager& d) {
        // An empty file stops the choice with its message; nothing is fetched.
        Select(d, {L"empty.pdf", L"movie.mp4"});
        d.OpenSelectedFiles();
        EXPECT_TRUE(answers.Saw(1107));
        EXPECT_FALSE(d.IsBusy());
        // A file the board already shows is left out with its message; the rest come.
        answers.boxes.clear();
        Select(d, {L"movie.mp4", L"shown.pdf"});
        d.OpenSelectedFiles();
        EXPECT_TRUE(answers.Saw(1044));
        EXPECT_TRUE(PumpUntil([&] { return d.ended; }));
    });
    EXPECT_EQ(result, IDOK);
    const std::wstring movie = W(work.Path() / "movie.mp4");
    ASSERT_EQ(dlg.m_arrResultFiles, std::vector<std::wstring>{movie});
    EXPECT_EQ(ReadAll(work.Path() / "movie.mp4"), "movie");
    EXPECT_EQ(FindDownloadedFileByLocalPath(movie.c_str()), nullptr);
    EXPECT_EQ(dlg.Count(kits::fcevent::OnDownloadDone), 1);

    // Every chosen file already on the board: the dialog ends with nothing fetched.
    host.contents = {L"shown.pdf"};
    RecordingManager second(0, 0, nullptr, &host);
    EXPECT_EQ(RunManager(second, [&](RecordingManager& d) {
                  Select(d, {L"shown.pdf"});
                  d.OpenSelectedFiles();
                  EXPECT_TRUE(PumpUntil([&] { return d.ended; }));
              }),
              IDOK);
    EXPECT_TRUE(second.m_arrResultFiles.empty());
    EXPECT_EQ(second.Count(kits::fcevent::OnDownloadDone), 0);
}

TEST_F(TransferTest, UploadsIntoContentsAndConvertedNotes)
{
    const fs::path doc = local.Path() / "worksheet.pdf";
    Put(doc, std::string(200000, 'w'));
    RecordingManager dlg(0, 0, nullptr, &host);
    RunManager(dlg, [&](RecordingManager& d) {
        answers.openFiles = {W(doc)};
        d.OnUpload();
        EXPECT_EQ(answers.openFilterIndex, kOpenDocumentFilterIndex);  // "Supported Files"
        ASSERT_TRUE(PumpUntil([&] { return Settled(d) && FindRow(d, L"worksheet.pdf") >= 0; }));
        // A name holding a comma is stored under that name.
        const fs::path commas = local.Path() / "map,europe.pdf";
        Put(commas, "a map");
        answers.openFiles = {W(commas)};
        d.OnUpload();
        ASSERT_TRUE(PumpUntil([&] { return Settled(d) && FindRow(d, L"map,europe.pdf") >= 0; }));
        answers.openFiles = {W(doc)};
        // The same name again is refused with its message.
        answers.boxes.clear();
        d.OnUpload();
        EXPECT_TRUE(answers.Saw(1038));
        // A file name of 128 characters does not fit the board: nothing is queued.
        const fs::path longName = local.Path() / (std::string(124, 'n') + ".pdf");
        Put(longName, "long");
        answers.boxes.clear();
        d.OnDropFiles({W(doc), W(longName)});
        EXPECT_TRUE(answers.Saw(1074));
        EXPECT_FALSE(d.IsBusy());
        EXPECT_TRUE(d.m_arrUploads.empty());
    });
    EXPECT_TRUE(ReadAll(Server("DocFiles/Contents/tch01/worksheet.pdf_tch01")) == ReadAll(doc));
    EXPECT_EQ(ReadAll(Server("DocFiles/Contents/tch01/map,europe.pdf_tch01")), "a map");
    EXPECT_FALSE(fs::exists(work.Path() / "worksheet.pdf_tch01"));  // the copy is gone
    EXPECT_EQ(dlg.Count(kits::fcevent::OnUploadDone), 2);

    // A member's notes: a document becomes page pictures, each sent under the
    // document's title with -001, -002.
    AsMember(L"kim", L"Kim");
    fs::create_directories(Server("DocFiles/_NOTE_/tch01/Kim(kim)_tch01"));
    const fs::path essay = local.Path() / "essay.docx";
    Put(essay, "document");
    RecordingManager notes(0, 1, nullptr, &host);
    RunManager(notes, [&](RecordingManager& d) {
        answers.openFiles = {W(essay)};
        d.OnUpload();
        ASSERT_TRUE(PumpUntil([&] { return Settled(d) && d.RowCount() == 2; }));
        EXPECT_EQ(d.RowText(0, 0), L"essay-001.png");
        EXPECT_EQ(d.RowText(1, 0), L"essay-002.png");
    });
    ASSERT_EQ(host.converted, std::vector<std::wstring>{W(essay)});
    EXPECT_TRUE(fs::exists(Server("DocFiles/_NOTE_/tch01/Kim(kim)_tch01/essay-001.png_kim")));
    EXPECT_TRUE(fs::exists(Server("DocFiles/_NOTE_/tch01/Kim(kim)_tch01/essay-002.png_kim")));
    EXPECT_EQ(notes.Count(kits::fcevent::OnUploadDone), 2);
}

// The teacher's worksheet, stored by someone after the folder was listed, keeps every
// byte and the upload says so; a listing the server refuses is said, and no upload
// takes a name from it.
TEST_F(TransferTest, AFileStoredMeanwhileIsKeptAndARefusedListingIsSaid)
{
    const fs::path doc = local.Path() / "worksheet.pdf";
    Put(doc, std::string(200000, 'w'));
    const std::string teachers = "the teacher's worksheet";
    RecordingManager dlg(0, 0, nullptr, &host);
    RunManager(dlg, [&](RecordingManager& d) {
        EXPECT_TRUE(d.IsListed());
        Put(Server("DocFiles/Contents/tch01/worksheet.pdf_tch01"), teachers);
        answers.openFiles = {W(doc)};
        d.OnUpload();
        ASSERT_TRUE(PumpUntil([&] { return Settled(d) && d.Count(kits::fcevent::OnUploadDone) == 1; }));
        EXPECT_TRUE(answers.Saw(1901));
    });
    EXPECT_EQ(ReadAll(Server("DocFiles/Contents/tch01/worksheet.pdf_tch01")), teachers);
    EXPECT_FALSE(fs::exists(work.Path() / "worksheet.pdf_tch01"));  // the copy is gone

    FtpServer::Options options;
    options.refuse = "LIST,MLSD";
    FtpServer refusing(options);
    ASSERT_TRUE(refusing.Running()) << refusing.Error();
    fs::create_directories(refusing.Root() / "DocFiles/Contents/tch01");
    Put(refusing.Root() / "DocFiles/Contents/tch01/worksheet.pdf_tch01", teachers);
    host.settings.fileServerPort = refusing.Port();
    answers.boxes.clear();
    RecordingManager blind(0, 0, nullptr, &host);
    RunManager(blind, [&](RecordingManager& d) {
        EXPECT_TRUE(answers.Saw(1902));
        EXPECT_FALSE(d.IsListed());
        EXPECT_EQ(d.RowCount(), 0);
        answers.boxes.clear();
        answers.openFiles = {W(doc)};
        d.OnUpload();
        ASSERT_TRUE(PumpUntil([&] { return Settled(d); }));
        EXPECT_TRUE(answers.Saw(1902));
        answers.folderName = L"new";
        d.OnNewFolder();
        ASSERT_TRUE(PumpUntil([&] { return Settled(d); }));
    });
    EXPECT_EQ(blind.Count(kits::fcevent::OnUploadDone), 0);
    EXPECT_EQ(ReadAll(refusing.Root() / "DocFiles/Contents/tch01/worksheet.pdf_tch01"), teachers);
    EXPECT_FALSE(fs::exists(refusing.Root() / "DocFiles/Contents/tch01/new_tch01"));

    // An upload the server refuses is said in one box with the file that stays; the run
    // stops there.
    FtpServer::Options noStore;
    noStore.refuse = "STOR";
    FtpServer storing(noStore);
    ASSERT_TRUE(storing.Running()) << storing.Error();
    fs::create_directories(storing.Root() / "DocFiles/Contents/tch01");
    host.settings.fileServerPort = storing.Port();
    const fs::path second = local.Path() / "answers.pdf";
    Put(second, "answers");
    RecordingManager refused(0, 0, nullptr, &host);
    RunManager(refused, [&](RecordingManager& d) {
        answers.boxes.clear();
        answers.openFiles = {W(doc), W(second)};
        d.OnUpload();
        ASSERT_TRUE(PumpUntil([&] { return Settled(d) && d.Count(kits::fcevent::OnUploadDone) >= 1; }));
    });
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_TRUE(answers.Saw(1943));
    EXPECT_NE(answers.boxes[0].find(W(doc)), std::wstring::npos) << platform::ToUtf8(answers.boxes[0]);
    EXPECT_EQ(refused.Count(kits::fcevent::OnUploadDone), 1);
    EXPECT_FALSE(fs::exists(storing.Root() / "DocFiles/Contents/tch01/answers.pdf_tch01"));
}

TEST_F(TransferTest, DropRulesAndCancelQuestion)
{
    const fs::path big = local.Path() / "big.pdf";
    Put(big, std::string(8 << 20, 'b'));
    RecordingManager dlg(0, 2, nullptr, &host);
    RunManager(dlg, [&](RecordingManager& d) {
        // The owner drops nothing into the writings tree.
        d.OnDropFiles({W(big)});
        EXPECT_FALSE(d.IsBusy());
        d.Combo()->setCurrentIndex(0);
        ASSERT_TRUE(PumpUntil([&] { return Settled(d); }));

        // Dropped into contents; closing while it runs asks, and "no" keeps it going.
        d.Clear();
        answers.yesNo = IDNO;
        d.OnDropFiles({W(big)});
        ASSERT_TRUE(d.m_bUploading);
        platform::SendMessage(d.GetSafeHwnd(), WM_COMMAND, CDlgMngrContents::kCancelId, 0);
        EXPECT_TRUE(answers.Saw(1033));
        EXPECT_TRUE(d.isVisible());
        ASSERT_TRUE(PumpUntil([&] { return d.Count(kits::fcevent::OnUploadDone) == 1; }));
        EXPECT_EQ(d.codes.back(), 0);

        // "Yes" cancels: the upload still ends with exactly one done event.
        fs::remove(Server("DocFiles/Contents/tch01/big.pdf_tch01"));
        ASSERT_TRUE(PumpUntil([&] { return Settled(d); }));
        d.List().clear();
        d.Clear();
        answers.yesNo = IDYES;
        d.OnDropFiles({W(big)});
        ASSERT_TRUE(d.m_bUploading);
        platform::SendMessage(d.GetSafeHwnd(), WM_COMMAND, CDlgMngrContents::kCancelId, 0);
        EXPECT_FALSE(d.m_bUploading);
        EXPECT_TRUE(d.isVisible());
        ASSERT_TRUE(PumpUntil([&] { return d.Count(kits::fcevent::OnUploadDone) >= 1 && Settled(d); }));
        // The kit answers in order: a listing asked for now answers after anything the
        // cancelled upload still had to say.
        const int listings = d.Count(kits::fcevent::OnListFolderDone);
        ASSERT_TRUE(d.RefreshList());
        ASSERT_TRUE(PumpUntil([&] { return d.Count(kits::fcevent::OnListFolderDone) > listings && Settled(d); }));
        EXPECT_EQ(d.Count(kits::fcevent::OnUploadDone), 1);
    });
    EXPECT_FALSE(fs::exists(work.Path() / "big.pdf_tch01"));
}

TEST_F(TransferTest, SessionRejectedClosesTheManager)
{
    account.Set(server.User(), "wrong");
    RecordingManager dlg(0, 0, nullptr, &host);
    answers.script = [&](QDialog&) { PumpUntil([&] { return dlg.ended; }, 10s); };
    platform::ScopedModalAnswerer answer(std::ref(answers));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(answers.Saw(1030));
    EXPECT_EQ(dlg.Count(kits::fcevent::OnSessionRejected), 1);
}

// ---------------------------------------------------------------------------------
// The single-operation transfer dialog

class FileTransferTest : public TransferTest {
protected:
    int Run(CDlgFileTransfer& dlg, std::chrono::milliseconds limit = 20s)
    {
        answers.script = [&dlg, limit](QDialog&) {
            bool ended = false;
            QObject::connect(&dlg, &QDialog::finished, &dlg, [&ended] { ended = true; });
            PumpUntil([&] { return ended; }, limit);
        };
        platform::ScopedModalAnswerer answer(std::ref(answers));
        return dlg.DoModal();
    }
};

TEST_F(FileTransferTest, OperationsSucceedOrFail)
{
    fs::create_directories(Server("DocFiles/Contents/tch01"));
    const fs::path file = local.Path() / "page.jpg";
    Put(file, std::string(100000, 'j'));

    CDlgFileTransfer upload(nullptr, CDlgFileTransfer::kUpload, W(file).c_str(), L"\\DocFiles\\Contents\\tch01",
                            LangText(1005).c_str(), LangText(1008).c_str(), BoardTransferServer(&host),
                            kBoardTransferLayout);
    EXPECT_EQ(Run(upload), IDOK);
    EXPECT_EQ(upload.m_nResult, 0);
    EXPECT_TRUE(ReadAll(Server("DocFiles/Contents/tch01/page.jpg")) == ReadAll(file));

    CDlgFileTransfer download(nullptr, CDlgFileTransfer::kDownload, L"\\DocFiles\\Contents\\tch01\\page.jpg",
                              W(work.Path()).c_str(), nullptr, nullptr, BoardTransferServer(&host),
                              kBoardTransferLayout);
    EXPECT_EQ(Run(download), IDOK);
    EXPECT_TRUE(ReadAll(work.Path() / "page.jpg") == ReadAll(file));

    // Failures end the dialog: a missing file, and a rename the server refuses (which
    // would otherwise leave its caller waiting).
    CDlgFileTransfer missing(nullptr, CDlgFileTransfer::kDownload, L"\\DocFiles\\nothing.pdf",
                             W(work.Path()).c_str(), nullptr, nullptr, BoardTransferServer(&host),
                             kBoardTransferLayout);
    EXPECT_EQ(Run(missing), IDCANCEL);
    EXPECT_EQ(missing.m_nResult, 1);
    CDlgFileTransfer rename(nullptr, CDlgFileTransfer::kRenameFile, L"\\DocFiles\\none_a", L"\\DocFiles\\none_b",
                            nullptr, nullptr, BoardTransferServer(&host), kBoardTransferLayout);
    EXPECT_EQ(Run(rename), IDCANCEL);
    // An operation the agent refuses at its start (no usable path).
    CDlgFileTransfer refused(nullptr, CDlgFileTransfer::kCreateFolder, L"", nullptr, nullptr, nullptr,
                             BoardTransferServer(&host), kBoardTransferLayout);
    EXPECT_EQ(Run(refused), IDCANCEL);
    EXPECT_EQ(refused.m_nResult, 1);

    // Rejected session, modeless: the caller sees 1.
    account.Set(server.User(), "wrong");
    CDlgFileTransfer rejected(nullptr, CDlgFileTransfer::kDeleteFile, L"\\DocFiles\\x_y", nullptr, nullptr, nullptr,
                              BoardTransferServer(&host), kBoardTransferLayout);
    rejected.Create();
    rejected.hide();
    EXPECT_TRUE(PumpUntil([&] { return rejected.m_nResult >= 0; }));
    EXPECT_EQ(rejected.m_nResult, 1);
    rejected.DestroyWindow();
}

TEST_F(FileTransferTest, SilentServerEndsAfterTheSessionWait)
{
    // A server that takes the connection and never says a word;
    // the kernel completes the connection, nobody accepts it.
    LoopbackPeer silent;
    host.settings.fileServerPort = silent.Port();

    CDlgFileTransfer dlg(nullptr, CDlgFileTransfer::kDeleteFile, L"\\DocFiles\\x_y", nullptr, nullptr, nullptr,
                         BoardTransferServer(&host), kBoardTransferLayout);
    bool stillOpen = false;
    answers.script = [&](QDialog&) {
        bool ended = false;
        QObject::connect(&dlg, &QDialog::finished, &dlg, [&ended] { ended = true; });
        // The session has been asked for once its connection waits at the peer.
        EXPECT_TRUE(PumpUntil([&] { return silent.Accept(0ms); }, 10s));
        // Enter and Esc change nothing while the operation waits (what they queued is
        // delivered first).
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QTest::keyClick(&dlg, Qt::Key_Return);
        PumpUntil([] { return true; });
        stillOpen = !ended && dlg.m_nResult == -1;
        platform::SetClockOffset(CDlgFileTransfer::kSessionTimeout + 1s);
        PumpUntil([&] { return ended; }, 5s);
        platform::SetClockOffset(0ms);
    };
    platform::ScopedModalAnswerer answer(std::ref(answers));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(dlg.m_nResult, 1);
}

TEST_F(FileTransferTest, ProgressMovesTheBar)
{
    RecordingTransfer dlg(nullptr, CDlgFileTransfer::kDeleteFile, L"\\x_y", nullptr, nullptr, nullptr,
                          BoardTransferServer(&host), kBoardTransferLayout);
    dlg.Create();
    dlg.hide();
    dlg.Event(kits::fcevent::OnUploadProgress, {std::int64_t{512}, std::int64_t{0}, std::int64_t{2048}, std::int64_t{0}});
    EXPECT_TRUE(PumpUntil([&] { return dlg.ProgressPos() == 25; }, 2s));
    // Counts past 32 bits, and a size of 0 that tells nothing and keeps the bar.
    dlg.Event(kits::fcevent::OnDownloadProgress,
              {std::int64_t{0}, std::int64_t{1}, std::int64_t{0}, std::int64_t{2}});
    EXPECT_TRUE(PumpUntil([&] { return dlg.ProgressPos() == 50; }, 2s));
    dlg.Event(kits::fcevent::OnDownloadProgress, {std::int64_t{0}, std::int64_t{0}, std::int64_t{0}, std::int64_t{0}});
    PumpFor(50ms);
    EXPECT_EQ(dlg.ProgressPos(), 50);
    dlg.DestroyWindow();
}

// ---------------------------------------------------------------------------------

TEST_F(TransferTest, ProgressPopupCountsAndNames)
{
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    CDlgFileTransProgress dlg;
    ASSERT_TRUE(dlg.Create(&owner));
    EXPECT_FALSE(dlg.isVisible());

    dlg.UpdateTransferCount(0, +1, TRUE);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.FileText().isEmpty());
    dlg.SetProgress(L"/tmp/Page 003.jpg", 40);
    EXPECT_EQ(dlg.FileText().toStdWString(), platform::FormatW(LangText(1009).c_str(), 3));
    // A download counted while the upload runs keeps the line and the bar.
    dlg.UpdateTransferCount(1, +1, TRUE);
    EXPECT_EQ(dlg.ProgressPos(), 40);
    dlg.UpdateTransferCount(0, -1, FALSE);
    dlg.UpdateTransferCount(1, -1, FALSE);
    EXPECT_FALSE(dlg.isVisible());
    // An extra end counts as zero and is reset by the hide.
    dlg.UpdateTransferCount(0, -1, FALSE);
    EXPECT_EQ(dlg.Uploads(), 0);
    EXPECT_FALSE(dlg.IsShownState());

    EXPECT_EQ(CDlgFileTransProgress::GetDisplayName(L"page 003.jpg"), L"page 003.jpg");
    EXPECT_EQ(CDlgFileTransProgress::GetDisplayName(L"Page x.jpg"), platform::FormatW(LangText(1009).c_str(), 0));
    EXPECT_EQ(CDlgFileTransProgress::GetDisplayName(L"Notes.pdf"), L"Notes.pdf");
}

TEST_F(TransferTest, FolderNameDialogTrimsAndRefusesBlank)
{
    CDlgGetFolder dlg(L"New");
    int lengthLimit = 0;
    answers.script = [&](QDialog&) {
        lengthLimit = dlg.Edit()->maxLength();
        dlg.Edit()->setText(QStringLiteral("    "));
        QTest::keyClick(dlg.Edit(), Qt::Key_Return);  // refused: the dialog stays
        dlg.Edit()->setText(QStringLiteral("  Unit 3  "));
        QTest::keyClick(dlg.Edit(), Qt::Key_Return);
    };
    // The folder dialog normally answers itself in Answers; here the script drives it.
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
        if (r.kind == platform::ModalRequest::Kind::MessageBox) {
            answers.boxes.push_back(r.text);
            return IDOK;
        }
        auto run = std::move(answers.script);
        if (run)
            run(*r.dialog);
        return IDCANCEL;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_sFolderName, L"Unit 3");
    EXPECT_TRUE(answers.Saw(1039));
    EXPECT_EQ(lengthLimit, 40);
    EXPECT_EQ(dlg.windowTitle().toStdWString(), L"New");
}

}  // namespace
