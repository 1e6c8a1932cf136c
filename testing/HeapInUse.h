#pragma once
// The bytes this process holds on its heap now, from the allocator in use (glibc's, or
// AddressSanitizer's in the sanitizer tree): what a structure costs is the difference
// before and after it is built.
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUITE_HEAP_FROM_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SUITE_HEAP_FROM_SANITIZER 1
#endif

#ifdef SUITE_HEAP_FROM_SANITIZER
#include <sanitizer/allocator_interface.h>
inline std::size_t HeapInUse() { return __sanitizer_get_current_allocated_bytes(); }
#else
#include <malloc.h>
inline std::size_t HeapInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;  // small blocks in use, and blocks mapped on their own
}
#endif
