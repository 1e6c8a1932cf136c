#include "uikit/NMemDC.h"

#include <QPaintDevice>
#include <QPaintEngine>

#include "platform/ui/RectConvert.h"

namespace {

bool IsPrinting(const QPainter* painter)
{
    const QPaintDevice* device = painter ? painter->device() : nullptr;
    const QPaintEngine* engine = painter ? painter->paintEngine() : nullptr;
    return (device && device->devType() == QInternal::Printer) || (engine && engine->type() == QPaintEngine::Pdf);
}

}  // namespace

CNMemDC::CNMemDC(QPainter* target, const RECT* rect) : m_target(target)
{
    if (!target || !target->isActive())
        return;
    if (IsPrinting(target)) {
        m_valid = true;
        return;
    }
    m_memory = true;
    if (rect) {
        m_rect = *rect;
    } else if (target->hasClipping()) {
        m_rect = platform::ToRECT(target->clipBoundingRect().toAlignedRect());
    } else {
        m_rect = RECT{0, 0, target->device()->width(), target->device()->height()};
    }
    const QSize size(m_rect.Width(), m_rect.Height());
    if (size.isEmpty())
        return;
    m_bitmap = QImage(size, QImage::Format_RGB32);
    if (m_bitmap.isNull())
        m_bitmap = QImage(size, QImage::Format_RGB888);
    if (m_bitmap.isNull())
        return;
    m_bitmap.fill(Qt::white);
    m_painter.emplace(&m_bitmap);
    m_painter->translate(-m_rect.left, -m_rect.top);
    m_valid = true;
}

CNMemDC::~CNMemDC()
{
    if (m_painter)
        m_painter->end();
}

QPainter* CNMemDC::Painter()
{
    if (!m_memory && m_valid)
        return m_target;
    if (!m_painter)
        m_painter.emplace();  // inactive: drawing goes nowhere
    return &*m_painter;
}

void CNMemDC::CopyToTarget()
{
    if (!m_memory || !m_valid || !m_target)
        return;
    m_painter->end();
    m_target->drawImage(QPoint(m_rect.left, m_rect.top), m_bitmap);
    m_painter->begin(&m_bitmap);
    m_painter->translate(-m_rect.left, -m_rect.top);
}
