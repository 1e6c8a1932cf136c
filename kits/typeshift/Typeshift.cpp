#include "kits/typeshift/Typeshift.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QWidget>

#include "platform/ui/Window.h"

extern "C" int Typeshift_SetIMEMode(HWND window, DWORD mode, DWORD value, BOOL open)
{
    QWidget* widget = platform::FromHandle(window);
    if (!widget)
        return 0;
    widget->setProperty("typeshiftMode", static_cast<uint>(mode));
    widget->setProperty("typeshiftValue", static_cast<uint>(value));
    widget->setProperty("typeshiftOpen", open != FALSE);
    if (widget->hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImHints);
    return 1;
}
