#include "common/filetransfer/Thousands.h"

std::wstring FormatThousands(std::wstring_view digits)
{
    std::wstring sign;
    if (!digits.empty() && (digits.front() == L'-' || digits.front() == L'+')) {
        sign.assign(1, digits.front());
        digits.remove_prefix(1);
    }
    std::wstring out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += L',';
        out += digits[i];
    }
    return sign + out;
}
