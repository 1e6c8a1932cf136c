// The desktop board's tools, one instance per draw type, made when the module loads.
// Lookup returns the first match, so the order below is the registry's order.
#include "glasspane/board/ObjectTools.h"
#include "glasspane/board/ScrCapTool.h"
#include "glasspane/board/ShapeTools.h"
#include "glasspane/board/StrokeTools.h"
#include "glasspane/board/TextTool.h"
#include "glasspane/board/ToolObj.h"
#include "glasspane/model/DeskDrawTypes.h"
#include "slatehall/engine/model/DrawData.h"

namespace glasspane {

namespace {

CToolPoly g_pen(DRAW_PEN), g_highlighter(DRAW_HIGHLIGHTER);
CToolEraserPen g_eraserPen;
CToolEraserRect g_eraserArea(DRAW_ERASER_AREA), g_clearPage(DRAW_CLEAR_PAGE);
CToolScrCap g_capture(DRAW_SCREEN_CAPTURE), g_captureAlt(DRAW_SCREEN_CAPTURE_ALT),
    g_captureNewPage(DRAW_CAPTURE_NEW_PAGE);
CToolPointer g_pointer;
CToolEraserObj g_eraserObject;
CToolMoveObj g_moveObject;
CToolText g_text;
CToolMark g_mark;
CToolRect g_line(DRAW_LINE), g_dashedLine(glasspane::DRAW_DASHED_LINE), g_rectangle(DRAW_RECTANGLE),
    g_filledRectangle(DRAW_FILLED_RECTANGLE), g_ellipse(DRAW_ELLIPSE), g_filledEllipse(DRAW_FILLED_ELLIPSE),
    g_triangle(DRAW_TRIANGLE), g_filledTriangle(DRAW_FILLED_TRIANGLE), g_rightTriangle(DRAW_RIGHT_TRIANGLE),
    g_filledRightTriangle(DRAW_FILLED_RIGHT_TRIANGLE), g_pentagon(DRAW_PENTAGON),
    g_filledPentagon(DRAW_FILLED_PENTAGON), g_hexagon(DRAW_HEXAGON), g_filledHexagon(DRAW_FILLED_HEXAGON),
    g_diamond(DRAW_DIAMOND), g_filledDiamond(DRAW_FILLED_DIAMOND), g_arrowLine(DRAW_ARROW_LINE), g_axes(DRAW_AXES);

}  // namespace

void InstallDeskTools()
{
    SetDeskToolRegistry({
        [](int type) { return ToToolSlot(FindTool(type)); },
        nullptr,
        [](::CToolObj* tool) {
            if (tool)
                FromToolSlot(tool)->Deactivate();
        },
    });
    SetDeskObjectDeletedHook([](const CDrawObj* obj) {
        for (CToolObj* tool : ToolRegistry())
            tool->ForgetObject(obj);
    });
}

void ForgetCanvasInTools(const CViewBoard* view)
{
    for (CToolObj* tool : ToolRegistry())
        tool->ForgetCanvas(view);
}

}  // namespace glasspane
