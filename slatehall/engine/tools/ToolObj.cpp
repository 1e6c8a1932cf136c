#include "slatehall/engine/tools/ToolObj.h"

#include <QPointer>

#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/tools/CanvasInput.h"
#include "slatehall/engine/tools/ToolCursors.h"

namespace {

std::vector<CToolObj*>& Registry()
{
    static std::vector<CToolObj*> registry = [] {
        std::vector<CToolObj*> v;
        v.reserve(40);
        return v;
    }();
    return registry;
}

}  // namespace

CToolObj::CToolObj(int id) : m_id(id) { Registry().push_back(this); }

int CToolObj::OnLButtonDown(CViewBoard& view, UINT, POINT)
{
    CaptureMouse(view);
    m_capturing = TRUE;
    MarkModified(view);
    return 1;
}

int CToolObj::OnMouseHook(CViewBoard&, UINT, POINT) { return 1; }

int CToolObj::OnLButtonUp(CViewBoard& view, UINT, POINT)
{
    ReleaseMouse(view);
    if (!m_capturing)
        return 0;
    m_capturing = FALSE;
    MarkModified(view);
    return 1;
}

int CToolObj::OnMouseMove(CViewBoard& view, UINT, POINT)
{
    if (!m_capturing)
        return 0;
    MarkModified(view);
    return 1;
}

// A tool with no receive behaviour of its own lets the canvas place the record, so a
// peer's text, capture, mark or check still reaches the page.
void CToolObj::DrawData(CViewBoard& view, stDRAW_DATA* record)
{
    if (record)
        view.ApplyReceivedRecord(*record);
    MarkModified(view);
}

void CToolObj::ForgetObject(const CDrawObj*) {}

stDRAW_DATA* CToolObj::StartCapture(CViewBoard& view, UINT flags, POINT point)
{
    CToolObj::OnLButtonDown(view, flags, point);
    return view.GetDrawData();
}

stDRAW_DATA* CToolObj::TrackCapture(CViewBoard& view, UINT flags, POINT point)
{
    return CToolObj::OnMouseMove(view, flags, point) ? view.GetDrawData() : nullptr;
}

stDRAW_DATA* CToolObj::EndCapture(CViewBoard& view, UINT flags, POINT point)
{
    return CToolObj::OnLButtonUp(view, flags, point) ? view.GetDrawData() : nullptr;
}

void CToolObj::MarkModified(CViewBoard& view) { view.SetModified(); }

void CToolObj::SetCursor(CViewBoard& view, int cursorId)
{
    if (CCanvasInput* input = CCanvasInput::Of(view))
        input->SetViewCursor(cursorId);
    else
        view.viewport()->setCursor(ToolCursor(cursorId));
}

bool CToolObj::HasPageLayer(CViewBoard& view) { return view.Page().HasSurface(); }

const std::vector<CToolObj*>& ToolRegistry() { return Registry(); }

DrawTypeRegistry BoardDrawTypeRegistry()
{
    DrawTypeRegistry registry = BoardToolRegistry();
    registry.findPacket = &FindPacketPrototype;
    return registry;
}

CToolObj* FindTool(int type)
{
    for (CToolObj* tool : Registry())
        if (tool->GetId() == type)
            return tool;
    return nullptr;
}
