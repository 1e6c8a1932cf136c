#include "quillpad/QuillpadSkin.h"

namespace {

constexpr SkinImageEntry kImages[] = {
    {1, kSkinNoColour, 0, L"/skins/background/common_box_bg.png"},
    {1, kSkinNoColour, 1, L"/skins/background/common_popup_bg.png"},
    {4, kSkinNoColour, 2, L"/skins/button/basic/basic_button.png"},
    {4, kSkinNoColour, 3, L"/skins/button/basic/basic_button_small.png"},
    {4, kSkinNoColour, 4, L"/skins/button/basic/basic_button_smaller.png"},
    {4, kSkinNoColour, 5, L"/skins/button/basic/basic_button_large.png"},
    {4, kSkinNoColour, 6, L"/skins/button/basic/basic_blue_button.png"},
    {4, kSkinNoColour, 7, L"/skins/button/basic/basic_msg_help.png"},
    {1, kSkinNoColour, 8, L"/skins/icon/symbol_information.png"},
    {1, kSkinNoColour, 9, L"/skins/icon/symbol_question.png"},
    {1, kSkinNoColour, 10, L"/skins/icon/symbol_stop.png"},
    {1, kSkinNoColour, 11, L"/skins/icon/symbol_warning.png"},
    {4, kSkinNoColour, 12, L"/skins/button/client/client_icon.png"},
    {4, kSkinNoColour, 13, L"/skins/button/client/client_max.png"},
    {4, kSkinNoColour, 14, L"/skins/button/client/client_min.png"},
    {4, kSkinNoColour, 15, L"/skins/button/client/client_close.png"},
    {4, kSkinNoColour, 16, L"/skins/button/tool/tool_page.png"},
};

// The kit's font table: 0 is 9 point normal, 3 is 13 point bold.
constexpr SkinFontSpec kFonts[] = {{9, 400}, {9, 700}, {10, 700}, {13, 700}};

constexpr COLORREF kCaption = 0x7D4B2F;
constexpr COLORREF kCaption2 = 0xCA8F71;

// id, x, y, cx, cy, anchors (left, top, right, bottom), offsets, skin slot, caption
// colours. The rows this library reads are given in full; the others keep their ids.
constexpr SkinLayoutRow kLayout[] = {
    {4097, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, kCaption, kCaption2},
    {4098, 0, 0, 32, 32, {1, 2, 0, 0}, {18, 45, 0, 0}, -1, 0, 0},
    {4099, 0, 0, 0, 0, {1, 2, 0, 0}, {18, 50, 0, 0}, -1, 0, 0},
    {4100, 0, 0, 0, 0, {3, 2, 0, 0}, {42, 7, 0, 0}, 7, 0, 0},
    {4101, 0, 0, 0, 0, {3, 2, 0, 0}, {23, 9, 0, 0}, 15, 0, 0},
    {4102, 0, 0, 312, 23, {3, 4, 0, 0}, {183, 45, 0, 0}, 3, 0, 0},
    {4103, 0, 0, 312, 23, {3, 4, 0, 0}, {98, 45, 0, 0}, 3, 0, 0},
    {4104, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4105, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4106, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4107, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4108, 0, 0, 595, 390, {0, 0, 0, 0}, {0, 0, 0, 0}, 1, kCaption, kCaption2},
    {4109, 0, 0, 0, 0, {3, 2, 0, 0}, {25, 9, 0, 0}, 15, 0, 0},
    {4110, 0, 0, 376, 27, {1, 2, 0, 0}, {495, 55, 0, 0}, 2, 0, 0},
    {4111, 0, 0, 376, 27, {1, 2, 0, 0}, {495, 90, 0, 0}, 2, 0, 0},
    {4112, 0, 0, 376, 27, {1, 2, 0, 0}, {495, 125, 0, 0}, 2, 0, 0},
    {4113, 0, 0, 376, 27, {1, 2, 0, 0}, {20, 343, 0, 0}, 2, 0, 0},
    {4114, 0, 0, 376, 27, {1, 2, 0, 0}, {120, 343, 0, 0}, 2, 0, 0},
    {4115, 0, 0, 376, 27, {1, 2, 0, 0}, {220, 343, 0, 0}, 2, 0, 0},
    {4116, 0, 0, 376, 27, {1, 2, 0, 0}, {320, 343, 0, 0}, 2, 0, 0},
    {4117, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4118, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4119, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4120, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4121, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4122, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4123, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4124, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4125, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4126, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4127, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4128, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4129, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4130, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4131, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4132, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4133, 0, 0, 393, 145, {0, 0, 0, 0}, {0, 0, 0, 0}, 1, kCaption, kCaption2},
    {4134, 0, 0, 0, 0, {1, 2, 1, 2}, {20, 60, 350, 98}, -1, 0, 0},
    {4135, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4136, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4137, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4138, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4139, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4140, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4141, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4142, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4143, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4144, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4145, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4146, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4147, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4148, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4149, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4150, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4151, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
    {4152, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0},
};

constexpr BitmapResourceEntry kBitmaps[] = {
    {kBitmapQuillpadKinds, L"/skins/icon/content_kinds.png"},
};

}  // namespace

const SkinTableSet& QuillpadSkinTables()
{
    static const SkinTableSet tables{
        kImages,
        SkinImageEntry{1, kSkinNoColour, 17, L"/skins/icon/symbol_img_data.png"},
        SkinImageEntry{-1, 0, 18, L""},
        kFonts,
        kLayout,
        kBitmaps,
    };
    return tables;
}
