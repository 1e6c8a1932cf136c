#pragma once
// The drawing-tool vocabulary shared by the board toolbars (the document toolbar, the
// side tool window and the presentation toolbar): the zoom list, the pen, shape and
// eraser drop-downs, the toolbar tool code that says which drop-down or button holds
// the board's current tool, the page list and the pen width menu. Everything here
// talks to the board library through its document-control exports only.
#include <QPoint>
#include <QString>

#include <span>
#include <vector>

#include "platform/WinTypes.h"
#include "slatehall/Slatehall.h"

class CNewMenu;
class QWidget;

// One item of a tool drop-down: its skin image entry, its language text and the
// board command it sends.
struct ToolDropItem {
    int imageEntry;
    UINT textId;
    eDocTool tool;
};

constexpr int kZoomItemCount = 12;
constexpr int kZoomFitPage = 996;
constexpr int kZoomFitWidth = 997;
constexpr int kZoomFitHeight = 998;
// The pen width menu's commands: width 1 is ID_PEN_WIDTH_FIRST, width 10 the last.
constexpr UINT ID_PEN_WIDTH_FIRST = 5632;
constexpr UINT ID_PEN_WIDTH_LAST = 5641;
// The skin image entries of the capture drop-down (rectangle, whole screen).
constexpr int kCaptureRectImage = 144;
constexpr int kCaptureScreenImage = 145;
constexpr int kToolDropButtonImage = 128;

// The toolbar tool codes: 1 to 3 the pen drop-down, 5 to 21 the shape drop-down,
// 23 to 26 the eraser drop-down, then the text and move buttons.
enum class ToolbarTool { Pen, Shape, Eraser, Text, Move };
constexpr int kToolCodeSelect = 1;
constexpr int kToolCodeText = 28;
constexpr int kToolCodeMove = 29;

std::span<const ToolDropItem> PenDropItems();
std::span<const ToolDropItem> ShapeDropItems();
std::span<const ToolDropItem> EraserDropItems();

// Index 0..11 of a zoom drop-down to the board's zoom value (callers check the range).
int ZoomIndexToValue(int index);
// A zoom value to its drop-down index; a value not in the list gives 0 (fit page).
int ZoomValueToIndex(int value);
// A drop-down selection (-1 for none) to a zoom value: above 11 or none is fit page.
int ZoomSelectionToValue(int selection);
// Sends the zoom to the board only when the board reports another one.
void SetBoardZoom(int value);
// The board's zoom value (fit page when the board does not answer).
int GetBoardZoom();

// The board's line colour; -1 when the board does not answer.
int GetBoardPenColor();
// The board's pen width; 1 when the board does not answer.
int GetBoardPenWidth();

// Send the drop-down item's command; the pen selector sends nothing outside 0..2, the
// callers of the other two check the index first.
void SelectPenTool(int index);
void SelectShapeTool(int index);
void SelectEraserTool(int index);

// The toolbar tool code of a board command (`ToolCodeOf`) and of the board's current
// tool (`GetToolbarToolCode`; the select tool's 1 when the board does not answer).
int ToolCodeOf(eDocTool tool);
int GetToolbarToolCode();
// Where a tool code is shown: the drop-down or button, and the drop-down's index.
struct ToolCodePlace {
    ToolbarTool holder;
    int index;
};
ToolCodePlace PlaceOfToolCode(int code);

// The board's contents entries in order, and the index of the current one (-1 when
// the board has none).
struct BoardPageList {
    std::vector<QString> entries;
    int current = -1;
};
BoardPageList GetBoardPageList();
// The entries of a contents list text whose entries the board separates with U+0001.
std::vector<QString> SplitBoardPageList(const QString& list);

// Fills the pen width menu: ten rows with line samples, the row of `checkedWidth`
// checked (none for a width outside 1..10).
void BuildPenWidthMenu(CNewMenu& menu, int checkedWidth);
// Shows the pen width menu with the board's width checked under `anchor` (its left
// edge moved by `shiftLeft`); the chosen command reaches `owner` as WM_COMMAND.
void ShowPenWidthMenu(QWidget& anchor, HWND owner, UINT flags, int shiftLeft);
// The toolbars' one handler of the width commands: sends id - 5631 as the pen width;
// false (and nothing sent) for another id.
bool OnPenWidthCommand(UINT id);
