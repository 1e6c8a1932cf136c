#pragma once
// What the library's popups share: their size and caption colours from their layout
// row, and skinned buttons at the anchored points of theirs, each sized to one frame
// of its picture, in the library's control font.
#include <QString>

#include "uikit/CommonPopup.h"
#include "uikit/GdipButtonStyle.h"

// Sizes the popup by its layout row and takes the row's caption colours.
void LayOutPopup(CCommonPopup& popup, int dialogRow);

// The button `id` at the anchored point of its layout row in the parent's client area.
// An image-only button (`tooltip`) shows `text` as its tooltip instead of a caption.
void CreateSkinButton(CGdipButtonStyle& button, QWidget* parent, UINT id, const QString& text, bool tooltip = false,
                      bool visible = true);
// Moves an existing button to the anchored point of its layout row (size kept).
void MoveSkinButton(CGdipButtonStyle& button, QWidget* parent, UINT id);
