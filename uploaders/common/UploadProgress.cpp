#include "uploaders/common/UploadProgress.h"

#include <algorithm>

namespace {

std::uint64_t Join(std::int64_t low, std::int64_t high)
{
    return (static_cast<std::uint64_t>(high) << 32) | (static_cast<std::uint64_t>(low) & 0xFFFFFFFFu);
}

}  // namespace

int ProgressPercent(std::int64_t countLow, std::int64_t countHigh, std::int64_t sizeLow, std::int64_t sizeHigh)
{
    const std::uint64_t count = Join(countLow, countHigh);
    const std::uint64_t size = Join(sizeLow, sizeHigh);
    if (size == 0)
        return 100;
    return std::clamp(static_cast<int>(static_cast<double>(count) / static_cast<double>(size) * 100.0), 0, 100);
}
