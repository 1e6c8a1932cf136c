#pragma once
// What a canvas writes out: its current page as a JPEG file, and the text of its
// contents list for the host. The page written is always the page layer at page
// resolution, whatever the zoom.
#include <string>

class CViewBoard;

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
