#include "platform/SmallObjectArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <new>

#include "platform/Sanitizers.h"

namespace platform {

const bool SmallObjectArena::kPooled = !kAddressSanitizer;

namespace {

constexpr std::size_t kClasses = SmallObjectArena::kLargest / SmallObjectArena::kAlignment;
constexpr std::size_t kBlock = std::size_t{2} << 20;  // a huge page
// Until this much is out in small blocks they come from the ordinary heap, where a page
// of a few hundred objects costs no more than it always did (the heap reuses what the
// program freed before); past it, from the arena's blocks.
constexpr std::size_t kHeapFirst = std::size_t{1} << 20;
constexpr std::size_t kMostBlocks = 4096;  // 8 GB; past it, the heap again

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
    std::array<char*, kMostBlocks> blocks{};  // sorted by address
    std::size_t blockCount = 0;
    std::size_t fromHeap = 0;  // small blocks out on the ordinary heap now, in bytes
};
constinit ArenaState g_arena;

// Size class c holds blocks of (c + 1) * kAlignment bytes.
std::size_t ClassOf(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / SmallObjectArena::kAlignment; }
std::size_t SizeOf(std::size_t cls) { return (cls + 1) * SmallObjectArena::kAlignment; }

bool InArena(const void* p)
{
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto* base = reinterpret_cast<char*>(at - at % kBlock);
    const auto first = g_arena.blocks.begin();
    const auto last = first + static_cast<std::ptrdiff_t>(g_arena.blockCount);
    return std::binary_search(first, last, base);
}

// A block aligned to its size, advised to take a huge page.
char* MapBlock()
{
    // One block more is mapped, and the parts before and after the aligned one go back.
    const std::size_t span = 2 * kBlock;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    char* base = static_cast<char*>(mapped);
    const auto at = reinterpret_cast<std::uintptr_t>(base);
    char* aligned = base + ((kBlock - at % kBlock) % kBlock);
    if (aligned > base)
        munmap(base, static_cast<std::size_t>(aligned - base));
    if (char* tail = aligned + kBlock; tail < base + span)
        munmap(tail, static_cast<std::size_t>(base + span - tail));
    // Advice only: where the kernel has no huge page to give, the block is used page by
    // page like any other memory.
    madvise(aligned, kBlock, MADV_HUGEPAGE);
    return aligned;
}

}  // namespace

void* SmallObjectArena::Allocate(std::size_t bytes)
{
    if (!kPooled || bytes > kLargest)
        return ::operator new(bytes);
    const std::size_t cls = ClassOf(bytes);
    const std::size_t size = SizeOf(cls);
    {
        std::lock_guard lock(g_arena.mutex);
        if (FreeBlock* block = g_arena.free[cls]) {
            g_arena.free[cls] = block->next;
            return block;
        }
        const bool heap = g_arena.fromHeap + size <= kHeapFirst ||
                          (g_arena.blockCount == kMostBlocks && g_arena.end - g_arena.next < static_cast<std::ptrdiff_t>(size));
        if (!heap) {
            if (g_arena.end - g_arena.next < static_cast<std::ptrdiff_t>(size)) {
                // What is left of the block (less than the largest size) stays unused.
                char* block = MapBlock();
                const auto first = g_arena.blocks.begin();
                const auto last = first + static_cast<std::ptrdiff_t>(g_arena.blockCount);
                const auto at = std::upper_bound(first, last, block);
                std::copy_backward(at, last, last + 1);
                *at = block;
                ++g_arena.blockCount;
                g_arena.next = block;
                g_arena.end = block + kBlock;
            }
            void* p = g_arena.next;
            g_arena.next += size;
            return p;
        }
        g_arena.fromHeap += size;
    }
    return ::operator new(size);
}

void SmallObjectArena::Free(void* p, std::size_t bytes) noexcept
{
    if (!p)
        return;
    if (!kPooled || bytes > kLargest) {
        ::operator delete(p);
        return;
    }
    const std::size_t cls = ClassOf(bytes);
    {
        std::lock_guard lock(g_arena.mutex);
        if (InArena(p)) {
            auto* block = static_cast<FreeBlock*>(p);
            block->next = g_arena.free[cls];
            g_arena.free[cls] = block;
            return;
        }
        g_arena.fromHeap -= std::min(g_arena.fromHeap, SizeOf(cls));
    }
    ::operator delete(p);
}

std::size_t SmallObjectArena::Reserved()
{
    std::lock_guard lock(g_arena.mutex);
    return g_arena.blockCount * kBlock;
}

}  // namespace platform
