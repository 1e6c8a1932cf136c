#include "slatehall/engine/container/BoardGrid.h"

#include <algorithm>

namespace {

constexpr int kGridCounts[] = {1, 2, 4, 6, 9, 16};

}  // namespace

GridShape GridShapeOf(int gridCount)
{
    switch (gridCount) {
    case 2:
        return {2, 1};
    case 4:
        return {2, 2};
    case 6:
        return {3, 2};
    case 9:
        return {3, 3};
    case 16:
        return {4, 4};
    default:
        return {1, 1};
    }
}

int GridCountOfIndex(int index) { return index >= 0 && index < 6 ? kGridCounts[index] : 1; }

int IndexOfGridCount(int gridCount)
{
    for (int i = 0; i < 6; ++i) {
        if (kGridCounts[i] == gridCount)
            return i;
    }
    return -1;
}

RECT SingleBoardRect(int clientWidth, int clientHeight, bool selectorShown, int activeView)
{
    const int height = selectorShown && activeView != 2 ? clientHeight - kSelectorHeight : clientHeight;
    return {0, 0, clientWidth, height};
}

std::vector<GridCell> LayoutGrid(int clientWidth, int clientHeight, int gridCount, int page, int recordCount,
                                 bool selectorShown, int activeView)
{
    const RECT area = SingleBoardRect(clientWidth, clientHeight, selectorShown, activeView);
    const GridShape shape = GridShapeOf(gridCount);
    const int count = shape.columns * shape.rows == gridCount ? gridCount : 1;
    const int cellWidth = (area.right - shape.columns - 1) / shape.columns;
    const int cellHeight = (area.bottom - shape.rows - 1) / shape.rows;
    const int first = count * page + 1;
    const int end = std::min(count * (page + 1) + 1, recordCount);
    std::vector<GridCell> cells;
    int x = 1;
    int y = 1;
    int column = 0;
    for (int record = first; record < end; ++record) {
        cells.push_back({record, {x, y, x + cellWidth, y + cellHeight}});
        if (++column == shape.columns) {
            column = 0;
            x = 1;
            y += cellHeight + 1;
        } else {
            x += cellWidth + 1;
        }
    }
    return cells;
}

SelectorLayout LayoutSelector(int clientHeight, int gridCount, int recordCount, bool selectorShown, int activeView)
{
    SelectorLayout layout;
    if (!selectorShown || activeView == 2)
        return layout;
    const int boards = std::max(recordCount - 1, 0);
    layout.pages = gridCount > 0 ? (boards + gridCount - 1) / gridCount : 0;
    for (int n = 0; n < kPageButtonCount; ++n) {
        layout.buttonAt[n] = {85 + 19 * n, clientHeight - 23};
        layout.buttonShown[n] = n < layout.pages;
    }
    layout.comboAt = {5, clientHeight - 25};
    layout.comboShown = layout.pages > 0;
    return layout;
}

bool IsToolCommand(int command)
{
    return command == 7 || (command >= 12 && command <= 22) || command == 31 || command == 34 || command == 36 ||
           (command >= 40 && command <= 47) || (command >= 51 && command <= 53) || command == 55 || command == 56;
}

GateDecision GateDocCommand(int command, bool flashShown, bool singleBoardMode)
{
    GateDecision decision;
    if (flashShown) {
        static constexpr int kFlashCommands[] = {1, 2, 5, 12, 13, 21, 24, 25};
        if (std::find(std::begin(kFlashCommands), std::end(kFlashCommands), command) == std::end(kFlashCommands)) {
            decision.blocked = true;
            return decision;
        }
    }
    if (command == 54) {
        decision.toCommon = true;
        return decision;
    }
    const bool tool = IsToolCommand(command);
    decision.remember = tool;
    if (singleBoardMode)
        decision.pass = true;
    else
        decision.pass = !tool && (command == 24 || command == 25);
    return decision;
}
