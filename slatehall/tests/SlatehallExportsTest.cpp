#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QUrl>
#include <QWidget>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "slatehall/Slatehall.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

// Every export that needs the board container, called without one.
void ExpectNothingWithoutContainer()
{
    int value = 7;
    int count = -1;
    int current = -1;
    wchar_t buffer[64] = L"untouched";
    eDocTool tool = DOCTOOL_NONE;
    CStringArray files{L"/tmp/a.pdf"};
    EXPECT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_PEN, nullptr), 0);
    EXPECT_EQ(SLATEHALL_WebControlCommand(WEBTOOL_NONE, nullptr), 0);
    EXPECT_EQ(SLATEHALL_OptionCommand(OPTION_SERVER_FOLDER_MODE, &value), 0);
    EXPECT_EQ(SLATEHALL_GetSelectedDocControl(tool, nullptr), 0);
    EXPECT_EQ(SLATEHALL_GetStatusDocControl(DOCTOOL_ZOOM, &value), 0);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(SLATEHALL_ChangeView(VIEW_BOARD), 0);
    EXPECT_EQ(SLATEHALL_SetAuthorityMode(AUTHORITY_FULL), 0);
    EXPECT_EQ(SLATEHALL_AddUserBoard(L"s1", L"One"), 0);
    EXPECT_EQ(SLATEHALL_RemoveUserBoard(L"s1"), 0);
    EXPECT_EQ(SLATEHALL_ActiveUserBoard(L"LUMORAPLUS4_COMMON_WB"), 0);
    EXPECT_EQ(SLATEHALL_GetActiveUserBoard(), nullptr);
    EXPECT_EQ(SLATEHALL_GetContentsLength(), 0u);
    EXPECT_EQ(SLATEHALL_GetContentsList(buffer, 64, count, current), 0);
    EXPECT_EQ(std::wstring(buffer), L"untouched");
    EXPECT_EQ(SLATEHALL_SavePageEx(L"/tmp/never.jpg"), 0);
    EXPECT_EQ(SLATEHALL_SaveEstimateDocumentAll(L"u", 1, 1), 0);
    EXPECT_EQ(SLATEHALL_ServerPacketReceived(nullptr, 0), 0);
    EXPECT_EQ(SLATEHALL_CallbackDocUndoStatus(nullptr), 0);
    EXPECT_EQ(SLATEHALL_CallbackDocOpenFile(nullptr), 0);
    EXPECT_EQ(SLATEHALL_CallbackWebControlStatus(nullptr), 0);
    const RECT empty = SLATEHALL_GetContentRect();
    EXPECT_EQ(empty, RECT{});
    // These only store, or do nothing, and must not crash.
    RECT rect{0, 0, 10, 10};
    SLATEHALL_ReSizeBoard(HWND(), &rect);
    SLATEHALL_ReSizeContentsList(HWND(), &rect);
    SLATEHALL_SetMessageHandle(HWND());
    SLATEHALL_ShowUserBoardSelector(TRUE);
    SLATEHALL_SetFileServerInfo(L"h", 1, 2, 3, L"u", L"n");
    SLATEHALL_SetFileServerPathName(L"p");
    SLATEHALL_OpenLocalFile(files);
    SLATEHALL_OpenLocalFileWithEdit(L"/tmp/a.png", TRUE);
    SLATEHALL_AddStudent(L"s1", L"One");
    SLATEHALL_ShowGGBBoard(TRUE);
    SLATEHALL_ChangedPosition();
    EXPECT_EQ(SLATEHALL_Finalize(), 1);
}

class SlatehallExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VARSK_LOCAL_APPDATA", folder.Path().c_str(), 1);
        host.resize(1000, 700);
        host.show();
    }
    void TearDown() override
    {
        SLATEHALL_Finalize();
        unsetenv("VARSK_LOCAL_APPDATA");
    }
    HWND Host() { return platform::HandleOf(&host); }

    TestFolder folder;
    QWidget host;
};

TEST_F(SlatehallExports, BeforeInitialisationAndAfterFinalisation)
{
    ExpectNothingWithoutContainer();
    EXPECT_EQ(SLATEHALL_SendUMSMessage(0, L"", L"", L""), 1);
    EXPECT_EQ(SLATEHALL_SendUMSMessage(3, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(SLATEHALL_SendUMSMessage(4, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(SLATEHALL_SendUMSMessage(-1, nullptr, nullptr, nullptr), 0);

    RECT rect{0, 0, 800, 600};
    EXPECT_EQ(SLATEHALL_Initialize(HWND(), &rect, HWND(), nullptr, HWND(), nullptr), 0);
    EXPECT_EQ(SLATEHALL_Initialize(Host(), nullptr, HWND(), nullptr, HWND(), nullptr), 0);
    ExpectNothingWithoutContainer();

    ASSERT_EQ(SLATEHALL_Initialize(Host(), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    EXPECT_EQ(SLATEHALL_Finalize(), 1);
    ExpectNothingWithoutContainer();
}

// A board killed while LibreOffice converted a lesson left the run's folder (the lesson's
// copy) and a killed HWP tool its office's folder: the board's next start clears them,
// before any conversion; a folder a live run holds stays.
TEST_F(SlatehallExports, TheBoardsStartClearsWhatKilledOfficeRunsLeft)
{
    const fs::path temp = folder / "temp";
    setenv("VARSK_TEMP", temp.c_str(), 1);
    for (const char* name : {"docrender-left01", "sheetwell-left02", "docrender-held03"}) {
        fs::create_directories(temp / name / "in");
        TestFolder::Write(temp / name / "in" / "doc0.doc", "the lesson");
    }
    const int held = ::open((temp / "docrender-held03").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(Host(), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    EXPECT_FALSE(fs::exists(temp / "docrender-left01")) << "the killed conversion's copy of the lesson stays";
    EXPECT_FALSE(fs::exists(temp / "sheetwell-left02")) << "the killed HWP tool's office folder stays";
    EXPECT_TRUE(fs::exists(temp / "docrender-held03" / "in" / "doc0.doc")) << "a live run's folder was cleared";
    ::close(held);
    unsetenv("VARSK_TEMP");
}

TEST_F(SlatehallExports, BoardLifecycleThroughTheExports)
{
    RECT rect{10, 20, 810, 620};
    ASSERT_EQ(SLATEHALL_Initialize(Host(), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    const RECT placed = SLATEHALL_GetContentRect();
    EXPECT_EQ(placed.right - placed.left, 800);
    EXPECT_EQ(placed.bottom - placed.top, 600);
    EXPECT_STREQ(SLATEHALL_GetActiveUserBoard(), L"LUMORAPLUS4_COMMON_WB");
    EXPECT_EQ(SLATEHALL_GetActiveView(), VIEW_NONE);
    EXPECT_EQ(SLATEHALL_ChangeView(VIEW_SUB_A), 0);  // project 1000: no sub-views
    EXPECT_EQ(SLATEHALL_GetActiveView(), VIEW_NONE);
    EXPECT_EQ(SLATEHALL_ChangeView(VIEW_WRITING), 1);
    EXPECT_EQ(SLATEHALL_GetActiveView(), VIEW_WRITING);
    EXPECT_EQ(SLATEHALL_ChangeView(VIEW_BOARD), 1);
    EXPECT_EQ(SLATEHALL_SetAuthorityMode(AUTHORITY_FULL), 1);

    // Users: exact ids.
    EXPECT_EQ(SLATEHALL_AddUserBoard(L"s1", L"One"), 1);
    EXPECT_EQ(SLATEHALL_ActiveUserBoard(L"lumoraplus4_common_wb"), 0);
    EXPECT_EQ(SLATEHALL_ActiveUserBoard(L"LUMORAPLUS4_COMMON_WB"), 1);
    EXPECT_EQ(SLATEHALL_RemoveUserBoard(L"LUMORAPLUS4_COMMON_WB"), 0);
    EXPECT_EQ(SLATEHALL_RemoveUserBoard(L"s1"), 1);
    SLATEHALL_ShowUserBoardSelector(TRUE);
    EXPECT_STREQ(SLATEHALL_GetActiveUserBoard(), L"");  // the grid
    EXPECT_EQ(SLATEHALL_ActiveUserBoard(L"LUMORAPLUS4_COMMON_WB"), 1);

    // Commands pass the gate; status of the shared settings.
    EXPECT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_PEN, nullptr), 1);
    int zoom = 0;
    EXPECT_EQ(SLATEHALL_GetStatusDocControl(DOCTOOL_ZOOM, &zoom), 1);
    EXPECT_EQ(zoom, 100);
    int mode = 0;
    EXPECT_EQ(SLATEHALL_OptionCommand(OPTION_SERVER_FOLDER_MODE, &mode), 1);
    EXPECT_EQ(SLATEHALL_OptionCommand(OPTION_SERVER_FOLDER_MODE, nullptr), 0);

    // The contents text: one entry per page, each ended by U+0001.
    const std::wstring expected = L"Whiteboard - Page 001 [1/1]\x0001";
    const UINT length = SLATEHALL_GetContentsLength();
    ASSERT_EQ(length, expected.size());
    std::wstring buffer(length + 1, L'?');
    int count = -1;
    int current = -1;
    EXPECT_EQ(SLATEHALL_GetContentsList(buffer.data(), static_cast<int>(length), count, current), 0);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(SLATEHALL_GetContentsList(buffer.data(), static_cast<int>(length) + 1, count, current), 1);
    EXPECT_EQ(std::wstring(buffer.c_str()), expected);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(current, 0);

    // A page saved as JPEG at full page size; an unwritable path is reported.
    const fs::path jpeg = folder / "page.jpg";
    EXPECT_EQ(SLATEHALL_SavePageEx(jpeg.wstring().c_str()), 1);
    const QImage saved(QString::fromStdString(jpeg.string()));
    EXPECT_EQ(saved.size(), QSize(2000, 1143));
    EXPECT_EQ(SLATEHALL_SavePageEx((folder / "missing" / "page.jpg").wstring().c_str()), 0);
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(SlatehallExports, ABoardMovedBeforeItsWindowShowsIsShownWithIt)
{
    host.hide();
    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(Host(), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    ASSERT_EQ(SLATEHALL_ChangeView(VIEW_BOARD), 1);
    QWidget other;
    other.resize(900, 700);
    SLATEHALL_ReSizeBoard(platform::HandleOf(&other), &rect);
    other.show();
    const auto boards = other.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(boards.isEmpty());
    EXPECT_TRUE(boards.front()->isVisible());
    SLATEHALL_Finalize();
}

TEST_F(SlatehallExports, CommandsReachTheActiveCanvas)
{
    RECT rect{10, 20, 810, 620};
    ASSERT_EQ(SLATEHALL_Initialize(Host(), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    ASSERT_EQ(SLATEHALL_ChangeView(VIEW_BOARD), 1);
    ASSERT_EQ(SLATEHALL_SetAuthorityMode(AUTHORITY_FULL), 1);

    // Every command that passes the gate counts as done, whatever the canvas made of
    // it (dialogs and boxes get their cancel answer here).
    wchar_t path[] = L"/nonexistent/lesson.pdf";
    COLORREF colour = 0x1E140A;
    for (int command = 0; command <= 62; ++command) {
        int value = command == DOCTOOL_ZOOM ? 100 : command == DOCTOOL_PEN_WIDTH ? 4 : 0;
        void* arg = &value;
        if (command == DOCTOOL_OPEN_FILE || command == DOCTOOL_OPEN_IF_NEW || command == DOCTOOL_OPEN_SERVER_FILE ||
            command == DOCTOOL_OPEN_IMAGE_FILE_EDIT || command == DOCTOOL_CAPTURE_NEW_PAGE)
            arg = path;
        else if (command == DOCTOOL_PEN_COLOR)
            arg = &colour;
        else if (command == DOCTOOL_PRESENTATION || command == DOCTOOL_SCREEN_CAPTURE ||
                 command == DOCTOOL_SCREEN_CAPTURE_ALT || command == DOCTOOL_CAPTURE_NEW_PAGE_ALT)
            arg = nullptr;
        EXPECT_EQ(SLATEHALL_DocControlCommand(static_cast<eDocTool>(command), arg), 1) << command;
    }

    // The settings read back.
    ASSERT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_PEN, nullptr), 1);
    COLORREF magenta = 0xFF00FF;
    ASSERT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_PEN_COLOR, &magenta), 1);
    int width = 9;
    ASSERT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_PEN_WIDTH, &width), 1);
    int fit = 997;
    ASSERT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_ZOOM, &fit), 1);
    int thumbnails = 1;
    ASSERT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_THUMBNAIL_VIEW, &thumbnails), 1);
    int value = 0;
    EXPECT_EQ(SLATEHALL_GetStatusDocControl(DOCTOOL_PEN_COLOR, &value), 1);
    EXPECT_EQ(value, 0xFF01FF);
    EXPECT_EQ(SLATEHALL_GetStatusDocControl(DOCTOOL_PEN_WIDTH, &value), 1);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(SLATEHALL_GetStatusDocControl(DOCTOOL_ZOOM, &value), 1);
    EXPECT_EQ(value, 997);
    EXPECT_EQ(SLATEHALL_GetStatusDocControl(DOCTOOL_THUMBNAIL_VIEW, &value), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(SLATEHALL_GetStatusDocControl(DOCTOOL_SELECT_PAGE, &value), 1);
    EXPECT_EQ(value, 1);  // the second whiteboard page, made by command 1
    EXPECT_EQ(SLATEHALL_GetStatusDocControl(DOCTOOL_PEN_COLOR, nullptr), 0);
    EXPECT_EQ(SLATEHALL_GetStatusDocControl(DOCTOOL_UNDO, &value), 0);
    eDocTool tool = DOCTOOL_NONE;
    EXPECT_EQ(SLATEHALL_GetSelectedDocControl(tool, nullptr), 1);
    EXPECT_EQ(tool, DOCTOOL_PEN);

    // Presentation: the boards leave the host for a window of their own, then return.
    const auto presentation = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowTitle() == QStringLiteral("Presentation"))
                return widget;
        return static_cast<QWidget*>(nullptr);
    };
    RECT screen{50, 60, 650, 560};
    ASSERT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_PRESENTATION, &screen), 1);
    QWidget* boards = presentation();
    ASSERT_NE(boards, nullptr);
    EXPECT_TRUE(boards->isWindow());
    EXPECT_TRUE(boards->isVisible());
    EXPECT_EQ(boards->geometry(), QRect(50, 60, 600, 500));
    ASSERT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_PRESENTATION, nullptr), 1);
    EXPECT_EQ(boards->parentWidget(), &host);
    EXPECT_FALSE(boards->isWindow());
    EXPECT_EQ(boards->geometry(), QRect(10, 20, 800, 600));
    EXPECT_TRUE(boards->isVisible());
}

TEST_F(SlatehallExports, TheBoardFolderGoesWithFinalisation)
{
    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(Host(), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    SLATEHALL_SetFileServerInfo(L"127.0.0.1", 7085, 1, 4242, L"teacher", L"Teacher");
    // The base is used as given: with its separator, the folder lies inside it.
    SLATEHALL_SetFileStoragePath((folder.Path().wstring() + L"/").c_str());
    const fs::path board = folder / "Slatehall" / "4242";
    fs::create_directories(board / "NoteTemp");
    TestFolder::Write(board / "NoteTemp" / "note.jpg", "x");
    EXPECT_EQ(SLATEHALL_Finalize(), 1);
    EXPECT_FALSE(fs::exists(board));
    EXPECT_TRUE(fs::exists(folder / "Slatehall"));
}

// ---- the shared page viewer ----------------------------------------------------------------

constexpr int kViewerZoomBoxId = 1043;

QWidget* OpenViewer()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && platform::GetDlgItem(widget, kViewerZoomBoxId))
            return widget;
    return nullptr;
}

// The canvas among a window's descendants (lists are scroll areas too).
QAbstractScrollArea* CanvasIn(QWidget* root)
{
    for (QAbstractScrollArea* area : root->findChildren<QAbstractScrollArea*>())
        if (!qobject_cast<QAbstractItemView*>(area) && area->isVisibleTo(root))
            return area;
    return nullptr;
}

std::vector<QTreeWidgetItem*> Rows(QTreeWidget* tree)
{
    std::vector<QTreeWidgetItem*> rows;
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = tree->topLevelItem(g);
        if (group->childCount() == 0)
            rows.push_back(group);
        for (int c = 0; c < group->childCount(); ++c)
            rows.push_back(group->child(c));
    }
    return rows;
}

std::vector<QString> RowTexts(QTreeWidget* tree)
{
    std::vector<QString> texts;
    for (QTreeWidgetItem* row : Rows(tree))
        texts.push_back(row->text(0));
    return texts;
}

// Dark pixels in the middle of a canvas (pages are white, the drawn rectangle is not).
int DarkPixels(QAbstractScrollArea* canvas)
{
    QApplication::processEvents();
    const QImage shot = canvas->viewport()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            if (qGray(shot.pixel(x, y)) < 128)
                ++dark;
    return dark;
}

void Drag(QWidget* target, QPoint from, QPoint to)
{
    const auto send = [target](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
}

TEST_F(SlatehallExports, SharedPageViewerShowsAndMirrorsTheBoardPages)
{
    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(Host(), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    ASSERT_EQ(SLATEHALL_ChangeView(VIEW_BOARD), 1);
    ASSERT_EQ(SLATEHALL_SetAuthorityMode(AUTHORITY_FULL), 1);
    QApplication::processEvents();
    QAbstractScrollArea* board = CanvasIn(&host);
    ASSERT_NE(board, nullptr);
    auto* boardList = host.findChild<QTreeWidget*>();
    ASSERT_NE(boardList, nullptr);

    // A black filled rectangle on page 1, then two blank pages.
    COLORREF black = 0;
    ASSERT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_FILLED_RECTANGLE, nullptr), 1);
    ASSERT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_PEN_COLOR, &black), 1);
    Drag(board->viewport(), QPoint(150, 150), QPoint(450, 400));
    ASSERT_GT(DarkPixels(board), 100);
    ASSERT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_NEW_PAGE, nullptr), 1);
    ASSERT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_NEW_PAGE, nullptr), 1);
    ASSERT_EQ(Rows(boardList).size(), 3u);
    EXPECT_EQ(DarkPixels(board), 0);  // the board shows page 3

    ASSERT_EQ(OpenViewer(), nullptr);
    ASSERT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_SHARED_FILE_VIEWER, nullptr), 1);
    QWidget* viewer = OpenViewer();
    ASSERT_NE(viewer, nullptr);
    auto* viewerList = viewer->findChild<QTreeWidget*>();
    ASSERT_NE(viewerList, nullptr);
    ASSERT_NE(viewerList, boardList);
    QAbstractScrollArea* viewerCanvas = CanvasIn(viewer);
    ASSERT_NE(viewerCanvas, nullptr);
    ASSERT_NE(viewerCanvas, board);

    // The board's rows, each ticked; the first page (the one drawn on) shows at once,
    // while the board stays on its own page.
    EXPECT_EQ(RowTexts(viewerList), RowTexts(boardList));
    for (QTreeWidgetItem* row : Rows(viewerList))
        EXPECT_EQ(row->checkState(0), Qt::Checked) << row->text(0).toStdString();
    EXPECT_GT(DarkPixels(viewerCanvas), 100);
    // The board's own selection tells that it stays on page 3 (its pixels do not: in this
    // host without a list area, a busy machine may paint the board's list over it).
    int boardPage = -1;
    ASSERT_EQ(SLATEHALL_GetStatusDocControl(DOCTOOL_SELECT_PAGE, &boardPage), 1);
    EXPECT_EQ(boardPage, 2);

    // Picking a row shows that page: a blank one, then the drawn one again.
    const std::vector<QTreeWidgetItem*> rows = Rows(viewerList);
    viewerList->setCurrentItem(rows[1]);
    EXPECT_EQ(DarkPixels(viewerCanvas), 0);
    viewerList->setCurrentItem(rows[0]);
    EXPECT_GT(DarkPixels(viewerCanvas), 100);
    ASSERT_EQ(SLATEHALL_GetStatusDocControl(DOCTOOL_SELECT_PAGE, &boardPage), 1);
    EXPECT_EQ(boardPage, 2);

    // A page added on the board shows up in the viewer, ticked.
    ASSERT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_NEW_PAGE, nullptr), 1);
    ASSERT_EQ(Rows(boardList).size(), 4u);
    EXPECT_EQ(RowTexts(viewerList), RowTexts(boardList));
    for (QTreeWidgetItem* row : Rows(viewerList))
        EXPECT_EQ(row->checkState(0), Qt::Checked) << row->text(0).toStdString();

    // The zoom box zooms the viewer canvas, not the board.
    viewerList->setCurrentItem(Rows(viewerList)[0]);
    const int atFullSize = DarkPixels(viewerCanvas);
    auto* zoomBox = qobject_cast<QComboBox*>(platform::GetDlgItem(viewer, kViewerZoomBoxId));
    ASSERT_NE(zoomBox, nullptr);
    ASSERT_EQ(zoomBox->currentText(), QStringLiteral("100%"));
    zoomBox->setCurrentIndex(zoomBox->findText(QStringLiteral("50%")));
    const int atHalfSize = DarkPixels(viewerCanvas);
    EXPECT_GT(atHalfSize, 0);
    EXPECT_LT(atHalfSize, atFullSize / 2);
    int boardZoom = 0;
    ASSERT_EQ(SLATEHALL_GetStatusDocControl(DOCTOOL_ZOOM, &boardZoom), 1);
    EXPECT_EQ(boardZoom, 100);

    // Command 30 again brings the same window back.
    ASSERT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_SHARED_FILE_VIEWER, nullptr), 1);
    EXPECT_EQ(OpenViewer(), viewer);
    EXPECT_EQ(viewer->findChild<QTreeWidget*>(), viewerList);

    // Finalising with the viewer open closes it with the boards.
    EXPECT_EQ(SLATEHALL_Finalize(), 1);
    QApplication::processEvents();
    EXPECT_EQ(OpenViewer(), nullptr);
    EXPECT_EQ(viewer->findChild<QTreeWidget*>(), nullptr);
}

TEST_F(SlatehallExports, SharedPageViewerClosesWhenItsBoardGoes)
{
    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(Host(), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    ASSERT_EQ(SLATEHALL_AddUserBoard(L"s1", L"One"), 1);
    ASSERT_EQ(SLATEHALL_ActiveUserBoard(L"s1"), 1);
    ASSERT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_NEW_PAGE, nullptr), 1);
    ASSERT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_SHARED_FILE_VIEWER, nullptr), 1);
    QWidget* viewer = OpenViewer();
    ASSERT_NE(viewer, nullptr);
    auto* viewerList = viewer->findChild<QTreeWidget*>();
    ASSERT_NE(viewerList, nullptr);
    EXPECT_EQ(Rows(viewerList).size(), 2u);

    // Its rows were that board's pages: the window goes with the board.
    ASSERT_EQ(SLATEHALL_ActiveUserBoard(L"LUMORAPLUS4_COMMON_WB"), 1);
    ASSERT_EQ(SLATEHALL_RemoveUserBoard(L"s1"), 1);
    QApplication::processEvents();
    EXPECT_EQ(OpenViewer(), nullptr);

    // A fresh window copies the common board's single page.
    ASSERT_EQ(SLATEHALL_DocControlCommand(DOCTOOL_SHARED_FILE_VIEWER, nullptr), 1);
    viewer = OpenViewer();
    ASSERT_NE(viewer, nullptr);
    viewerList = viewer->findChild<QTreeWidget*>();
    ASSERT_NE(viewerList, nullptr);
    EXPECT_EQ(Rows(viewerList).size(), 1u);
}

// ---- dropped files, authority and the grid ---------------------------------------------

constexpr int kFileServerWindowId = 3;

// Drops local files on a canvas as the desktop does; true when the canvas took the drop.
bool DropFiles(QAbstractScrollArea* canvas, const std::vector<std::string>& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    data.setUrls(urls);
    const QPoint at(200, 200);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->viewport(), &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas->viewport(), &drop);
    return drop.isAccepted();
}

int SelectedPage()
{
    int row = -1;
    return SLATEHALL_GetStatusDocControl(DOCTOOL_SELECT_PAGE, &row) ? row : -2;
}

void Click(QTreeWidget* tree, QTreeWidgetItem* row)
{
    const QPoint at = tree->visualItemRect(row).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(at), tree->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &event);
    }
    QApplication::processEvents();
}

// A file dropped on the board's canvas opens through the board's own file server
// manager as a page; with view-only authority, and after an authority mode the board
// does not know, drops are refused and the contents list ignores clicks.
TEST_F(SlatehallExports, DroppedFilesOpenAsPagesOnlyWithEditingAuthority)
{
    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(Host(), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    ASSERT_EQ(SLATEHALL_ChangeView(VIEW_BOARD), 1);
    ASSERT_EQ(SLATEHALL_SetAuthorityMode(AUTHORITY_FULL), 1);
    QApplication::processEvents();
    QAbstractScrollArea* canvas = CanvasIn(&host);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return platform::GetDlgItem(canvas, kFileServerWindowId) != nullptr; }))
        << "the board never made its file server manager";
    auto* list = host.findChild<QTreeWidget*>();
    ASSERT_NE(list, nullptr);

    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const fs::path dropped = folder / "dropped.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(dropped.string())));
    platform::ScopedModalAnswerer answer([](platform::ModalRequest& r) {
        if (r.dialog)
            PumpUntil([&] { return !r.dialog->isVisible(); }, std::chrono::seconds(30));
        return IDOK;
    });
    ASSERT_TRUE(DropFiles(canvas, {dropped.string()}));
    ASSERT_EQ(RowTexts(list).size(), 2u);
    EXPECT_NE(RowTexts(list)[1].toStdString().find("dropped"), std::string::npos);
    EXPECT_EQ(SelectedPage(), 1);

    // View only: refused. A mode the board does not know changes nothing.
    ASSERT_EQ(SLATEHALL_SetAuthorityMode(AUTHORITY_VIEW), 1);
    EXPECT_EQ(SLATEHALL_SetAuthorityMode(static_cast<eAuthorityMode>(7)), 0);
    const fs::path second = folder / "second.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(second.string())));
    EXPECT_FALSE(DropFiles(canvas, {second.string()}));
    EXPECT_EQ(RowTexts(list).size(), 2u);
    EXPECT_EQ(list->palette().color(QPalette::Text), QColor(0xC8, 0xC8, 0xC8));
    Click(list, Rows(list)[0]);
    EXPECT_EQ(SelectedPage(), 1) << "the list took a click";

    // Editing again: the list takes clicks, drops open.
    ASSERT_EQ(SLATEHALL_SetAuthorityMode(AUTHORITY_EDIT), 1);
    Click(list, Rows(list)[0]);
    EXPECT_EQ(SelectedPage(), 0);
    EXPECT_TRUE(DropFiles(canvas, {second.string()}));
    EXPECT_EQ(RowTexts(list).size(), 3u);
}

// In the grid, a double click on a board's canvas shows that board alone.
TEST_F(SlatehallExports, DoubleClickInTheGridShowsThatBoardAlone)
{
    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(Host(), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    ASSERT_EQ(SLATEHALL_AddUserBoard(L"s1", L"One"), 1);
    ASSERT_EQ(SLATEHALL_AddUserBoard(L"s2", L"Two"), 1);
    ASSERT_EQ(SLATEHALL_ChangeView(VIEW_BOARD), 1);
    SLATEHALL_ShowUserBoardSelector(TRUE);
    QApplication::processEvents();
    EXPECT_STREQ(SLATEHALL_GetActiveUserBoard(), L"");

    // The grid of two: s1 on the left, s2 on the right.
    std::vector<QAbstractScrollArea*> shown;
    for (QAbstractScrollArea* area : host.findChildren<QAbstractScrollArea*>())
        if (!qobject_cast<QAbstractItemView*>(area) && area->isVisible())
            shown.push_back(area);
    ASSERT_EQ(shown.size(), 2u);
    std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) {
        return a->mapToGlobal(QPoint(0, 0)).x() < b->mapToGlobal(QPoint(0, 0)).x();
    });
    QWidget* right = shown[1]->viewport();
    const QPointF at(50, 50);
    QMouseEvent click(QEvent::MouseButtonDblClick, at, right->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(right, &click);
    EXPECT_STREQ(SLATEHALL_GetActiveUserBoard(), L"s2");
    EXPECT_TRUE(shown[1]->isVisible());
    EXPECT_FALSE(shown[0]->isVisible());

    // Shown alone, a double click changes nothing.
    QApplication::sendEvent(right, &click);
    EXPECT_STREQ(SLATEHALL_GetActiveUserBoard(), L"s2");
}

}  // namespace
