#pragma once
// The answer-sheet library's skin: its ten pictures, icon, no cursor, ten fonts and
// the layout rows 4097 to 4132 (the sheet reads three of them). The tables are the
// library's own, as the kit is linked into it.
#include "uikit/SkinTables.h"

const SkinTableSet& MarkscanSkinTables();

// Slots of the picture list.
enum MarkscanSkinSlot : int {
    kMsSkinPopupBg = 0,
    kMsSkinBasicButton = 1,
    kMsSkinButtonSmaller = 2,  // grade button
    kMsSkinClientIcon = 3,
    kMsSkinClientMax = 4,
    kMsSkinClientMin = 5,
    kMsSkinClientClose = 6,
    kMsSkinChoice1 = 7,
    kMsSkinChoice2 = 8,
    kMsSkinSubmit = 9,  // submit button
};

// Fonts of the table (points, weight).
enum MarkscanFont : int {
    kMsFont8 = 0,
    kMsFont9 = 1,
    kMsFont10 = 2,
    kMsFont12 = 3,
    kMsFont18 = 4,
    kMsFont9Bold = 5,
    kMsFont10Bold = 6,
    kMsFont13Bold = 7,
    kMsFont18Bold = 8,
    kMsFont24Bold = 9,
};

// Layout rows the sheet reads.
constexpr int kLayoutChoiceCircle = 4101;
constexpr int kLayoutSubmit = 4103;
constexpr int kLayoutGrade = 4104;
