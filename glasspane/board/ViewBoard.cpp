#include "glasspane/board/ViewBoard.h"

#include <QApplication>
#include <QColorDialog>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

#include "glasspane/board/DeskMessages.h"
#include "glasspane/board/DlgBoardContainer.h"
#include "glasspane/board/TextTool.h"
#include "glasspane/board/ToolObj.h"
#include "glasspane/model/DataContents.h"
#include "glasspane/model/DataContentsItem.h"
#include "glasspane/model/DataView.h"
#include "glasspane/model/DeskDrawTypes.h"
#include "platform/MulDiv.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/RectConvert.h"
#include "slatehall/engine/canvas/PageScaler.h"
#include "slatehall/engine/canvas/ZoomMapping.h"
#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/tools/ToolCursors.h"
#include "slatehall/engine/tools/popups/DlgDocTextFont.h"
#include "uikit/WinUser.h"

namespace glasspane {

namespace {

constexpr UINT_PTR kRepaintTimer = 1;
constexpr UINT kRepaintDelayMs = 300;
constexpr int kBorderWidth = 6;
constexpr COLORREF kBorderColour = 0x404040;

UINT MouseFlags(const QMouseEvent& event)
{
    return (event.buttons() & Qt::LeftButton) ? kMouseLeftButton : 0;
}

POINT ClientPoint(const QMouseEvent& event)
{
    const QPoint p = event.position().toPoint();
    return {p.x(), p.y()};
}

// The masking colour becomes see-through: the host shows there.
void ClearMaskingPixels(QImage& frame)
{
    const QRgb key = ToQColor(kMaskingColor).rgb();
    for (int y = 0; y < frame.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            if (line[x] == key)
                line[x] = 0;
        }
    }
}

// The page pixels from `pageTopLeft` on into `frame` (an RGB32 page into a premultiplied
// frame): the masking colour and the area beyond the page become alpha 0.
void CopyPageSeeThrough(const QImage& page, QPoint pageTopLeft, QImage& frame)
{
    const QRgb key = ToQColor(kMaskingColor).rgb();
    const int left = std::max(0, -pageTopLeft.x());
    const int right = std::clamp(page.width() - pageTopLeft.x(), left, frame.width());
    for (int y = 0; y < frame.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(frame.scanLine(y));
        const int py = pageTopLeft.y() + y;
        if (py < 0 || py >= page.height() || left >= right) {
            std::fill(out, out + frame.width(), 0);
            continue;
        }
        const auto* in = reinterpret_cast<const QRgb*>(page.constScanLine(py)) + pageTopLeft.x();
        std::fill(out, out + left, 0);
        for (int x = left; x < right; ++x)
            out[x] = in[x] == key ? 0 : in[x];
        std::fill(out + right, out + frame.width(), 0);
    }
}

QTransform PageToClient(const DeskZoomMapping& m)
{
    QTransform t;
    t.scale(m.zoomX / 100.0, m.zoomY / 100.0);
    t.translate(-m.originX, -m.originY);
    return t;
}

}  // namespace

CViewBoard::CViewBoard(QWidget* parent) : CDFVView(parent), MessageWindow(this)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_NoSystemBackground);
}

CViewBoard::~CViewBoard()
{
    ForgetCanvasInTools(this);
    m_page = nullptr;
    m_drawing = nullptr;
}

void CViewBoard::OnInitialUpdate() { m_initialUpdate = true; }

void CViewBoard::SetPageData(CDataView* view)
{
    m_dataView = view;
    m_pages = view ? view->Contents() : nullptr;
}

void CViewBoard::InitBoardView(CDlgBoardContainer* container, const std::wstring& boardId,
                               const std::wstring& boardName)
{
    m_container = container;
    m_boardId = boardId;
    m_boardName = boardName;
    m_drawData = glasspane::GetDrawData();  // the module's record, not this accessor
    if (m_pages) {
        if (m_pages->Count() == 0) {
            const std::wstring name = m_pages->NextWhiteboardPageName();
            if (!name.empty())
                m_page = m_pages->AddItem(kKindWhiteboard, name, L"Whiteboard_" + name);
        } else {
            m_page = m_pages->At(0);
        }
    }
    if (!m_page)
        return;
    m_page->EnsurePageBuffers();
    m_drawing = m_page->GetPageDrawing();
    if (m_drawing)
        m_drawing->NotifyUndoStatus();
    if (m_page->IsRefreshMarked()) {
        m_page->SetRefreshMark(FALSE);
        RefreshPageBuffer(nullptr);
    }
    InvalidateAll();
    platform::SetTimer(GetSafeHwnd(), kRepaintTimer, kRepaintDelayMs);
}

void CViewBoard::ReleaseBoardView()
{
    delete m_fontBar.data();
    m_fontBarShown = false;
    m_page = nullptr;
    m_drawing = nullptr;
    m_pages = nullptr;
    m_dataView = nullptr;
    RemoveDataView(m_boardId);
}

bool CViewBoard::HasWorkBuffer() const { return m_page && m_page->WorkBuffer(); }

QImage* CViewBoard::GetPageBaseDC() const { return m_page ? m_page->BaseBuffer() : nullptr; }
QImage* CViewBoard::GetPageSavedDC() const { return m_page ? m_page->SavedBuffer() : nullptr; }
QImage* CViewBoard::GetPageWorkDC()
{
    RenderPendingObjects();
    return m_page ? m_page->WorkBuffer() : nullptr;
}

bool CViewBoard::InsidePage(POINT p) const
{
    const QImage* work = m_page ? m_page->WorkBuffer() : nullptr;
    return work && work->rect().contains(p.x, p.y);
}

const DeskZoomMapping& CViewBoard::PrepareMapping()
{
    const QImage* work = m_page ? m_page->WorkBuffer() : nullptr;
    if (!work || !m_drawData)
        return m_mapping;
    m_mapping = ComputeDeskZoom(width(), height(), work->size(), m_drawData->zoom);
    if (ScrollResetNeeded(width(), height(), m_mapping, m_lastScaled))
        platform::PostMessage(GetSafeHwnd(), UM_RESET_SCROLL, 0, 0);
    return m_mapping;
}

POINT CViewBoard::ClientToDoc(POINT client) { return DeskClientToDoc(PrepareMapping(), client); }
POINT CViewBoard::DocToClient(POINT page) { return DeskDocToClient(PrepareMapping(), page); }

RECT CViewBoard::DocToClientRect(const RECT& page)
{
    const POINT a = DocToClient({page.left, page.top});
    const POINT b = DocToClient({page.right, page.bottom});
    return NormalizeRect({a.x, a.y, b.x, b.y});
}

bool CViewBoard::InvalidateObject(const CDrawObj* obj)
{
    if (!obj)
        return false;
    RECT r = DocToClientRect(obj->GetRect());
    r = {r.left - 4 - 10, r.top - 5 - 10, r.right + 5 + 10, r.bottom + 4 + 10};
    update(platform::ToQRect(r));
    return true;
}

void CViewBoard::InvalidateDocRect(const RECT& page) { update(platform::ToQRect(DocToClientRect(page))); }

void CViewBoard::InvalidateAll() { update(); }

void CViewBoard::AddObject(std::unique_ptr<CDrawObj> obj)
{
    if (!obj || !m_drawing || !m_page)
        return;
    m_page->AddObject(std::move(obj));
}

void CViewBoard::AddLiveObject(CDrawObj* obj)
{
    if (obj)
        m_live.push_back(obj);
}

void CViewBoard::RemoveLiveObject(CDrawObj* obj)
{
    const auto it = std::find(m_live.begin(), m_live.end(), obj);
    if (it != m_live.end())
        m_live.erase(it);
}

void CViewBoard::RefreshPageBuffer(const CDrawObj* obj)
{
    if (!m_page || !m_page->BaseBuffer() || !m_page->RestoreWorkBuffer())
        return;
    m_renderObjects = true;
    if (obj)
        InvalidateObject(obj);
    else
        InvalidateAll();
}

void CViewBoard::RenderPendingObjects()
{
    if (!m_renderObjects || !HasWorkBuffer())
        return;
    m_renderObjects = false;
    QPainter dc(m_page->WorkBuffer());
    m_page->DrawPageObjects(dc);
}

void CViewBoard::PaintClient(QPainter& target, const QRect& update)
{
    if (update.isEmpty())
        return;
    if (!HasWorkBuffer()) {
        target.fillRect(update, Qt::white);
        return;
    }
    RenderPendingObjects();
    const DeskZoomMapping& m = PrepareMapping();
    const QImage& work = *m_page->WorkBuffer();

    if (m_frame.size() != update.size())
        m_frame = QImage(update.size(), QImage::Format_ARGB32_Premultiplied);
    QImage& frame = m_frame;
    // At 100 the page is copied 1:1 with its see-through pixels cleared on the way, the
    // one pass over the frame a pen move costs; other zooms clear them afterwards.
    const bool oneToOne = m.effectiveZoom == 100 && work.format() == QImage::Format_RGB32;
    if (oneToOne)
        CopyPageSeeThrough(work, update.topLeft() + QPoint(m.originX, m.originY), frame);
    else
        frame.fill(ToQColor(kMaskingColor));
    QPainter dc(&frame);
    dc.translate(-update.topLeft());
    dc.setTransform(PageToClient(m), true);
    if (oneToOne) {
        // copied above
    } else if (m.effectiveZoom == 100) {
        const QRect logical = QRect(update.topLeft(), update.size()).translated(m.originX, m.originY);
        dc.drawImage(logical.topLeft(), work, logical.intersected(work.rect()));
    } else if (m.zoomX == m.zoomY) {
        // The page scaled at the zoom: scaled-space pixel X shows at client X minus the
        // origin's scaled offset.
        using platform::MulDiv;
        const QPoint shift(MulDiv(m.originX, m.zoomX, 100), MulDiv(m.originY, m.zoomY, 100));
        const QRect scaledPage(0, 0, MulDiv(work.width(), m.zoomX, 100), MulDiv(work.height(), m.zoomY, 100));
        const QRect area = update.translated(shift).intersected(scaledPage);
        if (!area.isEmpty()) {
            QImage scaled(area.size(), QImage::Format_RGB32);
            ResamplePage(work, m.zoomX, InterpolationForZoom(m.zoomX), area, scaled, area.topLeft());
            dc.save();
            dc.resetTransform();
            dc.drawImage(area.topLeft() - shift - update.topLeft(), scaled);
            dc.restore();
        }
    } else {
        dc.setRenderHint(QPainter::SmoothPixmapTransform, true);
        dc.drawImage(0, 0, work);
    }
    QPen border(ToQColor(kBorderColour), kBorderWidth);
    border.setCapStyle(Qt::FlatCap);
    dc.setPen(border);
    const int right = work.width();
    const int bottom = work.height();
    dc.drawLine(right, 7, right, bottom);
    dc.drawLine(7, bottom, right, bottom);
    for (CDrawObj* obj : m_live)
        obj->Draw(dc, m_page);
    dc.end();
    if (!oneToOne || !m_live.empty())
        ClearMaskingPixels(frame);
    target.drawImage(update.topLeft(), frame);
}

QImage CViewBoard::RenderClient()
{
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    PaintClient(p, rect());
    return image;
}

void CViewBoard::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    for (const QRect& r : event->region())
        PaintClient(p, r);
}

void CViewBoard::SetViewCursor(int cursorId)
{
    if (cursorId == m_cursor)
        return;
    m_cursor = cursorId;
    setCursor(ToolCursor(cursorId));
}

bool CViewBoard::PassesThrough(POINT client)
{
    if (!m_drawData || m_drawData->type != DRAW_NONE || !HasWorkBuffer())
        return false;
    const POINT p = ClientToDoc(client);
    return InsidePage(p) ? PixelToColorRef(m_page->WorkBuffer()->pixel(p.x, p.y)) == kMaskingColor : true;
}

void CViewBoard::ForwardToBeneath(QMouseEvent* event)
{
    QWidget* beneath = m_beneath.data();
    if (!beneath)
        return;
    const QPointF global = event->globalPosition();
    QMouseEvent forwarded(event->type(), beneath->mapFromGlobal(global), global, event->button(), event->buttons(),
                          event->modifiers());
    QApplication::sendEvent(beneath, &forwarded);
}

void CViewBoard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton)
        return;  // swallowed
    if (event->button() != Qt::LeftButton) {
        CDFVView::mousePressEvent(event);
        return;
    }
    if (!m_pickMode && PassesThrough(ClientPoint(*event))) {
        // The press belongs to the window beneath the board, as do its moves and release.
        QWidget* host = m_container ? m_container->parentWidget() : nullptr;
        if (host) {
            m_container->setAttribute(Qt::WA_TransparentForMouseEvents, true);
            m_beneath = host->childAt(host->mapFromGlobal(event->globalPosition().toPoint()));
            m_container->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            if (!m_beneath)
                m_beneath = host;
            ForwardToBeneath(event);
        }
        return;
    }
    OnLButtonDown(MouseFlags(*event), ClientPoint(*event));
}

void CViewBoard::mouseMoveEvent(QMouseEvent* event)
{
    if (m_beneath) {
        ForwardToBeneath(event);
        return;
    }
    OnMouseMove(MouseFlags(*event), ClientPoint(*event));
}

void CViewBoard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        CDFVView::mouseReleaseEvent(event);
        return;
    }
    if (m_beneath) {
        ForwardToBeneath(event);
        m_beneath = nullptr;
        return;
    }
    OnLButtonUp(MouseFlags(*event), ClientPoint(*event));
}

void CViewBoard::OnLButtonDown(UINT flags, POINT client)
{
    if (m_pickMode) {
        m_pickMode = false;
        PickBackground(client);
        // After a pick, the cursor of the current tool comes back with the next move.
        SetViewCursor(kCursorArrow);
        return;
    }
    if (!HasWorkBuffer()) {
        SetViewCursor(kCursorArrow);
        return;
    }
    if (m_pressedButton != 0)
        return;
    if (!InsidePage(ClientToDoc(client))) {
        SetViewCursor(kCursorArrow);
        return;
    }
    m_buttonHeld = true;
    m_pressedButton = 1;
    setFocus(Qt::MouseFocusReason);
    if (CToolObj* tool = CurrentTool(m_drawData))
        tool->OnLButtonDown(*this, flags | kMouseLeftButton, client);
}

void CViewBoard::OnMouseMove(UINT flags, POINT client)
{
    if (m_pickMode) {
        SetViewCursor(kCursorPickBackground);
        return;
    }
    if (!HasWorkBuffer()) {
        SetViewCursor(kCursorArrow);
        return;
    }
    if (!InsidePage(ClientToDoc(client))) {
        SetViewCursor(kCursorArrow);
        return;
    }
    if (CToolObj* tool = CurrentTool(m_drawData))
        tool->OnMouseMove(*this, flags, client);
}

void CViewBoard::OnLButtonUp(UINT flags, POINT client)
{
    if (m_pickMode) {
        m_pickMode = false;
        return;
    }
    if (CToolObj* tool = CurrentTool(m_drawData))
        tool->OnLButtonUp(*this, flags, client);
    m_buttonHeld = false;
    m_pressedButton = 0;
}

void CViewBoard::PickBackground(POINT client)
{
    if (!HasWorkBuffer() || !m_container)
        return;
    const POINT p = ClientToDoc(client);
    if (!InsidePage(p))
        return;
    const COLORREF colour = PixelToColorRef(m_page->WorkBuffer()->pixel(p.x, p.y));
    platform::SendMessage(m_container->GetSafeHwnd(), UM_BOARD_BACKCOLOR, colour, 1);
}

void CViewBoard::OpenColourDialog()
{
    if (!m_page || !m_container)
        return;
    QColorDialog dialog(ToQColor(m_page->BackgroundColor()), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);  // the same dialog on every desktop
    if (platform::RunModal(dialog) != QDialog::Accepted)
        return;
    const QColor chosen = dialog.selectedColor();
    platform::SendMessage(m_container->GetSafeHwnd(), UM_BOARD_BACKCOLOR,
                          RGB(chosen.red(), chosen.green(), chosen.blue()), 1);
}

void CViewBoard::focusOutEvent(QFocusEvent* event)
{
    if (m_buttonHeld) {
        const QPoint at = mapFromGlobal(QCursor::pos());
        platform::SendMessage(GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(at.x(), at.y()));
    }
    CDFVView::focusOutEvent(event);
}

CDlgDocTextFont* CViewBoard::FontBar() const { return m_fontBar.data(); }

void CViewBoard::PlaceFontBar()
{
    if (m_fontBar && m_fontBarShown)
        m_fontBar->setGeometry(0, 0, width(), m_fontBar->height());
}

void CViewBoard::ShowFontBar(int showCommand)
{
    if (!m_fontBar) {
        auto* text = static_cast<CToolText*>(FindTool(DRAW_TEXT));
        m_fontBar = new CDlgDocTextFont(text, this);
        m_fontBar->hide();
    }
    m_fontBarShown = showCommand == kShowWindow;
    PlaceFontBar();
    m_fontBar->setVisible(m_fontBarShown);
    if (m_fontBarShown)
        m_fontBar->raise();
}

void CViewBoard::resizeEvent(QResizeEvent* event)
{
    CDFVView::resizeEvent(event);
    PlaceFontBar();
}

void CViewBoard::OnShowWindow(bool shown)
{
    if (m_drawData && m_drawData->type == DRAW_TEXT && m_fontBarShown) {
        // Showing or hiding ends the text being typed, as a click would.
        if (auto* text = static_cast<CToolText*>(FindTool(DRAW_TEXT))) {
            const POINT at = text->LastPoint();
            OnLButtonDown(kMouseLeftButton, at);
            OnLButtonUp(0, at);
        }
    }
    if (!shown || !HasWorkBuffer())
        SetViewCursor(kCursorArrow);
}

void CViewBoard::showEvent(QShowEvent* event)
{
    CDFVView::showEvent(event);
    OnShowWindow(true);
}

void CViewBoard::hideEvent(QHideEvent* event)
{
    OnShowWindow(false);
    CDFVView::hideEvent(event);
}

LRESULT CViewBoard::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case UM_RESET_SCROLL:
        return 1;  // the canvas never scrolls: its scroll sizes are always empty
    case WM_TIMER:
        if (wParam == kRepaintTimer) {
            platform::KillTimer(GetSafeHwnd(), kRepaintTimer);
            InvalidateAll();
        }
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(0, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ID_BACKGROUND_COLOUR:
            OpenColourDialog();
            return 0;
        case ID_PICK_BACKGROUND:
            m_pickMode = true;
            return 0;
        default:
            return 0;
        }
    default:
        return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

}  // namespace glasspane
