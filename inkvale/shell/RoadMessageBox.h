#pragma once
// The message boxes of the exam, question and hand-in roads: the program's skinned
// box over the main dialog with the "/CAP:" caption, and language texts filled with
// values (FillText, uikit/Language.h).
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"
#include "uikit/Language.h"

class ShellContext;

// The box over the main dialog (over the screen without one); the button pressed.
int ShellMessageBox(const ShellContext& context, std::wstring_view text, UINT style);
// Language text `textId`, or `fallback` when the language module has none.
std::wstring ShellText(UINT textId, std::wstring_view fallback = {});
