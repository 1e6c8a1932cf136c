#pragma once
// The main program's skin tables: 197 pictures under the program folder's skins/, its
// icon, an empty cursor slot, five fonts in the UI language's face, and the layout
// rows 4097 to 4493. Row 4097 (the login dialog) carries the Korean or the English
// login picture by the UI language at every lookup; every other row keeps what it got
// at the first lookup.
#include "uikit/SkinTables.h"

const SkinTableSet& InkvaleSkinTables();

// The program folder (where the skins/ folder lies), without a trailing slash, into
// `out` (260 characters, cut to 259); its length. With a null buffer: the length of
// the program file's whole path, and nothing is written.
int GetModuleDirectory(wchar_t* out);

// The number of pictures in the list; the icon and cursor slots follow them.
constexpr int kInkSkinPictureCount = 197;

// Slots of the picture list that the program's code names.
enum InkvaleSkinSlot : int {
    kInkSkinLoginBgKr = 0,
    kInkSkinLoginBgEn = 1,
    kInkSkinMainBg = 3,
    kInkSkinCommonBoxBg = 5,
    kInkSkinCommonPopupBg = 6,
    kInkSkinBasicButton = 28,
    kInkSkinBasicButtonSmall = 29,
    kInkSkinBasicBlueButton = 32,
    kInkSkinSymbolInformation = 37,
    kInkSkinSymbolQuestion = 38,
    kInkSkinSymbolStop = 39,
    kInkSkinSymbolWarning = 40,
    kInkSkinSliderBg = 41,
    kInkSkinSliderBar = 42,
    kInkSkinSliderVertBg = 43,
    kInkSkinSliderVertBar = 44,
    kInkSkinClientMax = 68,
    kInkSkinClientClose = 69,
    kInkSkinClientRestore = 88,  // "client_min.png": the maximise button of a maximised window
    kInkSkinToolDropBtn = 128,
    kInkSkinToolColor = 140,
    kInkSkinToolLineSize = 141,
    kInkSkinToolCapRect = 144,
    kInkSkinToolCapScreen = 145,
    kInkSkinToolPointer = 146,
    kInkSkinToolPen = 147,
    kInkSkinToolHighPen = 148,
    kInkSkinUserState = 170,
    kInkSkinRecordBackImage1 = 189,
    kInkSkinRecordBackIcon1 = 193,
    kInkSkinIcon = 197,
    kInkSkinCursor = 198,
};

// Skin fonts: 8 point, 9 point, 9 point bold, 10 point bold, 13 point bold.
enum InkvaleSkinFont : int {
    kInkFontSmall = 0,
    kInkFontNormal = 1,
    kInkFontBold = 2,
    kInkFontTitle = 3,
    kInkFontLarge = 4,
};

// The nine-grid cells of the main dialog's background (columns 0-100-380-480, rows
// 0-100-210-360 of its 480 x 360 picture).
extern const RECT kInkMainBackgroundCells[9];
