#include "uikit/ResizableDialogEx.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>

#include "platform/ui/Placement.h"
#include "platform/ui/RectConvert.h"
#include "uikit/NineGrid.h"
#include "uikit/SysColors.h"

namespace {

// The alignment bits of a label, as the style of a static control would hold them.
DWORD StaticAlignmentStyle(const QLabel* label)
{
    const Qt::Alignment align = label->alignment();
    if (align & Qt::AlignHCenter)
        return SS_CENTER;
    if (align & Qt::AlignRight)
        return SS_RIGHT;
    return SS_LEFT;
}

}  // namespace

CResizableDialogEx::CResizableDialogEx(UINT templateId, QWidget* parent)
    : QDialog(parent),
      MessageWindow(this),
      m_captionColour(GetSysColor(COLOR_WINDOWTEXT)),
      m_captionColour2(GetSysColor(COLOR_GRAYTEXT)),
      m_templateId(templateId)
{
}

CResizableDialogEx::~CResizableDialogEx() = default;

BOOL CResizableDialogEx::EnsureCreated()
{
    if (m_created)
        return TRUE;
    m_created = true;
    PreInitDialog();
    OnInitDialog();
    return TRUE;
}

int CResizableDialogEx::DoModal()
{
    EnsureCreated();
    const int result = platform::RunModal(*this, MakeModalRequest());
    DestroyWindow();
    return result;
}

BOOL CResizableDialogEx::Create()
{
    EnsureCreated();
    show();
    return TRUE;
}

BOOL CResizableDialogEx::CreateHidden() { return EnsureCreated(); }

void CResizableDialogEx::EndDialog(int result) { QDialog::done(result); }

BOOL CResizableDialogEx::DestroyWindow()
{
    if (!m_created)
        return FALSE;
    OnDestroy();
    hide();
    m_created = false;
    return TRUE;
}

platform::ModalRequest CResizableDialogEx::MakeModalRequest()
{
    platform::ModalRequest request;
    request.kind = platform::ModalRequest::Kind::Dialog;
    request.caption = windowTitle().toStdWString();
    return request;
}

void CResizableDialogEx::PreInitDialog() {}

BOOL CResizableDialogEx::OnInitDialog() { return TRUE; }

void CResizableDialogEx::OnOK() { EndDialog(IDOK); }

void CResizableDialogEx::OnCancel() { EndDialog(IDCANCEL); }

void CResizableDialogEx::accept() { OnOK(); }

void CResizableDialogEx::reject() { OnCancel(); }

BOOL CResizableDialogEx::OnCommand(WPARAM wParam, LPARAM)
{
    switch (LOWORD(wParam)) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    default: return FALSE;
    }
}

void CResizableDialogEx::OnDestroy() { m_toolTip.reset(); }

BOOL CResizableDialogEx::SetBackgroundBitmap(SkinBitmap bitmap, COLORREF colourKey)
{
    m_staticBrush.reset();
    m_clrKey = colourKey;
    BOOL result = TRUE;
    if (bitmap && bitmap->isNull()) {
        bitmap = nullptr;
        result = FALSE;
    }
    m_bitmap = bitmap;
    m_bitmapWidth = bitmap ? bitmap->width() : 0;
    m_bitmapHeight = bitmap ? bitmap->height() : 0;
    if (m_created) {
        ApplyCtlColors();
        update();
    }
    return result;
}

void CResizableDialogEx::SetBackgroundMode(int mode)
{
    m_drawMode = mode;
    if (mode == kModeFitWindow && m_bitmap)
        FitToBackground();
}

void CResizableDialogEx::SetNineGridRects(const RECT (&rects)[9])
{
    std::copy(std::begin(rects), std::end(rects), std::begin(m_nineRects));
}

void CResizableDialogEx::SetTitleFont(const std::optional<QFont>& font) { m_captionFont = font; }

void CResizableDialogEx::SetTitleTextColor(COLORREF colour, COLORREF secondColour)
{
    m_captionColour = colour;
    m_captionColour2 = secondColour;
}

void CResizableDialogEx::FitToBackground(RECT* out)
{
    resize(m_bitmapWidth, m_bitmapHeight);
    if (out)
        *out = RECT{0, 0, m_bitmapWidth, m_bitmapHeight};
}

BOOL CResizableDialogEx::SetAlpha(BYTE alpha)
{
    if (alpha != 0) {
        m_layered = TRUE;
        setWindowOpacity(alpha / 255.0);
        return TRUE;
    }
    // 0 is opaque: the window stops being layered and paints itself and its children again.
    m_layered = FALSE;
    setWindowOpacity(1.0);
    update();
    for (QWidget* child : findChildren<QWidget*>())
        child->update();
    return TRUE;
}

void CResizableDialogEx::EnableResize(BOOL enable)
{
    m_resizeEnabled = enable;
    if (enable)
        setMouseTracking(true);
}

void CResizableDialogEx::CenterWindow()
{
    platform::CenterInsideScreen(*this, parentWidget() ? parentWidget()->window() : nullptr);
}

void CResizableDialogEx::DrawBackground(QPainter& target)
{
    if (!m_bitmap)
        return;
    const int W = width();
    const int H = height();
    const int w = m_bitmapWidth;
    const int h = m_bitmapHeight;
    if (W <= 0 || H <= 0)
        return;
    QImage offscreen(W, H, QImage::Format_ARGB32_Premultiplied);
    offscreen.fill(Qt::transparent);
    QPainter memory(&offscreen);
    switch (m_drawMode) {
    case kModePlain:
    case kModeFitWindow:
        memory.drawImage(QPoint(0, 0), *m_bitmap, QRect(0, 0, W, H));
        break;
    case kModeTile:
        for (int y = 0; y < H && h > 0; y += h)
            for (int x = 0; x < W && w > 0; x += w)
                memory.drawImage(QPoint(x, y), *m_bitmap);
        break;
    case kModeCentre:
        memory.drawImage(QPoint((W - w) / 2, (H - h) / 2), *m_bitmap);
        break;
    case kModeStretch:
        memory.drawImage(QRect(0, 0, W, H), *m_bitmap);
        break;
    case kModeNineGrid:
        DrawNineGrid(memory, *m_bitmap, m_nineRects, W, H);
        break;
    default:
        break;
    }
    memory.end();
    target.drawImage(QPoint(0, 0), offscreen);
}

void CResizableDialogEx::DrawCaption(QPainter& painter)
{
    const QString text =
        m_captionText.empty() ? windowTitle() : QString::fromStdWString(m_captionText);
    if (text.isEmpty())
        return;
    painter.save();
    if (m_captionFont)
        painter.setFont(*m_captionFont);
    painter.setPen(ToQColor(m_captionColour));
    RECT r = m_rcCaption;
    DrawText(painter, text, r, m_captionFormat | DT_SINGLELINE | DT_VCENTER | DT_WORD_ELLIPSIS);
    painter.restore();
}

BOOL CResizableDialogEx::OnEraseBkgnd(QPainter& painter)
{
    if (m_bitmap)
        DrawBackground(painter);
    DrawCaption(painter);
    return TRUE;
}

void CResizableDialogEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    OnEraseBkgnd(painter);
}

std::optional<QColor> CResizableDialogEx::OnCtlColor(QWidget* child, UINT ctlColor)
{
    if (!m_bitmap || ctlColor != CTLCOLOR_STATIC || !child)
        return std::nullopt;
    if (qobject_cast<QSlider*>(child))  // a trackbar paints its own background
        return std::nullopt;
    const auto* label = qobject_cast<QLabel*>(child);
    if (!label || (StaticAlignmentStyle(label) & 0x7) == 0)
        return std::nullopt;
    return m_staticBrush;
}

void CResizableDialogEx::ApplyCtlColor(QWidget* child)
{
    if (!qobject_cast<QLabel*>(child) && !qobject_cast<QSlider*>(child))
        return;
    const std::optional<QColor> brush = OnCtlColor(child, CTLCOLOR_STATIC);
    child->setAutoFillBackground(brush.has_value());
    if (brush) {
        QPalette palette = child->palette();
        palette.setColor(child->backgroundRole(), *brush);
        child->setPalette(palette);
    }
}

void CResizableDialogEx::ApplyCtlColors()
{
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        ApplyCtlColor(child);
}

bool CResizableDialogEx::event(QEvent* event)
{
    if (event->type() == QEvent::ChildPolished) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            ApplyCtlColor(child);
    }
    return QDialog::event(event);
}

void CResizableDialogEx::showEvent(QShowEvent* event)
{
    ApplyCtlColors();
    QDialog::showEvent(event);
}

void CResizableDialogEx::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    WindowProc(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width(), height()));
}

bool CResizableDialogEx::DispatchMouse(UINT message, QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (message == WM_LBUTTONDOWN) {
        m_leftDown = true;
        m_lastPressGlobal = event->globalPosition().toPoint();
    } else if (message == WM_LBUTTONUP) {
        m_leftDown = false;
    }
    if (m_captionMoving && message == WM_MOUSEMOVE) {
        move(m_moveStartPos + (event->globalPosition().toPoint() - m_moveStartCursor));
        return true;
    }
    if (m_captionMoving && message == WM_LBUTTONUP) {
        m_captionMoving = false;
        return true;
    }
    return WindowProc(message, 0, MAKELPARAM(at.x(), at.y())) != 0;
}

void CResizableDialogEx::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !DispatchMouse(WM_LBUTTONDOWN, event))
        QDialog::mousePressEvent(event);
}

void CResizableDialogEx::mouseMoveEvent(QMouseEvent* event)
{
    if (!DispatchMouse(WM_MOUSEMOVE, event))
        QDialog::mouseMoveEvent(event);
}

void CResizableDialogEx::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !DispatchMouse(WM_LBUTTONUP, event))
        QDialog::mouseReleaseEvent(event);
}

void CResizableDialogEx::keyPressEvent(QKeyEvent* event)
{
    // A dialog used as a child panel of another window never ends on a key: Enter and
    // Esc go on to the window it sits in, which decides what they do there.
    const bool endKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                        event->key() == Qt::Key_Escape;
    if (endKey && !isWindow()) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            OnOK();
            return;
        }
        break;
    case Qt::Key_Escape:
        OnCancel();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

LRESULT CResizableDialogEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Tooltips see the mouse themselves: the tooltip control watches its owner.
    if (m_resizeEnabled && (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)) {
        if (TrackEdges(message, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
            return 1;
    }
    switch (message) {
    case WM_COMMAND:
        OnCommand(wParam, lParam);
        return 0;
    case WM_NCLBUTTONDOWN:
        // A press on the caption (or what a derived dialog treats as one) drags the
        // window while the button stays down.
        if (static_cast<int>(wParam) == HTCAPTION && m_leftDown) {
            m_captionMoving = true;
            m_moveStartCursor = m_lastPressGlobal;
            m_moveStartPos = pos();
        }
        return 0;
    default:
        return 0;
    }
}

BOOL CResizableDialogEx::TrackEdges(UINT message, POINT point)
{
    if (message == WM_MOUSEMOVE && m_dragHit == -1) {
        const SizingZone zone = HitTestZone(WindowRectInClient(*this), point);
        m_hoverHit = zone.hit;
        m_hoverCursor = zone.cursor;
        if (m_hoverHit != -1)
            setCursor(SizingCursorShape(m_hoverCursor));
        else
            unsetCursor();
        return FALSE;
    }
    if (message == WM_LBUTTONDOWN) {
        if (m_hoverHit < HTLEFT || m_hoverHit > HTBOTTOMRIGHT)
            return FALSE;
        // The press is taken by this window, so the mouse stays with it until release.
        m_dragHit = m_hoverHit;
        m_hoverHit = -1;
        m_frameDrawn = FALSE;
        m_trackRect = WindowRectInClient(*this);
        setCursor(SizingCursorShape(m_hoverCursor));
        return TRUE;
    }
    if (m_dragHit == -1)
        return FALSE;
    if (message == WM_MOUSEMOVE) {
        if (m_frameDrawn)
            ShowTrackingFrame(false);
        m_frameDrawn = TRUE;
        m_trackRect = ApplyDrag(m_trackRect, m_dragHit, point, m_minWidth, m_minHeight);
        ShowTrackingFrame(true);
        return TRUE;
    }
    if (message == WM_LBUTTONUP) {
        unsetCursor();
        m_dragHit = -1;
        m_frameDrawn = FALSE;
        m_hoverCursor = 0;
        ShowTrackingFrame(false);
        // An odd width or height loses its last pixel.
        RECT& t = m_trackRect;
        if (t.Width() % 2 != 0)
            t.right -= 1;
        if (t.Height() % 2 != 0)
            t.bottom -= 1;
        MoveWindowTo(*this, t);
        return TRUE;
    }
    return FALSE;
}

void CResizableDialogEx::ShowTrackingFrame(bool show)
{
    if (!show) {
        if (m_frame)
            m_frame->hide();
        return;
    }
    if (!m_frame)
        m_frame = std::make_unique<CSizingFrame>();
    m_frame->ShowFor(*this, m_trackRect);
}
