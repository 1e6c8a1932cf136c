#pragma once
// Sizes in the file lists of server folders are shown with thousands separators.
#include <string>
#include <string_view>

// A decimal text with "," before every group of three digits counted from the right
// ("1234567" -> "1,234,567"); a leading minus sign stays in front.
std::wstring FormatThousands(std::wstring_view digits);
