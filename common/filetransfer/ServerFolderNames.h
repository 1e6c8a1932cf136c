#pragma once
// Names and folders of the file server's folder lists. A server folder is written with
// '\' and ends in one; an entry is named "<display name>_<suffix>".
#include <cstdint>
#include <string>
#include <string_view>

// The folder cut back to its parent, keeping the parent's trailing '\'
// ("\a\b\" -> "\a\"); a path with fewer than two '\' becomes empty.
std::wstring GetParentFolder(std::wstring_view folder);

// Splits at the last '_' when that is not the first character: 1 with both parts set,
// else 0 with both left as they were.
int SplitAtLastUnderscore(std::wstring_view name, std::wstring& first, std::wstring& second);

// Whether the item "<name>_<owner>" splits back into that name and that owner: the
// owner is not empty and holds no '_', and the name has at least two characters. An
// item named otherwise would be listed under another owner, or not at all.
bool SplitsBack(std::wstring_view name, std::wstring_view owner);

// The sequence number of a video named "<name>-<n>.mp4" or ".avi" (any case): the text
// after the last '-', cut at its last '.', read as decimal digits (0 when it is anything
// else). A number past the largest one held here reads as that largest one
// (kLastSequenceNumber), never as a smaller one: a name numbered after it would repeat one
// that is already there. 0 for other names.
constexpr std::uint64_t kLastSequenceNumber = UINT64_MAX;
std::uint64_t ParseSequenceNumber(std::wstring_view displayName);
