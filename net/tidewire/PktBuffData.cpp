#include "net/tidewire/PktBuffData.h"

#include <cstring>

namespace tidewire {

struct CPktBuffData::Node {
    bool used = false;
    int length = 0;
    Node* next = nullptr;
    char data[kNodeBytes];
};

CPktBuffData::CPktBuffData()
{
    Reset();
}

CPktBuffData::~CPktBuffData()
{
    FreeAll();
}

void CPktBuffData::Reset()
{
    Node* node = new Node;
    node->next = node;
    m_write = m_read = m_newest = node;
    m_count = 0;
}

void CPktBuffData::FreeAll()
{
    if (!m_read)
        return;
    Node* node = m_read->next;
    while (node != m_read) {
        Node* next = node->next;
        delete node;
        node = next;
    }
    delete m_read;
    m_write = m_read = m_newest = nullptr;
}

bool CPktBuffData::Push(const char* data, int length)
{
    if (!data || length <= 0 || length > kNodeBytes)
        return false;
    std::lock_guard lock(m_lock);
    if (m_write->used) {
        // Every node holds a block: a new node goes in behind the newest one, so the
        // oldest stays next in line.
        Node* node = new Node;
        node->next = m_newest->next;
        m_newest->next = node;
        m_write = node;
    }
    std::memcpy(m_write->data, data, static_cast<std::size_t>(length));
    m_write->length = length;
    m_write->used = true;
    m_newest = m_write;
    m_write = m_write->next;
    ++m_count;
    return true;
}

bool CPktBuffData::Pop(char* out, int& length)
{
    std::lock_guard lock(m_lock);
    if (!m_read->used)
        return false;
    std::memcpy(out, m_read->data, static_cast<std::size_t>(m_read->length));
    length = m_read->length;
    m_read->used = false;
    m_read->length = 0;
    m_read = m_read->next;
    --m_count;
    return true;
}

bool CPktBuffData::OldestUsed() const
{
    std::lock_guard lock(m_lock);
    return m_read->used;
}

int CPktBuffData::Count() const
{
    std::lock_guard lock(m_lock);
    return m_count;
}

void CPktBuffData::Clear()
{
    std::lock_guard lock(m_lock);
    FreeAll();
    Reset();
}

}  // namespace tidewire
