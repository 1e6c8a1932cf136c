#include "uikit/BtnSkin.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/RectConvert.h"
#include "platform/ui/Window.h"
#include "uikit/ChildControl.h"
#include "uikit/DrawText.h"
#include "uikit/SkinTables.h"
#include "uikit/SysColors.h"

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr QPoint kOverlayAt(20, 20);

// The picture with its magenta pixels made transparent.
QImage MagentaTransparent(const QImage& picture)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((row[x] & 0xFFFFFF) == 0xFF00FF)
                row[x] = 0;
        }
    }
    return image;
}

}  // namespace

CBtnSkin::CBtnSkin()
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    m_stateColours = {face, face, face, face};
    hide();
    connect(this, &QAbstractButton::clicked, this, [this] { OnClicked(); });
}

CBtnSkin::~CBtnSkin() = default;

BOOL CBtnSkin::Create(const QString& text, DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    if (!parent)
        return FALSE;
    m_style = style;
    AttachChildButton(*this, text, style, rect, parent, id);
    if (!m_region.isEmpty())
        ApplyRegion();
    setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

void CBtnSkin::OnClicked() { NotifyParentCommand(this, BN_CLICKED); }

BOOL CBtnSkin::LoadBitmaps(UINT bitmapId, int frames, BOOL useRegion)
{
    if (frames < 1)
        return FALSE;
    const QImage strip = LoadBitmapResource(bitmapId);
    if (strip.isNull())
        return FALSE;
    m_bitmapId = bitmapId;
    m_frames = frames;
    m_useRegion = useRegion;
    m_frameWidth = strip.width() / frames;
    m_stripHeight = strip.height();
    m_region = QRegion();
    if (useRegion) {
        const QRegion shape = BitmapToRegion(strip, kMagenta) & QRegion(0, 0, m_frameWidth, m_stripHeight);
        const QRect box = shape.boundingRect();
        m_region = shape.translated(-box.topLeft());
        m_faceRect = RECT{0, 0, box.width(), box.height()};
    } else {
        m_faceRect = RECT{0, 0, m_frameWidth, m_stripHeight};
    }
    update();
    return TRUE;
}

void CBtnSkin::ApplyRegion()
{
    resize(m_faceRect.Width(), m_faceRect.Height());
    if (!m_region.isEmpty())
        setMask(m_region);
}

void CBtnSkin::SetToolTipText(const QString& text)
{
    if (!m_toolTip) {
        m_toolTip = std::make_unique<CToolTipCtrl>();
        m_toolTip->Create(this);
        m_toolTip->AddTool(text);
    } else {
        m_toolTip->UpdateTipText(text, 0);
    }
}

int CBtnSkin::StateIndexNow() const
{
    if (!isEnabled())
        return kDisabled;
    if (isDown() || isChecked())
        return kPressed;
    if (m_hovering)
        return kHover;
    return kNormal;
}

int CBtnSkin::FrameForState(int stateIndex) const
{
    // Rows: frame counts 1 to 4; columns: disabled, pressed, hover, normal.
    static constexpr int kFrames[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {2, 1, 0, 0}, {3, 2, 1, 0}};
    const int row = std::clamp(m_frames, 1, 4) - 1;
    return kFrames[row][std::clamp(stateIndex, 0, 3)];
}

QImage CBtnSkin::Strip() const
{
    if (m_bitmapId != 0)
        return LoadBitmapResource(m_bitmapId);
    QImage picture;
    if (!m_pictureFile.empty())
        LoadPictureFile(m_pictureFile, picture);
    return picture;
}

void CBtnSkin::DrawFace(QPainter& painter)
{
    const int state = StateIndexNow();
    const QRect face = platform::ToQRect(m_faceRect).isValid() ? platform::ToQRect(m_faceRect) : rect();
    QImage memory(face.size(), QImage::Format_ARGB32_Premultiplied);
    memory.fill(Qt::black);
    QPainter p(&memory);
    if (!m_region.isEmpty()) {
        p.save();
        p.setClipRegion(m_region);
        p.fillRect(memory.rect(), ToQColor(m_stateColours[static_cast<std::size_t>(state)]));
        p.restore();
    }
    const QImage strip = Strip();
    if (!strip.isNull() && m_frames >= 1) {
        const int frameWidth = strip.width() / m_frames;
        const QImage frame = strip.copy(FrameForState(state) * frameWidth, 0, frameWidth, strip.height());
        p.drawImage(QPoint(0, 0), MagentaTransparent(frame));
    }
    if (!text().isEmpty()) {
        p.setFont(font());
        p.setPen(ToQColor(m_clrText));
        RECT all{0, 0, width(), height()};
        const UINT lines = (m_style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER;
        DrawText(p, text(), all, DT_CENTER | lines);
    }
    if (m_overlayBitmapId != 0) {
        const QImage overlay = LoadBitmapResource(m_overlayBitmapId);
        if (!overlay.isNull())
            p.drawImage(kOverlayAt, MagentaTransparent(overlay));
    }
    p.end();
    painter.save();
    if (m_useRegion && !m_region.isEmpty())
        painter.setClipRegion(m_region.translated(face.topLeft()));
    painter.drawImage(face.topLeft(), memory);
    painter.restore();
    m_lastState = state;
}

void CBtnSkin::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawFace(painter);
}

void CBtnSkin::RecheckHover(const QPoint& at)
{
    if (!isEnabled()) {
        m_hovering = false;
        return;
    }
    if (rect().contains(at))
        OnMouseHover();
}

void CBtnSkin::OnMouseHover()
{
    if (!m_hoverArmed)
        return;
    m_hoverArmed = false;
    if (m_hovering)
        return;
    if (m_hoverNotifyWnd)
        platform::SendMessage(m_hoverNotifyWnd, m_hoverNotifyMsg, 0, reinterpret_cast<LPARAM>(m_hoverPayload));
    m_hovering = true;
    update();
}

void CBtnSkin::OnMouseLeave()
{
    if (m_hoverNotifyWnd) {
        if (QWidget* window = platform::FromHandle(m_hoverNotifyWnd))
            window->update();
    }
    m_hoverArmed = true;
    m_hovering = false;
    update();
}

void CBtnSkin::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    if (m_cursor)
        setCursor(*m_cursor);
    if (!m_buttonDown)
        RecheckHover(event->position().toPoint());
}

void CBtnSkin::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    OnMouseLeave();
}

void CBtnSkin::mousePressEvent(QMouseEvent* event)
{
    m_buttonDown = true;
    QAbstractButton::mousePressEvent(event);
}

void CBtnSkin::mouseReleaseEvent(QMouseEvent* event)
{
    m_buttonDown = false;
    QAbstractButton::mouseReleaseEvent(event);
    RecheckHover(event->position().toPoint());
}

void CBtnSkin::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_buttonDown)
        RecheckHover(event->position().toPoint());
    QAbstractButton::mouseMoveEvent(event);
}

void CBtnSkin::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }
