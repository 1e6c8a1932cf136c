#include "kits/scnlib/LogoFont.h"

#include <cstdlib>

#include "platform/TextCodec.h"

namespace scnlib {

namespace {
constexpr int kDefaultPixels = 24;
constexpr LONG kBoldFrom = 600;
}  // namespace

std::string PangoFont(const std::u16string& face, int pixelHeight, bool bold, bool italic)
{
    // Pango reads the family list up to the comma, so a face ending in a style word
    // ("Gill Sans Light") stays whole.
    std::string desc = face.empty() ? "Sans" : platform::ToUtf8(platform::FromUtf16(face));
    desc += ",";
    if (bold)
        desc += " Bold";
    if (italic)
        desc += " Italic";
    return desc + " " + std::to_string(pixelHeight > 0 ? pixelHeight : kDefaultPixels) + "px";
}

std::string PangoFontOf(const LOGFONTW& font)
{
    std::u16string face;
    for (char16_t c : font.lfFaceName) {
        if (c == 0)
            break;
        face += c;
    }
    return PangoFont(face, std::abs(font.lfHeight), font.lfWeight >= kBoldFrom, font.lfItalic != 0);
}

}  // namespace scnlib
