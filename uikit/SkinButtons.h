#pragma once
// The skinned push buttons of a dialog whose layout rows carry one row per button (the
// row's id is the button's id): each button is placed by its row, anchored in the
// dialog's client area, takes the row's image strip and is sized to it.
#include <QWidget>

#include <span>

#include "platform/WinTypes.h"
#include "uikit/GdipButtonStyle.h"

// One button: its id (and layout row) and the language text of its caption.
struct SkinButtonSpec {
    UINT id;
    UINT text;
};

// Creates buttons[i] from specs[i] as a child of `dialog` (as many as both spans hold).
// The button whose id is `tooltipId` has no caption: its text is its tooltip; the others
// show their caption in skin font 0.
void CreateSkinButtons(QWidget& dialog, std::span<const SkinButtonSpec> specs, std::span<CGdipButtonStyle> buttons,
                       UINT tooltipId);
