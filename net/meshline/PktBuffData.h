#pragma once
// CPktBuffData: the send ring of frames. A frame keeps its node until its write has
// completed; nodes are reused, and one more is made only when all are in use.
#include <array>
#include <deque>
#include <memory>
#include <vector>

namespace meshline {

class CPktBuffData {
public:
    static constexpr int kNodeBytes = 38612;
    struct Node {
        int length = 0;
        std::array<char, kNodeBytes> data;
    };

    // A free node to fill, now the newest in line.
    Node& Push()
    {
        std::unique_ptr<Node> node;
        if (m_free.empty()) {
            node = std::make_unique<Node>();
        } else {
            node = std::move(m_free.back());
            m_free.pop_back();
        }
        m_used.push_back(std::move(node));
        return *m_used.back();
    }
    // The oldest frame, or null.
    const Node* Oldest() const { return m_used.empty() ? nullptr : m_used.front().get(); }
    // The oldest frame has been written: its node is free again.
    void ReleaseOldest()
    {
        if (m_used.empty())
            return;
        m_free.push_back(std::move(m_used.front()));
        m_used.pop_front();
    }

private:
    std::deque<std::unique_ptr<Node>> m_used;
    std::vector<std::unique_ptr<Node>> m_free;
};

}  // namespace meshline
