#pragma once
// A transport sink that records what a connection reports, for the tests.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "net/tidewire/Tidewire.h"
#include "platform/Sync.h"

class RecordingSink final : public CTidewire_transport {
public:
    using Ms = std::chrono::milliseconds;

    void OnReceive(const wchar_t* host, int port, const char* data, int length) override
    {
        if (m_gate)
            m_gate->Wait();
        std::lock_guard lock(m_mutex);
        m_hostsOk = m_hostsOk && std::wstring(host) == L"127.0.0.1" && port == 0;
        m_blocks.emplace_back(data, static_cast<std::size_t>(length));
        m_bytes.append(data, static_cast<std::size_t>(length));
        m_changed.notify_all();
    }
    void OnConnectRefused() override
    {
        std::lock_guard lock(m_mutex);
        ++m_refused;
    }
    void OnClose() override
    {
        std::lock_guard lock(m_mutex);
        ++m_closed;
        m_changed.notify_all();
    }

    // Makes OnReceive wait for the gate before it records a block.
    void HoldDeliveriesAt(platform::Event* gate) { m_gate = gate; }

    bool WaitForBytes(std::size_t count, Ms timeout = Ms(5000))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_bytes.size() >= count; });
    }
    bool WaitForBlocks(std::size_t count, Ms timeout = Ms(5000))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_blocks.size() >= count; });
    }
    // Waits until `condition` holds for the blocks received so far.
    template <typename Condition>
    bool WaitForBlocksWhere(Condition condition, Ms timeout = Ms(5000))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return condition(m_blocks); });
    }
    bool WaitForClose(Ms timeout = Ms(5000))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_closed > 0; });
    }

    std::string Bytes() const { std::lock_guard lock(m_mutex); return m_bytes; }
    std::vector<std::string> Blocks() const { std::lock_guard lock(m_mutex); return m_blocks; }
    int Closed() const { std::lock_guard lock(m_mutex); return m_closed; }
    int Refused() const { std::lock_guard lock(m_mutex); return m_refused; }
    bool HostsOk() const { std::lock_guard lock(m_mutex); return m_hostsOk; }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    platform::Event* m_gate = nullptr;
    std::vector<std::string> m_blocks;
    std::string m_bytes;
    int m_closed = 0;
    int m_refused = 0;
    bool m_hostsOk = true;
};
