#include "uikit/GdipButtonStyle.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/RectConvert.h"
#include "platform/ui/Window.h"
#include "uikit/ChildControl.h"
#include "uikit/DrawText.h"
#include "uikit/SysColors.h"

CGdipButtonStyle::CGdipButtonStyle()
    : m_clrText(GetSysColor(COLOR_WINDOWTEXT)), m_clrTextDisabled(GetSysColor(COLOR_GRAYTEXT))
{
    hide();
    connect(this, &QAbstractButton::clicked, this, [this] { OnClicked(); });
}

void CGdipButtonStyle::OnClicked() { NotifyParentCommand(this, BN_CLICKED); }

std::vector<QImage> SplitStrip(const QImage& strip, int frames)
{
    std::vector<QImage> images;
    if (strip.isNull() || frames < 1)
        return images;
    const int frameWidth = strip.width() / frames;
    const QImage source = strip.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < frames; ++i)
        images.push_back(source.copy(i * frameWidth, 0, frameWidth, source.height()));
    return images;
}

CGdipButtonStyle::~CGdipButtonStyle() = default;

BOOL CGdipButtonStyle::Create(const QString& text, DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    if (!parent)
        return FALSE;
    if (!(style & (BS_TOP | BS_BOTTOM)))
        style |= BS_VCENTER;
    if (!(style & (BS_LEFT | BS_RIGHT)))
        style |= BS_CENTER;
    m_style = style;
    AttachChildButton(*this, text, style, rect, parent, id);
    setVisible((style & WS_VISIBLE) != 0);
    m_created = true;
    return TRUE;
}

BOOL CGdipButtonStyle::CreateEx(DWORD, const QString& text, DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    return Create(text, style, rect, parent, id);
}

BOOL CGdipButtonStyle::CreateEx(DWORD exStyle, const QString& text, DWORD style, int x, int y, int width, int height,
                                QWidget* parent, UINT id)
{
    return CreateEx(exStyle, text, style, RECT{x, y, x + width, y + height}, parent, id);
}

BOOL CGdipButtonStyle::DestroyWindow()
{
    if (!m_created)
        return FALSE;
    m_images.clear();
    m_toolTip.reset();
    m_backgroundBrush.reset();
    m_bDimmed = false;
    m_hovering = false;
    hide();
    setParent(nullptr);
    m_created = false;
    return TRUE;
}

void CGdipButtonStyle::SetImage(SkinBitmap strip, int frames)
{
    m_frames = frames;
    if (!strip || strip->isNull())
        return;
    m_stripSize = strip->size();
    m_images = SplitStrip(*strip, frames);
    if (m_created)
        RedrawParentArea();
}

void CGdipButtonStyle::SizeToImage()
{
    if (m_frames >= 1 && static_cast<int>(m_images.size()) == m_frames)
        resize(m_stripSize.width() / m_frames, m_stripSize.height());
    else
        resize(0, 0);
}

void CGdipButtonStyle::SetToolTipText(const QString& text)
{
    if (m_toolTip)
        return;
    m_toolTip = std::make_unique<CToolTipCtrl>();
    m_toolTip->Create(this);
    m_toolTip->AddTool(text, {}, static_cast<UINT>(platform::GetDlgCtrlID(this)));
}

void CGdipButtonStyle::UpdateToolTipText(const QString& text)
{
    if (!m_toolTip)
        return;
    const auto id = static_cast<UINT>(platform::GetDlgCtrlID(this));
    m_toolTip->DelTool(id);
    m_toolTip->AddTool(text, {}, id);
}

void CGdipButtonStyle::RedrawParentArea() { ::RedrawParentArea(this); }

void CGdipButtonStyle::SetWindowText(const QString& text)
{
    setText(text);
    RedrawParentArea();
}

void CGdipButtonStyle::SetTextColors(COLORREF text, COLORREF disabledText)
{
    m_clrText = text;
    m_clrTextDisabled = disabledText;
}

void CGdipButtonStyle::SetTextMargin(int cx, int cy) { SetTextMargins(cx, cy, cx, cy); }

void CGdipButtonStyle::SetTextMargins(int left, int top, int right, int bottom)
{
    m_rcTextMargins = RECT{left, top, right, bottom};
}

void CGdipButtonStyle::SetBackgroundBrush(std::optional<QColor> brush) { m_backgroundBrush = std::move(brush); }

int CGdipButtonStyle::DrawState() const
{
    int state = kStateNormal;
    if (m_nToggledOn || isChecked())
        state = m_nToggledState;
    if (m_nForcedState != 0)
        state = m_nForcedState;
    if (!isEnabled())
        state = kStateDisabled;
    else if (isDown())
        state = kStatePressed;
    else if (m_hovering)
        state = kStateHover;
    return state;
}

int CGdipButtonStyle::FrameForState(int state) const
{
    if (m_frames == 1)
        return 0;
    if (m_bDimmed && (state == kStateHover || state == kStateNormal))
        return 3;
    switch (state) {
    case kStateDisabled: return 3;
    case kStatePressed: return 2;
    case kStateHover: return 1;
    default: return 0;
    }
}

void CGdipButtonStyle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_backgroundBrush)
        painter.fillRect(rect(), *m_backgroundBrush);
    const int state = DrawState();
    if (m_clrFill != 0xFFFFFFFF)
        painter.fillRect(rect(), ToQColor(m_clrFill));
    if (m_frames >= 1 && static_cast<int>(m_images.size()) == m_frames) {
        const int frame = FrameForState(state);
        if (frame < static_cast<int>(m_images.size())) {
            const QImage& image = m_images[static_cast<std::size_t>(frame)];
            const QPoint at = m_bImageTopLeft
                                  ? QPoint(0, 0)
                                  : QPoint((width() - image.width()) / 2, (height() - image.height()) / 2);
            painter.drawImage(at, image);
        }
    }
    if (text().isEmpty())
        return;
    RECT area{m_rcTextMargins.left, m_rcTextMargins.top, width() - m_rcTextMargins.right,
              height() - m_rcTextMargins.bottom};
    UINT format = DT_EDITCONTROL | DT_WORDBREAK;
    const DWORD horizontal = m_style & BS_CENTER;
    if (horizontal == BS_CENTER)
        format |= DT_CENTER;
    else if (horizontal == BS_RIGHT)
        format |= DT_RIGHT;
    const DWORD vertical = m_style & BS_VCENTER;
    painter.setFont(font());
    painter.setPen(ToQColor(state == kStateDisabled ? m_clrTextDisabled : m_clrText));
    if (m_style & BS_MULTILINE) {
        if (vertical == BS_VCENTER) {
            const RECT block = CalcTextRect(font(), text(), area, format);
            area.top += (area.Height() - block.Height()) / 2;
        }
    } else {
        format |= DT_SINGLELINE;
        if (vertical == BS_VCENTER)
            format |= DT_VCENTER;
        else if (vertical == BS_BOTTOM)
            format |= DT_BOTTOM;
    }
    DrawText(painter, text(), area, format);
}

void CGdipButtonStyle::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    if (isEnabled() && !m_hovering) {
        m_hovering = true;
        RedrawParentArea();
    }
}

void CGdipButtonStyle::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    RedrawParentArea();
}

void CGdipButtonStyle::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_bPassDoubleClicks) {
        mousePressEvent(event);
        return;
    }
    event->accept();
    NotifyParentCommand(this, BN_DOUBLECLICKED);
}

void CGdipButtonStyle::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        RedrawParentArea();
}

