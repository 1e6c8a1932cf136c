#pragma once
// Finding a file named by a relative path whose letter case may differ from the
// disk's: the names a peer or a stored record gives were written for a file system
// that ignores case.
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace platform {

// `folder` joined with `relative` ('/' or '\\' separated), each segment taken as it is
// on disk when an entry of that folder matches it without regard to case (EqualNoCase;
// an exact match wins). Segments with no match are kept as given, so the result names
// where the file would be. The caller checks `relative` with IsContainedPath first.
SUITE_EXPORT std::wstring FindPathNoCase(const std::wstring& folder, std::wstring_view relative);

}  // namespace platform
