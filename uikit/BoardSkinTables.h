#pragma once
// The board library's skin tables: 27 pictures, its icon, no cursor, four fonts, the
// 65 layout rows 4097 to 4161 (message box, popups and dialogs of the board) and its
// bitmap resources.
#include "uikit/SkinTables.h"

const SkinTableSet& BoardSkinTables();

// Slots of the board's picture list.
enum BoardSkinSlot : int {
    kSkinCommonBoxBg = 0,
    kSkinCommonPopupBg = 1,
    kSkinBasicButton = 2,
    kSkinBasicButtonSmall = 3,
    kSkinBasicButtonSmaller = 4,
    kSkinBasicButtonLarge = 5,
    kSkinBasicBlueButton = 6,
    kSkinBasicMsgHelp = 7,
    kSkinSymbolInformation = 8,
    kSkinSymbolQuestion = 9,
    kSkinSymbolStop = 10,
    kSkinSymbolWarning = 11,
    kSkinClientIcon = 12,
    kSkinClientMax = 13,
    kSkinClientMin = 14,
    kSkinClientClose = 15,
    kSkinToolPage = 16,
    kSkinBoardIcon = 27,
    kSkinBoardCursor = 28,
};

// The board's bitmap resources.
enum BoardBitmapResource : UINT {
    kBitmapFontTypes = 1043,  // device and TrueType font icons, 16 x 16 each, white as mask
    kBitmapContentKinds = 1053,  // the thirteen content kinds, 16 x 16 each, white as mask
    kBitmapColorButton = 1097,
    kBitmapBoldOff = 1098,
    kBitmapItalicOff = 1099,
    kBitmapUnderlineOff = 1100,
    kBitmapBoldOn = 1101,
    kBitmapItalicOn = 1102,
    kBitmapUnderlineOn = 1103,
};
