#pragma once
// Names of items in the board's server folders. Every folder and file on the file
// server is named by its display name, an underscore and its owner's user id
// ("report.pdf_kim"); the owner follows the last underscore.
#include <string>
#include <string_view>

#include "common/filetransfer/ServerFolderNames.h"

namespace transfer {

// Splits a server name at its last '_'. That underscore must stand at index 2 or later;
// otherwise the name is not an item of the board's folders and false is returned
// (display and owner untouched).
bool SplitServerName(std::wstring_view serverName, std::wstring& display, std::wstring& owner);

// "%s_%s" of the name and the owner id.
std::wstring AppendSuffix(std::wstring_view name, std::wstring_view owner);

// Whether "name_owner" splits back into that name and that owner (the file-sharing
// lists' own check, which the geometry board's server browser uses too).
using ::SplitsBack;

// TRUE when the name holds an apostrophe, a backslash or a double quotation mark.
bool HasInvalidNameChar(std::wstring_view name);

// A name typed by the user, or taken from the board's settings, that becomes one
// component of a server path: not empty, not "." or "..", no path separator and no
// control character. Anything else could lead out of the folder it is put in.
bool IsSafeServerName(std::wstring_view name);

// The extension without its dot (empty when the file name has none).
std::wstring ExtensionOf(std::wstring_view path);
// The file name without folder and extension.
std::wstring TitleOf(std::wstring_view path);
// The folder part of a path, with its trailing separator (empty when there is none).
std::wstring FolderOf(std::wstring_view path);

// Videos keep their plain name on the board and are not recorded as downloaded files.
bool IsVideoExtension(std::wstring_view extension);

// The wall-clock text of a file time (100-nanosecond units since 1601-01-01 UTC) in
// local time, "%Y-%m-%d %H:%M:%S"; a time before 1900 is taken as time 0. Empty when it
// cannot be converted.
std::wstring FormatFileTime(unsigned long long fileTime);

}  // namespace transfer
