#pragma once
// The writing board's skin tables: 17 pictures, its icon, no cursor, the kit's four
// fonts, the 56 layout rows 4097 to 4152 (message box, essay list, transfer and
// upload dialogs) and the content-kind icons (bitmap resource 132).
#include "uikit/SkinTables.h"

const SkinTableSet& QuillpadSkinTables();

// The writing board's bitmap resources.
enum QuillpadBitmapResource : UINT {
    kBitmapQuillpadKinds = 132,  // thirteen content-kind icons, 16 x 16 each, white as mask
};
