#pragma once
// Texts and the message box of the server folder dialogs.
#include <string>

#include "platform/WinTypes.h"

class QWidget;

namespace transfer {

// The board module's own caption of these dialogs' message boxes.
inline constexpr wchar_t kBoxCaption[] = L"Zepha 문서 열기";
// An upload the file server did not take: its server name, the kit's reason, the file.
inline constexpr UINT kTextUploadFailed = 1943;

// Language text `id` (empty when the language module has none).
std::wstring Text(UINT id);
// Language text `id` used as a format with the arguments.
std::wstring TextFormat(UINT id, ...);

// The kit's message box, modal on `parent`; returns the button id.
int ShowBox(QWidget* parent, const std::wstring& text, const std::wstring& caption, UINT style);

}  // namespace transfer
