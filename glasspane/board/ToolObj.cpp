#include "glasspane/board/ToolObj.h"

#include <QPainter>

#include "glasspane/board/ViewBoard.h"
#include "glasspane/model/DataContentsItem.h"
#include "glasspane/model/DeskDrawTypes.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawObj.h"

namespace glasspane {

namespace {

std::vector<CToolObj*>& Registry()
{
    static std::vector<CToolObj*> registry;
    return registry;
}

}  // namespace

// The settings record keeps the desktop board's tool in its tool slot: the slot holds
// the tool's address and is only ever read back through these two.
::CToolObj* ToToolSlot(CToolObj* tool) { return reinterpret_cast<::CToolObj*>(tool); }
CToolObj* FromToolSlot(::CToolObj* slot) { return reinterpret_cast<CToolObj*>(slot); }

CToolObj::CToolObj(int code) : m_code(code) { Registry().push_back(this); }

int CToolObj::OnLButtonDown(CViewBoard& view, UINT, POINT)
{
    m_capturing = TRUE;
    MarkModified(view);
    return 1;
}

int CToolObj::OnLButtonUp(CViewBoard& view, UINT, POINT)
{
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

void CToolObj::DrawData(CViewBoard& view, stDRAW_DATA*) { MarkModified(view); }

void CToolObj::ForgetObject(const CDrawObj*) {}
void CToolObj::ForgetCanvas(const CViewBoard*) {}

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

void CToolObj::MarkModified(CViewBoard& view)
{
    if (CDataContentsItem* page = view.CurrentPage())
        page->SetModified();
}

bool CToolObj::HasWorkBuffer(CViewBoard& view) { return view.GetPageWorkDC() != nullptr; }

void CToolObj::PaintIntoWorkBuffer(CViewBoard& view, CDrawObj& obj)
{
    QImage* work = view.GetPageWorkDC();
    if (!work)
        return;
    QPainter dc(work);
    obj.Draw(dc, view.CurrentPage());
}

const std::vector<CToolObj*>& ToolRegistry() { return Registry(); }

CToolObj* FindTool(int code)
{
    for (CToolObj* tool : Registry()) {
        if (tool->GetCode() == code)
            return tool;
    }
    return nullptr;
}

CToolObj* CurrentTool(const stDRAW_DATA* data) { return data ? FromToolSlot(data->tool) : nullptr; }

}  // namespace glasspane
