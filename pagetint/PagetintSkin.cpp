#include "pagetint/PagetintSkin.h"

namespace {

constexpr SkinImageEntry kImages[] = {
    {1, kSkinNoColour, 0, L"/skins/background/common_popup_bg.png"},
};

// Regular and bold sizes of the kit's dialogs and captions.
constexpr SkinFontSpec kFonts[] = {{9, 400},  {9, 700},  {10, 400}, {10, 700}, {11, 400}, {11, 700},
                                   {12, 400}, {12, 700}, {13, 700}, {14, 700}, {16, 700}};

}  // namespace

const SkinTableSet& PagetintSkinTables()
{
    static const SkinTableSet tables{
        kImages,
        SkinImageEntry{1, kSkinNoColour, 1, L"/skins/icon/symbol_img_data.png"},
        SkinImageEntry{1, kSkinNoColour, 2, L""},
        kFonts,
        {},
    };
    return tables;
}
