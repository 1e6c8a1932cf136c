#include <gtest/gtest.h>

#include "slatehall/engine/container/BoardGrid.h"

namespace {

TEST(BoardGrid, CellsOfEveryGridCount)
{
    struct Case {
        int count;
        bool selector;
        int cellWidth, cellHeight;
        std::vector<POINT> origins;  // of a full grid
    } const cases[] = {
        {1, false, 798, 598, {{1, 1}}},
        {2, false, 398, 598, {{1, 1}, {400, 1}}},
        {4, false, 398, 298, {{1, 1}, {400, 1}, {1, 300}, {400, 300}}},
        {6, true, 265, 283, {{1, 1}, {267, 1}, {533, 1}, {1, 285}, {267, 285}, {533, 285}}},
        {6, false, 265, 298, {{1, 1}, {267, 1}, {533, 1}, {1, 300}, {267, 300}, {533, 300}}},
        {9, false, 265, 198, {{1, 1}, {267, 1}, {533, 1}, {1, 200}, {267, 200}, {533, 200}, {1, 399}, {267, 399}, {533, 399}}},
        {16, false, 198, 148, {{1, 1}, {200, 1}, {399, 1}, {598, 1}, {1, 150}, {200, 150}, {399, 150}, {598, 150},
                               {1, 299}, {200, 299}, {399, 299}, {598, 299}, {1, 448}, {200, 448}, {399, 448}, {598, 448}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const auto cells = LayoutGrid(800, 600, c.count, 0, 40, c.selector, 1);
        ASSERT_EQ(cells.size(), c.origins.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(cells[i].record, static_cast<int>(i) + 1);
            EXPECT_EQ(cells[i].rect.left, c.origins[i].x);
            EXPECT_EQ(cells[i].rect.top, c.origins[i].y);
            EXPECT_EQ(cells[i].rect.Width(), c.cellWidth);
            EXPECT_EQ(cells[i].rect.Height(), c.cellHeight);
        }
    }
    // The web view keeps the whole height even with the selector shown.
    EXPECT_EQ(LayoutGrid(800, 600, 6, 0, 40, true, 2)[0].rect.Height(), 298);
    EXPECT_EQ(SingleBoardRect(800, 600, true, 1).bottom, 570);
    EXPECT_EQ(SingleBoardRect(800, 600, true, 2).bottom, 600);
}

TEST(BoardGrid, PagesOfBoardsAndTheSelector)
{
    // The common board and 5 user boards, count 4, page 1: record 5 only.
    const auto cells = LayoutGrid(800, 600, 4, 1, 6, true, 1);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].record, 5);
    const SelectorLayout selector = LayoutSelector(600, 4, 6, true, 1);
    EXPECT_EQ(selector.pages, 2);
    EXPECT_TRUE(selector.buttonShown[0]);
    EXPECT_TRUE(selector.buttonShown[1]);
    EXPECT_FALSE(selector.buttonShown[2]);
    EXPECT_EQ(selector.buttonAt[1].x, 104);
    EXPECT_EQ(selector.buttonAt[1].y, 577);
    EXPECT_TRUE(selector.comboShown);
    EXPECT_EQ(selector.comboAt.x, 5);
    EXPECT_EQ(selector.comboAt.y, 575);

    // Only the common board: no pages, nothing shown, no cells.
    EXPECT_TRUE(LayoutGrid(800, 600, 2, 0, 1, true, 1).empty());
    const SelectorLayout none = LayoutSelector(600, 2, 1, true, 1);
    EXPECT_EQ(none.pages, 0);
    EXPECT_FALSE(none.comboShown);
    // Hidden selector or the web view: nothing.
    EXPECT_FALSE(LayoutSelector(600, 2, 9, false, 1).comboShown);
    EXPECT_FALSE(LayoutSelector(600, 2, 9, true, 2).buttonShown[0]);

    for (int index = 0; index < 6; ++index)
        EXPECT_EQ(IndexOfGridCount(GridCountOfIndex(index)), index);
    EXPECT_EQ(GridCountOfIndex(7), 1);
}

TEST(BoardGrid, CommandGateTable)
{
    struct Case {
        int command;
        bool flash;
        bool single;
        bool blocked, toCommon, remember, pass;
    } const cases[] = {
        {13, false, false, false, false, true, false},  // grid: a tool is only remembered
        {13, false, true, false, false, true, true},    // single board: remembered and passed
        {24, false, false, false, false, false, true},  // pen colour reaches the active board in the grid
        {25, false, false, false, false, false, true},
        {26, false, false, false, false, false, false},  // zoom in the grid: ignored
        {26, false, true, false, false, false, true},
        {3, true, true, true, false, false, false},      // a Flash page refuses the image editor
        {24, true, true, false, false, false, true},     // but takes the pen colour
        {12, true, false, false, false, true, false},
        {54, false, false, false, true, false, false},   // always the common board
        {54, true, true, true, false, false, false},
        {7, false, false, false, false, true, false},
        {56, false, true, false, false, true, true},
        {57, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const GateDecision d = GateDocCommand(c.command, c.flash, c.single);
        EXPECT_EQ(d.blocked, c.blocked) << c.command;
        EXPECT_EQ(d.toCommon, c.toCommon) << c.command;
        EXPECT_EQ(d.remember, c.remember) << c.command;
        EXPECT_EQ(d.pass, c.pass) << c.command;
    }
    int tools = 0;
    for (int command = 0; command < 60; ++command)
        tools += IsToolCommand(command);
    EXPECT_EQ(tools, 1 + 11 + 3 + 8 + 3 + 2);
}

}  // namespace
