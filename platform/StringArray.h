#pragma once
// CStringArray as it appears in exported signatures: an ordered list of wide texts.
#include <string>
#include <vector>

using CStringArray = std::vector<std::wstring>;
