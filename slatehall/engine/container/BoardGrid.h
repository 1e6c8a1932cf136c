#pragma once
// The board container's layout and command rules without windows: where each user
// board sits in the grid of 1, 2, 4, 6, 9 or 16, where the selector's page buttons
// and grid combo box go, and which host commands pass the container's gate.
#include <vector>

#include "platform/Rect.h"

constexpr int kSelectorHeight = 30;
constexpr int kPageButtonCount = 16;

struct GridShape {
    int columns;
    int rows;
};
// 1 x 1, 2 x 1, 2 x 2, 3 x 2, 3 x 3, 4 x 4; any other count is laid out as 1.
GridShape GridShapeOf(int gridCount);
// The grid count of a combo index 0 to 5 (any other index 1) and back (-1 none).
int GridCountOfIndex(int index);
int IndexOfGridCount(int gridCount);

struct GridCell {
    int record;  // index in the board array (record 0, the common board, is never placed)
    RECT rect;
};
// The cells of the boards shown on grid `page` of a client area. The selector bar takes
// 30 pixels off the height while it is shown and the active view is not the web view (2).
std::vector<GridCell> LayoutGrid(int clientWidth, int clientHeight, int gridCount, int page, int recordCount,
                                 bool selectorShown, int activeView);
// The area of one board in single-board mode (or of the web view).
RECT SingleBoardRect(int clientWidth, int clientHeight, bool selectorShown, int activeView);

struct SelectorLayout {
    int pages = 0;
    bool buttonShown[kPageButtonCount] = {};
    POINT buttonAt[kPageButtonCount] = {};
    bool comboShown = false;
    POINT comboAt{};
};
SelectorLayout LayoutSelector(int clientHeight, int gridCount, int recordCount, bool selectorShown, int activeView);

// What the container's gate does with a host command.
struct GateDecision {
    bool blocked = false;   // refused with 0 (a Flash page is shown)
    bool toCommon = false;  // goes to the common board's canvas, whose result is returned
    bool remember = false;  // a tool command, remembered for the next board preparation
    bool pass = false;      // handed to the active canvas
};
bool IsToolCommand(int command);
GateDecision GateDocCommand(int command, bool flashShown, bool singleBoardMode);
