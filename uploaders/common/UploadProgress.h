#pragma once
// The progress bar position of a transfer from the kit's progress event (count and
// size, each as a low and a high 32-bit half).
#include <cstdint>

// Percent done, truncated, from all 64 bits of both numbers (a file over 4 GiB reads
// right). The one report of an empty file (0 of 0) is its end: 100.
int ProgressPercent(std::int64_t countLow, std::int64_t countHigh, std::int64_t sizeLow, std::int64_t sizeHigh);
