#pragma once
// A first-in first-out queue of byte blocks kept in a ring of reusable nodes. The ring
// grows by one node when every node is in use and shrinks only on Clear.
#include <cstddef>
#include <mutex>

namespace tidewire {

class CPktBuffData {
public:
    // One block: up to a maximum frame of the frame layer (8-byte header and 38600
    // payload bytes).
    static constexpr int kNodeBytes = 38608;

    CPktBuffData();
    ~CPktBuffData();
    CPktBuffData(const CPktBuffData&) = delete;
    CPktBuffData& operator=(const CPktBuffData&) = delete;

    // Copies a block of 1 to kNodeBytes bytes in; false for any other length.
    bool Push(const char* data, int length);
    // Copies the oldest block into `out` (kNodeBytes capacity) and frees its node.
    bool Pop(char* out, int& length);
    bool OldestUsed() const;
    int Count() const;
    // Frees every node and starts again with one empty node.
    void Clear();

private:
    struct Node;
    void Reset();
    void FreeAll();

    mutable std::mutex m_lock;
    Node* m_write = nullptr;   // next node to fill
    Node* m_read = nullptr;    // oldest node
    Node* m_newest = nullptr;  // last node filled (the write cursor's predecessor)
    int m_count = 0;
};

}  // namespace tidewire
