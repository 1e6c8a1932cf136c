#include "inkvale/shell/MonitorList.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

namespace {

RECT ToRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

bool Holds(const RECT& r, POINT pt) { return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom; }

}  // namespace

std::vector<MONITORINFO> EnumDisplayMonitors()
{
    std::vector<MONITORINFO> monitors;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return monitors;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        MONITORINFO info;
        info.rcMonitor = ToRect(screen->geometry());
        info.rcWork = ToRect(screen->availableGeometry());
        info.dwFlags = screen == primary ? MONITORINFOF_PRIMARY : 0;
        monitors.push_back(info);
    }
    return monitors;
}

void GetMonitorRectAt(POINT pt, RECT& out, const MonitorEnumerator& enumerate)
{
    if (!enumerate)
        return;
    for (const MONITORINFO& monitor : enumerate()) {
        if (Holds(monitor.rcMonitor, pt)) {
            out = monitor.rcMonitor;
            return;
        }
    }
}
