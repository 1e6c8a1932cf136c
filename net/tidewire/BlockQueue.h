#pragma once
// CBlockQueue: the blocks a connection's callers queue for its I/O thread, kept as a
// short line of batches (CBlockBatch) of about kGatherBytes each. A block is appended
// to the newest batch; the I/O thread takes the oldest batch whole, with one swap, for
// its next write. A burst of small frames fits in one batch and leaves in one write,
// while a backlog behind a slow peer is written a batch at a time, so no more than
// one batch's bytes are ever held outside the queue's block count.
#include <cstddef>
#include <deque>

#include "net/tidewire/BlockBatch.h"

namespace tidewire {

class CBlockQueue {
public:
    explicit CBlockQueue(std::size_t gatherBytes) : m_gatherBytes(gatherBytes) {}

    void Append(const CBlockParts& block)
    {
        if (m_batches.empty() || m_batches.back().Bytes() >= m_gatherBytes)
            m_batches.emplace_back();
        m_batches.back().Append(block);
        ++m_count;
    }
    int Count() const { return m_count; }
    bool Empty() const { return m_count == 0; }

    // Moves the oldest batch into `out`, which must be empty; false when no block waits.
    bool TakeOldest(CBlockBatch& out)
    {
        if (m_count == 0)
            return false;
        out.Swap(m_batches.front());
        m_count -= out.Count();
        // The last batch stays in line, now with `out`'s empty buffers: their room is
        // reused by the next burst.
        if (m_batches.size() > 1)
            m_batches.pop_front();
        return true;
    }

    void Clear()
    {
        while (m_batches.size() > 1)
            m_batches.pop_back();
        if (!m_batches.empty())
            m_batches.front().Clear();
        m_count = 0;
    }

private:
    const std::size_t m_gatherBytes;
    std::deque<CBlockBatch> m_batches;
    int m_count = 0;
};

}  // namespace tidewire
