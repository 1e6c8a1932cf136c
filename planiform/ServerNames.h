#pragma once
// Names on the file server. Everything the library creates there carries its owner's
// user id after a last "_": a folder "<name>_<owner>", a file "<name.ext>_<owner>"
// (a.ggb uploaded by u1 is stored as a.ggb_u1); SplitAtLastUnderscore of the shared
// server folder names splits them.
#include <string>
#include <string_view>

// "<name>_<suffix>".
std::wstring AppendSuffix(std::wstring_view suffix, std::wstring_view name);
// An apostrophe, a backslash or a double quotation mark.
bool HasInvalidNameChar(std::wstring_view name);
// A name the library puts on the server: one plain path component without the
// characters above.
bool IsServerName(std::wstring_view name);
// The extension is "ggb", in any case.
bool IsGgbFile(std::wstring_view path);
