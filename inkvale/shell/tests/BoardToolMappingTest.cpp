// The drawing-tool vocabulary of the board toolbars against the real board library,
// its calls seen through the forwarding shim.
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

#include "inkvale/shell/BoardHost.h"
#include "inkvale/shell/BoardToolMapping.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/tests/shim/BoardCallLog.h"
#include "inkvale/ui/NewMenu.h"
#include "inkvale/ui/tests/InkvaleTestSupport.h"
#include "slatehall/Slatehall.h"

// A live board in a board host for the length of a test; the board is finalised after.
class BoardToolMappingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        inktest::LoadInkvaleSkin(1033);
        host = std::make_unique<CMainContentWnd>(context, nullptr, QRect(0, 0, 1000, 700));
        ClearBoardCallLog();
    }
    void TearDown() override
    {
        host.reset();
        SLATEHALL_Finalize();
    }

    CClientConfig config;
    ShellContext context{config};
    std::unique_ptr<CMainContentWnd> host;
};

namespace {

std::vector<std::string> DocCommands() { return BoardCallsStartingWith("SLATEHALL_DocControlCommand"); }

// The checked widths of a pen width menu built for `width`.
std::vector<UINT> CheckedWidths(int width)
{
    CNewMenu menu;
    BuildPenWidthMenu(menu, width);
    std::vector<UINT> checked;
    for (UINT id = ID_PEN_WIDTH_FIRST; id <= ID_PEN_WIDTH_LAST; ++id) {
        const QAction* action = menu.FindCommand(id);
        EXPECT_NE(action, nullptr) << id;
        EXPECT_EQ(menu.LineWidth(id), id - ID_PEN_WIDTH_FIRST + 1);
        if (action && action->isChecked())
            checked.push_back(menu.LineWidth(id));
    }
    return checked;
}

}  // namespace

TEST(BoardToolMappingPureTest, ZoomListToolCodesAndPageSplit)
{
    const int values[] = {996, 997, 998, 10, 25, 50, 75, 100, 125, 150, 175, 200};
    for (int index = 0; index < kZoomItemCount; ++index) {
        EXPECT_EQ(ZoomIndexToValue(index), values[index]);
        EXPECT_EQ(ZoomValueToIndex(values[index]), index);
    }
    for (int unlisted : {60, 0, -1, 999, 300})
        EXPECT_EQ(ZoomValueToIndex(unlisted), 0) << unlisted;
    for (int selection : {-1, 12, 40})
        EXPECT_EQ(ZoomSelectionToValue(selection), kZoomFitPage) << selection;
    EXPECT_EQ(ZoomSelectionToValue(11), 200);

    // Every item of the drop-downs maps back to its own place, and the codes that are
    // never produced fall back to the select tool.
    const std::pair<std::span<const ToolDropItem>, ToolbarTool> drops[] = {
        {PenDropItems(), ToolbarTool::Pen}, {ShapeDropItems(), ToolbarTool::Shape}, {EraserDropItems(), ToolbarTool::Eraser}};
    for (const auto& [items, holder] : drops) {
        for (size_t i = 0; i < items.size(); ++i) {
            const ToolCodePlace place = PlaceOfToolCode(ToolCodeOf(items[i].tool));
            EXPECT_EQ(place.holder, holder) << items[i].tool;
            EXPECT_EQ(place.index, static_cast<int>(i)) << items[i].tool;
        }
    }
    EXPECT_EQ(ShapeDropItems().size(), 17u);
    EXPECT_EQ(ToolCodeOf(DOCTOOL_FILLED_HEXAGON), 21);
    EXPECT_EQ(ToolCodeOf(DOCTOOL_CLEAR_PAGE), 26);
    for (eDocTool other : {DOCTOOL_SELECT, DOCTOOL_ZOOM, DOCTOOL_DIAMOND, DOCTOOL_NONE})
        EXPECT_EQ(ToolCodeOf(other), kToolCodeSelect) << other;
    for (int never : {4, 22, 27, 0, 30}) {
        const ToolCodePlace place = PlaceOfToolCode(never);
        EXPECT_EQ(place.holder, ToolbarTool::Pen) << never;
        EXPECT_EQ(place.index, 0) << never;
    }

    const QString list = QStringLiteral("Whiteboard - Page 001 [1/2]\x01\x01" "Doc - Page 002 [2/2]\x01");
    EXPECT_EQ(SplitBoardPageList(list),
              (std::vector<QString>{QStringLiteral("Whiteboard - Page 001 [1/2]"), QStringLiteral("Doc - Page 002 [2/2]")}));
    EXPECT_TRUE(SplitBoardPageList(QString()).empty());
}

struct ToolCodeCase {
    eDocTool tool;
    int code;
    ToolbarTool holder;
    int index;
};

// The board's current tool, set through the board library, as the toolbars show it.
TEST_F(BoardToolMappingTest, TheBoardsToolReadsBackAsItsToolbarCode)
{
    const ToolCodeCase cases[] = {
        {DOCTOOL_PEN, 2, ToolbarTool::Pen, 1},
        {DOCTOOL_CHECK, 6, ToolbarTool::Shape, 1},
        {DOCTOOL_ERASER_AREA, 24, ToolbarTool::Eraser, 1},
        {DOCTOOL_TEXT, 28, ToolbarTool::Text, 0},
        {DOCTOOL_MOVE_OBJECT, 29, ToolbarTool::Move, 0},
        {DOCTOOL_SELECT, 1, ToolbarTool::Pen, 0},
    };
    for (const ToolCodeCase& c : cases) {
        SLATEHALL_DocControlCommand(c.tool, nullptr);
        const int code = GetToolbarToolCode();
        EXPECT_EQ(code, c.code) << c.tool;
        const ToolCodePlace place = PlaceOfToolCode(code);
        EXPECT_EQ(place.holder, c.holder) << c.tool;
        EXPECT_EQ(place.index, c.index) << c.tool;
    }

    // The selectors send their item's command with no argument; out of range nothing.
    ClearBoardCallLog();
    SelectPenTool(2);
    SelectShapeTool(4);
    SelectEraserTool(3);
    SelectPenTool(3);
    SelectPenTool(-1);
    EXPECT_EQ(DocCommands(), (std::vector<std::string>{"SLATEHALL_DocControlCommand 14 null",
                                                       "SLATEHALL_DocControlCommand 55 null",
                                                       "SLATEHALL_DocControlCommand 23 null"}));
    SelectShapeTool(16);
    EXPECT_EQ(GetToolbarToolCode(), 21);

    // A board that answers nothing shows the select tool.
    host.reset();
    SLATEHALL_Finalize();
    EXPECT_EQ(GetToolbarToolCode(), kToolCodeSelect);
    EXPECT_EQ(GetBoardPenColor(), -1);
    EXPECT_EQ(GetBoardZoom(), kZoomFitPage);
    EXPECT_TRUE(GetBoardPageList().entries.empty());
}

TEST_F(BoardToolMappingTest, ZoomIsSentOnlyWhenItChanges)
{
    SetBoardZoom(ZoomIndexToValue(2));
    SetBoardZoom(ZoomIndexToValue(2));
    EXPECT_EQ(DocCommands(), std::vector<std::string>{"SLATEHALL_DocControlCommand 26 998"});
    EXPECT_EQ(ZoomValueToIndex(GetBoardZoom()), 2);
    ClearBoardCallLog();
    SetBoardZoom(200);
    SetBoardZoom(200);
    EXPECT_EQ(DocCommands(), std::vector<std::string>{"SLATEHALL_DocControlCommand 26 200"});
    EXPECT_EQ(ZoomValueToIndex(GetBoardZoom()), 11);
}

TEST_F(BoardToolMappingTest, PenWidthMenuChecksTheBoardsWidthAndSendsTheChosenOne)
{
    for (UINT id : {ID_PEN_WIDTH_FIRST, ID_PEN_WIDTH_FIRST + 4, ID_PEN_WIDTH_LAST}) {
        ClearBoardCallLog();
        EXPECT_TRUE(OnPenWidthCommand(id));
        const int width = static_cast<int>(id - ID_PEN_WIDTH_FIRST + 1);
        EXPECT_EQ(DocCommands(), std::vector<std::string>{"SLATEHALL_DocControlCommand 25 " + std::to_string(width)});
        EXPECT_EQ(GetBoardPenWidth(), width);
        EXPECT_EQ(CheckedWidths(GetBoardPenWidth()), std::vector<UINT>{static_cast<UINT>(width)});
    }
    ClearBoardCallLog();
    EXPECT_FALSE(OnPenWidthCommand(ID_PEN_WIDTH_FIRST - 1));
    EXPECT_FALSE(OnPenWidthCommand(ID_PEN_WIDTH_LAST + 1));
    EXPECT_TRUE(DocCommands().empty());

    // A width the menu does not list checks nothing.
    EXPECT_TRUE(CheckedWidths(12).empty());
    EXPECT_TRUE(CheckedWidths(0).empty());
}

TEST_F(BoardToolMappingTest, ThePageListIsTheBoardsContentsWithTheCurrentEntry)
{
    const BoardPageList pages = GetBoardPageList();
    ASSERT_FALSE(pages.entries.empty());
    ASSERT_GE(pages.current, 0);
    ASSERT_LT(pages.current, static_cast<int>(pages.entries.size()));
    for (const QString& entry : pages.entries)
        EXPECT_TRUE(entry.contains(QStringLiteral(" - ")) && entry.endsWith(QLatin1Char(']'))) << entry.toStdString();
}
