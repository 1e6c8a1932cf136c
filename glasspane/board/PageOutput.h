#pragma once
// The desktop board's page output: the current page saved through a file prompt or to a
// given path, and printed. What is written is always the whole working buffer, 3000 x
// 3000 pixels, as the person saw it: the parts not drawn on (the masking colour, where
// the desktop shows through) transparent in a format that keeps transparency, else white.
#include "platform/WinTypes.h"

class QImage;

namespace glasspane {

class CViewBoard;

// Asks for a JPEG file (title text 1057, "noname.jpg" in the documents folder) and
// saves the working buffer there. 0 without a page or when cancelled.
int SaveBoardAsJpeg(CViewBoard& canvas);
// The buffer with its masking colour made transparent, or white.
QImage SeenPage(const QImage& buffer, bool transparent);
// Saves the buffer to `path` in the format its extension names, through a temporary
// file. 1 when written; 0 for an extension without an encoder or a failure.
int SaveDCImage(const QImage& buffer, const wchar_t* path);
// Prints the working buffer on one page, stretched over the printable area, after the
// print dialog (a PDF when the dialog's printer writes one). 1 when printed; 0 without
// a page or when the dialog is cancelled.
int PrintPage(CViewBoard& canvas);

}  // namespace glasspane
