#include "uikit/ForceForegroundWindow.h"

#include <QWindow>

void ForceForegroundWindow(QWidget* window)
{
    if (!window)
        return;
    QWidget* top = window->window();
    if (top->isActiveWindow())
        return;
    top->show();
    top->raise();
    top->activateWindow();
    if (QWindow* handle = top->windowHandle())
        handle->requestActivate();
}
