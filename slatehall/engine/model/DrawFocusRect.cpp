#include "slatehall/engine/model/DrawFocusRect.h"

#include <QPainter>

#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/GdiPainting.h"

CDrawFocusRect::CDrawFocusRect(const stDRAW_DATA& data) : CDrawObj(data)
{
    m_targetOwner = data.targetOwner;
    m_targetNumber = data.targetNumber;
    if (data.target)
        m_target = static_cast<CDrawObj*>(data.target);
}

void CDrawFocusRect::Draw(QPainter& dc, const IDrawCanvas*)
{
    m_pen.lopnStyle = PS_DOT;
    m_pen.lopnWidth = {1, 1};
    const QRect r = NormalizedRect(m_rect);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setPen(GdiPen(m_pen, true));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1));
    dc.restore();
}

void CDrawFocusRect::ForgetTargets(const std::unordered_set<const CDrawObj*>& gone)
{
    if (gone.contains(m_target))
        m_target = nullptr;
}
