#pragma once
// CBlockBatch: byte blocks kept back to back in one buffer, with where each ends. A
// connection's callers append blocks to a batch while its I/O thread writes another
// (CBlockQueue); the I/O thread takes waiting blocks by swapping batches, so a burst of
// frames costs one short lock per frame and one hand-over per write, and the bytes of
// a whole batch leave in one system call. The buffers keep their room between batches
// (up to kKeptBytes), so a steady flow of frames allocates nothing.
#include <cstddef>
#include <span>
#include <vector>

namespace tidewire {

class CBlockBatch {
public:
    // Room kept once a batch is written; a larger burst's buffer is given back.
    static constexpr std::size_t kKeptBytes = 64 * 1024;

    void Append(const char* data, int length)
    {
        m_bytes.insert(m_bytes.end(), data, data + length);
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
