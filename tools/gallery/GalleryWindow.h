#pragma once
// The board page of the gallery: every control of the kit as the board library's
// skin, layout rows and texts make them: message boxes, a popup dialog, image and
// bitmap buttons in each state, the colour picker with its popup, static texts,
// edits, the group list, the font list and the dialog background modes.
#include "tools/gallery/GallerySheet.h"

class GalleryWindow : public GallerySheet {
public:
    GalleryWindow();

private:
    void BuildMessageBoxes(int& y);
    void BuildPopupColourAndFonts(int& y);
    void BuildButtons(int& y);
    void BuildTextsAndEdits(int& y);
    void BuildListAndBackgrounds(int& y);
};
