#pragma once
// number x numerator / denominator with a 64-bit product, rounded half away from zero,
// as the system's MulDiv; -1 for a zero denominator or a result outside int.
#include <climits>
#include <cstdint>

namespace platform {

constexpr int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    const std::int64_t d = denominator;
    const bool negative = (product < 0) != (d < 0);
    const std::int64_t p = product < 0 ? -product : product;
    const std::int64_t q = d < 0 ? -d : d;
    const std::int64_t rounded = (p + q / 2) / q;
    const std::int64_t result = negative ? -rounded : rounded;
    if (result > INT_MAX || result < INT_MIN)
        return -1;
    return static_cast<int>(result);
}

}  // namespace platform
