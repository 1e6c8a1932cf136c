#pragma once
// Where a top-level window opens.
#include <QWidget>

#include "platform/WinTypes.h"

namespace platform {

// Centres `window` over `over` (when given) or else over the free area of its screen,
// and keeps it whole inside the free area of the screen it opens on: a window larger
// than that area is made as large as the area (its content lays itself out again),
// and one that would stand past an edge, over an owner near the edge of the screen,
// is moved in. Its title bar and close button stay within reach whatever the screen's
// size or the owner's place.
SUITE_EXPORT void CenterInsideScreen(QWidget& window, const QWidget* over);

}  // namespace platform
