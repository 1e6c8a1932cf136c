#pragma once
// The library's own dialog and menu texts, in Korean and English: Korean when the
// calling thread's UI language is Korean, English otherwise.
#include <QString>

enum class PagetintText {
    EditDialogCaption,
    Ok,
    Cancel,
    Editing,
    Undo,
    Redo,
    EditMenu,
    MenuCrop,
    MenuRotateClockwise,
    MenuRotateCounterClockwise,
    MenuRotate180,
    MenuFlipVertically,
    MenuFlipHorizontally,
    MenuResize,
    SizeDialogCaption,
    Percentage,
    Pixel,
    Width,
    Height,
};

QString PagetintString(PagetintText id);
