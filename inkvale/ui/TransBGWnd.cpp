#include "inkvale/ui/TransBGWnd.h"

#include <QPainter>

#include "inkvale/ui/DrawBitmapNineGrid.h"
#include "uikit/DrawText.h"
#include "uikit/SysColors.h"

CTransBGWnd::CTransBGWnd() : m_clrCaption(GetSysColor(COLOR_WINDOWTEXT)) {}

void CTransBGWnd::SetBackground(SkinBitmap bitmap, const RECT& margins)
{
    m_bitmap = bitmap;
    m_rcMargins = margins;
    update();
}

void CTransBGWnd::SetWindowText(const QString& text)
{
    m_text = text;
    update();
}

void CTransBGWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const RECT client{0, 0, width(), height()};
    if (m_bitmap && !m_bitmap->isNull()) {
        DrawBitmapNineGrid(RECT{0, 0, m_bitmap->width(), m_bitmap->height()}, m_rcMargins, painter, *m_bitmap, client);
        const RECT& in = m_rcFillInsets;
        if (in.left > 0 || in.top > 0 || in.right > 0 || in.bottom > 0) {
            const QRect fill(QPoint(std::max<LONG>(in.left, 0), std::max<LONG>(in.top, 0)),
                             QPoint(width() - std::max<LONG>(in.right, 0) - 1, height() - std::max<LONG>(in.bottom, 0) - 1));
            painter.fillRect(fill, ToQColor(m_clrFill));
        }
    } else {
        painter.fillRect(rect(), ToQColor(m_clrFill));
    }
    if (m_text.isEmpty())
        return;
    if (m_captionFont)
        painter.setFont(*m_captionFont);
    painter.setPen(ToQColor(m_clrCaption));
    RECT band{m_rcMargins.left, 0, width(), m_rcMargins.top};
    DrawText(painter, m_text, band, DT_SINGLELINE | DT_VCENTER);
}
