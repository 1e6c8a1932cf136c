#pragma once
// SmallObjectArena: small allocations that live long and come in great numbers (a board
// keeps every object of a lesson, tens of thousands of a few hundred bytes each), in
// blocks of their own that the kernel may back with huge pages once they add up. From
// the ordinary heap every new 4 KB of them is a page fault of its own, which on a
// virtual machine costs tens of microseconds; a huge page faults once for 2 MB.
//
// Sizes up to kLargest come from the arena once the first megabyte of them is out (until
// then, and for larger sizes, from the ordinary heap, so that a page of a few hundred
// objects costs what it always did). A freed arena block waits for the next allocation
// of its size class: the arena keeps what it took, as the heap mostly does with small
// blocks. Built with AddressSanitizer, every size comes from the ordinary heap, so that
// the sanitizer still sees each block.
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

#include "platform/WinTypes.h"

namespace platform {

class SUITE_EXPORT SmallObjectArena {
public:
    static constexpr std::size_t kLargest = 512;
    static constexpr std::size_t kAlignment = 16;
    // Whether small sizes come from the arena in this build (not with AddressSanitizer).
    static const bool kPooled;

    // Memory for `bytes` (aligned to kAlignment); throws std::bad_alloc as new does.
    static void* Allocate(std::size_t bytes);
    // Gives back what Allocate(bytes) returned, with the same `bytes`; null is nothing.
    static void Free(void* p, std::size_t bytes) noexcept;
    // What the arena's blocks have taken from the system so far, in bytes.
    static std::size_t Reserved();
};

// An array of trivial values in the arena, left uninitialised as
// std::make_unique_for_overwrite leaves it; the deleter knows its size.
template <typename T>
struct ArenaArrayDelete {
    std::size_t count = 0;
    void operator()(T* p) const noexcept { SmallObjectArena::Free(p, count * sizeof(T)); }
};
template <typename T>
using ArenaArray = std::unique_ptr<T[], ArenaArrayDelete<T>>;

template <typename T>
ArenaArray<T> MakeArenaArray(std::size_t count)
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T> &&
                  alignof(T) <= SmallObjectArena::kAlignment);
    if (count == 0)
        return ArenaArray<T>(nullptr, ArenaArrayDelete<T>{0});
    if (count > static_cast<std::size_t>(-1) / sizeof(T))
        throw std::bad_array_new_length();
    return ArenaArray<T>(static_cast<T*>(SmallObjectArena::Allocate(count * sizeof(T))), ArenaArrayDelete<T>{count});
}

}  // namespace platform
