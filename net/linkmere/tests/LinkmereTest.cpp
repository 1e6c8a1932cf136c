#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "net/linkmere/Linkmere.h"
#include "platform/Module.h"
#include "testing/LoopbackPeer.h"
#include "testing/TestFolder.h"

namespace {

using Ms = std::chrono::milliseconds;
using namespace std::string_literals;

// What the test peer puts on the wire: magic, relay flag and length (little-endian)
// and the payload.
std::string Frame(const std::string& magic, const std::string& payload, int relay = 0)
{
    std::string frame = magic;
    frame += static_cast<char>(relay & 0xFF);
    frame += static_cast<char>(relay >> 8);
    frame += static_cast<char>(payload.size() & 0xFF);
    frame += static_cast<char>(payload.size() >> 8 & 0xFF);
    return frame + payload;
}
std::string Header(const std::string& magic, int length)
{
    return magic + "\0\0"s + static_cast<char>(length & 0xFF) + static_cast<char>(length >> 8 & 0xFF);
}

// Records the link's upcalls as text, in order.
class EventSink final : public CLinkmere_transport {
public:
    void OnPacket(const wchar_t* host, int port, const char* data, int length) override
    {
        // The payload is followed by two zero bytes.
        Add("packet:" + std::string(data, static_cast<std::size_t>(length)) +
            (data[length] == 0 && data[length + 1] == 0 ? "" : "<not ended>") +
            (std::wstring(host) == L"127.0.0.1" && port == 0 ? "" : "<host>"));
    }
    void OnRCOPID(DWORD id) override { Add("rcop:" + std::to_string(id)); }
    void OnRCON(DWORD id) override { Add("rcon:" + std::to_string(id)); }
    void OnDCON() override { Add("dcon"); }
    void OnClose() override { Add("close"); }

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
    std::vector<std::string> Events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    void Add(std::string event)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
        m_changed.notify_all();
    }
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

struct Link {
    LoopbackPeer peer;
    EventSink sink;
    void* handle = nullptr;

    explicit Link(int frameMode = 0)
    {
        handle = Linkmere_Connect(0, frameMode, "127.0.0.1", peer.Port(), &sink);
        if (handle)
            peer.Accept();
    }
    ~Link() { Linkmere_Disconnect(handle); }
    // The sink's events once a last frame written by the peer has come up: bytes are
    // handed up in order, so whatever the peer wrote before it has been dealt with.
    // The last frame's own event is not part of the list.
    std::vector<std::string> EventsUpToTheEnd()
    {
        const std::size_t before = sink.Events().size();
        peer.Write(Frame("YOLM", "<end>"));
        if (!sink.WaitForEvent("packet:<end>"))
            return {"<end never came>"};
        auto events = sink.Events();
        events.erase(std::find(events.begin() + static_cast<std::ptrdiff_t>(before), events.end(), "packet:<end>"),
                     events.end());
        return events;
    }
};

TEST(Linkmere, SendsFramesWithTheirHeaderInEveryFrameMode)
{
    const struct {
        int mode;
        std::string header;
    } cases[] = {
        {0, "YOLM\0\0\x05\0"s}, {1, "YOLR\x01\0\x05\0"s}, {2, "YOLR\0\0\x05\0"s}, {3, "YOLF\0\0\x05\0"s}};
    for (const auto& t : cases) {
        SCOPED_TRACE("frame mode " + std::to_string(t.mode));
        Link link(t.mode);
        ASSERT_NE(link.handle, nullptr);
        EXPECT_EQ(Linkmere_IsConnected(link.handle), 1);
        EXPECT_EQ(Linkmere_SendPacket(link.handle, "hello", 5, 0), 1);
        EXPECT_EQ(link.peer.Read(13), t.header + "hello");
    }
}

TEST(Linkmere, SendsControlFramesAndPayloadsUpToOneFrame)
{
    Link link;
    ASSERT_NE(link.handle, nullptr);
    EXPECT_EQ(Linkmere_RequestRCOPID(link.handle), 1);
    EXPECT_EQ(Linkmere_RequestRCON(link.handle, 123456), 1);
    EXPECT_EQ(Linkmere_RequestRCON(link.handle, 0xFFFFFFFF), 1);
    EXPECT_EQ(Linkmere_SetDCON(link.handle), 1);
    EXPECT_EQ(Linkmere_SendPacket(link.handle, "", 0, 0), 1);
    const std::string expected = "RCOP\0\0\x01\0" "0"s + "RCON\0\0\x06\0" "123456"s + "RCON\0\0\x02\0" "-1"s +
                                 "DCON\0\0\x01\0" "0"s + "YOLM\0\0\0\0"s;
    EXPECT_EQ(link.peer.Read(expected.size()), expected);

    const std::string largest(38600, 'L');
    EXPECT_EQ(Linkmere_SendPacket(link.handle, largest.data(), 38600, 0), 1);
    EXPECT_TRUE(link.peer.Read(38608) == Header("YOLM", 38600) + largest);
    EXPECT_EQ(Linkmere_SendPacket(link.handle, largest.data(), 38601, 0), 0);
    EXPECT_EQ(Linkmere_SendPacket(link.handle, nullptr, 3, 0), 0);

    EXPECT_EQ(Linkmere_SendPacket(nullptr, "x", 1, 0), 0);
    EXPECT_EQ(Linkmere_RequestRCOPID(nullptr), 0);
    EXPECT_EQ(Linkmere_RequestRCON(nullptr, 1), 0);
    EXPECT_EQ(Linkmere_SetDCON(nullptr), 0);
    EXPECT_EQ(Linkmere_IsConnected(nullptr), 0);
    // A frame mode that does not exist makes no connection (one made would be waiting
    // to be accepted when the connect returns).
    EXPECT_EQ(Linkmere_Connect(0, 4, "127.0.0.1", link.peer.Port(), &link.sink), nullptr);
    EXPECT_FALSE(link.peer.Accept(Ms(0)));
}

TEST(Linkmere, CutsTheStreamBackIntoFramesAndDispatchesThemByMagic)
{
    Link link;
    ASSERT_NE(link.handle, nullptr);

    // One frame in three chunks, each read on its own: nothing is delivered before
    // its last byte.
    const std::string split = Frame("YOLM", "split over three chunks");
    link.peer.Write(split.substr(0, 3));
    ASSERT_TRUE(link.peer.WaitUntilClientHasRead());
    link.peer.Write(split.substr(3, 10));
    ASSERT_TRUE(link.peer.WaitUntilClientHasRead());
    link.peer.Write(split.substr(13));
    ASSERT_TRUE(link.sink.WaitFor(1));

    link.peer.Write(Frame("YOLM", "first") + Frame("YOLR", "second", 1));
    link.peer.Write(Frame("YOLM", "") + Frame("ABCD", "unknown magic") + Frame("DCON", "7"));
    link.peer.Write(Frame("RCOP", "") + Frame("RCON", "") + Frame("RCOP", "42") + Frame("RCON", "-1"));
    ASSERT_TRUE(link.sink.WaitFor(8));
    EXPECT_EQ(link.EventsUpToTheEnd(), (std::vector<std::string>{
                                      "packet:split over three chunks", "packet:first", "packet:second", "packet:",
                                      "packet:unknown magic", "dcon", "rcop:42", "rcon:4294967295"}));
}

TEST(Linkmere, ALengthOver38600DiscardsEverythingBuffered)
{
    Link link;
    ASSERT_NE(link.handle, nullptr);
    const std::string kept = Frame("YOLM", "kept");
    const std::string lost = Frame("YOLM", "lost with the bad frame");
    // A valid frame, a header announcing 38601 bytes, and a frame behind it in the same
    // chunk: only the first survives.
    link.peer.Write(kept + Header("YOLM", 38601) + lost);
    ASSERT_TRUE(link.peer.WaitUntilClientHasRead());
    // The stream picks up again with a chunk that starts a frame; a frame of exactly
    // 38600 bytes is fine.
    const std::string largest(38600, 'x');
    link.peer.Write(Frame("YOLM", "again") + Frame("YOLM", largest));
    ASSERT_TRUE(link.sink.WaitFor(3));
    EXPECT_TRUE(link.EventsUpToTheEnd() ==
                (std::vector<std::string>{"packet:kept", "packet:again", "packet:" + largest}));
}

TEST(Linkmere, ReportsALostLinkOnceAndAnExplicitDisconnectNever)
{
    {
        Link link;
        ASSERT_NE(link.handle, nullptr);
        link.peer.Close();
        ASSERT_TRUE(link.sink.WaitFor(1));
        EXPECT_EQ(Linkmere_IsConnected(link.handle), 0);
        EXPECT_EQ(Linkmere_SendPacket(link.handle, "x", 1, 0), 0);
        // The disconnect has stopped the link's threads when it returns: nothing
        // can be reported after it.
        Linkmere_Disconnect(link.handle);
        link.handle = nullptr;
        EXPECT_EQ(link.sink.Events(), std::vector<std::string>{"close"});
    }
    {
        Link link;
        ASSERT_NE(link.handle, nullptr);
        Linkmere_Disconnect(link.handle);
        link.handle = nullptr;
        EXPECT_TRUE(link.peer.SeesEndOfStream());
        EXPECT_TRUE(link.sink.Events().empty());
    }
    EventSink sink;
    LoopbackPeer closed;
    const int port = closed.Port();
    closed.StopListening();
    EXPECT_EQ(Linkmere_Connect(0, 0, "127.0.0.1", port, &sink), nullptr);
    EXPECT_EQ(Linkmere_Connect(0, 0, "127.0.0.1", port, nullptr), nullptr);
}

// The test peer's own SEED, straight from OpenSSL: a 16-byte IV in front of the
// ciphertext (CBC with PKCS#7 padding, or CFB without).
class PeerSeed {
public:
    PeerSeed()
    {
        m_library = OSSL_LIB_CTX_new();
        m_legacy = OSSL_PROVIDER_load(m_library, "legacy");
        m_default = OSSL_PROVIDER_load(m_library, "default");
    }
    ~PeerSeed()
    {
        if (m_default)
            OSSL_PROVIDER_unload(m_default);
        if (m_legacy)
            OSSL_PROVIDER_unload(m_legacy);
        OSSL_LIB_CTX_free(m_library);
    }

    std::string Seal(const char* cipher, const std::string& key, const std::string& plain)
    {
        const std::string iv = "0123456789abcdef";
        return iv + Run(cipher, key, iv, plain, 1);
    }
    std::string Open(const char* cipher, const std::string& key, const std::string& sealed)
    {
        return sealed.size() < 16 ? "<short>" : Run(cipher, key, sealed.substr(0, 16), sealed.substr(16), 0);
    }

private:
    std::string Run(const char* name, const std::string& key, const std::string& iv, const std::string& in, int encrypt)
    {
        EVP_CIPHER* cipher = EVP_CIPHER_fetch(m_library, name, nullptr);
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        std::string out(in.size() + 32, '\0');
        int n = 0;
        int last = 0;
        const bool ok = cipher && context &&
                        EVP_CipherInit_ex2(context, cipher, reinterpret_cast<const unsigned char*>(key.data()),
                                           reinterpret_cast<const unsigned char*>(iv.data()), encrypt, nullptr) &&
                        EVP_CipherUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &n,
                                         reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())) &&
                        EVP_CipherFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + n, &last);
        EVP_CIPHER_CTX_free(context);
        EVP_CIPHER_free(cipher);
        return ok ? out.substr(0, static_cast<std::size_t>(n + last)) : "<failed>";
    }
    OSSL_LIB_CTX* m_library;
    OSSL_PROVIDER* m_legacy = nullptr;
    OSSL_PROVIDER* m_default = nullptr;
};

class LinkmereEncryption : public ::testing::Test {
protected:
    void SetUp() override { setenv("VARSK_COMMON_APPDATA", m_data.Path().c_str(), 1); }
    void TearDown() override
    {
        Linkmere_SetEncryptMethod(0);
        unsetenv("VARSK_COMMON_APPDATA");
    }
    void SetKeySetting()
    {
        std::filesystem::create_directories(m_data / "Cipherwell");
        TestFolder::Write(m_data / "Cipherwell" / "cipherwell.ini", "[SEED]\nKey=" + m_keyHex + "\n");
    }
    // The frame the peer reads next: magic and payload.
    static std::pair<std::string, std::string> ReadFrame(LoopbackPeer& peer)
    {
        const std::string header = peer.Read(8);
        if (header.size() != 8)
            return {"<none>", ""};
        const std::size_t length = static_cast<unsigned char>(header[6]) | static_cast<unsigned char>(header[7]) << 8;
        return {header.substr(0, 4), peer.Read(length)};
    }

    TestFolder m_data;
    const std::string m_keyHex = "00112233445566778899aabbccddeeff";
    const std::string m_key = "\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff"s;
    PeerSeed m_peerSeed;
};

TEST_F(LinkmereEncryption, PayloadsTravelSealedWithTheChosenMethod)
{
    SetKeySetting();
    const struct {
        int setting;
        const char* cipher;
        std::size_t sealedSize;  // of the 11-byte text
    } cases[] = {{1, "SEED-CBC", 32}, {2, "SEED-CFB", 27}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.cipher);
        Link plain;  // made before encryption was switched on: stays plain
        Linkmere_SetEncryptMethod(t.setting);
        Link link;
        ASSERT_NE(link.handle, nullptr);

        EXPECT_EQ(Linkmere_SendPacket(link.handle, "secret text", 11, 0), 1);
        auto [magic, payload] = ReadFrame(link.peer);
        EXPECT_EQ(magic, "YOLM");
        EXPECT_EQ(payload.size(), t.sealedSize);
        EXPECT_EQ(payload.find("secret"), std::string::npos);
        EXPECT_EQ(m_peerSeed.Open(t.cipher, m_key, payload), "secret text");

        EXPECT_EQ(Linkmere_RequestRCON(link.handle, 77), 1);
        std::tie(magic, payload) = ReadFrame(link.peer);
        EXPECT_EQ(magic, "RCON");
        EXPECT_EQ(m_peerSeed.Open(t.cipher, m_key, payload), "77");

        const std::string otherKey(16, 'k');
        link.peer.Write(Frame("YOLM", m_peerSeed.Seal(t.cipher, m_key, "reply")) +
                        Frame("RCOP", m_peerSeed.Seal(t.cipher, m_key, "42")) +
                        Frame("YOLM", t.setting == 1 ? m_peerSeed.Seal(t.cipher, otherKey, "forged") : "short") +
                        Frame("YOLM", ""));
        ASSERT_TRUE(link.sink.WaitFor(3));
        const std::string end = Frame("YOLM", m_peerSeed.Seal(t.cipher, m_key, "<end>"));
        link.peer.Write(end);
        ASSERT_TRUE(link.sink.WaitForEvent("packet:<end>"));
        EXPECT_EQ(link.sink.Events(), (std::vector<std::string>{"packet:reply", "rcop:42", "packet:", "packet:<end>"}));

        EXPECT_EQ(Linkmere_SendPacket(plain.handle, "hello", 5, 0), 1);
        EXPECT_EQ(plain.peer.Read(13), "YOLM\0\0\x05\0hello"s);
        Linkmere_SetEncryptMethod(0);
    }
}

TEST_F(LinkmereEncryption, WithoutAKeySettingNoLinkIsMade)
{
    Linkmere_SetEncryptMethod(1);
    EventSink sink;
    LoopbackPeer peer;
    EXPECT_EQ(Linkmere_Connect(0, 0, "127.0.0.1", peer.Port(), &sink), nullptr);
    EXPECT_FALSE(peer.Accept(Ms(100)));
}

TEST(Linkmere, InitLogsTheFrameMagicsAsNumbers)
{
    // The library logs to the console, which is the process's standard error here.
    auto logger = platform::Module::Load("Logger");
    ASSERT_NE(logger, nullptr);
    testing::internal::CaptureStderr();
    auto useConsole = logger->ResolveAs<void (*)(int, short, short)>("Logger_UseConsole");
    ASSERT_NE(useConsole, nullptr);
    useConsole(1, 150, 4000);
    EXPECT_EQ(Linkmere_Init(nullptr), 1);
    useConsole(0, 0, 0);
    const std::string console = testing::internal::GetCapturedStderr();
    for (const char* line : {"Linkmere_Init() => PKT_HEADER_MAIN : 1296846681",
                             "Linkmere_Init() => PKT_HEADER_RELAY : 1380732761",
                             "Linkmere_Init() => PKT_HEADER_DCON : 1313817412",
                             "Linkmere_Init() => PKT_HEADER_RCON : 1313817426",
                             "Linkmere_Init() => PKT_HEADER_RCOP : 1347371858"})
        EXPECT_NE(console.find(line), std::string::npos) << line;
}

}  // namespace
