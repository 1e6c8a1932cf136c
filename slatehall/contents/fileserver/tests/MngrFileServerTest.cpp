#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/contents/convert/ConvObj.h"
#include "slatehall/contents/fileserver/DlgCustomFile.h"
#include "slatehall/contents/fileserver/FileServerRules.h"
#include "slatehall/contents/fileserver/FileSharingLinks.h"
#include "slatehall/contents/fileserver/MngrFileServer.h"
#include "slatehall/contents/sharing/MngrFileSharing.h"
#include "slatehall/contents/tests/ContentsTestSupport.h"
#include "slatehall/contents/transfer/DlgFileTransProgress.h"
#include "slatehall/engine/canvas/GeometryBoard.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/settings/BoardFolders.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "testing/EachTurn.h"
#include "testing/HttpServer.h"
#include "testing/PdfFixture.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"
#include "uikit/Language.h"
#include "uikit/ListCtrlContents.h"
#include "slatehall/engine/canvas/tests/GeometryBoardDouble.h"

namespace fs = std::filesystem;

namespace {

std::wstring W(const fs::path& p) { return platform::FromUtf8(p.string()); }

class RecordingGeometry : public GeometryBoardDouble {
public:
    void ShowGGBBoard(int show) override { calls.push_back(L"show " + std::to_wstring(show)); }
    void OpenGGBFile(const wchar_t* path) override { calls.push_back(std::wstring(L"open ") + path); }
    std::vector<std::wstring> calls;
};

class RecordingLinks : public IFileSharingLinks {
public:
    bool UploadReady() const override { return ready; }
    bool DownloadReady() const override { return ready; }
    void QueueUploads(const std::vector<TransferEntry>& entries) override
    {
        uploads.insert(uploads.end(), entries.begin(), entries.end());
    }
    void QueueDownload(const TransferEntry& entry) override { downloads.push_back(entry); }
    bool DropQueuedUploads(const std::wstring&) override { return false; }
    bool IsUploadQueued(const std::wstring&) const override { return false; }
    void DropQueuedDownloads(const std::wstring&) override {}
    bool ready = true;
    std::vector<TransferEntry> uploads;
    std::vector<TransferEntry> downloads;
};

struct Box {
    std::wstring text;
    std::wstring caption;
    UINT style;
};

class MngrFileServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetBoardSettings();
        GetBoardSettings().storageBase = W(folder.Path()) + L"/";
        GetBoardSettings().roomId = 7;
        work = GetBoardFolder();
        ASSERT_FALSE(work.empty());
        SetBoardWorkFolder(work);
        SetGeometryBoard(&geometry);
        list = std::make_unique<CDlgContentsList>(0, &view, &view);
        manager = std::make_unique<CMngrFileServer>(&view, list.get(), &view);
        manager->SetLinks(&links);
    }
    void TearDown() override
    {
        manager.reset();
        list.reset();
        SetGeometryBoard(nullptr);
        SetBoardWorkFolder(L"");
        ResetBoardSettings();
    }

    // Message boxes are recorded and answered; conversion dialogs run to their end.
    platform::ScopedModalAnswerer Answer()
    {
        return platform::ScopedModalAnswerer([this](platform::ModalRequest& r) {
            if (r.kind == platform::ModalRequest::Kind::MessageBox) {
                boxes.push_back({r.text, r.caption, r.style});
                return IDOK;
            }
            while (r.dialog && r.dialog->isVisible())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return IDCANCEL;
        });
    }

    fs::path In(const std::string& name) const { return folder.Path() / "in" / name; }
    fs::path Image(const std::string& name)
    {
        fs::create_directories(folder.Path() / "in");
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::blue);
        EXPECT_TRUE(image.save(QString::fromStdString(In(name).string())));
        return In(name);
    }
    std::vector<std::wstring> Rows() const
    {
        std::vector<std::wstring> rows;
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (const stCONTENT_ITEM* item = list->GetItem(i))
                rows.push_back(item->contentName + L" | " + item->pageName);
        return rows;
    }

    TestFolder folder;
    std::wstring work;
    RecordingView view;
    RecordingGeometry geometry;
    RecordingLinks links;
    std::unique_ptr<CDlgContentsList> list;
    std::unique_ptr<CMngrFileServer> manager;
    std::vector<Box> boxes;
};

TEST_F(MngrFileServerTest, PdfBecomesNumberedPagesAndOnlyTheFirstIsShared)
{
    fs::create_directories(folder.Path() / "in");
    ASSERT_TRUE(WritePdfFixture(In("three.pdf").string(), 3));
    auto answer = Answer();
    EXPECT_EQ(manager->OpenContent(W(In("three.pdf")), TRUE), 1);
    EXPECT_TRUE(boxes.empty());
    const std::wstring source = W(In("three.pdf"));
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"three.pdf | Page 001", L"three.pdf | Page 002",
                                                  L"three.pdf | Page 003"}));
    ASSERT_EQ(links.uploads.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(links.uploads[i].content, source);
        EXPECT_EQ(links.uploads[i].name, PageNameOf(static_cast<int>(i) + 1));
        EXPECT_EQ(links.uploads[i].show, i == 0 ? 1 : 0);
        EXPECT_EQ(links.uploads[i].state, 0);
        EXPECT_TRUE(fs::exists(platform::ToUtf8(links.uploads[i].file)));
        EXPECT_TRUE(ShowsPage(QImage(QString::fromStdWString(links.uploads[i].file)), static_cast<int>(i)));
    }
}

// A converted document of a thousand pages reaches the contents list while the board's
// event loop keeps turning: each page costs the same however many came before it, and
// the pages come a few at a time. A long document deleted while it arrives stays away;
// one whose first pages cannot be read still gets the others.
TEST_F(MngrFileServerTest, AThousandPagesArriveWithoutFreezingTheBoard)
{
    constexpr int kPages = 1000;
    const fs::path first = Image("page.png");
    std::vector<std::wstring> pages{W(first)};
    for (int n = 2; n <= kPages; ++n) {
        const fs::path page = In("page" + std::to_string(n) + ".png");
        fs::copy_file(first, page);
        pages.push_back(W(page));
    }
    const std::wstring source = W(In("long.pdf"));
    std::vector<TransferEntry> uploads;
    // Looked at between the turns in which the pages come, the list is seen part-way at
    // several counts: the loop answers between them. A board that takes them all in one
    // go lets the loop turn only before and after.
    std::set<int> seen;
    auto turns = std::make_unique<EachTurn>([&] {
        const int rows = list->GetItemCount();
        if (rows > 0 && rows < kPages)
            seen.insert(rows);
    });
    QTimer::singleShot(0, manager.get(), [&] { manager->AddPages(source, pages, uploads, TRUE); });
    ASSERT_TRUE(
        PumpUntil([&] { return list->GetItemCount() == kPages && !manager->PagesArriving(); }, std::chrono::seconds(60)))
        << list->GetItemCount() << " rows";
    turns.reset();
    std::printf("counts seen while arriving %zu\n", seen.size());
    // The first turn takes ten pages and each later one as many as its few tens of
    // milliseconds allow: a thousand pages, each picture read for its thumbnail, take
    // more than a few turns on any machine (dozens here).
    EXPECT_GE(seen.size(), 3u) << "the board stood still while the pages arrived";

    // Every page once, in one group, the first one shown.
    std::vector<std::wstring> names;
    for (int row = 0; row < kPages; ++row)
        names.push_back(list->GetItem(row)->pageName);
    std::sort(names.begin(), names.end());
    std::vector<std::wstring> expected;
    for (int n = 1; n <= kPages; ++n)
        expected.push_back(PageNameOf(n));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(list->ListCtrl().GetGroupCount(), 1);
    ASSERT_GE(list->GetSelectedItem(), 0);
    EXPECT_EQ(list->GetItem(list->GetSelectedItem())->pageName, PageNameOf(1));
    EXPECT_EQ(uploads.size(), static_cast<std::size_t>(kPages));
    EXPECT_FALSE(manager->PagesArriving());

    const std::wstring other = W(In("other.pdf"));
    uploads.clear();
    manager->AddPages(other, pages, uploads, FALSE);
    EXPECT_EQ(list->GetItemCount(), kPages + static_cast<int>(CMngrFileServer::kPagesAtOnce))
        << "the first pages are there at once";
    EXPECT_TRUE(manager->PagesArriving());
    list->DeleteContent(L"other.pdf", FALSE);
    ASSERT_TRUE(PumpUntil([&] { return !manager->PagesArriving(); }, std::chrono::seconds(20)));
    EXPECT_EQ(list->GetItemCount(), kPages) << "pages of the deleted document came back";

    // A document whose first pages cannot be read still gets the others.
    TestFolder::Write(In("broken.png"), "no picture");
    std::vector<std::wstring> partly(CMngrFileServer::kPagesAtOnce + 1, W(In("broken.png")));
    partly.insert(partly.end(), pages.begin(), pages.begin() + 5);
    manager->AddPages(W(In("third.pdf")), partly, uploads, FALSE);
    ASSERT_TRUE(PumpUntil([&] { return !manager->PagesArriving(); }, std::chrono::seconds(20)));
    EXPECT_EQ(list->GetItemCount(), kPages + 5);
}

TEST_F(MngrFileServerTest, LocalOpenChecksDuplicatesGeometryAndStops)
{
    const fs::path a = Image("a.png");
    const fs::path b = Image("b.png");
    const fs::path c = Image("c.png");
    TestFolder::Write(In("shape.ggb"), "ggb");
    auto answer = Answer();

    manager->OpenLocalFiles({W(a)});
    EXPECT_EQ(Rows(), std::vector<std::wstring>{L"Image | a.png"});
    ASSERT_EQ(links.uploads.size(), 1u);
    EXPECT_EQ(links.uploads[0].content, L"Image");
    EXPECT_EQ(links.uploads[0].name, W(a));
    EXPECT_EQ(links.uploads[0].show, 1);

    // The same file again: text 1012, nothing added.
    manager->OpenLocalFiles({W(a)});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LangText(1012));
    EXPECT_EQ(boxes[0].caption, LangText(1005));
    EXPECT_EQ(boxes[0].style, 64u);
    EXPECT_EQ(list->GetItemCount(), 1);

    // Three files of which one is a duplicate; the geometry file never reaches a converter.
    boxes.clear();
    links.uploads.clear();
    manager->OpenLocalFiles({W(b), W(a), W(In("shape.ggb")), W(c)});
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Image | a.png", L"Image | b.png", L"Image | c.png"}));
    ASSERT_EQ(links.uploads.size(), 2u);
    EXPECT_EQ(links.uploads[0].show, 1);  // only the first opened content is announced
    EXPECT_EQ(links.uploads[1].show, 0);
    EXPECT_EQ(geometry.calls, (std::vector<std::wstring>{L"show 5", L"open " + W(In("shape.ggb"))}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LangText(1050));

    // An empty file stops the open: files before it stay, files after it are not opened.
    boxes.clear();
    TestFolder::Write(In("empty.png"), "");
    const fs::path d = Image("d.png");
    const fs::path e = Image("e.png");
    manager->OpenLocalFiles({W(d), W(In("empty.png")), W(e)});
    EXPECT_EQ(list->GetItemCount(), 4);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LangText(1107));

    // A name of 128 characters: text 1074 with 128; 127 characters opens.
    boxes.clear();
    const fs::path longName = Image(std::string(124, 'n') + ".png");
    const fs::path okName = Image(std::string(123, 'k') + ".png");
    manager->OpenLocalFiles({W(okName), W(longName)});
    EXPECT_EQ(list->GetItemCount(), 5);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(LangText(1074), L"");
    EXPECT_NE(boxes[0].text.find(L"128"), std::wstring::npos);
}

TEST_F(MngrFileServerTest, UnsupportedOrRefusedTypesGiveText1003)
{
    TestFolder::Write(In("data.xyz"), "x");
    fs::create_directories(folder.Path() / "in");
    TestFolder::Write(In("deck.sym"), "sym");
    auto answer = Answer();
    EXPECT_EQ(manager->OpenContent(W(In("data.xyz")), TRUE), 0);
    // In project 2000 a member with sub id 2001 opens only PDF files.
    GetBoardSettings().project = 2000;
    GetBoardSettings().subProject = 2001;
    manager->SetUserType(1);
    const fs::path png = Image("p.png");
    EXPECT_EQ(manager->OpenContent(W(In("deck.sym")), TRUE), 0);
    EXPECT_EQ(manager->OpenContent(W(png), TRUE), 0);
    ASSERT_EQ(boxes.size(), 3u);
    for (const Box& box : boxes)
        EXPECT_EQ(box.text, LangText(1003));
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_TRUE(links.uploads.empty());
}

// Uploads asked for before the upload link is up are held in order and handed to the
// link once it is; a picked page goes first, a deleted one is dropped.
TEST_F(MngrFileServerTest, UploadsWaitForTheLinkInOrder)
{
    links.ready = false;
    auto answer = Answer();
    EXPECT_TRUE(manager->HasUploadLink());
    EXPECT_EQ(manager->OpenContent(W(Image("a.png")), TRUE), 1);
    EXPECT_EQ(list->GetItemCount(), 1);  // shown on the board
    manager->QueueUpload(L"Whiteboard", L"Page 002", work + L"/Whiteboard_Page 002.png");
    manager->QueueUpload(L"Whiteboard", L"Page 003", work + L"/Whiteboard_Page 003.png");
    manager->QueueUpload(L"Whiteboard", L"Page 004", work + L"/Whiteboard_Page 004.png");
    EXPECT_TRUE(links.uploads.empty());
    ASSERT_EQ(manager->HeldUploads().size(), 4u);

    EXPECT_TRUE(manager->IsUploadQueued(L"Whiteboard_Page 003.png"));
    EXPECT_TRUE(manager->DropQueuedUploads(L"Whiteboard_Page 004.png"));
    EXPECT_FALSE(manager->IsUploadQueued(L"Whiteboard_Page 004.png"));

    links.ready = true;
    ASSERT_TRUE(PumpUntil([&] { return links.uploads.size() == 3; }, std::chrono::seconds(5)));
    EXPECT_TRUE(manager->HeldUploads().empty());
    EXPECT_EQ(links.uploads[0].name, L"Page 003");
    EXPECT_EQ(links.uploads[0].show, 1);
    EXPECT_EQ(links.uploads[1].content, L"Image");
    EXPECT_EQ(links.uploads[1].name, W(In("a.png")));
    EXPECT_EQ(links.uploads[1].show, 0);
    EXPECT_EQ(links.uploads[2].name, L"Page 002");
    EXPECT_TRUE(boxes.empty());

    // With the link up and nothing held, an upload goes straight to it.
    manager->QueueUpload(L"Whiteboard", L"Page 005", work + L"/Whiteboard_Page 005.png");
    ASSERT_EQ(links.uploads.size(), 4u);
    EXPECT_EQ(links.uploads[3].name, L"Page 005");
}

// Uploads that wait too long for the link are reported once (text 1041) and stay held.
TEST_F(MngrFileServerTest, UploadsThatWaitTooLongAreReportedOnceAndStayHeld)
{
    links.ready = false;
    manager->SetHeldUploadNotice(std::chrono::milliseconds(0));
    auto answer = Answer();
    manager->QueueUpload(L"Whiteboard", L"Page 002", work + L"/Whiteboard_Page 002.png");
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(boxes[0].text, LangText(1041) + L"\nWhiteboard_Page 002.png\nA page of the board has not reached the "
                                              L"file server yet: it stays queued and is sent again while the program "
                                              L"runs.");
    manager->QueueUpload(L"Whiteboard", L"Page 003", work + L"/Whiteboard_Page 003.png");
    EXPECT_EQ(manager->HeldUploads().size(), 2u);

    links.ready = true;
    ASSERT_TRUE(PumpUntil([&] { return links.uploads.size() == 2; }, std::chrono::seconds(10)));
    EXPECT_EQ(boxes.size(), 1u);
}

// An exam's board shares nothing with a room: a document opened and a page added hold
// no upload, hand none to the link and tell of none waiting.
TEST_F(MngrFileServerTest, AnExamsBoardQueuesNoUploadAndTellsOfNone)
{
    GetBoardSettings().estimateMode = TRUE;
    links.ready = false;
    auto answer = Answer();
    EXPECT_EQ(manager->OpenContent(W(Image("paper.png")), TRUE), 1);
    EXPECT_EQ(list->GetItemCount(), 1);  // shown on the board
    manager->QueueUpload(L"Whiteboard", L"Page 002", work + L"/Whiteboard_Page 002.png");
    EXPECT_TRUE(manager->HeldUploads().empty());  // nothing waits, so nothing is told
    links.ready = true;
    manager->QueueUpload(L"Whiteboard", L"Page 003", work + L"/Whiteboard_Page 003.png");
    EXPECT_TRUE(manager->HeldUploads().empty());
    EXPECT_TRUE(links.uploads.empty());
    EXPECT_TRUE(boxes.empty());
}

// Uploads the link keeps failing are told once, naming what each carries, until
// uploads go out again.
TEST_F(MngrFileServerTest, FailingUploadsAreToldOnceWithWhatTheyCarry)
{
    auto answer = Answer();
    manager->TransferFailing(CMngrFileSharing::kRoleUpload, work + L"/Cap_4523481.jpg");
    manager->TransferFailing(CMngrFileSharing::kRoleUpload, work + L"/Web_77.jpg");
    manager->TransferFailing(CMngrFileSharing::kRoleDownload, work + L"/x.jpg");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(L"Cap_4523481.jpg\nA screen capture has not reached the file server yet: it stays "
                                 L"queued and is sent again"),
              std::wstring::npos)
        << platform::ToUtf8(boxes[0].text);

    // Once uploads go to the link again, a later failure is told again.
    links.ready = true;
    manager->QueueUpload(L"Whiteboard", L"Page 002", work + L"/Whiteboard_Page 002.png");
    manager->TransferFailing(CMngrFileSharing::kRoleUpload, work + L"/Web_77.jpg");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].text.find(L"A web page capture"), std::wstring::npos) << platform::ToUtf8(boxes[1].text);
}

TEST_F(MngrFileServerTest, ReceivedContentAddsOrQueuesAndKeepsNamesInTheBoardFolder)
{
    auto answer = Answer();
    QImage page(30, 20, QImage::Format_RGB32);
    page.fill(Qt::white);
    ASSERT_TRUE(page.save(QString::fromStdWString(work + L"/here.jpg")));
    manager->ReceivedContent(L"lesson.pdf", L"Page 001", L"here.jpg", 1);
    // Also as the contents list reaches it.
    static_cast<IContentFileServer&>(*manager).ReceivedContent(L"lesson.pdf", L"Page 002", L"there.jpg", 0);
    manager->ReceivedContent(L"lesson.pdf", L"Page 003", L"../../escape.jpg", 0);
    manager->ReceivedContent(L"lesson.pdf", L"", L"x.jpg", 0);
    EXPECT_EQ(Rows(), std::vector<std::wstring>{L"lesson.pdf | Page 001"});
    ASSERT_EQ(links.downloads.size(), 1u);
    EXPECT_EQ(links.downloads[0].content, L"lesson.pdf");
    EXPECT_EQ(links.downloads[0].name, L"Page 002");
    EXPECT_EQ(links.downloads[0].file, platform::ToLocalSeparators(work + L"/there.jpg"));

    // The download link reports the finished download.
    ASSERT_TRUE(page.save(QString::fromStdWString(work + L"/there.jpg")));
    TransferEntry done = links.downloads[0];
    done.content = L"C:\\docs\\lesson.pdf";
    const std::unique_ptr<stTRANSFILE_LIST> record = MakeTransFileEntry(done);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(platform::SendMessage(manager->GetSafeHwnd(), WM_FSHARING_DOWNLOADED, 0,
                                    reinterpret_cast<LPARAM>(record.get())),
              1);
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"lesson.pdf | Page 001", L"lesson.pdf | Page 002"}));
}

TEST_F(MngrFileServerTest, ServerFolderOpenHandsVideosToTheDesktopOnlyWhenChosen)
{
    auto answer = Answer();
    std::vector<std::wstring> opened;
    manager->SetVideoOpener([&](const std::wstring& path) { opened.push_back(path); });
    const fs::path image = Image("fetched.png");
    manager->SetServerFolderDialog([&](int, int, std::vector<std::wstring>& fetched) {
        fetched = {W(image), L"/w/clip.MP4", W(Image("later.png"))};
        return IDOK;
    });
    manager->OpenContentFile(0, 0);
    EXPECT_EQ(opened, std::vector<std::wstring>{L"/w/clip.MP4"});
    EXPECT_EQ(Rows(), std::vector<std::wstring>{L"Image | fetched.png"});  // the routine ends at the video

    // Cancelled: nothing happens.
    opened.clear();
    manager->SetServerFolderDialog([](int, int, std::vector<std::wstring>& fetched) {
        fetched = {L"/w/clip.mp4"};
        return IDCANCEL;
    });
    manager->OpenContentFile(0, 0);
    EXPECT_TRUE(opened.empty());
}

// "Open a local copy" opens a picture through the image editor, a video or a geometry
// file as it is; fetched files of no such kind leave the board alone, and say why.
TEST_F(MngrFileServerTest, ALocalCopyOfAFileThatIsNoPictureSaysWhy)
{
    auto answer = Answer();
    std::vector<std::wstring> opened;
    manager->SetVideoOpener([&](const std::wstring& path) { opened.push_back(path); });
    std::vector<std::wstring> chosen{L"/w/lesson.pdf", L"/w/notes.txt"};
    manager->SetServerFolderDialog([&](int, int, std::vector<std::wstring>& fetched) {
        fetched = chosen;
        return IDOK;
    });
    manager->OpenContentFile(0, 1);
    EXPECT_TRUE(Rows().empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, platform::FormatW(LangText(1811).c_str(), L"lesson.pdf"));
    EXPECT_EQ(boxes[0].caption, LangText(1005));
    EXPECT_NE(boxes[0].text.find(L"lesson.pdf"), std::wstring::npos);

    // A video among them opens as it is, and nothing is said.
    boxes.clear();
    chosen = {L"/w/lesson.pdf", L"/w/clip.mp4"};
    manager->OpenContentFile(0, 1);
    EXPECT_EQ(opened, std::vector<std::wstring>{L"/w/clip.mp4"});
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MngrFileServerTest, ServerContentIsFetchedByThePopupAndOpened)
{
    HttpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    QImage image(50, 20, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(QString::fromStdString((server.Root() / "shared.png").string())));
    const std::wstring address = L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/shared.png";

    // The manager's own downloader: the content download popup.
    auto answer = Answer();
    manager->OpenServerContent(address, L"shared.png");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Rows(), std::vector<std::wstring>{L"Image | shared.png"});
    EXPECT_TRUE(fs::exists(fs::path(platform::ToUtf8(work)) / "shared.png"));

    // Already a content: text 1044 with the name, caption 1106, nothing fetched.
    const std::size_t requests = server.RequestPaths().size();
    manager->OpenServerContent(address, L"shared.png");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(L"shared.png"), std::wstring::npos);
    EXPECT_EQ(boxes[0].caption, LangText(1106));
    EXPECT_EQ(boxes[0].style, 0x40040u);
    EXPECT_EQ(server.RequestPaths().size(), requests);

    // A missing file: the popup shows the failure and nothing is opened or left.
    boxes.clear();
    manager->OpenServerContent(address + L"x", L"missing.png");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Failed to receive a valid HTTP response from the server");
    EXPECT_EQ(list->GetItemCount(), 1);
    EXPECT_FALSE(fs::exists(fs::path(platform::ToUtf8(work)) / "missing.png"));

    // A name that would leave the board folder is never fetched.
    boxes.clear();
    CDlgCustomFile popup(address, L"../outside.png", manager.get());
    EXPECT_EQ(popup.DoModal(), IDCANCEL);
    EXPECT_FALSE(fs::exists(folder.Path() / "Slatehall" / "outside.png"));
}

TEST_F(MngrFileServerTest, BottomButtonDuringADownloadCancelsIt)
{
    HttpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    TestFolder::Write(server.Root() / "big.pdf", std::string(4096 * 30, 'p'));
    const std::wstring address = L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/slow/big.pdf";
    int range = 0;
    int result = 0;
    {
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
            auto* popup = dynamic_cast<CDlgCustomFile*>(r.dialog);
            if (!popup)
                return IDOK;
            // Once the length has arrived, the bottom button ends the popup.
            PumpUntil([&] { return popup->ProgressBar() && popup->ProgressBar()->maximum() == 4096 * 30; },
                      std::chrono::seconds(10));
            range = popup->ProgressBar()->maximum();
            // The frame around the bar, and the template's file list kept hidden and empty.
            EXPECT_EQ(platform::GetDlgItem(popup, CDlgCustomFile::kFrameId), popup->Frame());
            EXPECT_EQ(popup->Frame()->geometry(), QRect(12, 40, 376, 48));
            EXPECT_TRUE(popup->Frame()->isVisible());
            EXPECT_EQ(platform::GetDlgItem(popup, CDlgCustomFile::kFileListId), popup->FileList());
            EXPECT_FALSE(popup->FileList()->isVisible());
            EXPECT_EQ(popup->FileList()->topLevelItemCount(), 0);
            EXPECT_EQ(popup->FileList()->columnCount(), 1);
            EXPECT_EQ(popup->FileList()->headerItem()->text(0).toStdWString(), LangText(1016));
            platform::SendMessage(popup->GetSafeHwnd(), WM_COMMAND, CDlgCustomFile::kBottomCommand, 0);
            return IDOK;
        });
        CDlgCustomFile popup(address, L"big.pdf", manager.get());
        const auto started = std::chrono::steady_clock::now();
        result = popup.DoModal();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
        EXPECT_EQ(popup.Download(), nullptr);
    }
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(range, 4096 * 30);
    // Neither the final name nor a partial file is left in the board folder.
    for (const auto& entry : fs::directory_iterator(fs::path(platform::ToUtf8(work))))
        EXPECT_TRUE(entry.is_directory()) << entry.path();
}

TEST_F(MngrFileServerTest, DocumentDialogAsksWithTheProjectFilterAndOpensEveryChoice)
{
    const fs::path a = Image("one.png");
    const fs::path b = Image("two.png");
    GetBoardSettings().project = 2000;
    GetBoardSettings().subProject = 7;
    manager->SetUserType(1);
    platform::ModalRequest asked;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
        if (r.kind == platform::ModalRequest::Kind::OpenFile) {
            asked = r;
            r.fileNames = {W(a), W(b)};
            return IDOK;
        }
        if (r.kind == platform::ModalRequest::Kind::MessageBox) {
            boxes.push_back({r.text, r.caption, r.style});
            return IDOK;
        }
        while (r.dialog && r.dialog->isVisible())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return IDCANCEL;
    });
    manager->OpenDocumentDialog();
    EXPECT_EQ(asked.caption, LangText(1022));
    EXPECT_EQ(asked.filter, OpenFileDialogFilter({2000, 1, 7}));
    EXPECT_EQ(asked.filterIndex, 4);  // "Supported Files"
    EXPECT_EQ(asked.flags & (OFN_FILEMUSTEXIST | OFN_HIDEREADONLY), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"Image | one.png", L"Image | two.png"}));
    EXPECT_TRUE(boxes.empty());
}

// Each link of the manager has its own progress popup, counting that link's transfers
// and showing that link's file; a popup appears only while the manager's board is the
// one active in the container.
TEST_F(MngrFileServerTest, TransferPopupsBelongToTheirLinkAndShowOnlyForTheActiveBoard)
{
    std::wstring active = L"another-board";
    SetBoardPacketHost({[] { return true; }, [&] { return active; }, [] { return std::wstring(); }});
    const auto popup = [&](int kind) { return manager->TransferProgress(kind); };

    manager->UpdateTransferCount(0, 1, 1);
    ASSERT_TRUE(PumpUntil([&] { return popup(0) && popup(0)->Uploads() == 1; }, std::chrono::seconds(5)));
    EXPECT_FALSE(popup(0)->isVisible()) << "another board is active";

    active = view.GetBoardId();
    manager->UpdateTransferCount(1, 1, 1);
    ASSERT_TRUE(PumpUntil([&] { return popup(1) && popup(1)->Downloads() == 1; }, std::chrono::seconds(5)));
    EXPECT_TRUE(popup(1)->isVisible());
    EXPECT_EQ(popup(0)->Downloads(), 0);
    EXPECT_EQ(popup(1)->Uploads(), 0);

    manager->SetProgress(0, L"/work/up.jpg", 30);
    manager->SetProgress(1, L"/work/down.jpg", 70);
    ASSERT_TRUE(PumpUntil([&] { return popup(1)->ProgressPos() == 70 && popup(0)->ProgressPos() == 30; },
                          std::chrono::seconds(5)));
    EXPECT_EQ(popup(0)->FileText(), QStringLiteral("up.jpg"));
    EXPECT_EQ(popup(1)->FileText(), QStringLiteral("down.jpg"));

    manager->UpdateTransferCount(1, -1, 1);
    ASSERT_TRUE(PumpUntil([&] { return popup(1)->Downloads() == 0; }, std::chrono::seconds(5)));
    EXPECT_FALSE(popup(1)->isVisible());
    SetBoardPacketHost({});
}

}  // namespace
