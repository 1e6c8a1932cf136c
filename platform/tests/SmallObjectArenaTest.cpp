// The small-object arena: blocks of every size stay apart across many arena blocks and
// threads, a freed block serves the next allocation of its size, and arrays know theirs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "platform/SmallObjectArena.h"

using platform::SmallObjectArena;

namespace {

struct Held {
    unsigned char* p;
    std::size_t bytes;
    unsigned char mark;
};

// Fills each block with its own mark; true when every block still holds only its mark.
bool AllIntact(const std::vector<Held>& held)
{
    for (const Held& h : held)
        for (std::size_t i = 0; i < h.bytes; ++i)
            if (h.p[i] != h.mark)
                return false;
    return true;
}

Held Take(std::size_t bytes, unsigned char mark)
{
    auto* p = static_cast<unsigned char*>(SmallObjectArena::Allocate(bytes));
    std::memset(p, mark, bytes);
    return {p, bytes, mark};
}

}  // namespace

TEST(SmallObjectArena, BlocksOfEverySizeStayApartAcrossManyArenaBlocks)
{
    // Every size up to past the largest, enough of them to pass the heap's first
    // megabyte and fill several arena blocks, aligned and each writable whole.
    std::vector<Held> held;
    std::size_t total = 0;
    for (int round = 0; total < (std::size_t{7} << 20); ++round) {
        for (std::size_t bytes = 1; bytes <= SmallObjectArena::kLargest + 40; bytes += 7) {
            held.push_back(Take(bytes, static_cast<unsigned char>(held.size() * 31 + round)));
            total += bytes;
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(held.back().p) % SmallObjectArena::kAlignment, 0u) << bytes;
        }
    }
    EXPECT_TRUE(AllIntact(held));
    if (SmallObjectArena::kPooled)
        EXPECT_GE(SmallObjectArena::Reserved(), std::size_t{4} << 20);
    // Every other one given back and taken again at other sizes: what a freed block
    // serves never reaches into its neighbours.
    for (std::size_t i = 0; i < held.size(); i += 2) {
        SmallObjectArena::Free(held[i].p, held[i].bytes);
        held[i] = Take(1 + (held[i].bytes * 13 + i) % (SmallObjectArena::kLargest + 40), static_cast<unsigned char>(i));
    }
    EXPECT_TRUE(AllIntact(held));
    for (const Held& h : held)
        SmallObjectArena::Free(h.p, h.bytes);
    SmallObjectArena::Free(nullptr, 24);
}

TEST(SmallObjectArena, AFreedBlockServesTheNextOfItsSize)
{
    if (!SmallObjectArena::kPooled)
        GTEST_SKIP() << "built with AddressSanitizer: every size comes from the heap";
    // Past the first megabyte, which the heap serves.
    std::vector<Held> held;
    for (std::size_t out = 0; out <= (std::size_t{1} << 20); out += 64)
        held.push_back(Take(64, 7));
    void* first = SmallObjectArena::Allocate(200);
    SmallObjectArena::Free(first, 200);
    // 193 to 208 bytes share a size class; nothing between takes it.
    void* again = SmallObjectArena::Allocate(193);
    EXPECT_EQ(again, first);
    const std::size_t reserved = SmallObjectArena::Reserved();
    // Freed and taken a great many times over, the arena takes nothing more.
    for (int i = 0; i < 100000; ++i) {
        void* p = SmallObjectArena::Allocate(64);
        SmallObjectArena::Free(p, 64);
    }
    SmallObjectArena::Free(again, 193);
    EXPECT_LE(SmallObjectArena::Reserved(), reserved + (std::size_t{2} << 20));
    EXPECT_TRUE(AllIntact(held));
    for (const Held& h : held)
        SmallObjectArena::Free(h.p, h.bytes);
}

TEST(SmallObjectArena, ThreadsTakingAndGivingBackKeepTheirBlocksApart)
{
    constexpr int kThreads = 4;
    std::vector<char> intact(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &intact] {
            std::vector<Held> held;
            bool ok = true;
            for (int i = 0; i < 20000; ++i) {
                const std::size_t bytes = 16 + static_cast<std::size_t>((i * 37 + t * 11) % 480);
                held.push_back(Take(bytes, static_cast<unsigned char>(t * 64 + i % 64)));
                if (i % 3 == 2) {  // give one back now and then, from the middle
                    const Held h = held[held.size() / 2];
                    held.erase(held.begin() + static_cast<std::ptrdiff_t>(held.size() / 2));
                    SmallObjectArena::Free(h.p, h.bytes);
                }
            }
            ok = AllIntact(held);
            for (const Held& h : held)
                SmallObjectArena::Free(h.p, h.bytes);
            intact[t] = ok;
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(intact[t]) << "thread " << t;
}

TEST(SmallObjectArena, ArraysKnowTheirSize)
{
    EXPECT_EQ(platform::MakeArenaArray<std::uint32_t>(0), nullptr);
    EXPECT_THROW(platform::MakeArenaArray<std::uint64_t>(static_cast<std::size_t>(-1) / 4), std::bad_array_new_length);
    // Small and large arrays alike are whole and go back where they came from.
    for (std::size_t count : {1u, 12u, 128u, 5000u}) {
        auto points = platform::MakeArenaArray<std::int32_t>(count);
        for (std::size_t i = 0; i < count; ++i)
            points[i] = static_cast<std::int32_t>(i);
        EXPECT_EQ(points[count - 1], static_cast<std::int32_t>(count - 1));
        EXPECT_EQ(points.get_deleter().count, count);
    }
}
