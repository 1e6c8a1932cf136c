#pragma once
// Brings a window to the front and gives it the keyboard focus, also when another
// program is in front (as far as the window system lets a program do that).
#include <QWidget>

void ForceForegroundWindow(QWidget* window);
