#pragma once
// The image buttons of the shell's dialogs, made from their layout rows.
#include <QString>

#include "platform/Rect.h"
#include "uikit/GdipButtonStyle.h"

// Creates `button` with control id `id` in `parent` at the place of layout row `row`
// (anchored in `client`), with the row's picture and sized to one frame of it. A button
// with a caption gets the normal skin font.
void CreateSkinButton(CGdipButtonStyle& button, QWidget* parent, UINT id, int row, const QString& text,
                      const RECT& client);
