#pragma once
// Names of the editor's temporary pictures: "<folder>/<tick>.jpg", the tick count as
// a signed decimal. A name is taken by creating its file (empty) exclusively, so two
// pictures made within the same tick, or by two editors at once, never share a file:
// the next free number after the tick is used instead.
#include <string>

#include "platform/WinTypes.h"

// The path of a new, empty file in `folder`, named from `tick`; empty when `folder` is
// empty (no file is ever made relative to the file-system root) or no file can be
// created there.
std::wstring MakeImageTempPath(const std::wstring& folder, DWORD tick);
// The same with the current tick count.
std::wstring MakeImageTempPath(const std::wstring& folder);
