#pragma once
// The rounded outline of a borderless skinned window: the window shows only inside a
// rectangle of its size whose corners are rounded by an ellipse of `cornerEllipse`
// pixels across, so the skin's corners do not show square on the desktop.
#include <QWidget>

void SetRoundedWindowShape(QWidget& window, int width, int height, int cornerEllipse);
