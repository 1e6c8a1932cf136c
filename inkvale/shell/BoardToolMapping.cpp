#include "inkvale/shell/BoardToolMapping.h"

#include <QWidget>

#include <algorithm>
#include <array>

#include "inkvale/ui/NewMenu.h"
#include "uikit/Language.h"

namespace {

constexpr std::array<int, kZoomItemCount> kZoomValues{
    kZoomFitPage, kZoomFitWidth, kZoomFitHeight, 10, 25, 50, 75, 100, 125, 150, 175, 200};

constexpr std::array<ToolDropItem, 3> kPenItems{{
    {146, 213, DOCTOOL_SELECT},
    {147, 214, DOCTOOL_PEN},
    {148, 215, DOCTOOL_HIGHLIGHTER},
}};

// The axes item's text is not a language text: the toolbars write it themselves.
constexpr UINT kNoText = 0;
constexpr std::array<ToolDropItem, 17> kShapeItems{{
    {149, 216, DOCTOOL_MARK},
    {150, 216, DOCTOOL_CHECK},
    {151, 217, DOCTOOL_LINE},
    {152, 217, DOCTOOL_DASHED_LINE},
    {188, kNoText, DOCTOOL_AXES},
    {153, 218, DOCTOOL_RECTANGLE},
    {154, 219, DOCTOOL_FILLED_RECTANGLE},
    {155, 220, DOCTOOL_ELLIPSE},
    {156, 221, DOCTOOL_FILLED_ELLIPSE},
    {180, 648, DOCTOOL_TRIANGLE},
    {181, 649, DOCTOOL_FILLED_TRIANGLE},
    {182, 650, DOCTOOL_RIGHT_TRIANGLE},
    {183, 651, DOCTOOL_FILLED_RIGHT_TRIANGLE},
    {184, 652, DOCTOOL_PENTAGON},
    {185, 653, DOCTOOL_FILLED_PENTAGON},
    {186, 654, DOCTOOL_HEXAGON},
    {187, 655, DOCTOOL_FILLED_HEXAGON},
}};

constexpr std::array<ToolDropItem, 4> kEraserItems{{
    {157, 222, DOCTOOL_ERASER_PEN},
    {158, 223, DOCTOOL_ERASER_AREA},
    {159, 607, DOCTOOL_ERASER_OBJECT},
    {160, 224, DOCTOOL_CLEAR_PAGE},
}};

// The first tool code of each drop-down: code = first + index.
constexpr int kPenCodeFirst = 1;
constexpr int kShapeCodeFirst = 5;
constexpr int kEraserCodeFirst = 23;

// The status the board writes for `what`, or `fallback` when it does not answer.
int BoardStatus(eDocTool what, int fallback)
{
    int value = 0;
    return SLATEHALL_GetStatusDocControl(what, &value) != 0 ? value : fallback;
}

void SendTool(std::span<const ToolDropItem> items, int index)
{
    if (index < 0 || index >= static_cast<int>(items.size()))
        return;
    SLATEHALL_DocControlCommand(items[static_cast<size_t>(index)].tool, nullptr);
}

// The index of `tool` in `items`, -1 when it is not there.
int IndexOfTool(std::span<const ToolDropItem> items, eDocTool tool)
{
    const auto found = std::ranges::find(items, tool, &ToolDropItem::tool);
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

// The pen width menu's look.
constexpr RECT kWidthItemSize{0, 0, 120, 20};
constexpr RECT kWidthTextMargins{15, 2, 2, 2};
constexpr COLORREF kWidthBack = 0xF5F5F5;
constexpr COLORREF kWidthBackSelected = 0xBAE6FC;
constexpr COLORREF kWidthBackChecked = 0x61C7FA;
constexpr COLORREF kWidthBackCheckedSelected = 0x467DE5;
constexpr COLORREF kWidthText = 0;
constexpr COLORREF kWidthTextDisabled = 0xAAAAAA;
constexpr COLORREF kWidthTextSelected = 0;
// Width n's text is language text n + 234.
constexpr UINT kWidthTextBase = 234;
constexpr int kDefaultPenWidth = 1;

}  // namespace

std::span<const ToolDropItem> PenDropItems() { return kPenItems; }
std::span<const ToolDropItem> ShapeDropItems() { return kShapeItems; }
std::span<const ToolDropItem> EraserDropItems() { return kEraserItems; }

int ZoomIndexToValue(int index) { return kZoomValues.at(static_cast<size_t>(index)); }

int ZoomValueToIndex(int value)
{
    const auto found = std::ranges::find(kZoomValues, value);
    return found == kZoomValues.end() ? 0 : static_cast<int>(found - kZoomValues.begin());
}

int ZoomSelectionToValue(int selection)
{
    return selection < 0 || selection >= kZoomItemCount ? kZoomFitPage : ZoomIndexToValue(selection);
}

int GetBoardZoom() { return BoardStatus(DOCTOOL_ZOOM, kZoomFitPage); }

void SetBoardZoom(int value)
{
    if (GetBoardZoom() == value)
        return;
    SLATEHALL_DocControlCommand(DOCTOOL_ZOOM, &value);
}

int GetBoardPenColor() { return BoardStatus(DOCTOOL_PEN_COLOR, -1); }

int GetBoardPenWidth() { return BoardStatus(DOCTOOL_PEN_WIDTH, kDefaultPenWidth); }

void SelectPenTool(int index) { SendTool(kPenItems, index); }
void SelectShapeTool(int index) { SendTool(kShapeItems, index); }
void SelectEraserTool(int index) { SendTool(kEraserItems, index); }

int ToolCodeOf(eDocTool tool)
{
    if (tool == DOCTOOL_TEXT)
        return kToolCodeText;
    if (tool == DOCTOOL_MOVE_OBJECT)
        return kToolCodeMove;
    if (const int pen = IndexOfTool(kPenItems, tool); pen >= 0)
        return kPenCodeFirst + pen;
    if (const int shape = IndexOfTool(kShapeItems, tool); shape >= 0)
        return kShapeCodeFirst + shape;
    if (const int eraser = IndexOfTool(kEraserItems, tool); eraser >= 0)
        return kEraserCodeFirst + eraser;
    return kToolCodeSelect;
}

int GetToolbarToolCode()
{
    eDocTool tool = DOCTOOL_SELECT;
    if (SLATEHALL_GetSelectedDocControl(tool, nullptr) == 0)
        tool = DOCTOOL_SELECT;
    return ToolCodeOf(tool);
}

ToolCodePlace PlaceOfToolCode(int code)
{
    if (code == kToolCodeText)
        return {ToolbarTool::Text, 0};
    if (code == kToolCodeMove)
        return {ToolbarTool::Move, 0};
    if (code >= kEraserCodeFirst && code < kEraserCodeFirst + static_cast<int>(kEraserItems.size()))
        return {ToolbarTool::Eraser, code - kEraserCodeFirst};
    if (code >= kShapeCodeFirst && code < kShapeCodeFirst + static_cast<int>(kShapeItems.size()))
        return {ToolbarTool::Shape, code - kShapeCodeFirst};
    if (code >= kPenCodeFirst && code < kPenCodeFirst + static_cast<int>(kPenItems.size()))
        return {ToolbarTool::Pen, code - kPenCodeFirst};
    return {ToolbarTool::Pen, 0};
}

std::vector<QString> SplitBoardPageList(const QString& list)
{
    std::vector<QString> entries;
    for (const QString& entry : list.split(QChar(0x0001), Qt::SkipEmptyParts))
        entries.push_back(entry);
    return entries;
}

BoardPageList GetBoardPageList()
{
    BoardPageList out;
    const UINT length = SLATEHALL_GetContentsLength();
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    int count = 0;
    int current = -1;
    if (SLATEHALL_GetContentsList(buffer.data(), static_cast<int>(buffer.size()), count, current) == 0)
        return out;
    buffer.back() = L'\0';
    out.entries = SplitBoardPageList(QString::fromWCharArray(buffer.data()));
    out.current = current;
    return out;
}

void BuildPenWidthMenu(CNewMenu& menu, int checkedWidth)
{
    menu.m_rcItem = kWidthItemSize;
    menu.m_rcMargins = kWidthTextMargins;
    menu.SetBackColors(kWidthBack, kWidthBackSelected, kWidthBackChecked, kWidthBackCheckedSelected);
    menu.SetTextColors(kWidthText, kWidthTextDisabled, kWidthTextSelected);
    menu.ApplyBackground();
    for (UINT id = ID_PEN_WIDTH_FIRST; id <= ID_PEN_WIDTH_LAST; ++id) {
        const UINT width = id - ID_PEN_WIDTH_FIRST + 1;
        const UINT flags = MF_OWNERDRAW | (static_cast<int>(width) == checkedWidth ? MF_CHECKED : 0);
        menu.AppendItem(flags, id, LangQString(kWidthTextBase + width), width);
    }
}

// The flags choose the mouse button that picks an item; a menu here takes either.
void ShowPenWidthMenu(QWidget& anchor, HWND owner, UINT /*flags*/, int shiftLeft)
{
    CNewMenu menu;
    BuildPenWidthMenu(menu, GetBoardPenWidth());
    const QPoint bottomLeft = anchor.mapToGlobal(QPoint(shiftLeft, anchor.height()));
    menu.Track(bottomLeft, owner);
}

bool OnPenWidthCommand(UINT id)
{
    if (id < ID_PEN_WIDTH_FIRST || id > ID_PEN_WIDTH_LAST)
        return false;
    int width = static_cast<int>(id - ID_PEN_WIDTH_FIRST + 1);
    SLATEHALL_DocControlCommand(DOCTOOL_PEN_WIDTH, &width);
    return true;
}
