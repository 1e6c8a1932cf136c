#include "glasspane/skin/GlasspaneSkin.h"

#include <iterator>

namespace glasspane {

namespace {

constexpr SkinImageEntry kImages[] = {
    {1, kSkinNoColour, kSkinCommonBoxBg, L"/skins/background/common_box_bg.png"},
    {1, kSkinNoColour, kSkinCommonPopupBg, L"/skins/background/common_popup_bg.png"},
    {4, kSkinNoColour, kSkinBasicButton, L"/skins/button/basic/basic_button.png"},
    {4, kSkinNoColour, kSkinBasicButtonSmall, L"/skins/button/basic/basic_button_small.png"},
    {4, kSkinNoColour, kSkinBasicButtonSmaller, L"/skins/button/basic/basic_button_smaller.png"},
    {4, kSkinNoColour, kSkinBasicButtonLarge, L"/skins/button/basic/basic_button_large.png"},
    {4, kSkinNoColour, kSkinBasicBlueButton, L"/skins/button/basic/basic_blue_button.png"},
    {4, kSkinNoColour, kSkinBasicMsgHelp, L"/skins/button/basic/basic_msg_help.png"},
    {1, kSkinNoColour, kSkinSymbolInformation, L"/skins/icon/symbol_information.png"},
    {1, kSkinNoColour, kSkinSymbolQuestion, L"/skins/icon/symbol_question.png"},
    {1, kSkinNoColour, kSkinSymbolStop, L"/skins/icon/symbol_stop.png"},
    {1, kSkinNoColour, kSkinSymbolWarning, L"/skins/icon/symbol_warning.png"},
    {4, kSkinNoColour, kSkinClientIcon, L"/skins/button/client/client_icon.png"},
    {4, kSkinNoColour, kSkinClientMax, L"/skins/button/client/client_max.png"},
    {4, kSkinNoColour, kSkinClientMin, L"/skins/button/client/client_min.png"},
    {4, kSkinNoColour, kSkinClientClose, L"/skins/button/client/client_close.png"},
    {4, kSkinNoColour, kSkinToolPage, L"/skins/button/tool/tool_page.png"},
};
static_assert(std::size(kImages) == 17);

constexpr SkinFontSpec kFonts[] = {{9, 400}, {9, 700}, {10, 700}, {13, 700}};
static_assert(std::size(kFonts) == kSkinFontCount);

constexpr COLORREF kCaption = 0x7D4B2F;
constexpr COLORREF kCaption2 = 0xCA8F71;
constexpr int kNone = -1;

// A popup frame: the popup background and the caption colours.
constexpr SkinLayoutRow Frame(int id, int cx, int cy)
{
    return {id, 0, 0, cx, cy, {0, 0, 0, 0}, {0, 0, 0, 0}, kSkinCommonPopupBg, kCaption, kCaption2};
}
// A close button 25 from the right edge and 9 from the top.
constexpr SkinLayoutRow Close(int id) { return {id, 0, 0, 0, 0, {3, 2, 0, 0}, {25, 9, 0, 0}, kSkinClientClose, 0, 0}; }
// A button of the basic strip, placed from the left and top edges.
constexpr SkinLayoutRow Button(int id, int left = 0, int top = 0)
{
    return {id, 0, 0, 376, 27, {1, 2, 0, 0}, {left, top, 0, 0}, kSkinBasicButton, 0, 0};
}
// An element placed by all four edges.
constexpr SkinLayoutRow Element(int id, int left = 0, int top = 0, int right = 0, int bottom = 0)
{
    return {id, 0, 0, 0, 0, {1, 2, 1, 2}, {left, top, right, bottom}, kNone, 0, 0};
}

// id, x, y, cx, cy, anchors (left, top, right, bottom), offsets, skin slot, caption colours
constexpr SkinLayoutRow kLayout[] = {
    // The message box.
    {4097, 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, kNone, kCaption, kCaption2},
    {4098, 0, 0, 32, 32, {1, 2, 0, 0}, {18, 45, 0, 0}, kNone, 0, 0},
    {4099, 0, 0, 0, 0, {1, 2, 0, 0}, {18, 50, 0, 0}, kNone, 0, 0},
    {4100, 0, 0, 0, 0, {3, 2, 0, 0}, {42, 7, 0, 0}, kSkinBasicMsgHelp, 0, 0},
    {4101, 0, 0, 0, 0, {3, 2, 0, 0}, {23, 9, 0, 0}, kSkinClientClose, 0, 0},
    {4102, 0, 0, 312, 23, {3, 4, 0, 0}, {183, 45, 0, 0}, kSkinBasicButtonSmall, 0, 0},
    {4103, 0, 0, 312, 23, {3, 4, 0, 0}, {98, 45, 0, 0}, kSkinBasicButtonSmall, 0, 0},
    Frame(4104, 500, 100),
    Close(4105),
    Button(4106),
    Button(4107),
    Frame(4108, 595, 390),
    Close(4109),
    Button(4110),
    Button(4111),
    Button(4112),
    Button(4113),
    Button(4114),
    Button(4115),
    Frame(4116, 370, 115),
    Close(4117),
    Button(4118),
    Button(4119),
    // The capture popup.
    Frame(4120, 470, 280),
    Element(4121, 12, 93, 440, 111),
    Element(4122, 20, 128, 440, 218),
    Close(4123),
    Button(4124, 150, 240),
    Button(4125, 250, 240),
    Frame(4126, 393, 145),
    Element(4127),
    Close(4128),
    Frame(4129, 393, 100),
    Element(4130),
    Close(4131),
    Frame(4132, 393, 145),
    Element(4133),
    Frame(4134, 393, 145),
    Element(4135),
    Element(4136),
    Close(4137),
    Frame(4138, 870, 625),
    {4139, 0, 0, 0, 0, {3, 2, 0, 0}, {59, 9, 0, 0}, kSkinClientIcon, 0, 0},
    {4140, 0, 0, 0, 0, {3, 2, 0, 0}, {42, 9, 0, 0}, kSkinClientMax, 0, 0},
    Close(4141),
    Button(4142),
    Button(4143),
    // The board container.
    {kLayoutBoardContainer, 0, 0, 0, 0, {1, 2, 0, 0}, {0, 0, 0, 0}, kSkinToolPage, 0, 0},
};
static_assert(std::size(kLayout) == kLastSkinLayout - kFirstSkinLayout + 1,
              "one row for every key from 4097 to 4144");

constexpr bool RowsInKeyOrder()
{
    for (std::size_t i = 0; i < std::size(kLayout); ++i) {
        if (kLayout[i].id != kFirstSkinLayout + static_cast<int>(i))
            return false;
    }
    return true;
}
static_assert(RowsInKeyOrder());

// Font heights are computed for 96 pixels per inch whatever the screen's setting.
constexpr int kFontDpi = 96;

}  // namespace

const SkinTableSet& GlasspaneSkinTables()
{
    static const SkinTableSet tables{
        kImages,
        SkinImageEntry{1, kSkinNoColour, kSkinIcon, L"/skins/icon/symbol_img_data.png"},
        SkinImageEntry{-1, 0, kSkinCursor, L""},
        kFonts,
        kLayout,
        {},
        nullptr,
        kFontDpi,
    };
    return tables;
}

void InitGlasspaneSkinTables() { InitSkinTables(GlasspaneSkinTables()); }

const SkinLayoutItem* GetSkinLayout(int key)
{
    if (key < kFirstSkinLayout || key > kLastSkinLayout)
        return nullptr;
    return &::GetSkinLayout(key);
}

SkinFont* GetSkinFont(int index)
{
    if (index < 0 || index >= kSkinFontCount)
        return nullptr;
    return &::GetSkinFont(index);
}

}  // namespace glasspane
