#pragma once
// The message boxes of the exam, question and hand-in roads: the program's skinned
// box over the main dialog with the "/CAP:" caption, and language texts filled with
// values.
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

class ShellContext;

// The box over the main dialog (over the screen without one); the button pressed.
int ShellMessageBox(const ShellContext& context, std::wstring_view text, UINT style);
// Language text `textId`, or `fallback` when the language module has none.
std::wstring ShellText(UINT textId, std::wstring_view fallback = {});

// Puts the values, in order, in place of the text's "%s" and "%d" marks ("%%" stands
// for "%"). The text comes from a file, so it is never used as a printf format: a
// mark without a value is dropped, a value without a mark is not shown.
std::wstring FillText(std::wstring_view text, std::initializer_list<std::wstring_view> values);
