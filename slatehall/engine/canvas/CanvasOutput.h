#pragma once
// What a canvas writes out: its current page as a JPEG file, and the text of its
// contents list for the host. The page written is always the page layer at page
// resolution, whatever the zoom.
#include <string>

class CViewBoard;

// Asks for a JPEG file name (title text 1057, "noname.jpg" in the image save folder or
// the documents folder) and writes the page layer there. 0 when cancelled or without a
// page; a file that cannot be written is told with text 1046 and gives 0.
int SaveImageAs(CViewBoard& canvas);
// Writes the page layer into "print_<n>.bmp" in the board folder and prints that
// picture (text 1049 when it cannot be written or printed, 1820 when no printer is
// available). Always 0.
int PrintPage(CViewBoard& canvas);
// Prints a picture file on one page, fitted and centred: to the PDF file of the board
// settings when one is set, else to the default printer. False when nothing was printed.
bool PrintImageFile(const std::wstring& path);

// Writes the page layer to `path` as JPEG at quality 100. 1 when the file was written;
// 0 without a current page or layer, and when the file cannot be written.
int SavePageEx(CViewBoard& canvas, const wchar_t* path);
// The length in characters of the contents text: every entry of the contents list
// followed by U+0001, without a terminator. 0 without a contents list.
unsigned GetContentsLength(CViewBoard& canvas);
// Fills `buffer` (size characters) with the contents text and its terminator; 1 with
// count and current set, 0 when it does not fit (the entries that fit stay in the
// buffer) or without a contents list.
int GetContentsList(CViewBoard& canvas, wchar_t* buffer, int size, int& count, int& current);
