#pragma once
// The desktop board's page output: the current page saved through a file prompt or to a
// given path, and printed. What is written is always the whole working buffer, 3000 x
// 3000 pixels, with the parts not drawn on in the masking colour.
#include "platform/WinTypes.h"

class QImage;

namespace glasspane {

class CViewBoard;

// Asks for a JPEG file (title text 1057, "noname.jpg" in the documents folder) and
// saves the working buffer there. 0 without a page or when cancelled.
int SaveBoardAsJpeg(CViewBoard& canvas);
// Saves the buffer to `path` in the format its extension names, through a temporary
// file. 1 when written; 0 for an extension without an encoder or a failure.
int SaveDCImage(const QImage& buffer, const wchar_t* path);
// Prints the working buffer on one page, stretched over the printable area, after the
// print dialog (a PDF when the dialog's printer writes one). 1 when printed; 0 without
// a page or when the dialog is cancelled.
int PrintPage(CViewBoard& canvas);

}  // namespace glasspane
