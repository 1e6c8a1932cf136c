#pragma once
// Parts of a file name or path ('/' or '\' separated) as the uploaders compare and
// send them.
#include <string>
#include <string_view>

// The extension without its dot; empty when the name has none.
std::wstring ExtensionOf(std::wstring_view path);
// The file name without folder and extension.
std::wstring TitleOf(std::wstring_view path);
