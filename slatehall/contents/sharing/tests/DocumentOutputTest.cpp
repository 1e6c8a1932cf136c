// Whole-content saves, printing and the grading hand-off on a real contents list.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QPrinterInfo>
#include <QImage>
#include <QTemporaryDir>

#include <poppler-qt6.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Profile.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "slatehall/contents/AnswerSheetFiles.h"
#include "testing/FileSizeLimit.h"
#include "testing/OtherAccount.h"
#include "testing/TestFolder.h"
#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/contents/sharing/DocumentOutput.h"
#include "slatehall/contents/sharing/UnsentPages.h"
#include "slatehall/engine/model/DownloadedFiles.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/PageStore.h"
#include "slatehall/engine/settings/BoardFolders.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

namespace fs = std::filesystem;

namespace {

class PlainView : public QWidget, public platform::MessageWindow, public IContentsView {
public:
    PlainView() : MessageWindow(this) {}
    HWND GetViewWindow() const override { return GetSafeHwnd(); }
    QWidget* GetViewWidget() override { return this; }
    std::wstring GetBoardId() const override { return L"board-1"; }
    IContentFileServer* GetFileServer() override { return nullptr; }
    IDocumentOutput* GetDocumentOutput() override { return nullptr; }
    void SendContentPacket(const std::wstring&) override {}
    void TakeKeys() override {}
    LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 1; }
};

// The answer-sheet library's list as the calls reach it, in order.
class RecordingSheet : public IAnswerSheetFiles {
public:
    void DeleteContentFilePath() override { calls.push_back(L"delete"); }
    void AddContentFilePath(const std::wstring& path) override { calls.push_back(L"add " + path); }
    std::vector<std::wstring> calls;
};

class DocumentOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitSkinTables(BoardSkinTables());
        ChangeSkinLanguage(1033);
        InitSkinResources();
        ResetBoardSettings();
        GetBoardSettings().storageBase = base.path().toStdWString() + L"/";
        GetBoardSettings().roomId = 7;
        // The account's own data folder, where the pages the server did not take stay.
        ::setenv("VARSK_LOCAL_APPDATA", base.filePath("local").toLocal8Bit().constData(), 1);
        list = std::make_unique<CDlgContentsList>(0, &view, &view);
    }
    void TearDown() override
    {
        ::unsetenv("VARSK_LOCAL_APPDATA");
        list.reset();
        ClearPageDrawings();
        DeleteBoardFolder();
        ResetBoardSettings();
    }
    std::wstring SaveImage(const QString& name, QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = base.filePath(name);
        image.save(path);
        return path.toStdWString();
    }
    // Kim's note "Note 3.jpg" as fetched from its server folder, on the board as a page
    // of notes.jpg (a green picture): the page's key; empty when the note is not recorded.
    std::wstring AddKimsNotePage()
    {
        const std::wstring key = SaveImage("note_src.png", QSize(400, 300), Qt::green);
        const std::wstring local = GetNoteFolder() + L"/Note 3.jpg";
        if (!AddDownloadedFile(L"\\DocFiles\\_NOTE_\\kim\\Note 3.jpg_0042", L"Note 3.jpg", L"kim", local.c_str(), 1,
                               L"Kim")) {
            ADD_FAILURE() << "the fetched note is not recorded";
            return {};
        }
        SetDownloadedFileContentName(*FindDownloadedFileByLocalPath(local.c_str()), L"notes.jpg");
        list->AddContent(&view, L"notes.jpg", L"Note 3", key.c_str(), FALSE);
        return key;
    }
    // Kim's and Lee's "Note 1.jpg" as fetched from their note folders, each a page of its
    // own content (kim.jpg, lee.jpg) showing the picture `key`.
    void AddStudentNotes(const std::wstring& key)
    {
        for (const std::wstring student : {L"kim", L"lee"}) {
            const std::wstring local = GetNoteFolder() + L"/" + student + L".jpg";
            ASSERT_TRUE(AddDownloadedFile((L"\\DocFiles\\_NOTE_\\" + student + L"\\Note 1.jpg_t01").c_str(),
                                          L"Note 1.jpg", student.c_str(), local.c_str(), 1, student.c_str()));
            SetDownloadedFileContentName(*FindDownloadedFileByLocalPath(local.c_str()), (student + L".jpg").c_str());
            list->AddContent(&view, (student + L".jpg").c_str(), L"Note 1", key.c_str(), FALSE);
        }
    }
    void AddExamPages(int count)
    {
        for (int i = 1; i <= count; ++i) {
            const std::wstring key = SaveImage(QString("exam_%1.png").arg(i), QSize(300, 200), Qt::red);
            list->AddContent(&view, L"exam.pdf", (L"Exam " + std::to_wstring(i)).c_str(), key.c_str(), FALSE);
        }
    }

    QTemporaryDir base;
    PlainView view;
    std::unique_ptr<CDlgContentsList> list;
};

}  // namespace

TEST(PageFileTexts, PageNamesKeptOthersCountedOnTheirOwn)
{
    EXPECT_EQ(PageFileTexts({L"Page 001", L"page 7", L"Exam", L"PAGE x", L"Page", L"Intro"}),
              (std::vector<std::wstring>{L"Page 001", L"page 7", L"Page 001", L"PAGE x", L"Page 002", L"Page 003"}));
}

TEST_F(DocumentOutput, GradingNamesPagesByRowAndCallsTheSheetInOrder)
{
    list->AddContent(&view, L"Whiteboard", L"Page 001", L"Whiteboard_Page 001", FALSE);
    AddExamPages(3);
    ASSERT_EQ(list->GetItemCount(), 4);
    const std::wstring folder = GetWritingFolder();
    // An old file of the same name is replaced.
    SaveImage("old.png", QSize(10, 10), Qt::blue);
    QFile::copy(base.filePath("old.png"), QString::fromStdWString(folder + L"/kim_12_3_002.jpg"));

    RecordingSheet sheet;
    EXPECT_EQ(SaveForGrading(*list, L"kim", 12, 3, sheet), 1);
    std::vector<std::wstring> expected{L"delete"};
    for (const wchar_t* n : {L"002", L"004", L"006"})
        expected.push_back(L"add " + folder + L"/kim_12_3_" + n + L".jpg");
    EXPECT_EQ(sheet.calls, expected);
    for (const wchar_t* n : {L"002", L"004", L"006"}) {
        const QImage page(QString::fromStdWString(folder + L"/kim_12_3_" + n + L".jpg"));
        ASSERT_FALSE(page.isNull());
        EXPECT_GE(page.width(), 2000);  // an image page is at least a whiteboard page
        EXPECT_GT(qRed(page.pixel(100, 100)), 200);
        EXPECT_LT(qBlue(page.pixel(100, 100)), 60);
        EXPECT_EQ(fs::status(platform::ToUtf8(folder + L"/kim_12_3_" + n + L".jpg")).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << "the answers are readable beyond this account";
    }
    EXPECT_EQ(fs::status(platform::ToUtf8(GetBoardFolder())).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdWString(folder + L"/kim_12_3_000.jpg")));
    // Rows never opened hold no pictures afterwards.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(list->GetItem(row)->pageLayer, nullptr);
}

TEST_F(DocumentOutput, GradingOnlyWhiteboardsClearsTheListAndSucceeds)
{
    list->AddContent(&view, L"Whiteboard", L"Page 001", L"Whiteboard_Page 001", FALSE);
    list->AddContent(&view, L"whiteboard", L"Page 002", L"Whiteboard_Page 002", FALSE);
    RecordingSheet sheet;
    EXPECT_EQ(SaveForGrading(*list, L"kim", 1, 1, sheet), 1);
    EXPECT_EQ(sheet.calls, std::vector<std::wstring>{L"delete"});
}

TEST_F(DocumentOutput, GradingRefusesAUserIdThatLeavesTheWritingFolder)
{
    AddExamPages(1);
    RecordingSheet sheet;
    EXPECT_EQ(SaveForGrading(*list, L"../kim", 1, 1, sheet), 0);
    EXPECT_EQ(sheet.calls, std::vector<std::wstring>{L"delete"});
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdWString(GetWritingFolder() + L"/../kim_1_1_000.jpg")));
}

TEST_F(DocumentOutput, PdfHasOnePagePerRowOfTheContent)
{
    AddExamPages(3);
    list->AddContent(&view, L"Whiteboard", L"Page 001", L"Whiteboard_Page 001", FALSE);
    const QString target = base.filePath("saved/lesson.pdf");
    QDir().mkpath(base.filePath("saved"));
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        EXPECT_EQ(request.kind, platform::ModalRequest::Kind::SaveFile);
        EXPECT_EQ(request.defaultExt, L"pdf");
        request.fileName = target.toStdWString();
        return IDOK;
    });
    ASSERT_EQ(SaveDocumentAsPdf(*list, L"exam.pdf", &view), 1);
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(target);
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->numPages(), 3);
    const QImage first = pdf->page(0)->renderToImage(36, 36);
    ASSERT_FALSE(first.isNull());
    EXPECT_GT(qRed(first.pixel(5, 5)), 200);
    // The temporary page folder is gone.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdWString(GetBoardFolder() + L"/PdfTemp")));
}

TEST_F(DocumentOutput, CancelledPromptWritesNothing)
{
    AddExamPages(1);
    platform::ScopedModalAnswerer answer([](platform::ModalRequest& request) { return platform::CancelAnswer(request); });
    EXPECT_EQ(SaveDocumentAsPdf(*list, L"exam.pdf", &view), 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdWString(GetBoardFolder() + L"/PdfTemp")));
}

TEST_F(DocumentOutput, PrintingGivesOnePrintedPagePerRow)
{
    AddExamPages(2);
    const QString target = base.filePath("printed.pdf");
    GetBoardSettings().printToFile = target.toStdWString();
    EXPECT_EQ(PrintDocument(*list, L"EXAM.PDF", &view), 1);
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(target);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->numPages(), 2);
    EXPECT_EQ(PrintDocument(*list, L"other.pdf", &view), 0);
}

// Without the file and without a printer (no print server answers) the person is told
// that no printer is available, not that the page could not be prepared.
TEST_F(DocumentOutput, PrintingWithoutAPrinterSaysSo)
{
    AddExamPages(1);
    GetBoardSettings().printToFile.clear();
    setenv("CUPS_SERVER", base.filePath("no-print-server.sock").toLocal8Bit().constData(), 1);
    ASSERT_TRUE(QPrinterInfo::availablePrinterNames().isEmpty()) << "a printer answers here";
    std::vector<platform::ModalRequest> boxes;
    {
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            boxes.push_back(request);
            return IDOK;
        });
        EXPECT_EQ(PrintDocument(*list, L"exam.pdf", &view), 0);
    }
    unsetenv("CUPS_SERVER");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LangText(1820));
    EXPECT_EQ(boxes[0].caption, LangText(1048));
}

// Note pages go back under the name of the file they came from, replacing the last
// write-back, and are uploaded to their server folder; rows without a record stay.
// A page written back goes beside the earlier file and takes its place whole: a write
// that fails (the disk full) leaves the earlier page as it was and nothing beside it.
// The server name's extension says the format.
TEST(NotePageFile, AFailedWriteKeepsTheEarlierPageAndTheNameSaysTheFormat)
{
    TestFolder folder;
    QImage page(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
    const std::filesystem::path jpg = folder / "Note 1.jpg_s01";
    const std::filesystem::path png = folder / "Note 2.png_s01";
    TestFolder::Write(jpg, "the page saved before");
    {
        FileSizeLimit full(4096);
        EXPECT_FALSE(WriteNotePageFile(jpg.wstring(), page));
    }
    EXPECT_EQ(TestFolder::Read(jpg), "the page saved before");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), 1);

    ASSERT_TRUE(WriteNotePageFile(jpg.wstring(), page));
    EXPECT_EQ(TestFolder::Read(jpg).substr(0, 2), "\xFF\xD8");
    ASSERT_TRUE(WriteNotePageFile(png.wstring(), page));
    EXPECT_EQ(TestFolder::Read(png).substr(0, 4), "\x89PNG");
}

TEST_F(DocumentOutput, NotePagesAreWrittenBackAndUploadedToTheirFolder)
{
    const std::wstring key = AddKimsNotePage();
    ASSERT_FALSE(key.empty());
    list->AddContent(&view, L"other.jpg", L"Note 3", key.c_str(), FALSE);
    std::vector<std::wstring> uploads;
    const PageUploadFn upload = [&](QWidget*, const std::wstring& file, const std::wstring& folder,
                                    const std::wstring& caption, const std::wstring& message) {
        uploads.push_back(QFileInfo(QString::fromStdWString(file)).fileName().toStdWString() + L" -> " + folder);
        EXPECT_EQ(caption, LangText(kTextUploadCaption));
        EXPECT_EQ(message, LangText(kTextUploadMessage));
        return 1;
    };
    const std::wstring written = GetNoteFolder() + L"/Note 3.jpg_0042";
    EXPECT_EQ(WriteBackNotePages(*list, &view, upload), 1);
    const QDateTime first = QFileInfo(QString::fromStdWString(written)).lastModified();
    EXPECT_EQ(WriteBackNotePages(*list, &view, upload), 1);
    EXPECT_EQ(uploads, std::vector<std::wstring>(2, L"Note 3.jpg_0042 -> \\DocFiles\\_NOTE_\\kim\\"));
    const QImage page(QString::fromStdWString(written), "JPG");
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(qGreen(page.pixel(50, 50)), 100);
    EXPECT_GE(QFileInfo(QString::fromStdWString(written)).lastModified(), first);
}

namespace {

// What happened to one file name in a folder, as inotify tells it.
class NameEvents {
public:
    NameEvents(const std::wstring& folder, std::string name) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_name(std::move(name))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QString::fromStdWString(folder).toLocal8Bit().constData(),
                              IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM);
    }
    ~NameEvents()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Watching() const { return m_fd >= 0; }
    // The masks seen for the name since the last call.
    std::vector<std::uint32_t> Take()
    {
        std::vector<std::uint32_t> masks;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len && m_name == event->name)
                    masks.push_back(event->mask);
                at += sizeof(inotify_event) + event->len;
            }
        }
        return masks;
    }

private:
    int m_fd;
    std::string m_name;
};

}  // namespace

// A page written again replaces its last copy whole: the file under its own name is never
// removed nor written in place, so a program killed meanwhile leaves the last copy
// there, whole. For the note pages that go back to the server and the grading pages.
TEST_F(DocumentOutput, PagesWrittenAgainReplaceTheirLastCopyWhole)
{
    const std::wstring key = AddKimsNotePage();
    ASSERT_FALSE(key.empty());
    const PageUploadFn upload = [](QWidget*, const std::wstring&, const std::wstring&, const std::wstring&,
                                   const std::wstring&) { return 1; };
    RecordingSheet sheet;
    const struct {
        const char* name;
        std::wstring folder;
        std::string file;
        std::function<void()> write;
    } cases[] = {
        {"note page", GetNoteFolder(), "Note 3.jpg_0042", [&] { EXPECT_EQ(WriteBackNotePages(*list, &view, upload), 1); }},
        {"grading page", GetWritingFolder(), "kim_1_1_000.jpg",
         [&] { EXPECT_EQ(SaveForGrading(*list, L"kim", 1, 1, sheet), 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        NameEvents events(c.folder, c.file);
        ASSERT_TRUE(events.Watching());
        c.write();
        const std::vector<std::uint32_t> masks = events.Take();
        ASSERT_FALSE(masks.empty()) << "the page was not written again";
        for (const std::uint32_t mask : masks)
            EXPECT_EQ(mask & (IN_DELETE | IN_MODIFY | IN_MOVED_FROM), 0u) << "event " << std::hex << mask;
        EXPECT_FALSE(QImage(QString::fromStdWString(c.folder) + "/" + QString::fromStdString(c.file), "JPG").isNull());
    }
}

// A note page the server did not take is said, in one box for all of them, with where
// each stays: a copy outside the board folder, which the board's close deletes. The
// next start offers the kept pages; those then stored leave the list, so each is stored
// once; one declined or refused again stays listed.
TEST_F(DocumentOutput, NotePagesTheServerDidNotTakeAreSaidKeptAndOfferedAgain)
{
    const std::wstring key = SaveImage("note_src.png", QSize(400, 300), Qt::green);
    ASSERT_NO_FATAL_FAILURE(AddStudentNotes(key));
    bool serverUp = false;
    std::vector<std::wstring> stored;
    const PageUploadFn upload = [&](QWidget*, const std::wstring& file, const std::wstring& folder, const std::wstring&,
                                    const std::wstring&) {
        // Listed while it is sent: a program killed now leaves it offered at its next start.
        const std::wstring name = QFileInfo(QString::fromStdWString(file)).fileName().toStdWString();
        const std::vector<UnsentPage> listed = UnsentPages();
        EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const UnsentPage& page) {
            return page.serverFolder == folder && page.serverName == name;
        })) << "not listed while it is sent: " << file;
        if (!serverUp)
            return 0;
        EXPECT_FALSE(QImage(QString::fromStdWString(file), "JPG").isNull()) << "not a whole page: " << file;
        stored.push_back(folder + std::wstring(QFileInfo(QString::fromStdWString(file)).fileName().toStdWString()));
        return 1;
    };
    std::vector<platform::ModalRequest> boxes;
    int answer = IDOK;
    platform::ScopedModalAnswerer answerer([&](platform::ModalRequest& request) {
        boxes.push_back(request);
        return answer;
    });

    // Save all with the server stopped: one box names both kept copies.
    EXPECT_EQ(WriteBackNotePages(*list, &view, upload), 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, LangText(kTextPageSaveCaption));
    const std::vector<UnsentPage> kept = UnsentPages();
    ASSERT_EQ(kept.size(), 2u);
    for (const UnsentPage& page : kept) {
        EXPECT_NE(boxes[0].text.find(page.file), std::wstring::npos) << boxes[0].text;
        EXPECT_EQ(page.serverName, L"Note 1.jpg_t01");
    }
    // A second Save all keeps one entry per server file.
    boxes.clear();
    EXPECT_EQ(WriteBackNotePages(*list, &view, upload), 2);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(UnsentPages().size(), 2u);

    // The board's close deletes its folder; the kept pages stay.
    ASSERT_TRUE(DeleteBoardFolder());
    ASSERT_FALSE(QFileInfo::exists(QString::fromStdWString(GetBoardSettings().storageBase + L"Slatehall/7")));
    for (const UnsentPage& page : kept)
        EXPECT_FALSE(QImage(QString::fromStdWString(page.file), "JPG").isNull()) << "lost: " << page.file;

    // The next start: declined, they stay; the server still stopped, they stay and are
    // said again; then stored, each once, and offered no more.
    const struct {
        const char* name;
        bool serverUp;
        int answer;
        int stored;
        std::size_t boxes;  // the question, and the box of what was not stored
        std::size_t left;
    } starts[] = {
        {"declined", true, IDNO, 0, 1, 2},
        {"server still stopped", false, IDYES, 0, 2, 2},
        {"stored", true, IDYES, 2, 1, 0},
        {"nothing left to offer", true, IDYES, 0, 0, 0},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        serverUp = start.serverUp;
        answer = start.answer;
        boxes.clear();
        stored.clear();
        EXPECT_EQ(OfferUnsentPages(&view, upload), start.stored);
        EXPECT_EQ(boxes.size(), start.boxes);
        EXPECT_EQ(UnsentPages().size(), start.left);
        // Each under its own name into the folder it came from.
        std::sort(stored.begin(), stored.end());
        const std::vector<std::wstring> both{L"\\DocFiles\\_NOTE_\\kim\\Note 1.jpg_t01",
                                             L"\\DocFiles\\_NOTE_\\lee\\Note 1.jpg_t01"};
        EXPECT_EQ(stored, start.stored ? both : std::vector<std::wstring>());
    }
    for (const UnsentPage& page : kept)
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdWString(page.file))) << "still kept: " << page.file;

    // In one run: both pages are kept while the server is down; once it is back, a save
    // of one that the server takes offers the other, kept from before.
    serverUp = false;
    answer = IDOK;
    EXPECT_EQ(WriteBackNotePages(*list, &view, upload), 2);
    ASSERT_EQ(UnsentPages().size(), 2u);
    list = std::make_unique<CDlgContentsList>(0, &view, &view);
    list->AddContent(&view, L"kim.jpg", L"Note 1", key.c_str(), FALSE);
    serverUp = true;
    answer = IDYES;
    boxes.clear();
    stored.clear();
    EXPECT_EQ(WriteBackNotePages(*list, &view, upload), 1);
    ASSERT_EQ(boxes.size(), 1u) << "the page kept from before is not offered";
    EXPECT_NE(boxes[0].text.find(L"Note 1.jpg_t01"), std::wstring::npos) << boxes[0].text;
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::wstring>{L"\\DocFiles\\_NOTE_\\kim\\Note 1.jpg_t01",
                                                 L"\\DocFiles\\_NOTE_\\lee\\Note 1.jpg_t01"}));
    EXPECT_TRUE(UnsentPages().empty());
}

// A kept page belongs to the user the board worked for and the file server it was bound
// for. Two teachers on one computer account, one after the other: the second is not
// asked about the first's page (nor is it dropped), the first is, and only on that
// server. The copy and the list are this system account's alone: another account of
// the computer reads neither, though the data folder above them is open to it.
TEST_F(DocumentOutput, AKeptPageIsOfferedToItsUserOnItsServerAlone)
{
    const std::wstring page = SaveImage("kim.jpg", QSize(40, 30), Qt::green);
    BoardSettings& board = GetBoardSettings();
    board.userId = L"HANBIT-T01";
    board.fileServer = L"127.0.0.1:2121";
    const std::optional<UnsentPage> kept = KeepUnsentPage(page, L"\\DocFiles\\_NOTE_\\HANBIT-T01\\");
    ASSERT_TRUE(kept);

    std::vector<std::wstring> uploaded;
    const PageUploadFn upload = [&](QWidget*, const std::wstring& file, const std::wstring& folder,
                                    const std::wstring&, const std::wstring&) {
        uploaded.push_back(folder + QFileInfo(QString::fromStdWString(file)).fileName().toStdWString());
        return 1;
    };
    std::vector<std::wstring> asked;
    platform::ScopedModalAnswerer answerer([&](platform::ModalRequest& request) {
        asked.push_back(request.text);
        return IDYES;
    });
    const struct {
        const char* who;
        const wchar_t* user;
        const wchar_t* server;
        int stored;
    } starts[] = {
        {"another teacher", L"HANBIT-T02", L"127.0.0.1:2121", 0},
        {"no user", L"", L"127.0.0.1:2121", 0},
        {"the teacher on another server", L"HANBIT-T01", L"10.0.0.9:2121", 0},
        {"the teacher on the page's server, the id in another case", L"hanbit-t01", L"127.0.0.1:2121", 1},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.who);
        board.userId = start.user;
        board.fileServer = start.server;
        asked.clear();
        uploaded.clear();
        if (start.stored == 0) {
            EXPECT_TRUE(UnsentPages().empty());
            ASSERT_TRUE(QFileInfo::exists(QString::fromStdWString(kept->file))) << "another's start dropped the page";
        }
        EXPECT_EQ(OfferUnsentPages(&view, upload), start.stored);
        EXPECT_EQ(asked.size(), static_cast<std::size_t>(start.stored));
        EXPECT_EQ(uploaded, start.stored ? std::vector<std::wstring>{L"\\DocFiles\\_NOTE_\\HANBIT-T01\\kim.jpg"}
                                         : std::vector<std::wstring>());
        if (start.stored == 0 || asked.empty())
            continue;
        EXPECT_NE(asked[0].find(kept->file), std::wstring::npos) << platform::ToUtf8(asked[0]);
    }
    EXPECT_TRUE(UnsentPages().empty());

    // Kept again: the folder, the copy and the list are this account's alone.
    board.userId = L"HANBIT-T02";
    ASSERT_TRUE(KeepUnsentPage(page, L"\\DocFiles\\_NOTE_\\HANBIT-T02\\"));
    const fs::path folder = platform::ToUtf8(GetUnsentPagesFolder());
    const fs::path copy = platform::ToUtf8(UnsentPages().at(0).file);
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    for (const fs::path& file : {copy, folder / "unsent.ini"})
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << file;
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    // Every folder from the test's base down to the kept folder's parent opened to others
    // (folders made in the person's own folder are made 0700).
    const fs::path top = base.path().toStdString();
    ASSERT_EQ(folder.string().rfind(top.string() + "/", 0), 0u) << folder;
    for (fs::path at = folder.parent_path(); at != top.parent_path(); at = at.parent_path())
        fs::permissions(at, open);
    TestFolder::Write(folder.parent_path() / "open.txt", "open");
    fs::permissions(folder.parent_path() / "open.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (const std::optional<bool> reads = OtherAccountReads(folder.parent_path() / "open.txt")) {
        EXPECT_TRUE(*reads) << "the check cannot see another account read";
        EXPECT_EQ(OtherAccountReads(copy), false);
        EXPECT_EQ(OtherAccountReads(folder / "unsent.ini"), false);
    }
    // A folder made wider meanwhile is narrowed again before a page goes in.
    fs::permissions(folder, open);
    EXPECT_FALSE(GetUnsentPagesFolder().empty());
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

// The kept-pages list may be edited by hand or put back from an old copy. An entry whose
// File is not its own copy in the unsent folder (a file elsewhere, a way out through
// "..", a link or a hard link in the copy's place), or whose server Folder is not in the note or writing
// trees, is not offered and leaves the list; the file it names is neither stored nor
// deleted, and a forget of such an entry deletes nothing either.
TEST_F(DocumentOutput, AKeptPageEntryNamingAnotherFileIsNotOffered)
{
    const std::wstring page = SaveImage("kim.jpg", QSize(40, 30), Qt::green);
    const fs::path outside = base.filePath("outside/report.jpg").toStdString();
    fs::create_directories(outside.parent_path());
    TestFolder::Write(outside, "another file");
    BoardSettings& board = GetBoardSettings();
    board.userId = L"HANBIT-T01";
    board.fileServer = L"127.0.0.1:2121";
    const std::wstring list = GetUnsentPagesFolder() + L"/unsent.ini";
    const std::wstring outsideFile = platform::FromUtf8(outside.string());

    std::vector<std::wstring> uploaded;
    const PageUploadFn upload = [&](QWidget*, const std::wstring& file, const std::wstring&, const std::wstring&,
                                    const std::wstring&) {
        uploaded.push_back(file);
        return 1;
    };
    int asked = 0;
    platform::ScopedModalAnswerer answerer([&](platform::ModalRequest&) {
        ++asked;
        return IDYES;
    });
    const struct {
        const char* what;
        const wchar_t* serverFolder;
        std::function<void(const UnsentPage&)> edit;
    } cases[] = {
        {"a file outside the folder", L"\\DocFiles\\_NOTE_\\HANBIT-T01\\",
         [&](const UnsentPage&) {
             const std::wstring section = platform::ReadProfileSections(list).at(0);
             platform::WritePrivateProfileStringW(section.c_str(), L"File", outsideFile.c_str(), list.c_str());
         }},
        {"a way out of the folder", L"\\DocFiles\\_NOTE_\\HANBIT-T01\\",
         [&](const UnsentPage& kept) {
             const std::wstring section = platform::ReadProfileSections(list).at(0);
             const std::wstring out = kept.file + L"/../../../outside/report.jpg";
             platform::WritePrivateProfileStringW(section.c_str(), L"File", out.c_str(), list.c_str());
         }},
        {"a link in the copy's place", L"\\DocFiles\\_NOTE_\\HANBIT-T01\\",
         [&](const UnsentPage& kept) {
             fs::remove(platform::ToUtf8(kept.file));
             fs::create_symlink(outside, platform::ToUtf8(kept.file));
         }},
        {"a hard link in the copy's place", L"\\DocFiles\\_NOTE_\\HANBIT-T01\\",
         [&](const UnsentPage& kept) {
             fs::remove(platform::ToUtf8(kept.file));
             fs::create_hard_link(outside, platform::ToUtf8(kept.file));
         }},
        {"a server folder outside the note trees", L"\\DocFiles\\Contents\\HANBIT-T01\\",
         [](const UnsentPage&) {}},
        {"a server folder that steps out", L"\\DocFiles\\_NOTE_\\..\\Contents\\", [](const UnsentPage&) {}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        const std::optional<UnsentPage> kept = KeepUnsentPage(page, entry.serverFolder);
        ASSERT_TRUE(kept);
        entry.edit(*kept);
        asked = 0;
        uploaded.clear();
        EXPECT_TRUE(UnsentPages().empty());
        EXPECT_EQ(OfferUnsentPages(&view, upload), 0);
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(uploaded.empty());
        EXPECT_TRUE(platform::ReadProfileSections(list).empty()) << "the entry stays listed";
        EXPECT_EQ(TestFolder::Read(outside), "another file");
        fs::remove(platform::ToUtf8(kept->file));
    }

    // Forgetting an entry that names a file of another place deletes nothing.
    UnsentPage forged{board.userId, board.fileServer, outsideFile, L"\\DocFiles\\_NOTE_\\HANBIT-T01\\",
                      L"report.jpg"};
    ForgetUnsentPage(forged);
    EXPECT_EQ(TestFolder::Read(outside), "another file");
}

// Pages an earlier version kept in the common data folder: the first start of a user
// of this account takes over, once, each page that is this account's own file in that
// folder (listed for that user and server, the old entry and copy gone); an entry that
// names a file outside that folder, a link or a hard link stays as it is, and a later start of
// another user finds nothing more to take.
TEST_F(DocumentOutput, PagesKeptInTheOldPlaceAreTakenOverOnceForTheirOwnUser)
{
    const fs::path old = fs::path(platform::ToUtf8(GetBoardSettings().storageBase)) / "Slatehall" / "Unsent";
    fs::create_directories(old / "a");
    TestFolder::Write(old / "a" / "kim.jpg", "kim's page");
    TestFolder::Write(old / "a" / "secret.txt", "not a page");
    fs::create_symlink(old / "a" / "secret.txt", old / "a" / "linked.jpg");
    fs::create_hard_link(old / "a" / "secret.txt", old / "a" / "hard.jpg");
    const fs::path outside = fs::path(platform::ToUtf8(GetBoardSettings().storageBase)) / "outside.jpg";
    TestFolder::Write(outside, "outside the old place");
    const auto entry = [](const std::string& section, const fs::path& file, const std::string& name) {
        return "[" + section + "]\nFile=" + file.string() + "\nFolder=\\DocFiles\\_NOTE_\\T01\\\nName=" + name +
               "\nKind=0\nSize=-1\nTime=0\n";
    };
    TestFolder::Write(old / "unsent.ini", entry("one", old / "a" / "kim.jpg", "kim.jpg") +
                                              entry("two", outside, "outside.jpg") +
                                              entry("three", old / "a" / "linked.jpg", "linked.jpg") +
                                              entry("four", old / "a" / "hard.jpg", "hard.jpg"));
    BoardSettings& board = GetBoardSettings();
    board.userId = L"HANBIT-T01";
    board.fileServer = L"127.0.0.1:2121";
    const std::vector<UnsentPage> pages = UnsentPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].user, L"HANBIT-T01");
    EXPECT_EQ(pages[0].serverFolder, L"\\DocFiles\\_NOTE_\\T01\\");
    EXPECT_EQ(TestFolder::Read(platform::ToUtf8(pages[0].file)), "kim's page");
    EXPECT_FALSE(fs::exists(old / "a" / "kim.jpg"));
    const std::string left = TestFolder::Read(old / "unsent.ini");
    EXPECT_EQ(left.find("[one]"), std::string::npos) << left;
    EXPECT_NE(left.find("[two]"), std::string::npos) << left;
    EXPECT_NE(left.find("[three]"), std::string::npos) << left;
    EXPECT_NE(left.find("[four]"), std::string::npos) << left;
    EXPECT_TRUE(fs::exists(old / "a" / "hard.jpg")) << "a hard link to another file was taken over";
    EXPECT_EQ(TestFolder::Read(outside), "outside the old place");
    EXPECT_EQ(TestFolder::Read(old / "a" / "secret.txt"), "not a page");
    // Once: another user's start takes nothing more and is offered nothing.
    board.userId = L"HANBIT-T02";
    EXPECT_TRUE(UnsentPages().empty());
    board.userId = L"HANBIT-T01";
    EXPECT_EQ(UnsentPages().size(), 1u);
}

// Save all says what it could not store, in one box: the note pages that could not be
// written on this computer (the disk full), each with its place and why; and, when the
// person pressed it on a board without a note page, that there is nothing to store (a
// close's own save says nothing then). Nothing goes to the server for a page not written.
TEST_F(DocumentOutput, SaveAllSaysInOneBoxWhatItCouldNotWrite)
{
    AddExamPages(2);
    std::vector<platform::ModalRequest> boxes;
    platform::ScopedModalAnswerer answerer([&](platform::ModalRequest& request) {
        boxes.push_back(request);
        return IDOK;
    });
    int uploads = 0;
    const PageUploadFn upload = [&](QWidget*, const std::wstring&, const std::wstring&, const std::wstring&,
                                    const std::wstring&) { return ++uploads, 1; };
    EXPECT_EQ(WriteBackNotePages(*list, &view, upload, false), 0);
    EXPECT_TRUE(boxes.empty()) << "a close's save of a board without notes says something";
    EXPECT_EQ(WriteBackNotePages(*list, &view, upload, true), 0);
    ASSERT_EQ(boxes.size(), 1u) << "Save all on a board without notes says nothing";
    EXPECT_EQ(boxes[0].text, LangText(kTextNoNotePages));

    const std::wstring key = SaveImage("note_src.png", QSize(400, 300), Qt::green);
    ASSERT_NO_FATAL_FAILURE(AddStudentNotes(key));
    boxes.clear();
    {
        FileSizeLimit full(4096);
        EXPECT_EQ(WriteBackNotePages(*list, &view, upload, true), 0);
    }
    EXPECT_EQ(uploads, 0);
    ASSERT_EQ(boxes.size(), 1u);
    const std::wstring page = GetNoteFolder() + L"/Note 1.jpg_t01: ";
    const std::wstring& text = boxes[0].text;
    // Both pages, each with its place and why.
    EXPECT_NE(text.find(page), std::wstring::npos) << platform::ToUtf8(text);
    EXPECT_NE(text.find(page), text.rfind(page)) << platform::ToUtf8(text);
    EXPECT_EQ(boxes[0].caption, LangText(kTextPageSaveCaption));
    // Written once there is room: no box, both uploaded.
    boxes.clear();
    EXPECT_EQ(WriteBackNotePages(*list, &view, upload, true), 2);
    EXPECT_EQ(uploads, 2);
    EXPECT_TRUE(boxes.empty()) << platform::ToUtf8(boxes.empty() ? L"" : boxes[0].text);
}

// A pen stroke under way keeps its newest points with the page until the page layer is
// read (the canvas's pen puts them there). Whatever the page is read for while the pen
// is down takes them: its ink for the next start, the page handed over for grading; ink
// put onto the page then lies over them.
TEST_F(DocumentOutput, PagesReadDuringAPenStrokeHoldEveryPointMovedSoFar)
{
    AddExamPages(2);
    ASSERT_EQ(list->SelectItem(1, FALSE), 1);
    stCONTENT_ITEM& page = *list->GetItem(1);
    ASSERT_TRUE(page.pageLayer);
    stDRAW_DATA pen;
    pen.type = DRAW_PEN;
    pen.width = 6;
    pen.lineColor = RGB(0, 0, 0);
    CDrawPoly& taken = page.StartInk(pen);
    for (int x = 40; x <= 160; x += 20)
        taken.AddPoint({x, 100});

    const std::optional<PageInk> ink = CurrentPageInk(*list);
    ASSERT_TRUE(ink);
    const QImage drawn = QImage::fromData(ink->png, "PNG");
    ASSERT_FALSE(drawn.isNull()) << "no ink on the page";
    EXPECT_EQ(drawn.pixel(150, 100), qRgba(0, 0, 0, 255));

    for (int x = 180; x <= 260; x += 20)
        taken.AddPoint({x, 100});
    RecordingSheet sheet;
    ASSERT_EQ(SaveForGrading(*list, L"kim", 31, 1, sheet), 1);
    const QImage graded(QString::fromStdWString(GetWritingFolder() + L"/kim_31_1_002.jpg"));
    ASSERT_FALSE(graded.isNull());
    EXPECT_LT(qRed(graded.pixel(250, 100)), 60) << "the newest points are not on the graded page";

    taken.AddPoint({300, 100});
    QImage red(page.pageLayer->size(), QImage::Format_ARGB32);
    red.fill(Qt::transparent);
    QPainter(&red).fillRect(QRect(270, 80, 60, 40), Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && red.save(&buffer, "PNG"));
    ASSERT_EQ(PutPageInk(*list, 1, png), InkPut::Put);
    EXPECT_EQ(page.InkedLayer()->pixel(290, 100) & 0xFFFFFF, 0xFF0000u) << "the pen's ink lies over the put ink";
}

// What is drawn on an exam page is its ink: the pixels where the page differs from its
// picture, whatever drew them, on a transparent picture. Drawn back over the same page
// of another list (the next start of the exam) it gives the page as it was, on the
// screen and in the page handed over for grading; what is no ink of a page is refused.
TEST_F(DocumentOutput, PageInkComesBackWholeOnTheNextListAndIsGraded)
{
    AddExamPages(2);
    ASSERT_EQ(list->SelectItem(1, FALSE), 1);
    std::optional<PageInk> ink = CurrentPageInk(*list);
    ASSERT_TRUE(ink);
    EXPECT_EQ(ink->row, 1);
    EXPECT_TRUE(ink->png.isEmpty()) << "ink on a page nothing was drawn on";

    stCONTENT_ITEM& page = *list->GetItem(1);
    ASSERT_TRUE(page.pageLayer);
    {
        QPainter pen(page.pageLayer.get());
        pen.setPen(QPen(Qt::black, 6));
        pen.drawLine(40, 100, 260, 100);
    }
    ink = CurrentPageInk(*list);
    ASSERT_TRUE(ink);
    const QImage drawn = QImage::fromData(ink->png, "PNG");
    ASSERT_EQ(drawn.size(), page.pageLayer->size());
    EXPECT_EQ(drawn.pixel(150, 100), qRgba(0, 0, 0, 255));
    EXPECT_EQ(qAlpha(drawn.pixel(150, 150)), 0) << "the page's own picture is in the ink";

    // The next start: a list of the same pages.
    list.reset();
    list = std::make_unique<CDlgContentsList>(0, &view, &view);
    AddExamPages(2);
    EXPECT_EQ(PutPageInk(*list, 2, ink->png), InkPut::NotYet) << "a row that is not there";
    EXPECT_EQ(PutPageInk(*list, 1, QByteArray("not a picture")), InkPut::Damaged);
    EXPECT_EQ(PutPageInk(*list, 1, ink->png.left(ink->png.size() / 2)), InkPut::Damaged) << "ink cut in half";
    EXPECT_EQ(PutPageInk(*list, 1, [] {
        QByteArray small;
        QBuffer buffer(&small);
        buffer.open(QIODevice::WriteOnly);
        QImage(10, 10, QImage::Format_ARGB32).save(&buffer, "PNG");
        return small;
    }()), InkPut::OtherSize) << "ink of another page's size";
    ASSERT_EQ(PutPageInk(*list, 1, ink->png), InkPut::Put);
    ASSERT_EQ(list->SelectItem(0, FALSE), 1);  // another page shown: the drawn one keeps its pictures
    ASSERT_EQ(list->SelectItem(1, FALSE), 1);
    const std::optional<PageInk> back = CurrentPageInk(*list);
    ASSERT_TRUE(back);
    EXPECT_EQ(QImage::fromData(back->png, "PNG"), drawn);

    RecordingSheet sheet;
    ASSERT_EQ(SaveForGrading(*list, L"kim", 31, 1, sheet), 1);
    const QImage graded(QString::fromStdWString(GetWritingFolder() + L"/kim_31_1_002.jpg"));
    ASSERT_FALSE(graded.isNull());
    EXPECT_LT(qRed(graded.pixel(150, 100)), 60) << "the ink is not on the graded page";
    EXPECT_GT(qRed(graded.pixel(150, 150)), 200);
}
