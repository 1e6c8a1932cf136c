// Wave files and levels, and capture and playback on the private daemon.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "gearnook/CWaveIn.h"
#include "gearnook/CWaveOut.h"
#include "gearnook/WaveFile.h"
#include "gearnook/tests/AudioPeer.h"
#include "platform/TextCodec.h"
#include "testing/ChildProcess.h"
#include "testing/TestFolder.h"

namespace {

class AudioEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        PulseAudioServer& pulse = AudioPeer();
        ASSERT_TRUE(pulse.Running()) << pulse.Error();
        pulse.UseInThisProcess();
        m_listener = AddSpeakerAndMicrophone(pulse);
        ASSERT_NE(m_listener, nullptr);
        // Once the microphone has delivered, the sink runs in short blocks.
        WarmUp();
    }
    void TearDown() override { m_listener.reset(); }

private:
    static void WarmUp();
    std::unique_ptr<ChildProcess> m_listener;
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new AudioEnvironment);

std::vector<BYTE> Samples(std::initializer_list<int> values)
{
    std::vector<BYTE> bytes;
    for (int v : values) {
        const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
        bytes.push_back(static_cast<BYTE>(s & 0xFF));
        bytes.push_back(static_cast<BYTE>(s >> 8));
    }
    return bytes;
}

TEST(WaveLevel, IsThePeakInPercent)
{
    const struct {
        std::vector<BYTE> data;
        int bits;
        int level;
    } cases[] = {
        {Samples({0, 100, -16384, 16384, 3}), 16, 50},
        {Samples({0, -32768, 12}), 16, 100},
        {Samples({32767}), 16, 100},
        {Samples({0, 0, 0, 0}), 16, 0},
        {{127, 127, 254, 0}, 8, 100},
        {{127, 190}, 8, 49},
        {Samples({30000}), 24, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.level, gearnook::PeakLevel(c.data.data(), static_cast<int>(c.data.size()), c.bits));
}

class WaveFileTest : public ::testing::Test {
protected:
    // A RIFF WAVE file with a "fmt " chunk of `formatBytes` and a "data" chunk that
    // claims `claimed` bytes and holds `data`.
    std::wstring Write(const std::string& name, std::uint32_t formatBytes, const std::string& data,
                       std::uint32_t claimed)
    {
        std::string body = "WAVE";
        const auto le32 = [](std::uint32_t v) {
            return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                               static_cast<char>(v >> 24)};
        };
        body += "fmt " + le32(formatBytes) + std::string(formatBytes, '\x01');
        body += "data" + le32(claimed) + data;
        const std::string file = "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
        TestFolder::Write(m_folder / name, file);
        return platform::FromUtf8((m_folder / name).string());
    }
    TestFolder m_folder;
};

TEST_F(WaveFileTest, ReadsTheDataChunk)
{
    CRscWaveOut sample;
    ASSERT_TRUE(LoadWaveFile(Write("long-format.wav", 40, "abcdef", 6), sample)) << "a 40-byte format chunk";
    EXPECT_EQ("abcdef", std::string(sample.m_data.begin(), sample.m_data.end()));
    ASSERT_TRUE(LoadWaveFile(Write("plain.wav", 16, "xy", 2), sample));
    EXPECT_EQ(2u, sample.m_data.size());
}

TEST_F(WaveFileTest, RefusesBrokenFiles)
{
    CRscWaveOut sample;
    TestFolder::Write(m_folder / "empty.wav", "");
    EXPECT_FALSE(LoadWaveFile(platform::FromUtf8((m_folder / "empty.wav").string()), sample));
    EXPECT_FALSE(LoadWaveFile(Write("past-end.wav", 16, "abcd", 4000), sample)) << "data size past the end";
    EXPECT_TRUE(sample.m_data.empty());
    TestFolder::Write(m_folder / "text.wav", "RIFF....AVI data");
    EXPECT_FALSE(LoadWaveFile(platform::FromUtf8((m_folder / "text.wav").string()), sample));
    EXPECT_FALSE(LoadWaveFile(platform::FromUtf8((m_folder / "none.wav").string()), sample));
}

// The highest level the capture has seen.
class LevelWatch : public CodecLib_transport {
public:
    void OnWaveData(const BYTE*, int bytes, int level) override
    {
        EXPECT_EQ(gearnook::kBufferBytes, bytes);
        ++buffers;
        int seen = highest;
        while (level > seen && !highest.compare_exchange_weak(seen, level)) {
        }
    }
    std::atomic<int> highest{0};
    std::atomic<int> buffers{0};
};

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void AudioEnvironment::WarmUp()
{
    LevelWatch watch;
    CWaveIn capture(&watch, nullptr);
    ASSERT_TRUE(capture.Start(kMicId));
    ASSERT_TRUE(WaitUntil([&] { return watch.buffers >= 2; }, std::chrono::seconds(5)));
}

TEST(WaveDevices, TheLoopedSampleReachesTheMicrophone)
{
    CRscWaveOut tone;
    for (int i = 0; i < 800; ++i) {
        const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(i % 16 < 8 ? 20000 : -20000));
        tone.m_data.push_back(static_cast<BYTE>(s & 0xFF));
        tone.m_data.push_back(static_cast<BYTE>(s >> 8));
    }
    LevelWatch watch;
    CWaveIn capture(&watch, nullptr);
    CWaveOut playback;
    playback.SetLoopSound(&tone.m_data);
    ASSERT_TRUE(playback.Start(kSpeakerId));
    playback.PlaybackLoop(true);
    ASSERT_TRUE(capture.Start(kMicId));
    EXPECT_TRUE(WaitUntil([&] { return watch.highest > 0; }, std::chrono::seconds(1)));
    playback.PlaybackLoop(false);
    playback.Stop();
    capture.Stop();
    EXPECT_FALSE(capture.IsRunning());
    EXPECT_FALSE(playback.IsRunning());
}

TEST(WaveDevices, PlayDropsWhatDoesNotFitItsSlot)
{
    CWaveOut playback;
    std::vector<BYTE> sound(640, 0);
    playback.SetLoopSound(&sound);
    playback.Play(sound.data(), gearnook::kBufferBytes);  // not open: nothing
    EXPECT_EQ(0, playback.NextSlot());
    ASSERT_TRUE(playback.Start(kSpeakerId));
    playback.Play(sound.data(), 200);
    EXPECT_EQ(0, playback.NextSlot()) << "a 200-byte buffer is dropped";
    playback.Play(sound.data(), gearnook::kBufferBytes);
    EXPECT_EQ(1, playback.NextSlot());

    playback.PlaybackLoop(true);
    playback.PlaybackLoop(true);
    EXPECT_TRUE(playback.IsLoopQueued());
    playback.PlaybackLoop(false);
    EXPECT_FALSE(playback.IsLoopQueued()) << "one break ends the one loop";
    playback.Stop();
    EXPECT_FALSE(playback.Start(57)) << "no such speaker";
}

TEST(WaveDevices, NoSuchMicrophoneFails)
{
    LevelWatch watch;
    CWaveIn capture(&watch, nullptr);
    EXPECT_FALSE(capture.Start(40));
    EXPECT_FALSE(capture.IsRunning());
}

}  // namespace

PulseAudioServer& AudioPeer()
{
    static PulseAudioServer server;
    return server;
}
