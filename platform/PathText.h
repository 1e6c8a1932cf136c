#pragma once
// Rules for names and paths that arrive as text: from a server, a peer, a command line
// or a user. One copy for the whole suite.
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace platform {

// The part after the last '/' or '\' (the whole text when it has neither).
SUITE_EXPORT std::wstring_view FileNameOf(std::wstring_view path);
SUITE_EXPORT std::string_view FileNameOf(std::string_view path);

// Paths written with '\' (on the wire, in stored records) in the local form, with '/'.
SUITE_EXPORT std::wstring ToLocalSeparators(std::wstring_view path);

// Case-insensitive equality as the file system and the profile functions of the
// original platform compare: ASCII and Latin-1 letters fold, other characters match exactly.
SUITE_EXPORT bool EqualNoCase(std::wstring_view a, std::wstring_view b);
// The text with the letters EqualNoCase folds folded: two texts compare equal exactly
// when their folded forms are the same (a key for lookups without regard to case).
SUITE_EXPORT std::wstring FoldNoCase(std::wstring_view text);

// True when `name` is usable as one path component taken from outside input: not
// empty, not "." or ".." (also with blanks around them), no '/' or '\', no control
// character. Such a name can never lead out of the folder it is put in.
SUITE_EXPORT bool IsSafeName(std::wstring_view name);

// True when `path` is a relative path, separated by '/' or '\\', that stays inside the
// folder it is joined to: not empty, not absolute (no leading separator), no "." or ".."
// segment (blanks around them included), no control character. Empty segments ("a//b")
// are allowed. A name taken from an archive or a file list passes this before use.
SUITE_EXPORT bool IsContainedPath(std::wstring_view path);
SUITE_EXPORT bool IsContainedPath(std::string_view path);

}  // namespace platform
