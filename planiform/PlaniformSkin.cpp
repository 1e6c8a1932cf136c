#include "planiform/PlaniformSkin.h"

namespace {

constexpr SkinImageEntry kImages[] = {
    {1, kSkinNoColour, kGgbSkinPopupBg, L"/skins/background/common_popup_bg.png"},
    {4, kSkinNoColour, kGgbSkinBasicButton, L"/skins/button/basic/basic_button.png"},
    {4, kSkinNoColour, kGgbSkinClientIcon, L"/skins/button/client/client_icon.png"},
    {4, kSkinNoColour, kGgbSkinClientMax, L"/skins/button/client/client_max.png"},
    {4, kSkinNoColour, kGgbSkinClientMin, L"/skins/button/client/client_min.png"},
    {4, kSkinNoColour, kGgbSkinClientClose, L"/skins/button/client/client_close.png"},
};

constexpr SkinFontSpec kFonts[] = {{8, 400},  {9, 400},  {10, 400}, {12, 400}, {18, 400},
                                   {9, 700},  {10, 700}, {13, 700}, {18, 700}, {24, 700}};

constexpr COLORREF kCaption = RGB(47, 75, 125);
constexpr COLORREF kCaption2 = RGB(113, 142, 202);
constexpr int kNone = -1;
constexpr int kPopup = kGgbSkinPopupBg;
constexpr int kButton = kGgbSkinBasicButton;
constexpr int kClose = kGgbSkinClientClose;

// id, x, y, cx, cy, anchors (left, top, right, bottom), offsets, skin slot, caption colours
constexpr SkinLayoutRow kLayout[] = {
    {4097, 0, 0, 200, 110, {0, 0, 0, 0}, {0, 0, 0, 0}, kNone, 0, 0},
    {4098, 0, 0, 0, 0, {3, 2, 0, 0}, {59, 9, 0, 0}, kGgbSkinClientIcon, 0, 0},   // viewer minimize
    {4099, 0, 0, 0, 0, {3, 2, 0, 0}, {42, 9, 0, 0}, kGgbSkinClientMax, 0, 0},    // viewer maximize
    {4100, 0, 0, 0, 0, {3, 2, 0, 0}, {25, 9, 0, 0}, kClose, 0, 0},               // viewer close
    {4101, 0, 0, 0, 0, {1, 4, 0, 0}, {305, 33, 0, 0}, kButton, 0, 0},            // document menu
    {4102, 0, 0, 0, 0, {3, 4, 0, 0}, {105, 33, 0, 0}, kButton, 0, 0},            // fetch the page's state
    {4103, 0, 0, 0, 0, {3, 4, 0, 0}, {105, 33, 0, 0}, kButton, 0, 0},            // capture menu
    {4104, 0, 0, 0, 0, {3, 4, 0, 0}, {105, 73, 0, 0}, kButton, 0, 0},            // input button
    {4105, 0, 0, 0, 0, {1, 4, 0, 0}, {5, 30, 300, 500}, kNone, 0, 0},            // document selector
    {4106, 0, 0, 0, 0, {1, 2, 0, 0}, {145, 85, 0, 0}, kButton, 0, 0},            // wait dialog button
    {4107, 0, 0, 393, 145, {0, 0, 0, 0}, {0, 0, 0, 0}, kPopup, kCaption, kCaption2},  // transfer dialog
    {4108, 0, 0, 0, 0, {1, 2, 1, 2}, {20, 60, 350, 98}, kNone, 0, 0},            // transfer status line
    {4109, 0, 0, 393, 145, {0, 0, 0, 0}, {0, 0, 0, 0}, kNone, 0, 0},
    {4110, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, kNone, 0, 0},
    {4111, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, kNone, 0, 0},
    {4112, 0, 0, 370, 115, {0, 0, 0, 0}, {0, 0, 0, 0}, kPopup, kCaption, kCaption2},  // title dialog
    {4113, 0, 0, 0, 0, {3, 2, 0, 0}, {25, 9, 0, 0}, kClose, 0, 0},
    {4114, 0, 0, 376, 27, {1, 2, 0, 0}, {154, 75, 0, 0}, kButton, 0, 0},
    {4115, 0, 0, 376, 27, {1, 2, 0, 0}, {254, 75, 0, 0}, kButton, 0, 0},
    {4116, 0, 0, 595, 390, {0, 0, 0, 0}, {0, 0, 0, 0}, kPopup, kCaption, kCaption2},  // server content browser
    {4117, 0, 0, 0, 0, {3, 2, 0, 0}, {25, 9, 0, 0}, kClose, 0, 0},
    {4118, 0, 0, 376, 27, {1, 2, 0, 0}, {495, 55, 0, 0}, kButton, 0, 0},
    {4119, 0, 0, 376, 27, {1, 2, 0, 0}, {495, 90, 0, 0}, kButton, 0, 0},
    {4120, 0, 0, 376, 27, {1, 2, 0, 0}, {495, 125, 0, 0}, kButton, 0, 0},
    {4121, 0, 0, 376, 27, {1, 2, 0, 0}, {20, 343, 0, 0}, kButton, 0, 0},
    {4122, 0, 0, 376, 27, {1, 2, 0, 0}, {120, 343, 0, 0}, kButton, 0, 0},
    {4123, 0, 0, 376, 27, {1, 2, 0, 0}, {220, 343, 0, 0}, kButton, 0, 0},
    {4124, 0, 0, 376, 27, {1, 2, 0, 0}, {320, 343, 0, 0}, kButton, 0, 0},
    {4125, 0, 0, 370, 115, {0, 0, 0, 0}, {0, 0, 0, 0}, kPopup, kCaption, kCaption2},  // folder dialog
    {4126, 0, 0, 0, 0, {3, 2, 0, 0}, {25, 9, 0, 0}, kClose, 0, 0},
    {4127, 0, 0, 376, 27, {1, 2, 0, 0}, {154, 75, 0, 0}, kButton, 0, 0},
    {4128, 0, 0, 376, 27, {1, 2, 0, 0}, {254, 75, 0, 0}, kButton, 0, 0},
};

constexpr BitmapResourceEntry kBitmaps[] = {
    {kGgbBitmapTypeIcons, L"/skins/icon/content_kinds.png"},
};

static_assert(std::size(kLayout) == 4128 - kFirstLayoutId + 1, "one row for every id from 4097 to 4128");

}  // namespace

const SkinTableSet& PlaniformSkinTables()
{
    static const SkinTableSet tables{
        kImages,
        SkinImageEntry{1, kSkinNoColour, kGgbSkinIcon, L"/skins/icon/symbol_img_data.png"},
        SkinImageEntry{1, kSkinNoColour, kGgbSkinIcon + 1, L""},
        kFonts,
        kLayout,
        kBitmaps,
    };
    return tables;
}
