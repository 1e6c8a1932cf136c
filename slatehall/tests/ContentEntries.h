#pragma once
// The active board's contents list as the host reads it through the exports.
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "slatehall/Slatehall.h"

// The active board's contents entries ("<content> - <page> [n/count]") and the current one.
inline std::pair<std::vector<std::wstring>, int> ContentEntries()
{
    std::wstring text(SLATEHALL_GetContentsLength() + 1, L'\0');
    int count = 0;
    int current = -1;
    std::vector<std::wstring> entries;
    if (!SLATEHALL_GetContentsList(text.data(), static_cast<int>(text.size()), count, current))
        return {entries, -1};
    text.resize(std::wcslen(text.c_str()));
    for (std::size_t from = 0, at; (at = text.find(L'\x01', from)) != std::wstring::npos; from = at + 1)
        entries.push_back(text.substr(from, at - from));
    return {entries, current};
}
