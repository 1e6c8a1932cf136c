#include "glasspane/board/ScrCapTool.h"

#include <QCoreApplication>

#include "glasspane/board/BoardFolder.h"
#include "glasspane/board/ViewBoard.h"
#include "glasspane/model/DeskDrawTypes.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/tools/ToolCursors.h"

namespace glasspane {

namespace {

bool IsStripMode(int mode) { return mode == 3 || mode == 4; }

}  // namespace

CToolScrCap::CToolScrCap(int code) : CToolObj(code) {}

// The popup goes with the tool while the application runs; at process exit, after the
// application object, the process takes it.
CToolScrCap::~CToolScrCap()
{
    if (QCoreApplication::instance())
        delete m_popup.data();
}

int CToolScrCap::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    return StartCapture(view, flags, point) ? 1 : 0;
}

int CToolScrCap::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    if (m_popup && m_popup->IsCaptureReady() && IsStripMode(m_popup->Mode()))
        view.SetViewCursor(kCursorCapturePlace);
    return TrackCapture(view, flags, point) ? 1 : 0;
}

int CToolScrCap::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    CToolObj::OnLButtonUp(view, flags, point);
    return 0;
}

void CToolScrCap::DropDeadPopup()
{
    if (m_popup && !m_popup->IsWindowCreated()) {
        delete m_popup.data();
        m_popup = nullptr;
    }
}

CDlgScrCapInfo* CToolScrCap::EnsurePopup()
{
    DropDeadPopup();
    if (!m_popup) {
        m_popup = new CDlgScrCapInfo(kDeskCaptureLayout, &NewDeskCaptureFile);
        m_popup->Create();
        m_popup->hide();
        m_popup->SetOwnerTool(this);
    }
    return m_popup.data();
}

void CToolScrCap::ShowCaptureDialog(CViewBoard& view, int mode, CToolScrCap* tool, int showCommand,
                                    const std::wstring& caption, HWND window, QWidget* restore)
{
    if (!tool)
        return;
    tool->m_view = &view;
    CDlgScrCapInfo* popup = tool->EnsurePopup();
    popup->SetRestoreWindow(restore);
    if (showCommand == kShowWindow) {
        popup->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        popup->show();
        popup->raise();
        popup->CenterWindow();
    } else {
        popup->hide();
    }
    if (mode != 0)
        popup->StartCapture(mode, caption, window);
}

void CToolScrCap::OnCaptureReady()
{
    if (!m_popup || !m_popup->IsCaptureReady())
        return;
    if (m_code == DRAW_CAPTURE_NEW_PAGE) {
        // A capture into a new page: a click at the page origin.
        if (CViewBoard* view = m_view.data()) {
            const POINT origin = view->DocToClient({0, 0});
            OnLButtonDown(*view, kMouseLeftButton, origin);
            OnLButtonUp(*view, 0, origin);
        }
        return;
    }
    if (IsStripMode(m_popup->Mode()))
        return;
    m_text = m_popup->CapturedFilePath();
    m_popup->SetCaptureReady(FALSE);
    if (CViewBoard* view = m_view.data())
        view->SetViewCursor(kCursorArrow);
    Deactivate();
}

void CToolScrCap::Deactivate()
{
    DropDeadPopup();
    if (m_popup) {
        m_popup->SetRestoreWindow(nullptr);
        m_popup->hide();
    }
    stDRAW_DATA* data = GetDrawData();
    if (!IsScreenCaptureType(data->prevType))
        SetDrawType(data, data->prevType);
}

void CToolScrCap::ForgetCanvas(const CViewBoard* view)
{
    if (m_view == view)
        m_view = nullptr;
    m_capturing = FALSE;
}

}  // namespace glasspane
