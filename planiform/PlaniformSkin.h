#pragma once
// The geometry board's skin tables: six pictures, the symbol icon, no cursor, ten
// fonts and the layout rows 4097 to 4128 of its viewer, wait dialog, title, folder,
// transfer and content-browser dialogs.
#include "uikit/BaseDlg.h"
#include "uikit/SkinTables.h"

const SkinTableSet& PlaniformSkinTables();

// Slots of the geometry board's picture list.
enum PlaniformSkinSlot : int {
    kGgbSkinPopupBg = 0,
    kGgbSkinBasicButton = 1,
    kGgbSkinClientIcon = 2,
    kGgbSkinClientMax = 3,
    kGgbSkinClientMin = 4,
    kGgbSkinClientClose = 5,
    kGgbSkinIcon = 6,
};

// Bitmap resources: the content browser's thirteen type icons (16 x 16 each, white
// as mask), named hwp, xls, doc, mdb, ppt, pdf, txt, whiteboard, webpage, image,
// unknown, document and scrcap.
constexpr UINT kGgbBitmapTypeIcons = 22004;

// The popups' frame: the popup background as a nine-grid, the caption in font 1.
constexpr CBaseDlg::FrameSkin kGgbPopupSkin{kGgbSkinPopupBg, 1, 6};

// The font of the library's buttons and labels.
constexpr int kGgbControlFont = 1;
