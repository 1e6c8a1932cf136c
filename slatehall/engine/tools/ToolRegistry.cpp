// The board's 36 tools, one instance per draw type, created when the library loads.
// Lookup returns the first match, so the order below is the registry's order.
#include <QPointer>

#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/tools/CanvasInput.h"
#include "slatehall/engine/tools/ObjectTools.h"
#include "slatehall/engine/tools/PlacementTools.h"
#include "slatehall/engine/tools/StrokeTools.h"
#include "slatehall/engine/tools/ToolObj.h"
#include "slatehall/engine/tools/popups/DlgDocTextFont.h"
#include "slatehall/engine/tools/popups/ScreenGrab.h"

namespace {

CToolRect g_line(DRAW_LINE), g_dashedLine(DRAW_DASHED_LINE), g_rectangle(DRAW_RECTANGLE),
    g_filledRectangle(DRAW_FILLED_RECTANGLE), g_roundRectangle(DRAW_ROUND_RECTANGLE), g_ellipse(DRAW_ELLIPSE),
    g_filledEllipse(DRAW_FILLED_ELLIPSE), g_triangle(DRAW_TRIANGLE), g_filledTriangle(DRAW_FILLED_TRIANGLE),
    g_rightTriangle(DRAW_RIGHT_TRIANGLE), g_filledRightTriangle(DRAW_FILLED_RIGHT_TRIANGLE), g_pentagon(DRAW_PENTAGON),
    g_filledPentagon(DRAW_FILLED_PENTAGON), g_hexagon(DRAW_HEXAGON), g_filledHexagon(DRAW_FILLED_HEXAGON),
    g_diamond(DRAW_DIAMOND), g_filledDiamond(DRAW_FILLED_DIAMOND), g_arrowLine(DRAW_ARROW_LINE), g_axes(DRAW_AXES);
CToolPoly g_polygon(DRAW_POLYGON), g_pen(DRAW_PEN), g_highlighter(DRAW_HIGHLIGHTER);
CToolEraserPen g_eraserPen;
CToolEraserRect g_eraserArea(DRAW_ERASER_AREA), g_clearPage(DRAW_CLEAR_PAGE);
CToolText g_text;
CToolScrCap g_capture(DRAW_SCREEN_CAPTURE), g_captureAlt(DRAW_SCREEN_CAPTURE_ALT),
    g_captureNewPage(DRAW_CAPTURE_NEW_PAGE);
CToolMark g_mark;
CToolPointer g_pointer;
CToolEraserObj g_eraserObject;
CToolMoveObj g_moveObject;
CToolMoveObjGroup g_moveGroup;
CToolCheck g_check;
CToolScrCap g_geometryCapture(DRAW_GEOMETRY_CAPTURE);

void DeactivateTool(CToolObj* tool)
{
    if (tool)
        tool->Deactivate();
}

}  // namespace

DrawTypeRegistry BoardToolRegistry() { return {&FindTool, nullptr, &DeactivateTool}; }

void InstallBoardTools()
{
    SetDrawTypeRegistry(BoardToolRegistry());
    CViewBoard::SetDrawRecordApplier([](CViewBoard& canvas, stDRAW_DATA& record) {
        if (record.tool)
            record.tool->DrawData(canvas, &record);
    });
    CViewBoard::SetPointerApplier(
        [](CViewBoard& canvas, POINT position) { g_pointer.ShowRemotePointer(canvas, position); });
    // Every tool lets go of an object the page deletes before it is freed.
    SetObjectDeletedHook([](const CDrawObj* obj) {
        for (CToolObj* tool : ToolRegistry())
            tool->ForgetObject(obj);
    });
    // The text bar of a canvas serves the text tool; the geometry capture and the grab
    // without a screen work on the active canvas.
    CViewBoard::SetTextBarFactory([](CViewBoard& canvas) -> QWidget* {
        return new CDlgDocTextFont(static_cast<CToolText*>(FindTool(DRAW_TEXT)), canvas.viewport());
    });
    // A geometry capture for a new page is added at once; one for the current page waits
    // for the click that places it, and the person is told to click.
    CViewBoard::SetGeometryCaptureHandler([](int mode) {
        if (mode == 1)
            g_geometryCapture.OnCaptureReady();
        else
            g_geometryCapture.ShowClickHint();
    });
    SetScreenGrabBoardWindow([]() -> QWidget* {
        CViewBoard* canvas = ActiveBoardCanvas();
        return canvas ? canvas->window() : nullptr;
    });
    InstallCanvasInput();
}
