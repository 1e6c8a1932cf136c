#pragma once
// Clicks in recorded sound (ToneMicrophone's clicking microphone): where each begins.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// The moments, in seconds into `sound`, where a click begins: a loud sample after a fifth
// of a second of quiet.
inline std::vector<double> Clicks(const std::vector<std::int16_t>& sound, int rate)
{
    constexpr int kLoud = 2000;
    std::vector<double> clicks;
    std::size_t quiet = static_cast<std::size_t>(rate);
    for (std::size_t i = 0; i < sound.size(); ++i) {
        if (std::abs(static_cast<int>(sound[i])) < kLoud) {
            ++quiet;
            continue;
        }
        if (quiet >= static_cast<std::size_t>(rate / 5))
            clicks.push_back(static_cast<double>(i) / rate);
        quiet = 0;
    }
    return clicks;
}
