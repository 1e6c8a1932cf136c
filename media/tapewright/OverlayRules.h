#pragma once
// Where the facade puts the overlay text in the recording area, and the style code it
// hands the engine.
#include "platform/Rect.h"
#include "platform/WinGdi.h"

namespace tapewright {

// The text's origin for position 1-9 (a 3 × 3 grid read like text), 20 pixels from the
// edges; (10, 10) when the text does not fit the area or for any other position.
POINT PlaceOverlayText(const RECT& area, SIZE text, int position);
// 3 italic with a weight, 2 italic, 1 a weight, 4 underline, else 0 (in that order).
int OverlayFontStyle(const LOGFONTW& font);

}  // namespace tapewright
