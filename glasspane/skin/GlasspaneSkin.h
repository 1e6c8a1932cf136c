#pragma once
// The desktop board's skin: 17 pictures (the box and popup backgrounds, buttons, symbols,
// the client buttons and the page tool), its icon, no cursor, four fonts sized for 96
// pixels per inch whatever the screen, and the 48 layout rows 4097 to 4144 of its message
// box, capture popup and board container. The kit's dialogs read them through the kit
// (uikit/SkinTables.h) once InitGlasspaneSkinTables has run.
#include "uikit/SkinTables.h"

namespace glasspane {

inline constexpr int kFirstSkinLayout = 4097;
inline constexpr int kLastSkinLayout = 4144;
inline constexpr int kSkinFontCount = 4;

// Skin slots.
enum GlasspaneSkinSlot : int {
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
    kSkinIcon = 17,
    kSkinCursor = 18,
};

// The layout row the board container reads.
inline constexpr int kLayoutBoardContainer = 4144;

const SkinTableSet& GlasspaneSkinTables();

// Makes the desktop board's tables the module's (at load, before anything reads them).
void InitGlasspaneSkinTables();

// The layout row of a key from 4097 to 4144 (the table filled on the first call with the
// pictures loaded then); null for any other key.
const SkinLayoutItem* GetSkinLayout(int key);
// The font record 0 to 3, its font made on first use; null for any other index.
SkinFont* GetSkinFont(int index);

}  // namespace glasspane
