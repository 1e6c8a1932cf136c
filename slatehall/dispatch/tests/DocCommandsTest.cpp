// The board command dispatcher on a real canvas with the tools installed, an 800 x 600
// client on a whiteboard page, the file-server manager attached by the container and the
// outgoing board packets observed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kits/strokeloom/Strokeloom.h"
#include "platform/MulDiv.h"
#include "platform/TextCodec.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalService.h"
#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/contents/fileserver/MngrFileServer.h"
#include "slatehall/dispatch/DocCommandDispatcher.h"
#include "slatehall/engine/canvas/BoardContainerLink.h"
#include "slatehall/engine/canvas/CanvasMessages.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/model/DownloadedFiles.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/model/PageStore.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/settings/BoardFolders.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "slatehall/engine/tools/CanvasInput.h"
#include "slatehall/engine/tools/ToolObj.h"
#include "testing/FileSizeLimit.h"
#include "testing/PumpEvents.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/Language.h"
#include "testing/TestFolder.h"
#include "uikit/SkinTables.h"
#include "slatehall/engine/tools/tests/CanvasTestKit.h"

namespace {

struct CaptureCall {
    int mode;
    CToolObj* tool;
    int show;
    std::wstring caption;
    HWND window;
    void* restore;
};

struct ServerFileCall {
    std::wstring address;
    std::wstring name;
};

class DocCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitSkinTables(BoardSkinTables());
        ChangeSkinLanguage(1033);
        InitSkinResources();
        ResetBoardSettings();
        SetCurrentOwnerId(L"teacher");
        InstallBoardTools();
        InstallDocCommands();
        SetBoardPacketHost({[] { return true; }, [] { return std::wstring(L"user-1"); },
                            [] { return std::wstring(); }});
        SetOutgoingPacketObserver([this](int type, const std::wstring&, boardpkt::ByteView body) {
            sent.push_back({type, boardpkt::Bytes(body.begin(), body.end())});
        });
        SetCaptureDialogOpener([this](int mode, CToolObj* tool, int show, const std::wstring& caption, HWND window,
                                      void* restore) {
            captures.push_back({mode, tool, show, caption, window, restore});
        });
        canvas = MakeCanvas(L"user-1");
    }
    void TearDown() override
    {
        canvas.reset();
        SetOutgoingPacketObserver(nullptr);
        SetBoardPacketHost({});
        SetCaptureDialogOpener(nullptr);
        ClearPageDrawings();
        DeleteViewDrawData();
        ResetBoardSettings();
    }

    std::unique_ptr<CViewBoard> MakeCanvas(const wchar_t* id) { return MakeTestCanvas(container, id, id); }

    // The container's manager attached: downloads of server files are recorded and
    // cancelled; a held server file opens.
    void AttachFileServer()
    {
        auto manager = std::make_unique<CMngrFileServer>(canvas.get(), ContentsListOf(canvas->GetContentsList()),
                                                         canvas.get());
        manager->SetFolderMode(canvas->GetServerFolderMode());
        manager->SetContentDownloader(
            [this](const std::wstring& address, const std::wstring& name, std::vector<std::wstring>&) {
                serverFiles.push_back({address, name});
                return IDCANCEL;
            });
        canvas->AttachFileServer(std::move(manager));
    }

    int Command(int command, void* arg = nullptr) { return DocControlCommand(*canvas, command, arg); }
    int Command(int command, int value) { return DocControlCommand(*canvas, command, &value); }
    int Status(int command)
    {
        int value = -12345;
        EXPECT_EQ(GetDocControlStatus(*canvas, command, &value), 1) << command;
        return value;
    }
    stDRAW_DATA& Settings() { return *canvas->GetDrawData(); }

    CDrawObj* Shape(RECT rect, int number) { return AddFinishedShape(*canvas, rect, number); }
    std::vector<SentPacket> Sent(int type) const { return PacketsOfType(sent, type); }

    TestFolder folder;
    TestBoardContainer container;
    std::unique_ptr<CViewBoard> canvas;
    std::vector<SentPacket> sent;
    std::vector<CaptureCall> captures;
    std::vector<ServerFileCall> serverFiles;
};

TEST_F(DocCommands, ToolCommandsSelectTheirTypeAndMapBack)
{
    struct Case {
        int command;
        int type;
    };
    const Case cases[] = {
        {7, DRAW_MARK},           {12, DRAW_NONE},
        {13, DRAW_PEN},           {14, DRAW_HIGHLIGHTER},
        {15, DRAW_TEXT},          {16, DRAW_LINE},
        {17, DRAW_RECTANGLE},     {18, DRAW_FILLED_RECTANGLE},
        {19, DRAW_ELLIPSE},       {20, DRAW_FILLED_ELLIPSE},
        {21, DRAW_ERASER_PEN},    {22, DRAW_ERASER_AREA},
        {31, DRAW_POINTER},       {34, DRAW_ERASER_OBJECT},
        {36, DRAW_MOVE_OBJECT},   {40, DRAW_TRIANGLE},
        {41, DRAW_FILLED_TRIANGLE}, {42, DRAW_RIGHT_TRIANGLE},
        {43, DRAW_FILLED_RIGHT_TRIANGLE}, {44, DRAW_PENTAGON},
        {45, DRAW_FILLED_PENTAGON}, {46, DRAW_HEXAGON},
        {47, DRAW_FILLED_HEXAGON}, {51, DRAW_DIAMOND},
        {52, DRAW_FILLED_DIAMOND}, {53, DRAW_ARROW_LINE},
        {55, DRAW_AXES},          {56, DRAW_DASHED_LINE},
        {57, DRAW_CHECK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Command(c.command), 1) << c.command;
        EXPECT_EQ(Settings().type, c.type) << c.command;
        EXPECT_EQ(Settings().tool, FindTool(c.type)) << c.command;
        int selected = 0;
        EXPECT_EQ(GetSelectedDocControl(*canvas, selected, nullptr), 1) << c.command;
        EXPECT_EQ(selected, c.command);
    }
    // The line tool also reports its width.
    Command(25, 3);
    Command(16);
    int selected = 0;
    int width = 0;
    EXPECT_EQ(GetSelectedDocControl(*canvas, selected, &width), 1);
    EXPECT_EQ(width, 3);

    // Unknown commands do nothing.
    EXPECT_EQ(Command(0), 0);
    EXPECT_EQ(Command(62), 0);
    EXPECT_EQ(Settings().type, DRAW_LINE);

    // A canvas not bound to a board has no settings: tool commands give 0.
    CViewBoard bare;
    EXPECT_EQ(DocControlCommand(bare, 13, nullptr), 0);
    int out = 0;
    EXPECT_EQ(GetDocControlStatus(bare, 24, &out), 0);
    EXPECT_EQ(GetSelectedDocControl(bare, out, nullptr), 0);
}

TEST_F(DocCommands, ScreenCapturesOpenThePopupAndReportTheToolBefore)
{
    Command(13);
    int restore = 0;
    EXPECT_EQ(Command(10, &restore), 1);
    EXPECT_EQ(Settings().type, DRAW_SCREEN_CAPTURE);
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].mode, 2);
    EXPECT_EQ(captures[0].tool, FindTool(DRAW_SCREEN_CAPTURE));
    EXPECT_EQ(captures[0].show, kCaptureShowCommand);
    EXPECT_EQ(captures[0].caption, L"");
    EXPECT_EQ(captures[0].window, HWND());
    EXPECT_EQ(captures[0].restore, &restore);
    int selected = 0;
    EXPECT_EQ(GetSelectedDocControl(*canvas, selected, nullptr), 1);
    EXPECT_EQ(selected, 13);  // the pen, current before the capture

    // A capture chosen after a capture reports nothing.
    EXPECT_EQ(Command(11), 1);
    EXPECT_EQ(captures.back().mode, 1);
    EXPECT_EQ(GetSelectedDocControl(*canvas, selected, nullptr), 0);

    // Capture onto the last whiteboard page: the page is shown, the popup has the caption.
    wchar_t caption[] = L"Capture";
    const std::size_t before = captures.size();
    EXPECT_EQ(Command(48, caption), 1);
    EXPECT_EQ(Settings().type, DRAW_CAPTURE_NEW_PAGE);
    ASSERT_EQ(captures.size(), before + 1);
    EXPECT_EQ(captures.back().mode, 3);
    EXPECT_EQ(captures.back().caption, L"Capture");
    EXPECT_EQ(canvas->Page().Item()->key, L"Whiteboard_Page 001");
    EXPECT_EQ(Command(48), 0);  // no caption argument

    // Without a whiteboard page nothing happens.
    ContentsListOf(canvas->GetContentsList())->DeleteContent(L"Whiteboard_Page 001", FALSE);
    ASSERT_EQ(ContentsListOf(canvas->GetContentsList())->GetItemCount(), 0);
    Command(12);
    EXPECT_EQ(Command(49, caption), 1);
    EXPECT_EQ(Settings().type, DRAW_NONE);
    EXPECT_EQ(captures.size(), before + 1);
}

TEST_F(DocCommands, ColourWidthAndZoomAreStoredAndReadBack)
{
    COLORREF magenta = 0xFF00FF;
    EXPECT_EQ(Command(24, &magenta), 1);
    EXPECT_EQ(Settings().lineColor, 0xFF01FFu);
    EXPECT_EQ(Settings().fillColor, 0xFF01FFu);
    EXPECT_EQ(Status(24), 0xFF01FF);
    COLORREF blue = RGB(0, 0, 255);
    Command(24, &blue);
    EXPECT_EQ(Status(24), static_cast<int>(blue));
    EXPECT_EQ(Command(24), 0);
    EXPECT_EQ(Command(25, 7), 1);
    EXPECT_EQ(Status(25), 7);
    EXPECT_EQ(Command(25), 0);

    // A zoom drawn at 50 leaves the canvas unmodified; the same zoom or 0 changes nothing.
    EXPECT_EQ(Command(26, 50), 1);
    canvas->RenderClient();
    ASSERT_FALSE(canvas->IsModified());
    EXPECT_EQ(Command(26, 50), 1);
    EXPECT_EQ(Command(26, 0), 1);
    EXPECT_FALSE(canvas->IsModified());
    EXPECT_EQ(Status(26), 50);
    EXPECT_EQ(Command(26), 0);

    // Fit width stays 997 in the settings; the canvas shows the fitted percentage.
    EXPECT_EQ(Command(26, 997), 1);
    EXPECT_TRUE(canvas->IsModified());
    EXPECT_EQ(Status(26), 997);
    const int clientWidth = canvas->viewport()->width();
    EXPECT_EQ(canvas->PrepareMapping().zoom, platform::MulDiv(clientWidth, 100, 2000 + 2));

    // Presentation asks nothing of a canvas; no status for other commands.
    EXPECT_EQ(Status(27), -12345);
    int out = 0;
    EXPECT_EQ(GetDocControlStatus(*canvas, 30, &out), 0);
    EXPECT_EQ(GetDocControlStatus(*canvas, 24, nullptr), 0);
}

TEST_F(DocCommands, PagesAndTheListView)
{
    CDlgContentsList& list = *ContentsListOf(canvas->GetContentsList());
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(Command(1), 1);
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(canvas->Page().Item()->key, L"Whiteboard_Page 002");
    EXPECT_EQ(Status(28), 1);

    EXPECT_EQ(Command(28, 0), 1);
    EXPECT_EQ(canvas->Page().Item()->key, L"Whiteboard_Page 001");
    EXPECT_EQ(Status(28), 0);
    EXPECT_EQ(Command(28), 0);
    EXPECT_EQ(Command(28, -1), 1);
    EXPECT_EQ(Status(28), 0);

    // 0 list, 1 thumbnails, null toggles, other values nothing.
    EXPECT_EQ(Command(29, 1), 1);
    EXPECT_EQ(Status(29), 1);
    EXPECT_EQ(Command(29, 5), 1);
    EXPECT_EQ(Status(29), 1);
    EXPECT_EQ(Command(29, 0), 1);
    EXPECT_EQ(Status(29), 0);
    EXPECT_EQ(Command(29), 1);
    EXPECT_EQ(Status(29), 1);

    // Delete page asks first; the unanswered question keeps the page.
    EXPECT_EQ(Command(38), 0);
    EXPECT_EQ(Command(38, 0), 1);
    EXPECT_EQ(list.GetItemCount(), 2);

    // Whole-document output needs the board's document output.
    EXPECT_EQ(Command(35), 0);
    EXPECT_EQ(Command(37), 0);

    // A whiteboard page did not come from the notes: saving it back is refused.
    std::vector<std::wstring> boxes;
    {
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            boxes.push_back(request.text);
            return IDOK;
        });
        EXPECT_EQ(Command(58), 1);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], LangText(1710));
    EXPECT_FALSE(boxes[0].empty());
}

TEST_F(DocCommands, UndoAndRedoBuildTheirPacketsOnlyWhenSomethingChanged)
{
    EXPECT_EQ(Command(32), 1);
    EXPECT_EQ(Command(33), 1);
    EXPECT_TRUE(sent.empty());

    CDrawObj* shape = Shape({100, 100, 300, 200}, 7);
    EXPECT_EQ(Command(32), 1);
    EXPECT_FALSE(shape->IsVisible());
    ASSERT_EQ(Sent(DRAW_UNDO).size(), 1u);
    auto body = boardpkt::DecodeObjTouch(Sent(DRAW_UNDO)[0].body);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->action, 1);
    EXPECT_EQ(body->sender, L"teacher");
    EXPECT_EQ(body->targetOwner, L"teacher");
    EXPECT_EQ(body->targetNumber, 7);
    EXPECT_EQ(body->number, 0);
    // The layer is rebuilt without the shape.
    EXPECT_EQ(canvas->Page().PageLayer()->pixel(200, 150) & 0xFFFFFF, 0xFFFFFFu);

    EXPECT_EQ(Command(33), 1);
    EXPECT_TRUE(shape->IsVisible());
    ASSERT_EQ(Sent(DRAW_REDO).size(), 1u);
    body = boardpkt::DecodeObjTouch(Sent(DRAW_REDO)[0].body);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->action, 2);

    // Without kept objects there is nothing to undo.
    GetBoardSettings().keepObjects = FALSE;
    EXPECT_EQ(Command(32), 1);
    EXPECT_TRUE(shape->IsVisible());
    EXPECT_EQ(Sent(DRAW_UNDO).size(), 1u);
}

TEST_F(DocCommands, ObjectToolsNeedKeptObjectsAndClearPageEmptiesThePage)
{
    Command(13);
    GetBoardSettings().keepObjects = FALSE;
    EXPECT_EQ(Command(34), 1);
    EXPECT_EQ(Settings().type, DRAW_PEN);
    EXPECT_EQ(Command(36), 1);
    EXPECT_EQ(Settings().type, DRAW_PEN);
    GetBoardSettings().keepObjects = TRUE;
    EXPECT_EQ(Command(34), 1);
    EXPECT_EQ(Settings().type, DRAW_ERASER_OBJECT);

    Shape({100, 100, 300, 200}, 1);
    Shape({400, 100, 500, 200}, 2);
    EXPECT_EQ(Command(23), 1);
    EXPECT_EQ(canvas->Page().Drawing()->GetCount(), 0u);
    EXPECT_EQ(canvas->Page().PageLayer()->pixel(200, 150) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Sent(DRAW_CLEAR_PAGE).size(), 1u);
    EXPECT_EQ(Settings().type, DRAW_ERASER_OBJECT);  // the tool stays
}

TEST_F(DocCommands, FilesNeedTheManagerAndServerFilesWaitForIt)
{
    wchar_t path[] = L"/tmp/never-listed.pdf";
    EXPECT_EQ(Command(2), 0);
    EXPECT_EQ(Command(3), 0);
    EXPECT_EQ(Command(4, path), 0);
    EXPECT_EQ(Command(5, 0), 0);
    EXPECT_EQ(Command(39), 0);
    EXPECT_EQ(Command(50, path), 0);
    EXPECT_EQ(Command(61, path), 0);

    // Before the manager is attached the file is held, and it opens when one is.
    wchar_t server[] = L"http://files.example/doc/lesson.pdf\x0001lesson.pdf\x0002ignored";
    EXPECT_EQ(Command(54, server), 1);
    EXPECT_TRUE(canvas->HasHeldServerFile());
    EXPECT_TRUE(serverFiles.empty());
    AttachFileServer();
    ASSERT_NE(FileServerOf(*canvas), nullptr);
    ASSERT_EQ(serverFiles.size(), 1u);
    EXPECT_EQ(serverFiles[0].address, L"http://files.example/doc/lesson.pdf");
    EXPECT_EQ(serverFiles[0].name, L"lesson.pdf");
    EXPECT_FALSE(canvas->HasHeldServerFile());

    // With the manager it opens at once; a field without its separator counts as empty.
    wchar_t unended[] = L"http://files.example/a.pdf\x0001" L"a.pdf";
    EXPECT_EQ(Command(54, unended), 1);
    ASSERT_EQ(serverFiles.size(), 2u);
    EXPECT_EQ(serverFiles[1].address, L"http://files.example/a.pdf");
    EXPECT_EQ(serverFiles[1].name, L"");
    EXPECT_EQ(Command(54), 0);

    // A file already listed is not opened again.
    wchar_t listed[] = L"/somewhere/Page 001";
    EXPECT_EQ(Command(50, listed), 0);
    EXPECT_EQ(ContentsListOf(canvas->GetContentsList())->GetItemCount(), 1);
    EXPECT_EQ(Command(50), 0);

    // The server-folder mode reaches the canvas and the manager.
    EXPECT_EQ(OptionCommand(*canvas, 4, nullptr), 0);
    int mode = 3;
    EXPECT_EQ(OptionCommand(*canvas, 4, &mode), 1);
    EXPECT_EQ(canvas->GetServerFolderMode(), 3);
    EXPECT_EQ(FileServerOf(*canvas)->FolderMode(), 3);
    EXPECT_EQ(OptionCommand(*canvas, 9, &mode), 1);
}

TEST_F(DocCommands, AuthorityModesEnableTheCanvasTheListAndDrops)
{
    CGroupListCtrl& list = ContentsListOf(canvas->GetContentsList())->ListCtrl();
    const auto textColour = [&] { return list.palette().color(QPalette::Text).rgb() & 0xFFFFFF; };
    struct Case {
        int mode;
        bool canvasEnabled;
        bool listInput;
        QRgb text;
        bool drops;
    };
    const Case cases[] = {{0, false, false, 0xC8C8C8, false},
                          {1, true, false, 0xC8C8C8, false},
                          {2, true, true, 0x000000, true},
                          {3, true, true, 0x000000, true}};
    for (const Case& c : cases) {
        GetBoardSettings().authorityMode = c.mode;
        EXPECT_EQ(SetAuthorityMode(*canvas, c.mode), 1);
        EXPECT_EQ(canvas->isEnabled(), c.canvasEnabled) << c.mode;
        EXPECT_EQ(list.IsInputEnabled() != FALSE, c.listInput) << c.mode;
        EXPECT_EQ(textColour(), c.text) << c.mode;
        EXPECT_EQ(canvas->viewport()->acceptDrops(), c.drops) << c.mode;
    }
    // -1 takes drops from the library-wide mode and leaves the rest alone.
    SetAuthorityMode(*canvas, 0);
    GetBoardSettings().authorityMode = 3;
    EXPECT_EQ(SetAuthorityMode(*canvas, -1), 1);
    EXPECT_FALSE(canvas->isEnabled());
    EXPECT_EQ(textColour(), 0xC8C8C8u);
    EXPECT_TRUE(canvas->viewport()->acceptDrops());
}

TEST_F(DocCommands, PenModeInkFollowsTheSettings)
{
    canvas.reset();
    Strokeloom_OverrideTabletPresent(1);
    canvas = MakeCanvas(L"user-2");
    Strokeloom_OverrideTabletPresent(-1);
    const int ink = CCanvasInput::Of(*canvas)->InkSurface();
    ASSERT_GE(ink, 0);

    Command(13);
    EXPECT_TRUE(Strokeloom_GetState(ink).enabled);
    EXPECT_TRUE(Strokeloom_GetState(ink).hasCursor);
    EXPECT_FALSE(Strokeloom_GetState(ink).mask);
    COLORREF green = RGB(0, 160, 0);
    Command(24, &green);
    EXPECT_EQ(Strokeloom_GetState(ink).color, green);
    Command(26, 50);
    Command(25, 5);
    EXPECT_EQ(Strokeloom_GetState(ink).width, 2);  // 2.5 truncated

    Command(14);
    EXPECT_FALSE(Strokeloom_GetState(ink).enabled);
    EXPECT_TRUE(Strokeloom_GetState(ink).mask);

    // Move object turns ink off even when it cannot be chosen.
    Command(13);
    GetBoardSettings().keepObjects = FALSE;
    Command(36);
    EXPECT_EQ(Settings().type, DRAW_PEN);
    EXPECT_FALSE(Strokeloom_GetState(ink).enabled);
}

// The ink surface follows the canvas: on while the canvas is shown with the pen, off
// while it is hidden; its area follows the page shown, on a page switch and a redraw.
TEST_F(DocCommands, PenModeInkFollowsTheCanvas)
{
    canvas.reset();
    Strokeloom_OverrideTabletPresent(1);
    canvas = MakeCanvas(L"user-3");
    Strokeloom_OverrideTabletPresent(-1);
    const int ink = CCanvasInput::Of(*canvas)->InkSurface();
    ASSERT_GE(ink, 0);
    const auto width = [&] { return Strokeloom_GetState(ink).drawRect.right - Strokeloom_GetState(ink).drawRect.left; };

    Command(13);
    ASSERT_TRUE(Strokeloom_GetState(ink).enabled);
    canvas->hide();
    EXPECT_FALSE(Strokeloom_GetState(ink).enabled);
    canvas->show();
    EXPECT_TRUE(Strokeloom_GetState(ink).enabled);
    EXPECT_TRUE(Strokeloom_GetState(ink).hasCursor);
    Command(14);
    canvas->hide();
    canvas->show();
    EXPECT_FALSE(Strokeloom_GetState(ink).enabled) << "shown with another tool";
    Command(13);

    // The whiteboard page covers the canvas; at a quarter of its size (a redraw) the
    // ink covers only the page; a wider page shown next widens it (a page switch).
    EXPECT_GE(width(), canvas->viewport()->width() - 2);
    Command(26, 25);
    EXPECT_NEAR(width(), 2000 / 4, 4);
    QImage wide(3000, 1143, QImage::Format_RGB32);
    wide.fill(Qt::white);
    const std::string path = (folder.Path() / "wide.png").string();
    ASSERT_TRUE(wide.save(QString::fromStdString(path)));
    canvas->AddImagePage(TRUE, platform::FromUtf8(path), L"Image", FALSE);
    ASSERT_EQ(canvas->Page().Item()->key, platform::FromUtf8(path));
    // A picture that large is decoded apart: the page takes its area once it comes.
    ASSERT_TRUE(PumpUntil([&] { return canvas->Page().PageLayer() != nullptr; }));
    EXPECT_NEAR(width(), 3000 / 4, 4);
}

}  // namespace

// Save page on a note page from the server whose write fails on this computer (the disk
// full) says so in one box, with the page's place and why; written, it says nothing
// here (there is no file server to store it on, which is logged).
TEST_F(DocCommands, SavePageSaysAPageItCouldNotWrite)
{
    GetBoardSettings().storageBase = folder.Path().wstring() + L"/";
    GetBoardSettings().roomId = 7;
    const std::wstring local = GetNoteFolder() + L"/kim.jpg";
    ASSERT_TRUE(AddDownloadedFile(L"\\DocFiles\\_NOTE_\\kim\\Page 001.jpg_t01", L"Page 001.jpg", L"kim", local.c_str(), 1,
                                  L"kim"));
    stDOWNLOADED_FILE* record = FindDownloadedFileByLocalPath(local.c_str());
    ASSERT_TRUE(record);
    ASSERT_TRUE(SetDownloadedFileContentName(*record, L"Whiteboard"));
    ASSERT_TRUE(FindDownloadedFile(L"Whiteboard", L"Page 001")) << "the page is not the downloaded note";
    std::vector<std::wstring> boxes;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        boxes.push_back(request.text);
        return IDOK;
    });
    {
        FileSizeLimit full(4096);
        Command(58);
    }
    ASSERT_EQ(boxes.size(), 1u);
    const std::wstring page = GetNoteFolder() + L"/Page 001.jpg_t01: ";
    EXPECT_NE(boxes[0].find(page), std::wstring::npos) << platform::ToUtf8(boxes[0]);
    EXPECT_EQ(boxes[0].find(L"%"), std::wstring::npos) << platform::ToUtf8(boxes[0]);
    boxes.clear();
    Command(58);
    EXPECT_TRUE(boxes.empty()) << platform::ToUtf8(boxes.empty() ? L"" : boxes[0]);
    EXPECT_TRUE(std::filesystem::exists(platform::ToUtf8(GetNoteFolder() + L"/Page 001.jpg_t01")));
    DeleteBoardFolder();
}
