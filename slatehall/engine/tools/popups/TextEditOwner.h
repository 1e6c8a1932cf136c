#pragma once
// What the text editor popup and the formatting bar need of the text tool they serve:
// the whiteboard's and the desktop board's text tools both implement it.
#include <string>

#include "platform/WinTypes.h"

class ITextEditOwner {
public:
    // Turns the editor's text into a text object; the editor goes.
    virtual void FinishTextEdit() = 0;
    // The formatting bar's choice for the editor (face, points, colour, styles).
    virtual void ApplyFont(const std::wstring& face, int pointSize, COLORREF colour, BOOL bold, BOOL italic,
                           BOOL underline) = 0;

protected:
    ~ITextEditOwner() = default;
};
