#pragma once
// Whether this code is built with AddressSanitizer (GCC and clang say so differently):
// for code that must leave to the sanitizer what it would otherwise do itself, or that
// the sanitizer's reserved address space rules out.
#if defined(__SANITIZE_ADDRESS__)
#define SUITE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUITE_ADDRESS_SANITIZER 1
#endif
#endif

namespace platform {
#ifdef SUITE_ADDRESS_SANITIZER
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
}  // namespace platform
