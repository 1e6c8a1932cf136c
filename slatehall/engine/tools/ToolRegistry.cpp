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

CToolRect g_line(4), g_dashedLine(43), g_rectangle(5), g_filledRectangle(7), g_roundRectangle(6), g_ellipse(8),
    g_filledEllipse(9), g_triangle(29), g_filledTriangle(30), g_rightTriangle(31), g_filledRightTriangle(32),
    g_pentagon(33), g_filledPentagon(34), g_hexagon(35), g_filledHexagon(36), g_diamond(38), g_filledDiamond(39),
    g_arrowLine(40), g_axes(42);
CToolPoly g_polygon(10), g_pen(11), g_highlighter(12);
CToolEraserPen g_eraserPen;
CToolEraserRect g_eraserArea(14), g_clearPage(15);
CToolText g_text;
CToolScrCap g_capture(1), g_captureAlt(2), g_captureNewPage(37);
CToolMark g_mark;
CToolPointer g_pointer;
CToolEraserObj g_eraserObject;
CToolMoveObj g_moveObject;
CToolMoveObjGroup g_moveGroup;
CToolCheck g_check;
CToolScrCap g_geometryCapture(45);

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
    CViewBoard::SetGeometryCaptureHandler([] { g_geometryCapture.OnCaptureReady(); });
    SetScreenGrabBoardWindow([]() -> QWidget* {
        CViewBoard* canvas = ActiveBoardCanvas();
        return canvas ? canvas->window() : nullptr;
    });
    InstallCanvasInput();
}
