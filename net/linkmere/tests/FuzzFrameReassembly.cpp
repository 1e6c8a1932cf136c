// Feeds arbitrary chunks to a link session's receive path and checks every upcall
// against a plain model of the frame stream: same frames, same order, each payload
// ended by two zero bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/linkmere/SessionClient.h"

namespace {

std::string Event(const std::string& magic, const std::string& payload)
{
    if (magic == "RCOP" || magic == "RCON")
        return payload.empty() ? std::string() : magic + ":" + std::to_string(static_cast<DWORD>(std::strtoll(payload.c_str(), nullptr, 10)));
    if (magic == "DCON")
        return "DCON";
    return "data:" + payload;
}

// The stream as the frame format defines it, written independently of the library.
class Model {
public:
    void Feed(const std::string& chunk)
    {
        if (chunk.empty() || chunk.size() > 38608 || m_buffer.size() + chunk.size() > 77216)
            return;
        m_buffer += chunk;
        while (m_buffer.size() >= 8) {
            const std::size_t length = static_cast<unsigned char>(m_buffer[6]) | static_cast<unsigned char>(m_buffer[7]) << 8;
            if (length > 38600) {
                m_buffer.clear();
                return;
            }
            if (m_buffer.size() < 8 + length)
                return;
            const std::string event = Event(m_buffer.substr(0, 4), m_buffer.substr(8, length));
            if (!event.empty())
                events.push_back(event);
            m_buffer.erase(0, 8 + length);
        }
    }
    std::vector<std::string> events;

private:
    std::string m_buffer;
};

class CheckingSink final : public CLinkmere_transport {
public:
    void OnPacket(const wchar_t*, int, const char* data, int length) override
    {
        if (length < 0 || length > 38600 || data[length] != 0 || data[length + 1] != 0)
            std::abort();
        events.push_back("data:" + std::string(data, static_cast<std::size_t>(length)));
    }
    void OnRCOPID(DWORD id) override { events.push_back("RCOP:" + std::to_string(id)); }
    void OnRCON(DWORD id) override { events.push_back("RCON:" + std::to_string(id)); }
    void OnDCON() override { events.push_back("DCON"); }
    void OnClose() override { std::abort(); }
    std::vector<std::string> events;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckingSink sink;
    linkmere::CSessionClient session(&sink, 0, nullptr, nullptr);
    Model model;
    // Each chunk: two bytes of length (1 to 40000, so oversized chunks occur), then its bytes.
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::size_t wanted = 1 + (data[at] | data[at + 1] << 8) % 40000;
        at += 2;
        const std::size_t length = std::min(wanted, size - at);
        const std::string chunk(reinterpret_cast<const char*>(data + at), length);
        at += length;
        session.OnReceive(L"127.0.0.1", 0, chunk.data(), static_cast<int>(chunk.size()));
        model.Feed(chunk);
    }
    if (sink.events != model.events)
        std::abort();
    return 0;
}
