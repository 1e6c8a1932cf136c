#include "markscan/MarkscanSkin.h"

#include <array>

namespace {

constexpr SkinImageEntry kImages[] = {
    {1, kSkinNoColour, 0, L"/skins/background/common_popup_bg.png"},
    {4, kSkinNoColour, 1, L"/skins/button/basic/basic_button.png"},
    {4, kSkinNoColour, 2, L"/skins/button/basic/basic_button_smaller.png"},
    {4, kSkinNoColour, 3, L"/skins/button/client/client_icon.png"},
    {4, kSkinNoColour, 4, L"/skins/button/client/client_max.png"},
    {4, kSkinNoColour, 5, L"/skins/button/client/client_min.png"},
    {4, kSkinNoColour, 6, L"/skins/button/client/client_close.png"},
    {1, kSkinNoColour, 7, L"/skins/estimate/mc_1_1.png"},
    {1, kSkinNoColour, 8, L"/skins/estimate/mc_2_1.png"},
    {4, kSkinNoColour, 9, L"/skins/button/basic/basic_button_submit.png"},
};

constexpr SkinFontSpec kFonts[] = {{8, 400}, {9, 400},  {10, 400}, {12, 400}, {18, 400},
                                   {9, 700}, {10, 700}, {13, 700}, {18, 700}, {24, 700}};

constexpr int kLastLayoutId = 4132;

// Rows 4097 to 4132; only the choice circle, the submit button and the grade button
// carry a placement and a picture.
constexpr auto MakeLayout()
{
    std::array<SkinLayoutRow, kLastLayoutId - kFirstLayoutId + 1> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = SkinLayoutRow{kFirstLayoutId + static_cast<int>(i), 0, 0, 0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0, 0};
    rows[kLayoutChoiceCircle - kFirstLayoutId] =
        SkinLayoutRow{kLayoutChoiceCircle, 0, 0, 0, 0, {1, 2, 0, 0}, {270, 395, 0, 0}, kMsSkinChoice1, 0, 0};
    rows[kLayoutSubmit - kFirstLayoutId] =
        SkinLayoutRow{kLayoutSubmit, 0, 0, 0, 0, {1, 4, 0, 0}, {0, 20, 0, 0}, kMsSkinSubmit, 0, 0};
    rows[kLayoutGrade - kFirstLayoutId] =
        SkinLayoutRow{kLayoutGrade, 0, 0, 0, 0, {1, 4, 0, 0}, {0, 20, 0, 0}, kMsSkinButtonSmaller, 0, 0};
    return rows;
}

constexpr auto kLayout = MakeLayout();

}  // namespace

const SkinTableSet& MarkscanSkinTables()
{
    static const SkinTableSet tables{
        kImages,
        SkinImageEntry{1, kSkinNoColour, 10, L"/skins/icon/symbol_img_data.png"},
        SkinImageEntry{-1, 0, 11, L""},
        kFonts,
        kLayout,
    };
    return tables;
}
