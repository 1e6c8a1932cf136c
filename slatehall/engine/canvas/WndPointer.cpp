#include "slatehall/engine/canvas/WndPointer.h"

#include <QPainter>
#include <QRegion>

#include "platform/ui/Window.h"

CWndPointer::CWndPointer(QWidget* canvas) : QWidget(canvas)
{
    platform::SetDlgCtrlID(this, kControlId);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(kSize, kSize);
    m_dot = {0, 0, kSize - 2, kSize - 2};
    setMask(QRegion(0, 0, kSize, kSize, QRegion::Ellipse));
    raise();
    show();
}

void CWndPointer::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.setRenderHint(QPainter::Antialiasing);
    dc.setPen(Qt::NoPen);
    dc.setBrush(QColor(255, 0, 0));
    dc.drawEllipse(QRectF(m_dot.left, m_dot.top, m_dot.right - m_dot.left, m_dot.bottom - m_dot.top));
}
