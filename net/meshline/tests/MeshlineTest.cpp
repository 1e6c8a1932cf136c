#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "net/meshline/Meshline.h"
#include "testing/LoopbackPeer.h"

namespace {

using Ms = std::chrono::milliseconds;
using namespace std::string_literals;

std::string Frame(const std::string& magic, const std::string& payload)
{
    return magic + "\0\0"s + static_cast<char>(payload.size() & 0xFF) + static_cast<char>(payload.size() >> 8 & 0xFF) +
           payload;
}

class FrameSink final : public CMeshline_transport {
public:
    void OnReceive(const char* host, int port, const char* data, int length) override
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::string(data, static_cast<std::size_t>(length)) +
                           (std::string(host).empty() && port == 0 ? "" : "<host>"));
        m_changed.notify_all();
    }
    void OnClose() override
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back("<close>");
        m_changed.notify_all();
    }
    bool WaitFor(std::size_t count, Ms timeout = Ms(5000))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_events.size() >= count; });
    }
    bool WaitForEvent(const std::string& event, Ms timeout = Ms(5000))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(
            lock, timeout, [&] { return std::find(m_events.begin(), m_events.end(), event) != m_events.end(); });
    }
    std::vector<std::string> Events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

struct Client {
    LoopbackPeer peer;
    FrameSink sink;
    void* handle = nullptr;
    explicit Client(int frameMode = 0)
    {
        handle = Meshline_Connect(frameMode, "localhost", peer.Port(), &sink);
        if (handle)
            peer.Accept();
    }
    ~Client() { Meshline_Disconnect(handle); }
    // The sink's events once a last frame written by the peer has come up: frames are
    // handed up in order, so whatever the peer wrote before it has been dealt with.
    // The last frame's own event is not part of the list.
    std::vector<std::string> EventsUpToTheEnd()
    {
        peer.Write(Frame("YOLM", "<end>"));
        if (!sink.WaitForEvent("<end>"))
            return {"<end never came>"};
        auto events = sink.Events();
        events.erase(std::find(events.begin(), events.end(), "<end>"), events.end());
        return events;
    }
};

TEST(Meshline, FramesQueuedBehindARunningWriteGoOutCompleteAndInOrder)
{
    const struct {
        int mode;
        std::string header;  // of a 3-byte payload
    } cases[] = {{0, "YOLM\0\0\x03\0"s}, {1, "YOLR\x01\0\x03\0"s}, {2, "YOLR\0\0\x03\0"s}};
    for (const auto& t : cases) {
        SCOPED_TRACE("frame mode " + std::to_string(t.mode));
        Client client(t.mode);
        ASSERT_NE(client.handle, nullptr);
        EXPECT_EQ(Meshline_IsConnected(client.handle), 1);
        const std::string big(38604, 'B');
        std::string expected;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(Meshline_SendPacket(client.handle, big.data(), 38604), 1);
            EXPECT_EQ(Meshline_SendPacket(client.handle, "abc", 3), 1);
            expected += t.header.substr(0, 6) + "\xCC\x96"s + big + t.header + "abc";
        }
        EXPECT_EQ(Meshline_SendPacket(client.handle, big.data(), 38605), 0);
        EXPECT_TRUE(client.peer.Read(expected.size()) == expected);
    }
    Client other(3);
    ASSERT_NE(other.handle, nullptr);
    EXPECT_EQ(Meshline_SendPacket(other.handle, "abc", 3), 1);
    // Everything written before the disconnect arrives before the end of the stream.
    Meshline_Disconnect(other.handle);
    other.handle = nullptr;
    EXPECT_EQ(other.peer.ReadToEnd(), "");
}

TEST(Meshline, CutsTheReceivedStreamIntoFrames)
{
    Client client;
    ASSERT_NE(client.handle, nullptr);
    // A 2-byte payload in two chunks of 5 bytes, each read on its own, arrives once.
    const std::string small = Frame("YOLM", "hi");
    client.peer.Write(small.substr(0, 5));
    ASSERT_TRUE(client.peer.WaitUntilClientHasRead());
    client.peer.Write(small.substr(5));
    ASSERT_TRUE(client.sink.WaitFor(1));
    // Any magic is data; two frames in one chunk; a length over 38610 clears the buffer
    // (the frame behind it in the chunk is lost); the largest payload is 38610 bytes.
    client.peer.Write(Frame("ABCD", "") + Frame("YOLR", "second") +
                      "YOLM\0\0\xD3\x96"s + Frame("YOLM", "lost"));
    ASSERT_TRUE(client.peer.WaitUntilClientHasRead());
    const std::string largest(38610, 'z');
    client.peer.Write(Frame("YOLM", largest));
    ASSERT_TRUE(client.sink.WaitFor(4));
    EXPECT_TRUE(client.EventsUpToTheEnd() == (std::vector<std::string>{"hi", "", "second", largest}));
}

TEST(Meshline, ALostLinkIsReportedOnceAndAnExplicitDisconnectNever)
{
    {
        Client client;
        ASSERT_NE(client.handle, nullptr);
        client.peer.Close();
        ASSERT_TRUE(client.sink.WaitFor(1));
        EXPECT_EQ(Meshline_IsConnected(client.handle), 0);
        EXPECT_EQ(Meshline_SendPacket(client.handle, "x", 1), 0);
        // The disconnect has stopped the connection's thread when it returns: nothing
        // can be reported after it.
        Meshline_Disconnect(client.handle);
        client.handle = nullptr;
        EXPECT_EQ(client.sink.Events(), std::vector<std::string>{"<close>"});
    }
    {
        Client client;
        ASSERT_NE(client.handle, nullptr);
        EXPECT_EQ(Meshline_SendPacket(client.handle, "bye", 3), 1);
        EXPECT_EQ(client.peer.Read(11), Frame("YOLM", "bye"));
        Meshline_Disconnect(client.handle);
        client.handle = nullptr;
        EXPECT_TRUE(client.peer.SeesEndOfStream());
        EXPECT_TRUE(client.sink.Events().empty());
    }
}

TEST(Meshline, FailedConnectsReturnNull)
{
    LoopbackPeer closed;
    const int port = closed.Port();
    closed.StopListening();
    FrameSink sink;
    EXPECT_EQ(Meshline_Connect(0, "127.0.0.1", port, &sink), nullptr);
    EXPECT_EQ(Meshline_Connect(0, "no-such-host.invalid", port, &sink), nullptr);
    EXPECT_EQ(Meshline_Connect(0, "a1234567890123456789012345678901", port, &sink), nullptr);
    EXPECT_EQ(Meshline_Connect(0, "127.0.0.1", port, nullptr), nullptr);
    EXPECT_EQ(Meshline_Connect(0, nullptr, port, &sink), nullptr);
    EXPECT_EQ(Meshline_Init(), 1);
    EXPECT_EQ(Meshline_IsConnected(nullptr), 0);
    EXPECT_EQ(Meshline_SendPacket(nullptr, "x", 1), 0);
    Meshline_Disconnect(nullptr);
    EXPECT_TRUE(sink.Events().empty());
}

}  // namespace
