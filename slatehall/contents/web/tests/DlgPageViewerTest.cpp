// The shared page viewer over stand-ins of the board's contents list and canvas: its
// copy of the board list and the mirror, the zoom box, the mode, maximise and close
// buttons, the splitter and the layout.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include "platform/Locale.h"
#include "slatehall/contents/web/DlgPageViewer.h"
#include "StandInBoard.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"
#include "uikit/SplitterControl.h"

namespace {

class PageViewer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitSkinTables(BoardSkinTables());
        InitSkinResources();
    }

    void SetUp() override
    {
        platform::SetThreadUILanguage(1033);
        for (int i = 0; i < 5; ++i)
            pages.push_back(std::make_unique<StandInPage>(StandInPage{L"Page " + std::to_wstring(i + 1)}));
        for (auto& page : pages)
            boardList.AddPage(page.get(), true);
        UseStandInBoard(&boardList);
    }
    void TearDown() override
    {
        viewer.DestroyWindow();
        SetPageViewerLink({});
        platform::SetThreadUILanguage(0);
    }

    StandInViewerCanvas* Canvas() const { return static_cast<StandInViewerCanvas*>(viewer.ViewerCanvas()); }
    StandInContentsList* ViewerList() const { return Canvas()->List(); }

    QWidget boardWindow;
    StandInContentsList boardList{&boardWindow};
    std::vector<std::unique_ptr<StandInPage>> pages;
    CDlgPageViewer viewer;
};

QRect Geometry(QWidget* widget) { return widget ? widget->geometry() : QRect(); }

}  // namespace

TEST_F(PageViewer, OpensWithATickedCopyOfTheBoardList)
{
    const int shared = boardList.SharedSelections();
    viewer.ShowViewer();
    ASSERT_TRUE(viewer.IsWindowCreated());
    ASSERT_TRUE(viewer.IsInitialised());
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.parentWidget(), nullptr);
    EXPECT_EQ(viewer.size(), QSize(870, 625));

    ASSERT_NE(Canvas(), nullptr);
    EXPECT_EQ(Canvas()->viewerFlag, 1);
    ASSERT_EQ(ViewerList()->RowCount(), 5);
    for (int row = 0; row < 5; ++row) {
        EXPECT_TRUE(ViewerList()->Checked(row));
        EXPECT_EQ(ViewerList()->Page(row), boardList.Page(row));  // shared items
        EXPECT_EQ(ViewerList()->Text(row), boardList.Text(row));
        EXPECT_EQ(boardList.Page(row)->viewerCheck, 1);
    }
    EXPECT_EQ(ViewerList()->Selected(), 0);
    EXPECT_EQ(ViewerList()->SharedSelections(), 0);
    EXPECT_EQ(boardList.SharedSelections(), shared);
    EXPECT_EQ(boardList.Mirror(), ViewerList());

    // The list moved into the viewer at the left, the page area right of the splitter.
    QWidget* list = ViewerList()->ListWindow();
    EXPECT_EQ(list->parentWidget(), &viewer);
    const QRect bar = Geometry(viewer.Splitter());
    EXPECT_EQ(Geometry(list), QRect(5, 70, bar.x() - 5, 625 - 77));
    EXPECT_EQ(bar.y(), 70);
    EXPECT_EQ(bar.height(), 625 - 37);
    EXPECT_EQ(Geometry(viewer.PageArea()), QRect(bar.right() + 3, 70, (870 - 7) - (bar.right() + 3), 625 - 77));
    const int centre = viewer.Splitter()->mapToGlobal(viewer.Splitter()->rect().center()).x();
    EXPECT_EQ(viewer.SplitterMin(), centre - 5000);
    EXPECT_EQ(viewer.SplitterMax(), centre + 5000);

    // Zoom box, buttons and texts.
    QComboBox* zoom = viewer.ZoomBox();
    ASSERT_EQ(zoom->count(), 10);
    EXPECT_EQ(zoom->itemText(0), LangQString(1070));
    EXPECT_FALSE(zoom->itemText(0).isEmpty());
    EXPECT_EQ(zoom->itemText(3), QStringLiteral("10%"));
    EXPECT_EQ(zoom->currentIndex(), 7);
    EXPECT_EQ(zoom->currentText(), QStringLiteral("100%"));
    EXPECT_TRUE(Canvas()->commands.empty());  // choosing the start entry sends nothing
    EXPECT_FALSE(viewer.MinimiseButton().isEnabled());
    EXPECT_EQ(viewer.MinimiseButton().text(), LangQString(290));
    EXPECT_EQ(viewer.MaximiseButton().text(), LangQString(291));
    EXPECT_EQ(viewer.ModeButton().text(), LangQString(1068));
    EXPECT_EQ(viewer.windowTitle(), LangQString(1069));
}

TEST_F(PageViewer, MirrorsTheBoardListUntilClosedAndRebuildsOnReopen)
{
    viewer.ShowViewer();
    StandInPage added{L"Page 6"};
    boardList.AddPage(&added);
    ASSERT_EQ(ViewerList()->RowCount(), 6);
    EXPECT_EQ(ViewerList()->Page(5), &added);
    EXPECT_TRUE(ViewerList()->Checked(5));
    boardList.DeletePage(1);
    ASSERT_EQ(ViewerList()->RowCount(), 5);
    EXPECT_EQ(ViewerList()->Text(1), QStringLiteral("Page 3"));

    // Shown again while open: restored, the same list.
    viewer.showMinimized();
    viewer.ShowViewer();
    EXPECT_FALSE(viewer.isMinimized());
    EXPECT_EQ(ViewerList()->RowCount(), 5);

    // Esc closes: the mirror ends, the canvas and its list go, the board's items stay.
    viewer.reject();
    EXPECT_FALSE(viewer.IsWindowCreated());
    EXPECT_EQ(boardList.Mirror(), nullptr);
    EXPECT_EQ(StandInViewerCanvas::alive, 0);
    EXPECT_EQ(boardList.RowCount(), 5);
    StandInPage later{L"Page 7"};
    boardList.AddPage(&later);

    viewer.ShowViewer();
    ASSERT_TRUE(viewer.IsInitialised());
    ASSERT_EQ(ViewerList()->RowCount(), 6);
    EXPECT_EQ(ViewerList()->Page(5), &later);
    EXPECT_EQ(viewer.ZoomBox()->count(), 10);

    // The close button closes too; Enter does nothing.
    viewer.accept();
    EXPECT_TRUE(viewer.IsWindowCreated());
    viewer.CloseButton().click();
    EXPECT_FALSE(viewer.IsWindowCreated());
    EXPECT_EQ(StandInViewerCanvas::alive, 0);
}

TEST_F(PageViewer, ZoomModeMaximiseAndSplitter)
{
    viewer.ShowViewer();
    QComboBox* zoom = viewer.ZoomBox();
    struct Case {
        int index;
        int value;
    };
    for (const Case& c : {Case{0, 996}, Case{1, 997}, Case{2, 998}, Case{3, 10}, Case{7, 100}, Case{9, 200}})
        zoom->setCurrentIndex(c.index);
    const std::vector<std::pair<int, int>> expected = {{26, 996}, {26, 997}, {26, 998}, {26, 10}, {26, 100}, {26, 200}};
    EXPECT_EQ(Canvas()->commands, expected);

    viewer.ModeButton().click();
    EXPECT_TRUE(ViewerList()->IsThumbnailMode());
    EXPECT_EQ(viewer.ModeButton().text(), LangQString(1073));
    viewer.ModeButton().click();
    EXPECT_FALSE(ViewerList()->IsThumbnailMode());
    EXPECT_EQ(viewer.ModeButton().text(), LangQString(1068));

    viewer.MaximiseButton().click();
    EXPECT_TRUE(viewer.isMaximized());
    EXPECT_EQ(viewer.MaximiseButton().text(), LangQString(292));
    viewer.MaximiseButton().click();
    EXPECT_FALSE(viewer.isMaximized());
    EXPECT_EQ(viewer.MaximiseButton().text(), LangQString(291));

    // A double click on the title band toggles too; below it, nothing.
    QTest::mouseDClick(&viewer, Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_TRUE(viewer.isMaximized());
    QTest::mouseDClick(&viewer, Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_FALSE(viewer.isMaximized());
    QTest::mouseDClick(&viewer, Qt::LeftButton, {}, QPoint(300, 40));
    EXPECT_FALSE(viewer.isMaximized());

    // The splitter's move widens the list and narrows the page area from the left.
    QWidget* list = ViewerList()->ListWindow();
    const QRect listBefore = Geometry(list);
    const QRect pageBefore = Geometry(viewer.PageArea());
    SPLITTER_NMHDR notify{{viewer.Splitter() ? platform::HandleOf(viewer.Splitter()) : HWND(), 1045, SPLITTER_MOVED},
                          40};
    platform::SendMessage(viewer.GetSafeHwnd(), WM_NOTIFY, 1045, reinterpret_cast<LPARAM>(&notify));
    EXPECT_EQ(Geometry(list).width(), listBefore.width() + 40);
    EXPECT_EQ(Geometry(viewer.PageArea()).left(), pageBefore.left() + 40);
    EXPECT_EQ(Geometry(viewer.PageArea()).right(), pageBefore.right());

    // A resize lays the areas out again.
    viewer.resize(1000, 700);
    EXPECT_EQ(Geometry(viewer.PageArea()).right(), 1000 - 7 - 1);
    EXPECT_EQ(Geometry(viewer.PageArea()).height(), 700 - 77);
    EXPECT_EQ(Geometry(viewer.Splitter()).height(), 700 - 37);
    EXPECT_EQ(Geometry(list).height(), 700 - 77);
}

TEST_F(PageViewer, WithoutABoardTheViewerStaysEmpty)
{
    SetPageViewerLink({});
    viewer.ShowViewer();
    ASSERT_TRUE(viewer.IsInitialised());
    EXPECT_EQ(viewer.ViewerCanvas(), nullptr);
    EXPECT_EQ(viewer.BoardList(), nullptr);
    viewer.ZoomBox()->setCurrentIndex(0);
    viewer.ModeButton().click();
    EXPECT_EQ(viewer.ModeButton().text(), LangQString(1068));
    viewer.resize(900, 650);
    viewer.reject();
    EXPECT_FALSE(viewer.IsWindowCreated());
}
