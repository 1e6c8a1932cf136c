#pragma once
// FNV-1a, 64 bits: the suite's one hash for names of a fixed length drawn from a longer
// text (a file per attempt, an entry per lock, a folder per install) and for its
// in-memory name tables. Names made with it are kept on disks and servers, so its
// numbers never change.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::uint64_t kFnv1aBasis = 14695981039346656037ull;
inline constexpr std::uint64_t kFnv1aPrime = 1099511628211ull;

// One more unit (a byte, or a character's code) into `hash`.
constexpr std::uint64_t Fnv1aStep(std::uint64_t hash, std::uint64_t unit) { return (hash ^ unit) * kFnv1aPrime; }

// The hash of `bytes`, from `hash` on.
constexpr std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash = kFnv1aBasis)
{
    for (const char c : bytes)
        hash = Fnv1aStep(hash, static_cast<unsigned char>(c));
    return hash;
}

// The hash of `bytes` as 16 lower-case hexadecimal digits.
inline std::string Fnv1aHex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::uint64_t hash = Fnv1a(bytes);
    std::string text(16, '0');
    for (int i = 0; i < 16; ++i)
        text[static_cast<std::size_t>(i)] = kDigits[(hash >> (60 - 4 * i)) & 15];
    return text;
}

}  // namespace platform
