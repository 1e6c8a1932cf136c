#include "slatehall/engine/tools/ScrCapTool.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>

#include "platform/PathText.h"
#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawPictures.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/settings/BoardFolders.h"
#include "slatehall/engine/tools/CanvasInput.h"
#include "slatehall/engine/tools/ToolCursors.h"
#include "slatehall/engine/tools/popups/DlgScrCapInfo.h"

namespace {

constexpr int kShow = 5;  // SW_SHOW

bool IsCaptureType(int type)
{
    return type == DRAW_SCREEN_CAPTURE || type == DRAW_SCREEN_CAPTURE_ALT || type == DRAW_CAPTURE_NEW_PAGE ||
           type == DRAW_GEOMETRY_CAPTURE;
}

}  // namespace

std::wstring ReceivedCaptureFile(const std::wstring& receivedName)
{
    // The name comes from another board: it may only name a file inside the board folder.
    if (!platform::IsContainedPath(receivedName))
        return {};
    const std::wstring folder = GetBoardFolder();
    if (folder.empty())
        return {};
    return folder + L"/" + platform::ToLocalSeparators(receivedName);
}

CToolScrCap::CToolScrCap(int id) : CToolObj(id) {}

// The popup goes with the tool while the application runs; at process exit, after the
// application object, the process takes it.
CToolScrCap::~CToolScrCap()
{
    if (QCoreApplication::instance())
        delete m_popup.data();
}

CDlgScrCapInfo* CToolScrCap::EnsurePopup()
{
    if (m_popup && !m_popup->IsWindowCreated()) {
        delete m_popup.data();
        m_popup = nullptr;
    }
    if (!m_popup) {
        m_popup = new CDlgScrCapInfo();
        m_popup->Create();
        m_popup->hide();
        m_popup->SetOwnerTool(this);
    }
    return m_popup.data();
}

void CToolScrCap::ShowCaptureDialog(int mode, CToolScrCap* tool, int showCommand, const std::wstring& caption,
                                    HWND window, QWidget* restore)
{
    if (!tool)
        return;
    CDlgScrCapInfo* popup = tool->EnsurePopup();
    // The window to show again arrives through an untyped command argument: keep it only
    // when it is a live widget of this program (compared by address, never dereferenced
    // before), so a wrong argument costs the restore, not the program.
    if (restore && !QApplication::allWidgets().contains(restore))
        restore = nullptr;
    popup->SetRestoreWindow(restore);
    if (showCommand == kShow) {
        popup->show();
        popup->raise();
        popup->CenterWindow();
    } else {
        popup->hide();
    }
    if (mode != 0)
        popup->StartCapture(mode, caption, window);
}

int CToolScrCap::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    return StartCapture(view, flags, point) ? 1 : 0;
}

int CToolScrCap::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    if (m_id == DRAW_GEOMETRY_CAPTURE ||
        (m_popup && m_popup->IsCaptureReady() && m_popup->IsPlaceByClick()))
        SetCursor(view, kCursorCapturePlace);
    return TrackCapture(view, flags, point) ? 1 : 0;
}

int CToolScrCap::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    if (!EndCapture(view, flags, point))
        return 0;
    std::wstring path;
    if (m_id == DRAW_GEOMETRY_CAPTURE) {
        path = view.GeometryCapturePath();
        if (path.empty())
            return 0;
    } else {
        if (!m_popup || !m_popup->IsCaptureReady() || !m_popup->IsPlaceByClick())
            return 0;
        path = m_popup->CapturedFilePath();
        if (IContentFileServer* server = view.GetFileServer())
            server->SetCapturePath(path);
    }
    m_imagePath = path;
    const POINT p = view.ClientToDoc(point);
    stDRAW_DATA record;
    SetDrawType(&record, m_id);
    record.rect = {p.x, p.y, p.x, p.y};
    record.imagePath = path;
    DrawCaptureImage(view, &record);
    if (m_popup && m_id != DRAW_GEOMETRY_CAPTURE)
        m_popup->SetCaptureReady(FALSE);
    SetCursor(view, kCursorArrow);
    Deactivate();
    auto* kept = new CDrawScrCap(record);
    kept->AssignOwner(nullptr, -1);
    const std::wstring owner = kept->GetOwner();
    const int number = kept->GetNumber();
    view.AddObject(kept);
    if (m_id != DRAW_GEOMETRY_CAPTURE)
        PostImagePacket(std::wstring(platform::FileNameOf(path)), owner, m_id, number, p.x, p.y);
    // The canvas calls no packet hook after a capture.
    return 0;
}

void CToolScrCap::DrawCaptureImage(CViewBoard& view, stDRAW_DATA* record)
{
    if (!record)
        return;
    CDrawScrCap temporary(*record);
    if (QImage* layer = view.Page().PageLayer()) {
        QPainter dc(layer);
        temporary.Draw(dc, &view.Page());
    }
    view.InvalidateObject(&temporary);
}

void CToolScrCap::DrawData(CViewBoard& view, stDRAW_DATA* record)
{
    MarkModified(view);
    if (!record)
        return;
    const std::wstring name = record->imagePath;
    const std::wstring local = ReceivedCaptureFile(name);
    IContentFileServer* server = view.GetFileServer();
    if (local.empty() || !server || !server->DownloadCapture(std::wstring(platform::FileNameOf(name)), local))
        return;
    record->imagePath = local;
    DrawCaptureImage(view, record);
    auto* kept = new CDrawScrCap(*record);
    kept->AssignOwner(record->owner.c_str(), record->number);
    view.AddObject(kept);
}

void CToolScrCap::OnCaptureReady()
{
    CViewBoard* view = ActiveBoardCanvas();
    if (!view)
        return;
    if (m_id == DRAW_GEOMETRY_CAPTURE) {
        m_imagePath = view->GeometryCapturePath();
        if (m_imagePath.empty())
            return;
        SetCursor(*view, kCursorArrow);
        Deactivate();
        if (view->GetContentsList())
            view->AddImagePage(TRUE, m_imagePath, kContentScreenCapture, TRUE);
        return;
    }
    if (!m_popup || !m_popup->IsCaptureReady())
        return;
    if (m_id == DRAW_CAPTURE_NEW_PAGE) {
        // The capture-into-new-page commands have just made the page: the capture goes
        // to its origin.
        const POINT origin = view->DocToClient(POINT{0, 0});
        OnLButtonDown(*view, MK_LBUTTON_FLAG, origin);
        OnLButtonUp(*view, 0, origin);
        return;
    }
    if (m_popup->IsPlaceByClick()) {
        // The next click on the page places it. Nothing on the page shows that a picture
        // is waiting, so the popup comes back with its hint to click where it should go
        // (and its buttons to capture again or cancel); the placing click hides it.
        m_popup->ShowPlacementHint();
        return;
    }
    m_imagePath = m_popup->CapturedFilePath();
    m_popup->SetCaptureReady(FALSE);
    SetCursor(*view, kCursorArrow);
    Deactivate();
    if (view->GetContentsList())
        view->AddImagePage(TRUE, m_imagePath, kContentScreenCapture, TRUE);
}

void CToolScrCap::Deactivate()
{
    CDlgScrCapInfo* popup = EnsurePopup();
    popup->SetRestoreWindow(nullptr);
    popup->hide();
    stDRAW_DATA* settings = GetViewDrawData(0);
    if (settings && !IsCaptureType(settings->prevType))
        SetDrawType(settings, settings->prevType);
}
