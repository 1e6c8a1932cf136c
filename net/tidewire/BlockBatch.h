#pragma once
// CBlockBatch: byte blocks kept back to back in one buffer, with where each ends. A
// connection's callers append blocks to a batch while its I/O thread writes another
// (CBlockQueue); the I/O thread takes waiting blocks by swapping batches, so a burst of
// frames costs one short lock per frame and one hand-over per write, and the bytes of
// a whole batch leave in one system call. The buffers keep their room between batches
// (up to kKeptBytes), so a steady flow of frames allocates nothing.
#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

namespace tidewire {

// One block to send, in up to two parts that go out back to back: the frame layer hands
// a frame's header and the caller's payload without first copying them together.
struct CBlockParts {
    std::span<const char> first;
    std::span<const char> second;

    std::size_t Size() const { return first.size() + second.size(); }
    // Drops the leading `count` bytes (at most Size()).
    void DropFront(std::size_t count)
    {
        const std::size_t fromFirst = count < first.size() ? count : first.size();
        first = first.subspan(fromFirst);
        second = second.subspan(count - fromFirst);
    }
};

class CBlockBatch {
public:
    // Room kept once a batch is written; a larger burst's buffer is given back.
    static constexpr std::size_t kKeptBytes = 64 * 1024;

    void Append(const CBlockParts& block)
    {
        const std::size_t at = m_bytes.size();
        m_bytes.resize(at + block.Size());
        if (!block.first.empty())
            std::memcpy(m_bytes.data() + at, block.first.data(), block.first.size());
        if (!block.second.empty())
            std::memcpy(m_bytes.data() + at + block.first.size(), block.second.data(), block.second.size());
        m_ends.push_back(m_bytes.size());
    }
    int Count() const { return static_cast<int>(m_ends.size()); }
    bool Empty() const { return m_ends.empty(); }
    std::size_t Bytes() const { return m_bytes.size(); }
    // Every block, back to back.
    std::span<const char> All() const { return m_bytes; }
    // Block `index` (0 is the oldest).
    std::span<const char> Block(int index) const
    {
        const std::size_t begin = index == 0 ? 0 : m_ends[static_cast<std::size_t>(index) - 1];
        return std::span<const char>(m_bytes).subspan(begin, m_ends[static_cast<std::size_t>(index)] - begin);
    }
    // Drops every block; keeps the buffers' room unless it passed kKeptBytes.
    void Clear()
    {
        m_bytes.clear();
        m_ends.clear();
        if (m_bytes.capacity() > kKeptBytes) {
            m_bytes.shrink_to_fit();
            m_ends.shrink_to_fit();
        }
    }
    void Swap(CBlockBatch& other) noexcept
    {
        m_bytes.swap(other.m_bytes);
        m_ends.swap(other.m_ends);
    }

private:
    std::vector<char> m_bytes;
    std::vector<std::size_t> m_ends;
};

}  // namespace tidewire
