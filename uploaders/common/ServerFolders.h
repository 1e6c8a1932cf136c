#pragma once
// Server folders the uploaders build from their switches (user id, content folder,
// root folder): a path of the file server, '\' or '/' separated, that must stay below
// the server root of the session.
#include <string_view>

// True when no segment of the folder is "." or ".." (blanks around them included)
// and no character is a control character. Leading separators and empty segments
// are allowed; the empty text is the root.
bool IsSafeServerFolder(std::wstring_view folder);
