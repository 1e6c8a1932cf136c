#pragma once
// RECT (right and bottom one past the last pixel) to QRect and back.
#include <QRect>
#include <QWidget>

#include "platform/Rect.h"

namespace platform {

inline QRect ToQRect(const RECT& r) { return QRect(QPoint(r.left, r.top), QSize(r.Width(), r.Height())); }
inline RECT ToRECT(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
// A widget's rectangle in screen coordinates.
inline RECT ScreenRectOf(const QWidget& widget) { return ToRECT(QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size())); }

}  // namespace platform
