#include "inkvale/shell/DialogPlacement.h"

#include <QGuiApplication>
#include <QScreen>

void CenterOnParentOrScreen(QWidget& window)
{
    QRect area;
    if (QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : nullptr; owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        window.move(area.center() - QPoint(window.frameGeometry().width() / 2, window.frameGeometry().height() / 2));
}
