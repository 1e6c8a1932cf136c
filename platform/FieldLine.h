#pragma once
// Lines of fields separated by commas, as the suite's programs hand each other their
// requests and their own argument lines ("<window>,<document>,<folder>,"). The comma
// only ever separates: a field that holds one (or a control character, which ends or
// splits a line on its way) cannot be carried, and the sender refuses to build the line
// rather than let a name become two fields. A receiver takes a line only in its form:
// exactly the fields it knows, so a field that slipped through as two is refused whole.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

// True when `field` can travel as one field of such a line: no comma, no control
// character.
SUITE_EXPORT bool IsFieldText(std::wstring_view field);
SUITE_EXPORT bool IsFieldText(std::string_view field);

// The fields joined by commas; with `closed` every field is followed by a comma (the
// form "a,b,c,"). False, with `line` untouched, when a field cannot be carried.
SUITE_EXPORT bool JoinFieldLine(const std::vector<std::wstring>& fields, bool closed, std::wstring& line);

// The fields of `line` when it has exactly `count` of them (with `closed`, the line ends
// with the comma after the last one and nothing follows it); nothing otherwise.
SUITE_EXPORT std::optional<std::vector<std::wstring>> SplitFieldLine(std::wstring_view line, std::size_t count,
                                                                     bool closed);
SUITE_EXPORT std::optional<std::vector<std::string>> SplitFieldLine(std::string_view line, std::size_t count,
                                                                    bool closed);

// True when `folder` is an absolute path, without "." or ".." segments, that lies in
// (or is) one of the product's own data folders: a folder named as one of `products`
// followed by a numbered folder ("<base>/Slatehall/12", "<base>/Slatehall/12/NoteTemp").
// A folder named on a line from another program passes this before anything is
// written into it.
SUITE_EXPORT bool IsInProductFolder(std::wstring_view folder, const std::vector<std::wstring_view>& products);

}  // namespace platform
