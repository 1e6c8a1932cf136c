#include "platform/ui/Placement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace platform {

void CenterInsideScreen(QWidget& window, const QWidget* over)
{
    const QScreen* screen = over ? over->screen() : window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    if (!free.isValid())
        return;
    // The frame (title bar, borders) counts: it must fit too.
    const QSize frameExtra = window.frameGeometry().size() - window.geometry().size();
    const QSize most = free.size() - frameExtra;
    if (window.width() > most.width() || window.height() > most.height())
        window.resize(std::min(window.width(), most.width()), std::min(window.height(), most.height()));
    const QSize size = window.frameGeometry().size();
    const QRect area = over && over->frameGeometry().isValid() ? over->frameGeometry() : free;
    QPoint at = area.center() - QPoint(size.width() / 2, size.height() / 2);
    // The top-left corner last: where nothing fits, the title bar is what stays.
    at.setX(std::max(std::min(at.x(), free.x() + free.width() - size.width()), free.x()));
    at.setY(std::max(std::min(at.y(), free.y() + free.height() - size.height()), free.y()));
    window.move(at);
}

}  // namespace platform
