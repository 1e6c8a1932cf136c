#include "platform/SmallObjectArena.h"

#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SUITE_ARENA_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SUITE_ARENA_UNDER_SANITIZER 1
#endif

namespace platform {

#ifdef SUITE_ARENA_UNDER_SANITIZER
const bool SmallObjectArena::kPooled = false;
#else
const bool SmallObjectArena::kPooled = true;
#endif

namespace {

constexpr std::size_t kClasses = SmallObjectArena::kLargest / SmallObjectArena::kAlignment;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// The first block faults page by page, so that a page of a thousand objects costs no
// more than the pages they touch; only past it does each block take a huge page, of
// which one at a time is partly used.
constexpr std::size_t kFirstBlock = std::size_t{1} << 20;

struct FreeBlock {
    FreeBlock* next;
};

// Trivially destructible and constant-initialised: a block freed while the process
// exits (a static board torn down late) still finds the arena.
struct ArenaState {
    std::mutex mutex;
    std::array<FreeBlock*, kClasses> free{};
    char* next = nullptr;  // the unused part of the newest block
    char* end = nullptr;
    std::size_t reserved = 0;
};
constinit ArenaState g_arena;

// Size class c holds blocks of (c + 1) * kAlignment bytes.
std::size_t ClassOf(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / SmallObjectArena::kAlignment; }

char* MapBlock(std::size_t size, bool huge)
{
    // A huge page needs its 2 MB aligned: one huge page more is mapped, and the parts
    // before and after the aligned block are given back.
    const std::size_t span = huge ? size + kHugePage : size;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    char* base = static_cast<char*>(mapped);
    if (!huge)
        return base;
    const auto at = reinterpret_cast<std::uintptr_t>(base);
    char* aligned = base + ((kHugePage - at % kHugePage) % kHugePage);
    if (aligned > base)
        munmap(base, static_cast<std::size_t>(aligned - base));
    if (char* tail = aligned + size; tail < base + span)
        munmap(tail, static_cast<std::size_t>(base + span - tail));
    // Advice only: where the kernel has no huge page to give, the block is used page by
    // page like any other memory.
    madvise(aligned, size, MADV_HUGEPAGE);
    return aligned;
}

}  // namespace

void* SmallObjectArena::Allocate(std::size_t bytes)
{
    if (!kPooled || bytes > kLargest)
        return ::operator new(bytes);
    const std::size_t cls = ClassOf(bytes);
    const std::size_t size = (cls + 1) * kAlignment;
    std::lock_guard lock(g_arena.mutex);
    if (FreeBlock* block = g_arena.free[cls]) {
        g_arena.free[cls] = block->next;
        return block;
    }
    if (static_cast<std::size_t>(g_arena.end - g_arena.next) < size) {
        // What is left of the block (less than the largest size) stays unused.
        const bool first = g_arena.reserved == 0;
        const std::size_t blockSize = first ? kFirstBlock : kHugePage;
        g_arena.next = MapBlock(blockSize, !first);
        g_arena.end = g_arena.next + blockSize;
        g_arena.reserved += blockSize;
    }
    void* p = g_arena.next;
    g_arena.next += size;
    return p;
}

void SmallObjectArena::Free(void* p, std::size_t bytes) noexcept
{
    if (!p)
        return;
    if (!kPooled || bytes > kLargest) {
        ::operator delete(p);
        return;
    }
    auto* block = static_cast<FreeBlock*>(p);
    const std::size_t cls = ClassOf(bytes);
    std::lock_guard lock(g_arena.mutex);
    block->next = g_arena.free[cls];
    g_arena.free[cls] = block;
}

std::size_t SmallObjectArena::Reserved()
{
    std::lock_guard lock(g_arena.mutex);
    return g_arena.reserved;
}

}  // namespace platform
