#pragma once
// The pure frame and name rules of the camera library.
#include <string>
#include <string_view>

#include "platform/WinBitmap.h"

namespace lensreel {

// Turns the frame upside down in place: row i changes places with row rows-1-i. Rows
// are `biHeight`; a row is DibRowBytes for BI_RGB frames and width x bytes per pixel
// for the packed FOURCC formats (UYVY). A height below 2 changes nothing.
void FlipRows(const BITMAPINFOHEADER& header, BYTE* bits);

// The board index of a board camera's name: "Decklink Video Capture" alone is 0, with
// "(N)" after it N-1 (one digit is read: "(12)" is 0); a name without that text, "(0)"
// or a non-digit after "(" gives -1.
int GetDLCamIdxFromName(std::wstring_view name);

// `text` cut to fit `capacity` characters with the terminator, after the last `sep`
// that fits (empty when none does); unchanged when it fits.
std::wstring CutAfterLast(std::wstring text, wchar_t sep, std::size_t capacity);

}  // namespace lensreel
