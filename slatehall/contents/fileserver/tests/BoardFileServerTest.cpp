// A board canvas with the file server manager and the document output the board
// library installs, against our VarskFSharing program, the FTP test server as the file
// server and the classroom test server as the room.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <poppler-qt6.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include "net/hallgate/Hallgate.h"
#include "slatehall/BoardSessionPort.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/contents/fileserver/BoardFileServer.h"
#include "slatehall/contents/fileserver/FileSharingLinks.h"
#include "slatehall/contents/fileserver/MngrFileServer.h"
#include "slatehall/contents/sharing/MngrFileSharing.h"
#include "slatehall/contents/sharing/UnsentPages.h"
#include "slatehall/contents/transfer/DlgFileTransProgress.h"
#include "slatehall/contents/transfer/DlgMngrContents.h"
#include "testing/PdfFixture.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/model/DownloadedFiles.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/settings/BoardFolders.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "testing/ClassroomServer.h"
#include "testing/FileServerAccount.h"
#include "testing/FtpServer.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/SkinTables.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr unsigned kRoom = 7;
const std::wstring kBoard = L"tch01";

std::wstring W(const fs::path& p) { return platform::FromUtf8(p.string()); }

int PdfPages(const fs::path& file)
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(QString::fromStdString(file.string()));
    return document ? document->numPages() : -1;
}

class BoardFileServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WireBoardToSession();
        ASSERT_EQ(Hallgate_ConnectToServer(L"127.0.0.1", ClassroomServer::Shared().Port()), 1);
    }
    static void TearDownTestSuite()
    {
        Hallgate_DisconnectFromServer();
        SetBoardWirePort(nullptr);
    }

    void SetUp() override
    {
        ASSERT_TRUE(ftp.Running()) << ftp.Error();
        InitSkinTables(BoardSkinTables());
        ChangeSkinLanguage(1033);
        InitSkinResources();
        room.Clear();
        ResetBoardSettings();
        GetBoardSettings().storageBase = W(storage.Path()) + L"/";
        GetBoardSettings().roomId = kRoom;
        SetBoardPacketHost({[] { return true; }, [] { return kBoard; }, [] { return std::wstring(); }});
        fs::create_directories(ftp.Root() / "DocFiles/sharedata/7/Temp1");
        fs::create_directories(ftp.Root() / "DocFiles/Contents/tch01");
        setup.settings = [this] { return HostSettings(); };
        InstallBoardFileServer(setup);
    }
    void TearDown() override
    {
        canvas.reset();
        SetRetryClock({});
        InstallBoardFileServer({});
        SetBoardPacketHost({});
        ResetBoardSettings();
    }

    BoardFileSettings HostSettings() const
    {
        BoardFileSettings settings;
        settings.userId = kBoard;
        settings.userName = L"Teacher";
        settings.fileServerAddress = ftp.HostW();
        settings.fileServerPort = ftp.Port();
        settings.ownerId = ownerId;
        settings.students = students;
        return settings;
    }

    // A canvas of the board with its manager as the board container makes them.
    void BuildCanvas()
    {
        canvas = std::make_unique<CViewBoard>();
        canvas->resize(800, 600);
        canvas->OnInitialUpdate();
        canvas->CreateDefaultWhiteboard(FALSE, nullptr, kBoard, L"Teacher",
                                        new CDlgContentsList(FALSE, canvas.get(), canvas.get()));
        canvas->AttachFileServer(MakeBoardFileServer(*canvas, setup));
    }
    // The canvas's manager once both links to the program are up.
    CMngrFileServer* MakeCanvas()
    {
        BuildCanvas();
        auto* manager = dynamic_cast<CMngrFileServer*>(canvas->GetFileServer());
        if (!manager)
            return nullptr;
        EXPECT_TRUE(PumpUntil([&] { return manager->Links()->UploadReady() && manager->Links()->DownloadReady(); }, 20s))
            << "the program never connected";
        return manager;
    }
    std::vector<std::wstring> Rows() const
    {
        std::vector<std::wstring> rows;
        CDlgContentsList* list = canvas ? ContentsListOf(canvas->GetContentsList()) : nullptr;
        for (int i = 0; list && i < list->GetItemCount(); ++i)
            if (const stCONTENT_ITEM* item = list->GetItem(i))
                rows.push_back(item->contentName + L" | " + item->pageName);
        return rows;
    }
    const stCONTENT_ITEM* Row(const std::wstring& content) const
    {
        CDlgContentsList* list = ContentsListOf(canvas->GetContentsList());
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (list->GetItem(i) && list->GetItem(i)->contentName == content)
                return list->GetItem(i);
        return nullptr;
    }

    // Dialogs run to their own end; boxes are recorded; a save prompt gets `saveAs`.
    platform::ScopedModalAnswerer Answer()
    {
        return platform::ScopedModalAnswerer([this](platform::ModalRequest& r) {
            switch (r.kind) {
            case platform::ModalRequest::Kind::MessageBox:
                boxes.push_back(r.text);
                return IDOK;
            case platform::ModalRequest::Kind::SaveFile:
                if (saveAs.empty())
                    return IDCANCEL;
                r.fileName = saveAs;
                return IDOK;
            case platform::ModalRequest::Kind::OpenFile:
                return IDCANCEL;
            case platform::ModalRequest::Kind::Dialog:
                PumpUntil([&] { return !r.dialog->isVisible(); }, 30s);
                return IDCANCEL;
            }
            return IDCANCEL;
        });
    }

    // Runs the server folder dialog with `drive` (boxes are recorded, other dialogs run to
    // their own end) and waits for the dialog to end after it.
    platform::ScopedModalAnswerer AnswerFolderDialog(std::function<void(CDlgMngrContents&)> drive)
    {
        return platform::ScopedModalAnswerer([this, drive](platform::ModalRequest& r) {
            if (r.kind == platform::ModalRequest::Kind::MessageBox) {
                boxes.push_back(r.text);
                return IDOK;
            }
            auto* folder = dynamic_cast<CDlgMngrContents*>(r.dialog);
            if (!folder) {
                PumpUntil([&] { return !r.dialog || !r.dialog->isVisible(); }, 30s);
                return IDCANCEL;
            }
            bool ended = false;
            QObject::connect(folder, &QDialog::finished, folder, [&ended] { ended = true; });
            drive(*folder);
            PumpUntil([&] { return ended; }, 20s);
            return IDCANCEL;
        });
    }
    // Selects the rows named `name` (and only them) once the listing is complete.
    static bool SelectRow(CDlgMngrContents& folder, const std::wstring& name)
    {
        EXPECT_TRUE(PumpUntil([&] { return folder.IsConnected() && !folder.IsListing() && !folder.m_bFolderChain; }));
        bool found = false;
        for (int row = 0; row < folder.RowCount(); ++row) {
            const bool match = folder.RowText(row, CDlgMngrContents::kColName) == name;
            folder.List().topLevelItem(row)->setSelected(match);
            found = found || match;
        }
        EXPECT_TRUE(found) << platform::ToUtf8(name) << " is not listed";
        return found;
    }

    // Kim's (s01) note `file` (its name as the board shows it, as "Note 1.jpg") in this
    // teacher's notes folder on the server, a picture of one colour in `format`; the folder.
    fs::path PutKimsNote(const std::string& file, const char* format, Qt::GlobalColor colour)
    {
        ownerId = kBoard;
        students = {{L"s01", L"Kim"}};
        const fs::path folder = ftp.Root() / "DocFiles/_NOTE_/tch01/Kim(s01)_tch01";
        fs::create_directories(folder);
        QImage note(120, 90, QImage::Format_RGB32);
        note.fill(colour);
        EXPECT_TRUE(note.save(QString::fromStdString((folder / (file + "_s01")).string()), format));
        return folder;
    }
    // A new board with Kim's note `shown` opened from the server folder dialog, as the
    // teacher opens it: the board's manager; null when the board or the note did not open.
    CMngrFileServer* OpenKimsNote(const std::wstring& shown)
    {
        CMngrFileServer* manager = MakeCanvas();
        if (!manager) {
            ADD_FAILURE() << "no board";
            return nullptr;
        }
        {
            auto answer = AnswerFolderDialog([shown](CDlgMngrContents& folder) {
                if (!SelectRow(folder, L"Kim(s01)"))
                    return;
                folder.OnDblclkList();
                if (SelectRow(folder, shown))
                    folder.OpenSelectedFiles();
            });
            manager->OpenContentFile(1, 0);
        }
        EXPECT_EQ(Rows().size(), 2u) << "the note did not open";
        return Rows().size() == 2u ? manager : nullptr;
    }

    FtpServer ftp;
    FileServerAccount account{ftp};
    ClassroomServer& room = ClassroomServer::Shared();
    TestFolder storage;
    TestFolder local;
    BoardFileServerSetup setup;
    std::unique_ptr<CViewBoard> canvas;
    std::vector<std::wstring> boxes;
    std::wstring saveAs;
    std::wstring ownerId;
    std::vector<BoardStudent> students;
};

}  // namespace

// One board opens an image: its page is uploaded by the program, registered with the
// room and announced; the next board of that user finds it in the room's shared list
// at start and fetches it through its download link.
TEST_F(BoardFileServerTest, OpenedImageIsUploadedAnnouncedAndReadBackByTheNextBoard)
{
    CMngrFileServer* manager = MakeCanvas();
    ASSERT_NE(manager, nullptr);
    // The shared list was asked for once the download link was up; it was empty.
    ASSERT_TRUE(PumpUntil([&] { return room.Count("480") == 1; }, 10s));
    EXPECT_EQ(room.Count("481"), 0);

    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const fs::path source = local.Path() / "pic.png";
    ASSERT_TRUE(image.save(QString::fromStdString(source.string())));
    {
        auto answer = Answer();
        manager->OpenLocalFiles({W(source)});
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Whiteboard | Page 001", L"Image | pic.png"}));
    const stCONTENT_ITEM* page = Row(L"Image");
    ASSERT_NE(page, nullptr);
    const std::wstring pageFile(platform::FileNameOf(std::wstring_view(page->key)));
    const std::string pageBytes = TestFolder::Read(platform::ToUtf8(page->key));
    ASSERT_FALSE(pageBytes.empty());

    ASSERT_TRUE(PumpUntil([&] { return room.Count("224") == 1; }, 20s));
    const std::string file = platform::ToUtf8(pageFile);
    EXPECT_EQ(room.Last("224"), "tch01\x01" "19\x01" "1\x01Image\x01pic.png\x01" + file);
    EXPECT_EQ(room.Last("218"), "7\x01Image\x01pic.png\x01" + file + "\x01tch01\x02");
    EXPECT_EQ(room.Last("223"), "7\x01tch01\x01" + file + "\x01" "1\x02");
    EXPECT_EQ(TestFolder::Read(ftp.Root() / "DocFiles/sharedata/7/Temp1" / file), pageBytes);
    // The shown upload was counted in the upload progress popup and counted out again.
    EXPECT_TRUE(PumpUntil(
        [&] {
            const CDlgFileTransProgress* progress = manager->TransferProgress(0);
            return progress && progress->Uploads() == 0 && !progress->isVisible();
        },
        5s));

    // The board goes (its programs with it) and so does its folder.
    const pid_t uploadProgram = CMngrFileSharing::ProgramProcess(CMngrFileSharing::kRoleUpload);
    ASSERT_GT(uploadProgram, 0);
    canvas.reset();
    EXPECT_NE(::kill(uploadProgram, 0), 0);
    ASSERT_TRUE(DeleteBoardFolder());

    manager = MakeCanvas();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Rows().size() == 2; }, 20s)) << "the shared page never arrived";
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Whiteboard | Page 001", L"Image | pic.png"}));
    EXPECT_EQ(room.Count("481"), 1);
    const fs::path fetched = fs::path(platform::ToUtf8(GetBoardFolder())) / file;
    EXPECT_EQ(TestFolder::Read(fetched), pageBytes);
    EXPECT_EQ(platform::ToUtf8(Row(L"Image")->key), fetched.string());
    EXPECT_TRUE(PumpUntil(
        [&] {
            const CDlgFileTransProgress* progress = manager->TransferProgress(1);
            return progress && progress->Downloads() == 0 && !progress->isVisible();
        },
        5s));
}

// Another teacher's program shares files whose names hold commas, in the ordinary way;
// a student's board that starts finds them in the room's list. A comma is no separator
// of the line the board hands its file-sharing program: nothing is written outside the
// board's folder (the program runs in the student's home), the student's own files stay
// as they are, and only the honest file reaches the board.
TEST_F(BoardFileServerTest, SharedNamesWithCommasWriteNothingOutsideTheBoardsFolder)
{
    TestFolder home;
    TestFolder::Write(home / ".profile", "the student's own");
    fs::create_directories(home / "target");
    fs::create_directories(home / "Desktop");
    const fs::path before = fs::current_path();
    fs::current_path(home.Path());
    struct Back {
        fs::path to;
        ~Back() { fs::current_path(to); }
    } back{before};

    const fs::path shared = ftp.Root() / "DocFiles/sharedata/7/Temp1";
    const std::vector<std::string> hostile = {"note.txt,target", "page.txt,.", ".profile,.", "lesson.desktop,Desktop"};
    for (const std::string& name : hostile) {
        TestFolder::Write(shared / name, "the room's " + name);
        TestFolder::Write(shared / name.substr(0, name.find(',')), "the room's own file");
    }
    TestFolder::Write(shared / "honest.txt", "honest");
    // The teacher's program registers each file with the room (218) under the board it
    // shares into, as it shares any.
    for (const std::string& name : hostile) {
        const std::wstring text = L"7\x01Text\x01" + platform::FromUtf8(name) + L"\x01" + platform::FromUtf8(name) +
                                  L"\x01tch01\x02";
        WORD command = 0, sub = 0;
        int chars = 0;
        ASSERT_EQ(QUOServer_SendPacket(218, 1, text.c_str(), static_cast<int>(text.size()), command, sub, nullptr,
                                       chars, 1, 10000),
                  1);
        ASSERT_EQ(sub, 2);
    }
    {
        const std::wstring text = L"7\x01Text\x01honest\x01honest.txt\x01tch01\x02";
        WORD command = 0, sub = 0;
        int chars = 0;
        ASSERT_EQ(QUOServer_SendPacket(218, 1, text.c_str(), static_cast<int>(text.size()), command, sub, nullptr,
                                       chars, 1, 10000),
                  1);
    }
    CMngrFileServer* manager = MakeCanvas();
    ASSERT_NE(manager, nullptr);
    // The list is taken in order: once the last (honest) file is on the board, every
    // name before it was dealt with.
    const fs::path board(platform::ToUtf8(GetBoardFolder()));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(board / "honest.txt"); }, 30s)) << "the honest file never came";
    EXPECT_EQ(room.Count("481"), 1);

    EXPECT_EQ(TestFolder::Read(home / ".profile"), "the student's own");
    std::set<std::string> inHome;
    for (const auto& entry : fs::recursive_directory_iterator(home.Path()))
        inHome.insert(fs::relative(entry.path(), home.Path()).string());
    EXPECT_EQ(inHome, (std::set<std::string>{".profile", "target", "Desktop"}));
    std::set<std::string> onBoard;
    for (const auto& entry : fs::directory_iterator(board))
        if (entry.is_regular_file())
            onBoard.insert(entry.path().filename().string());
    EXPECT_EQ(onBoard.count("honest.txt"), 1u);
    for (const std::string& name : hostile) {
        EXPECT_EQ(onBoard.count(name), 0u) << name;
        EXPECT_EQ(onBoard.count(name.substr(0, name.find(','))), 0u) << name;
    }
}

// The file server refuses the room's uploads for a while (their folder is missing): the
// page stays queued and is asked for again with growing delays, the user is told once,
// and when the folder is back the page reaches the room.
TEST_F(BoardFileServerTest, RefusedUploadStaysQueuedUntilItReachesTheRoom)
{
    // A plain file where the room's folder should be: the server refuses the upload (a
    // missing folder would be made by the upload itself).
    const fs::path shared = ftp.Root() / "DocFiles/sharedata/7/Temp1";
    fs::remove_all(shared);
    TestFolder::Write(shared, "not a folder");
    // The delays between attempts pass a thousand times faster.
    const auto start = std::chrono::steady_clock::now();
    SetRetryClock([start] { return start + (std::chrono::steady_clock::now() - start) * 1000; });
    CMngrFileServer* manager = MakeCanvas();
    ASSERT_NE(manager, nullptr);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    const fs::path source = local.Path() / "late.png";
    ASSERT_TRUE(image.save(QString::fromStdString(source.string())));
    auto answer = Answer();
    manager->OpenLocalFiles({W(source)});
    ASSERT_EQ(Rows().size(), 2u);

    ASSERT_TRUE(PumpUntil([&] { return boxes.size() == 1; }, 30s)) << "the user was never told";
    EXPECT_NE(boxes[0].find(L"The file cannot be uploaded."), std::wstring::npos);
    EXPECT_EQ(room.Count("224"), 0);
    fs::remove(shared);
    fs::create_directories(shared);
    ASSERT_TRUE(PumpUntil([&] { return room.Count("224") == 1; }, 30s)) << "the page never reached the room";
    EXPECT_EQ(room.Last("224").rfind("tch01\x01" "19\x01" "1\x01Image\x01late.png\x01", 0), 0u);
    EXPECT_EQ(boxes.size(), 1u);
    SetRetryClock({});
}

// Single uploads go through the modal transfer dialog; a capture comes from the room's
// shared temporary folder through the hidden one.
TEST_F(BoardFileServerTest, UploadFileAndCaptureRunTheTransferDialog)
{
    CMngrFileServer manager(nullptr, nullptr, nullptr);
    manager.SetSettingsProvider([this] { return HostSettings(); });
    auto answer = Answer();

    const fs::path note = local.Path() / "note.jpg";
    TestFolder::Write(note, std::string(50000, 'n'));
    EXPECT_EQ(manager.UploadFile(W(note), L"\\DocFiles\\Contents\\tch01\\"), 1);
    EXPECT_EQ(TestFolder::Read(ftp.Root() / "DocFiles/Contents/tch01/note.jpg"), std::string(50000, 'n'));
    EXPECT_EQ(manager.UploadFile(W(local.Path() / "missing.jpg"), L"\\DocFiles\\Contents\\tch01\\"), 0);

    TestFolder::Write(ftp.Root() / "DocFiles/sharedata/7/Temp1/cap_1.jpg", "captured");
    fs::create_directories(local.Path() / "caps");
    EXPECT_EQ(manager.UploadCapture(W(local.Path() / "caps/cap_1.jpg")), 1);
    EXPECT_EQ(TestFolder::Read(local.Path() / "caps/cap_1.jpg"), "captured");
    EXPECT_EQ(manager.UploadCapture(W(local.Path() / "caps/cap_2.jpg")), 0);
    EXPECT_FALSE(fs::exists(local.Path() / "caps/cap_2.jpg"));
    EXPECT_TRUE(boxes.empty());
}

// A view whose windows hang from a window the test owns (the board's frame).
class FramedView : public IContentsView {
public:
    explicit FramedView(QWidget* frame) : m_frame(frame) {}
    HWND GetViewWindow() const override { return HWND{}; }
    QWidget* GetViewWidget() override { return m_frame; }
    std::wstring GetBoardId() const override { return L"board-1"; }
    IContentFileServer* GetFileServer() override { return nullptr; }
    IDocumentOutput* GetDocumentOutput() override { return nullptr; }
    void SendContentPacket(const std::wstring&) override {}
    void TakeKeys() override {}

private:
    QPointer<QWidget> m_frame;
};

// The hidden transfer window of a capture waits in a loop of events, owned by the board's
// window: when that window is deleted meanwhile (the board closed), the transfer window
// goes with it, and the wait sees it gone and ends as a failed download instead of running
// on a destroyed window.
TEST_F(BoardFileServerTest, ACaptureWhoseBoardWindowIsDeletedMeanwhileEndsAsFailed)
{
    auto* frame = new QWidget;
    FramedView view(frame);
    CMngrFileServer manager(&view, nullptr, nullptr);
    manager.SetSettingsProvider([this] { return HostSettings(); });
    auto answer = Answer();
    TestFolder::Write(ftp.Root() / "DocFiles/sharedata/7/Temp1/cap_1.jpg", "captured");
    fs::create_directories(local.Path() / "caps");
    QPointer<QWidget> owned = frame;
    QTimer::singleShot(0, frame, [frame] { delete frame; });
    EXPECT_EQ(manager.UploadCapture(W(local.Path() / "caps/cap_1.jpg")), 0);
    EXPECT_TRUE(owned.isNull());
}

// The contents list's documents are saved and printed through the output the canvas got.
TEST_F(BoardFileServerTest, InstalledDocumentOutputSavesAndPrints)
{
    canvas = std::make_unique<CViewBoard>();
    canvas->resize(800, 600);
    canvas->OnInitialUpdate();
    canvas->CreateDefaultWhiteboard(FALSE, nullptr, kBoard, L"Teacher",
                                    new CDlgContentsList(FALSE, canvas.get(), canvas.get()));
    IDocumentOutput* output = canvas->GetDocumentOutput();
    ASSERT_NE(output, nullptr);
    canvas->AddContentPage(L"Page 002", L"Whiteboard_Page 002", L"Whiteboard", TRUE, FALSE);
    auto answer = Answer();

    saveAs = W(local.Path() / "board.pdf");
    EXPECT_EQ(output->SaveDocumentAsPdf(L"Whiteboard"), 1);
    EXPECT_EQ(PdfPages(local.Path() / "board.pdf"), 2);

    GetBoardSettings().printToFile = W(local.Path() / "printed.pdf");
    EXPECT_EQ(output->PrintDocument(L"Whiteboard"), 1);
    EXPECT_EQ(PdfPages(local.Path() / "printed.pdf"), 2);

    saveAs = W(local.Path() / "current.jpg");
    EXPECT_EQ(output->SavePageAs(), 1);
    EXPECT_FALSE(QImage(QString::fromStdString((local.Path() / "current.jpg").string())).isNull());
    EXPECT_TRUE(boxes.empty());
}

// The server folder dialog runs on the board itself: the user's contents folder from the
// host's settings, the board's contents list for what is already shown, and the board's
// converters for what was fetched.
TEST_F(BoardFileServerTest, ServerFolderDialogOpensFetchedFilesOnTheBoard)
{
    ASSERT_TRUE(WritePdfFixture((ftp.Root() / "DocFiles/Contents/tch01/lesson.pdf_tch01").string(), 2));
    CMngrFileServer* manager = MakeCanvas();
    ASSERT_NE(manager, nullptr);
    const auto choose = [&](const std::wstring& name) {
        return AnswerFolderDialog([name](CDlgMngrContents& folder) {
            SelectRow(folder, name);
            folder.OpenSelectedFiles();
        });
    };
    {
        auto answer = choose(L"lesson.pdf");
        manager->OpenContentFile(0, 0);
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Whiteboard | Page 001", L"lesson.pdf | Page 001",
                                                 L"lesson.pdf | Page 002"}));
    // Chosen again, the board already shows it: left out with its message, nothing added.
    {
        auto answer = choose(L"lesson.pdf");
        manager->OpenContentFile(0, 0);
    }
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Rows().size(), 3u);
}

// A note page goes back over the file it came from and up to its server folder through
// the transfer dialog.
TEST_F(BoardFileServerTest, NotePagesAreWrittenBackAndUploadedThroughTheTransferDialog)
{
    fs::create_directories(ftp.Root() / "DocFiles/_NOTE_/kim");
    BuildCanvas();
    auto* manager = dynamic_cast<CMngrFileServer*>(canvas->GetFileServer());
    ASSERT_NE(manager, nullptr);

    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(Qt::green);
    const fs::path key = local.Path() / "note_src.png";
    ASSERT_TRUE(image.save(QString::fromStdString(key.string())));
    const std::wstring noteFile = GetNoteFolder() + L"/Note 3.jpg";
    ASSERT_TRUE(AddDownloadedFile(L"\\DocFiles\\_NOTE_\\kim\\Note 3.jpg_0042", L"Note 3.jpg", L"kim",
                                  noteFile.c_str(), 1, L"Kim"));
    SetDownloadedFileContentName(*FindDownloadedFileByLocalPath(noteFile.c_str()), L"notes.jpg");
    ContentsListOf(canvas->GetContentsList())->AddContent(canvas.get(), L"notes.jpg", L"Note 3", W(key).c_str(), FALSE);

    auto answer = Answer();
    EXPECT_EQ(manager->WriteBackNotePages(), 1);
    const QImage uploaded(QString::fromStdString((ftp.Root() / "DocFiles/_NOTE_/kim/Note 3.jpg_0042").string()), "JPG");
    ASSERT_FALSE(uploaded.isNull());
    EXPECT_GT(qGreen(uploaded.pixel(50, 50)), 100);
    EXPECT_TRUE(boxes.empty());
}

// The teacher opens a student's note from the server and saves every page, as the
// program does when it closes: the page goes back over the note it came from, where
// the student finds it, and no second file appears beside it.
TEST_F(BoardFileServerTest, NoteOpenedFromAStudentFolderIsWrittenBackOverItsOwnFile)
{
    const fs::path folder = PutKimsNote("Note 1.jpg", "JPG", Qt::green);
    ASSERT_FALSE(HasFailure());
    const std::string original = TestFolder::Read(folder / "Note 1.jpg_s01");
    CMngrFileServer* manager = OpenKimsNote(L"Note 1.jpg");
    ASSERT_NE(manager, nullptr);

    auto answer = Answer();
    EXPECT_EQ(manager->WriteBackNotePages(), 1);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Note 1.jpg_s01"});
    const std::string written = TestFolder::Read(folder / "Note 1.jpg_s01");
    EXPECT_TRUE(written != original) << "the note on the server was not written";
    EXPECT_EQ(written.substr(0, 2), "\xFF\xD8") << "a .jpg note holds JPEG bytes";
    EXPECT_TRUE(boxes.empty());

    // Saved again, the page replaces the one this board wrote.
    EXPECT_EQ(manager->WriteBackNotePages(), 1);
    EXPECT_TRUE(boxes.empty());

    // The student stores another page there meanwhile: it keeps every byte, and the
    // teacher is told that the page was not stored and where it stays.
    TestFolder::Write(folder / "Note 1.jpg_s01", "the student's newer page");
    EXPECT_EQ(manager->WriteBackNotePages(), 1);
    EXPECT_EQ(TestFolder::Read(folder / "Note 1.jpg_s01"), "the student's newer page");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(L"Note 1.jpg_s01"), std::wstring::npos) << platform::ToUtf8(boxes[0]);
    // The page stays in the unsent folder, outside the board folder that a close
    // deletes, and it is not offered again: the server would refuse it again.
    EXPECT_NE(boxes[0].find(GetUnsentPagesFolder()), std::wstring::npos) << platform::ToUtf8(boxes[0]);
    EXPECT_TRUE(UnsentPages().empty());
    names.clear();
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Note 1.jpg_s01"});
}

// A note whose server name says PNG is written back as PNG bytes, never as JPEG bytes
// under a .png name.
TEST_F(BoardFileServerTest, APngNoteIsWrittenBackAsPng)
{
    const fs::path folder = PutKimsNote("Note 2.png", "PNG", Qt::blue);
    ASSERT_FALSE(HasFailure());
    CMngrFileServer* manager = OpenKimsNote(L"Note 2.png");
    ASSERT_NE(manager, nullptr);
    auto answer = Answer();
    EXPECT_EQ(manager->WriteBackNotePages(), 1);
    EXPECT_TRUE(boxes.empty());
    const std::string written = TestFolder::Read(folder / "Note 2.png_s01");
    EXPECT_EQ(written.substr(0, 4), "\x89PNG");
    EXPECT_FALSE(QImage::fromData(QByteArray::fromStdString(written), "PNG").isNull());
}

namespace {

// Stands where the program's window would be: takes every block the links send.
class ProgramWindow : public QWidget, public platform::MessageWindow {
public:
    ProgramWindow() : MessageWindow(this) {}
    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override
    {
        if (message == WM_COPYDATA && FSharingBlockOf(reinterpret_cast<const COPYDATASTRUCT*>(lParam)))
            ++blocks;
        return 1;
    }
    int blocks = 0;
};

}  // namespace

// A page picked on the board while its file still waits for the upload link is not
// announced: the link reports it as waiting and sends it next.
TEST(BoardFileServerQueue, PickedPageStillWaitingIsPromotedNotAnnounced)
{
    TestFolder programs;
    const fs::path program = programs.Path() / "VarskFSharing";
    std::ofstream(program) << "#!/bin/sh\nexec sleep 60\n";
    fs::permissions(program, fs::perms::owner_all);
    setenv("VARSK_PROGRAM_DIR", programs.Path().c_str(), 1);
    ResetBoardSettings();
    CMngrFileServer manager(nullptr, nullptr, nullptr);
    manager.OnCreate();
    unsetenv("VARSK_PROGRAM_DIR");
    auto* links = dynamic_cast<CFileSharingLinks*>(manager.Links());
    ASSERT_NE(links, nullptr);
    ProgramWindow peer;
    const std::wstring connect = L"123," + std::to_wstring(peer.GetSafeHwnd().Value());
    SendFSharingBlock(links->UploadLink().GetSafeHwnd(), peer.GetSafeHwnd(), MakeFSharingBlock(fscmd::Connect, connect),
                      1000);
    ASSERT_TRUE(manager.Links()->UploadReady());

    IContentFileServer& server = manager;
    for (const wchar_t* file : {L"/w/a.jpg", L"/w/b.jpg", L"/w/c.jpg"})
        server.QueueUpload(L"Whiteboard", L"Page", file);
    ASSERT_TRUE(PumpUntil([&] { return peer.blocks == 1; }, 5s));  // a.jpg is in hand
    EXPECT_TRUE(server.IsUploadQueued(L"c.jpg"));
    EXPECT_FALSE(server.IsUploadQueued(L"other.jpg"));
    std::vector<std::wstring> queue;
    for (const stTRANSFILE_LIST& entry : links->UploadLink().QueueSnapshot())
        queue.push_back(std::wstring(entry.file) + (entry.show ? L"*" : L""));
    EXPECT_EQ(queue, (std::vector<std::wstring>{L"/w/a.jpg", L"/w/c.jpg*", L"/w/b.jpg"}));
    EXPECT_TRUE(server.DropQueuedUploads(L"c.jpg"));
    EXPECT_FALSE(server.IsUploadQueued(L"c.jpg"));
}
