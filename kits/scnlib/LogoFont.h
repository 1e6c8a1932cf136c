#pragma once
// Fonts of the overlay text as Pango font descriptions ("DejaVu Sans, Bold Italic 24px").
#include <string>

#include "platform/WinGdi.h"

namespace scnlib {

// `pixelHeight` is the character height; 0 or less takes 24 pixels.
std::string PangoFont(const std::u16string& face, int pixelHeight, bool bold, bool italic);
// The face, |lfHeight|, weight (bold from 600) and italic of a LOGFONTW.
std::string PangoFontOf(const LOGFONTW& font);

}  // namespace scnlib
