#pragma once
// Where a file taken from outside input (an archive entry, a file list) may be written.
#include <string>
#include <string_view>

namespace freshet {

// True when an existing component of `base`/`relative` below `base` (the last one
// included) is a symbolic link. Writing there could land outside `base`.
bool LeadsThroughLink(const std::string& base, std::string_view relative);

// A relative name in the local form: '\' becomes '/'.
std::string LocalRelative(std::string_view name);

}  // namespace freshet
