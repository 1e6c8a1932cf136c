#include "uikit/StaticColorEx.h"

#include <QPainter>

#include "platform/ui/RectConvert.h"
#include "platform/ui/Window.h"
#include "uikit/ChildControl.h"
#include "uikit/SysColors.h"

namespace {

constexpr UINT kHorizontalBits = DT_CENTER | DT_RIGHT;
constexpr int kRoundCorner = 10;

}  // namespace

CStaticColorEx::CStaticColorEx() : m_clrText(GetSysColor(COLOR_WINDOWTEXT)) { hide(); }

BOOL CStaticColorEx::Create(const QString& text, DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    if (!parent)
        return FALSE;
    AttachChildControl(*this, style, rect, parent, id);
    setAttribute(Qt::WA_TransparentForMouseEvents, !(style & SS_NOTIFY));
    m_text = text;
    setVisible((style & WS_VISIBLE) != 0);
    m_created = true;
    return TRUE;
}

BOOL CStaticColorEx::DestroyWindow()
{
    if (!m_created)
        return FALSE;
    hide();
    setParent(nullptr);
    m_created = false;
    return TRUE;
}

void CStaticColorEx::SetTextAlign(int align)
{
    m_format &= ~kHorizontalBits;
    if (align == 0)
        m_format |= DT_LEFT;
    else if (align == 2)
        m_format |= DT_RIGHT;
    else
        m_format |= DT_CENTER;
    update();
}

void CStaticColorEx::SetMultiLine(BOOL multiLine)
{
    if (multiLine)
        m_format &= ~DT_SINGLELINE;
    else
        m_format |= DT_SINGLELINE;
    update();
}

void CStaticColorEx::SetTextColor(COLORREF colour)
{
    m_clrText = colour;
    update();
}

void CStaticColorEx::SetBackground(int frameKind, COLORREF fill, COLORREF border)
{
    m_frameKind = frameKind;
    m_fill.reset();
    m_border.reset();
    if (fill != CLR_NONE_KIT)
        m_fill = ToQColor(fill);
    if (border != CLR_NONE_KIT)
        m_border = ToQColor(border);
    update();
}

void CStaticColorEx::SetWindowText(const QString& text)
{
    m_text = text;
    // The label paints its text itself: a screen reader reads it as the label's name.
    setAccessibleName(text);
    RedrawParentArea(this);
}

void CStaticColorEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    if (m_clrText != CLR_NONE_KIT)
        painter.setPen(ToQColor(m_clrText));
    const QRect area = rect();
    if (m_frameKind == kFrameRound) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(m_border ? QPen(*m_border, 1) : QPen(Qt::NoPen));
        painter.setBrush(m_fill ? QBrush(*m_fill) : QBrush(Qt::NoBrush));
        painter.drawRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), kRoundCorner / 2.0, kRoundCorner / 2.0);
        painter.restore();
    } else if (m_frameKind == kFrameRect) {
        if (m_fill)
            painter.fillRect(area, *m_fill);
        if (m_border) {
            painter.save();
            painter.setPen(QPen(*m_border, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(area.adjusted(0, 0, -1, -1));
            painter.restore();
        }
    }
    RECT text{m_rcMargins.left, m_rcMargins.top, width() - m_rcMargins.right, height() - m_rcMargins.bottom};
    DrawText(painter, m_text, text, m_format | DT_WORDBREAK | DT_EXTERNALLEADING | DT_EDITCONTROL | DT_WORD_ELLIPSIS);
}
