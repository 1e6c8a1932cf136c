#pragma once
// What the colour-slot buttons need of the program's settings record (client.yol):
// one colour value by its option name ("option.board.color1" to "option.board.color5")
// and saving the record. The settings record of the shell provides it.
#include <string>

#include "platform/WinTypes.h"

class IBoardColorOptions {
public:
    virtual ~IBoardColorOptions() = default;
    virtual COLORREF GetColorOption(const std::wstring& name) const = 0;
    virtual void SetColorOption(const std::wstring& name, COLORREF colour) = 0;
    // Writes the record to its file; FALSE when that failed.
    virtual BOOL SaveOptions() = 0;
};
