#pragma once
// The transfer popups' progress strip: 0 to 100 without text, 20 pixels in from each
// side and 35 up from the bottom of the popup.
#include <QProgressBar>

#include "platform/ui/Window.h"

inline QProgressBar* AddTransferProgressBar(QWidget* popup, int id)
{
    auto* bar = new QProgressBar(popup);
    platform::SetDlgCtrlID(bar, id);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setGeometry(20, popup->height() - 35, popup->width() - 40, 14);
    bar->show();
    return bar;
}
