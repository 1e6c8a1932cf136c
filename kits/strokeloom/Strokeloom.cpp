#include "kits/strokeloom/Strokeloom.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QInputDevice>
#include <QPainter>
#include <QPointer>
#include <QTabletEvent>
#include <QWidget>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Window.h"

namespace {

int g_tabletOverride = -1;

// The ink shown while a stroke is drawn; mouse input passes through it.
class InkOverlay : public QWidget {
public:
    explicit InkOverlay(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        resize(parent->size());
    }
    std::vector<QPoint> points;
    QColor color;
    int width = 1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (points.size() < 2)
            return;
        QPainter dc(this);
        dc.setRenderHint(QPainter::Antialiasing, true);
        dc.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        dc.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
};

class Surface : public QObject {
public:
    Surface(QWidget* target, StrokeloomFocusFn focus, StrokeloomStrokeFn strokes)
        : m_target(target), m_focus(focus), m_strokes(strokes), m_overlay(new InkOverlay(target))
    {
        m_overlay->hide();
        target->installEventFilter(this);
    }
    ~Surface() override
    {
        if (m_target)
            m_target->removeEventFilter(this);
        delete m_overlay.data();
    }

    StrokeloomState state;
    const QCursor* cursor = nullptr;

    void Move()
    {
        if (m_target && m_overlay)
            m_overlay->resize(m_target->size());
    }
    void ApplyCursor()
    {
        if (!m_target)
            return;
        if (cursor && state.enabled)
            m_target->setCursor(*cursor);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
            break;
        case QEvent::Resize:
            Move();
            return false;
        default:
            return false;
        }
        auto* tablet = static_cast<QTabletEvent*>(event);
        if (!state.enabled)
            return false;
        // Accepted tablet events are not turned into mouse events.
        tablet->accept();
        const QPoint p = tablet->position().toPoint();
        if (event->type() == QEvent::TabletPress) {
            if (!InDrawRect(p))
                return true;
            if (m_focus)
                m_focus(nullptr, nullptr, nullptr);
            m_drawing = true;
            m_overlay->points = {p};
            m_overlay->color = QColor(GetRValue(state.color), GetGValue(state.color), GetBValue(state.color),
                                      state.mask ? 128 : 255 - std::clamp(state.alpha, 0, 255));
            m_overlay->width = std::max(1, state.width);
            m_overlay->resize(m_target->size());
            m_overlay->show();
            m_overlay->raise();
            return true;
        }
        if (!m_drawing)
            return true;
        if (event->type() == QEvent::TabletMove) {
            if (InDrawRect(p) && p != m_overlay->points.back()) {
                m_overlay->points.push_back(p);
                m_overlay->update();
            }
            return true;
        }
        m_drawing = false;
        std::wstring text;
        for (const QPoint& q : m_overlay->points)
            text += std::to_wstring(q.x()) + L"|" + std::to_wstring(q.y()) + L"|";
        m_overlay->points.clear();
        m_overlay->hide();
        if (m_strokes)
            m_strokes(text.c_str(), static_cast<int>(text.size()), nullptr);
        return true;
    }

private:
    bool InDrawRect(QPoint p) const
    {
        const RECT& r = state.drawRect;
        return p.x() >= r.left && p.x() < r.right && p.y() >= r.top && p.y() < r.bottom;
    }

    QPointer<QWidget> m_target;
    StrokeloomFocusFn m_focus;
    StrokeloomStrokeFn m_strokes;
    QPointer<InkOverlay> m_overlay;
    bool m_drawing = false;
};

std::map<int, std::unique_ptr<Surface>>& Surfaces()
{
    static std::map<int, std::unique_ptr<Surface>> surfaces;
    return surfaces;
}
int g_nextId = 1;

Surface* Find(int id)
{
    const auto it = Surfaces().find(id);
    return it == Surfaces().end() ? nullptr : it->second.get();
}

}  // namespace

bool Strokeloom_TabletPresent()
{
    if (g_tabletOverride >= 0)
        return g_tabletOverride != 0;
    for (const QInputDevice* device : QInputDevice::devices()) {
        const auto type = device->type();
        if (type == QInputDevice::DeviceType::Stylus || type == QInputDevice::DeviceType::Airbrush ||
            type == QInputDevice::DeviceType::Puck)
            return true;
    }
    return false;
}

void Strokeloom_OverrideTabletPresent(int present) { g_tabletOverride = present; }

int Strokeloom_Create(HWND canvas, StrokeloomFocusFn focus, StrokeloomStrokeFn strokes)
{
    QWidget* widget = platform::FromHandle(canvas);
    if (!widget || !Strokeloom_TabletPresent())
        return -1;
    // Strokes are in the client area's pixels: a scroll area's viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        widget = area->viewport();
    const int id = g_nextId++;
    auto surface = std::make_unique<Surface>(widget, focus, strokes);
    surface->state.exists = true;
    surface->state.drawRect = {0, 0, widget->width(), widget->height()};
    Surfaces()[id] = std::move(surface);
    return id;
}

void Strokeloom_Release(int id) { Surfaces().erase(id); }

void Strokeloom_SetEnable(int id, BOOL enable)
{
    if (Surface* s = Find(id)) {
        s->state.enabled = enable != 0;
        s->ApplyCursor();
    }
}

void Strokeloom_SetCursor(int id, HCURSOR cursor)
{
    if (Surface* s = Find(id)) {
        s->cursor = cursor;
        s->state.hasCursor = cursor != nullptr;
        s->ApplyCursor();
    }
}

void Strokeloom_SetPenColor(int id, COLORREF color)
{
    if (Surface* s = Find(id))
        s->state.color = color;
}
void Strokeloom_SetPenAlpha(int id, int alpha)
{
    if (Surface* s = Find(id))
        s->state.alpha = alpha;
}
void Strokeloom_SetPenWidth(int id, int width)
{
    if (Surface* s = Find(id))
        s->state.width = width;
}
void Strokeloom_SetMaskPen(int id, BOOL mask)
{
    if (Surface* s = Find(id))
        s->state.mask = mask != 0;
}
void Strokeloom_IgnorePressure(int id, BOOL ignore)
{
    if (Surface* s = Find(id))
        s->state.ignorePressure = ignore != 0;
}
void Strokeloom_SetDrawRect(int id, int left, int top, int right, int bottom)
{
    if (Surface* s = Find(id))
        s->state.drawRect = {left, top, right, bottom};
}
void Strokeloom_Move(int id)
{
    if (Surface* s = Find(id))
        s->Move();
}

StrokeloomState Strokeloom_GetState(int id)
{
    const Surface* s = Find(id);
    return s ? s->state : StrokeloomState{};
}
