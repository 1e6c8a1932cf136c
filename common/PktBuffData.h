#pragma once
// CPktBuffData: the suite's one packet ring, a first-in first-out queue of entries kept
// in a circular list of reusable nodes. Every connection and the board's receive path
// queue through it:
//  - the ring grows by one node when every node is in use, and gives back all but
//    `idleNodes` nodes each time it runs empty (or on Clear);
//  - the entry is bounded: a push is refused (Full) once the ring holds `maxEntries`
//    entries or the new entry would take it over `maxBytes` bytes; what was taken is
//    handed out in full. The bounds belong to the owner (RingLimits); by default there
//    are none;
//  - a consumer sleeps on the ring's own condition until an entry is pushed or its
//    stop condition holds (WaitForEntry): an idle consumer costs nothing.
// An entry is filled in place and taken out in place, under the ring's lock, so a
// large entry is copied once on the way in and once on the way out. Entry is any
// default-constructible type; CPktBlock below is the plain byte block.
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace common {

struct RingLimits {
    std::size_t maxEntries = std::numeric_limits<std::size_t>::max();
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
    // Nodes the ring keeps once it has run empty.
    std::size_t idleNodes = 64;
};

enum class RingPush {
    Taken,
    Full,  // the ring holds maxEntries entries or the entry would pass maxBytes
};

template <typename Entry>
class CPktBuffData {
public:
    explicit CPktBuffData(RingLimits limits = {}) : m_limits(limits) { Reset(); }
    ~CPktBuffData() { FreeAll(); }
    CPktBuffData(const CPktBuffData&) = delete;
    CPktBuffData& operator=(const CPktBuffData&) = delete;

    // Appends an entry that counts `bytes` bytes against the bound: `fill(Entry&)` fills
    // the node's entry under the ring's lock. Wakes a consumer in WaitForEntry.
    template <typename Fill>
    RingPush Push(std::size_t bytes, Fill&& fill)
    {
        {
            std::lock_guard lock(m_lock);
            if (m_count >= m_limits.maxEntries || bytes > m_limits.maxBytes - m_bytes)
                return RingPush::Full;
            Node* node = m_write;
            if (node->used) {
                // Every node holds an entry (the used nodes run from the read cursor to
                // the newest one): a new node goes in behind the newest, so the oldest
                // stays next in line.
                node = new Node;
                node->next = m_newest->next;
                m_newest->next = node;
                ++m_nodes;
            }
            fill(node->entry);
            node->bytes = bytes;
            node->used = true;
            m_newest = node;
            m_write = node->next;
            ++m_count;
            m_bytes += bytes;
        }
        m_arrived.notify_all();
        return RingPush::Taken;
    }

    // Hands the oldest entry to `take(Entry&)` under the ring's lock (it may move out of
    // it) and frees its node. False when the ring is empty.
    template <typename Take>
    bool Pop(Take&& take)
    {
        std::lock_guard lock(m_lock);
        if (!m_read->used)
            return false;
        take(m_read->entry);
        ReleaseReadLocked();
        return true;
    }

    // The oldest entry, left in place: its node is not reused (nor freed) until
    // ReleaseOldest, so a writer can send straight from it. Null when the ring is empty.
    const Entry* Oldest() const
    {
        std::lock_guard lock(m_lock);
        return m_read->used ? &m_read->entry : nullptr;
    }
    // The oldest entry is done with: its node is free again.
    void ReleaseOldest()
    {
        std::lock_guard lock(m_lock);
        if (m_read->used)
            ReleaseReadLocked();
    }

    bool HasEntry() const
    {
        std::lock_guard lock(m_lock);
        return m_read->used;
    }
    std::size_t Count() const
    {
        std::lock_guard lock(m_lock);
        return m_count;
    }
    std::size_t Bytes() const
    {
        std::lock_guard lock(m_lock);
        return m_bytes;
    }
    std::size_t NodeCount() const
    {
        std::lock_guard lock(m_lock);
        return m_nodes;
    }

    // Drops every entry and frees every node but one.
    void Clear()
    {
        std::lock_guard lock(m_lock);
        FreeAll();
        Reset();
    }

    // Sleeps until an entry waits or `stop()` holds; true when an entry waits. Whoever
    // makes `stop()` true calls WakeWaiters afterwards.
    template <typename Stop>
    bool WaitForEntry(Stop&& stop)
    {
        std::unique_lock lock(m_lock);
        m_arrived.wait(lock, [&] { return m_read->used || stop(); });
        return m_read->used;
    }
    void WakeWaiters()
    {
        // Taking the lock orders this wake after the waiter's last look at its condition.
        { std::lock_guard lock(m_lock); }
        m_arrived.notify_all();
    }

private:
    struct Node {
        bool used = false;
        std::size_t bytes = 0;
        Node* next = nullptr;
        Entry entry;  // default-initialised: a byte block is not zeroed first
    };

    void Reset()
    {
        Node* node = new Node;
        node->next = node;
        m_write = m_read = m_newest = node;
        m_nodes = 1;
        m_count = 0;
        m_bytes = 0;
    }

    void FreeAll()
    {
        Node* node = m_read->next;
        while (node != m_read) {
            Node* next = node->next;
            delete node;
            node = next;
        }
        delete m_read;
        m_write = m_read = m_newest = nullptr;
    }

    void ReleaseReadLocked()
    {
        m_read->used = false;
        m_bytes -= m_read->bytes;
        m_read->bytes = 0;
        m_read = m_read->next;
        --m_count;
        if (m_count == 0)
            TrimIdleNodes();
    }

    // Every node is free: keep the read cursor's node and the ones after it, up to
    // idleNodes in all.
    void TrimIdleNodes()
    {
        const std::size_t keep = m_limits.idleNodes > 0 ? m_limits.idleNodes : 1;
        if (m_nodes <= keep)
            return;
        Node* last = m_read;
        for (std::size_t i = 1; i < keep; ++i)
            last = last->next;
        Node* node = last->next;
        while (node != m_read) {
            Node* next = node->next;
            delete node;
            node = next;
        }
        last->next = m_read;
        m_nodes = keep;
        m_write = m_read;
        m_newest = m_read;
    }

    const RingLimits m_limits;
    mutable std::mutex m_lock;
    std::condition_variable m_arrived;
    Node* m_write = nullptr;   // next node to fill
    Node* m_read = nullptr;    // oldest node
    Node* m_newest = nullptr;  // the node filled last
    std::size_t m_nodes = 0;
    std::size_t m_count = 0;
    std::size_t m_bytes = 0;
};

// A plain byte block of up to N bytes.
template <std::size_t N>
struct CPktBlock {
    static constexpr int kCapacity = static_cast<int>(N);
    int length = 0;
    std::array<char, N> data;
};

// A ring of byte blocks copied in and out: what a connection queues between its caller,
// its I/O thread and its dispatch thread. A block holds just its bytes (a node keeps the
// capacity for its next block): a burst of small frames costs no more memory than the
// frames, and the nodes given back when the ring runs empty are small.
template <std::size_t N>
class CPktBlockRing {
public:
    static constexpr int kNodeBytes = static_cast<int>(N);

    explicit CPktBlockRing(RingLimits limits = {}) : m_ring(limits) {}

    // Copies a block of 1 to kNodeBytes bytes in; false for any other length or when
    // the ring is full.
    bool Push(const char* data, int length)
    {
        if (!data || length <= 0 || length > kNodeBytes)
            return false;
        return m_ring.Push(static_cast<std::size_t>(length), [&](std::vector<char>& block) {
                   block.assign(data, data + length);
               }) == RingPush::Taken;
    }
    // Copies the oldest block into `out` (kNodeBytes capacity) and frees its node.
    bool Pop(char* out, int& length)
    {
        return m_ring.Pop([&](const std::vector<char>& block) {
            std::memcpy(out, block.data(), block.size());
            length = static_cast<int>(block.size());
        });
    }
    // Moves the oldest block into `out` by swapping buffers (the node keeps `out`'s old
    // room for a later block) and frees its node: nothing is copied on the way out.
    bool Pop(std::vector<char>& out)
    {
        return m_ring.Pop([&](std::vector<char>& block) { block.swap(out); });
    }
    bool OldestUsed() const { return m_ring.HasEntry(); }
    int Count() const { return static_cast<int>(m_ring.Count()); }
    void Clear() { m_ring.Clear(); }

private:
    CPktBuffData<std::vector<char>> m_ring;
};

}  // namespace common
