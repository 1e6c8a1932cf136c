#pragma once
// The bytes this process holds on its heap now, from the allocator in use (glibc's, or
// AddressSanitizer's in the sanitizer tree): what a structure costs is the difference
// before and after it is built.
#include <cstddef>

#include "platform/Sanitizers.h"

#ifdef SUITE_ADDRESS_SANITIZER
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
