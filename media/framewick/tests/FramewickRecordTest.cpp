// The recorder on a private Xvfb and PulseAudio daemon with a microphone that hears a
// tone: three seconds at 2 frames a second of a 320 × 240 area, read back with ffprobe;
// a microphone that starts late or falls silent, and a disk that fills up.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "media/framewick/AudioCapture.h"
#include "media/framewick/Framewick.h"
#include "testing/FileSizeLimit.h"
#include "testing/MediaProbe.h"
#include "testing/PollUntil.h"
#include "testing/PulseAudioServer.h"
#include "testing/TestFolder.h"
#include "testing/ToneMicrophone.h"
#include "testing/XvfbServer.h"

namespace {

constexpr unsigned kPcm = 2;
constexpr unsigned kGsm = 0;

// A second reader of the default microphone, through the recorder's own reading code
// and buffers, beside a recording: when each buffer came, against how much sound had
// come by then. The recorder dates the sound by when it comes, so the most its
// arrivals fell behind their own steadiest pace is how far this run's machine may have
// put the recorder's sound out of step.
class MicrophoneArrivals {
public:
    MicrophoneArrivals()
    {
        const framewick::AudioSetup setup = framewick::FixedAudio(kPcm);
        m_bytesPerSecond = setup.wave.avgBytesPerSec;
        std::string why;
        m_reader = framewick::AudioCapture::Start(
            setup, -1, [this](const std::uint8_t*, std::size_t size) { Arrived(size); }, why);
        if (!m_reader)
            ADD_FAILURE() << "the second reader did not start: " << why;
    }
    bool Running() const { return m_reader != nullptr; }
    // Sound that comes from now on is not counted (the reader itself stops with this
    // object: a silent microphone would hold that stop up to 3 s).
    void StopCounting()
    {
        std::lock_guard lock(m_mutex);
        m_counting = false;
    }
    // Sound read so far, in seconds.
    double SecondsHeard() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<double>(m_bytes) / m_bytesPerSecond;
    }
    // The most a buffer came later than the sound's own clock allowed, counted from
    // the buffer that came soonest (0 with fewer than two buffers).
    double LongestLate() const
    {
        std::lock_guard lock(m_mutex);
        if (m_behind.size() < 2)
            return 0;
        const auto [soonest, latest] = std::minmax_element(m_behind.begin(), m_behind.end());
        return *latest - *soonest;
    }

private:
    void Arrived(std::size_t size)
    {
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        std::lock_guard lock(m_mutex);
        if (!m_counting)
            return;
        m_bytes += size;
        m_behind.push_back(now - static_cast<double>(m_bytes) / m_bytesPerSecond);
    }

    double m_bytesPerSecond = 1;
    mutable std::mutex m_mutex;
    bool m_counting = true;
    std::uint64_t m_bytes = 0;
    std::vector<double> m_behind;  // each arrival less the sound read by then, in seconds
    std::unique_ptr<framewick::AudioCapture> m_reader;  // last: it stops first
};

// Sound and picture last equally long: the sound is not shorter by more than a frame (10
// a second), and longer by no more than a frame and the lateness `control` saw in the
// same run (the recorder dates the sound by when it comes, so sound that came late is
// taken for sound that is missing).
void ExpectSoundInStep(double soundSeconds, double videoSeconds, const MicrophoneArrivals& control)
{
    constexpr double kFrame = 0.1;
    EXPECT_GE(soundSeconds, videoSeconds - kFrame);
    EXPECT_LE(soundSeconds, videoSeconds + kFrame + control.LongestLate())
        << "the second reader's sound came up to " << control.LongestLate() << " s late";
}

class FramewickRecordTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pulse = new PulseAudioServer;
        if (s_pulse->Running()) {
            s_pulse->UseInThisProcess();
            s_mic = new ToneMicrophone(*s_pulse, "suite_mic");
        }
    }
    static void TearDownTestSuite()
    {
        delete s_mic;
        delete s_pulse;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_pulse->Running()) << s_pulse->Error();
        ASSERT_TRUE(s_mic && s_mic->Running());
    }

    // A capture of a small screen area into `file`, 10 frames a second with PCM sound,
    // not started; null when it cannot be made.
    static void* SmallCapture(const std::filesystem::path& file)
    {
        void* ctx = FramewickCreateCapture(0, nullptr, nullptr, 640, 480);
        if (!ctx)
            return nullptr;
        RECT area{0, 0, 160, 120};
        FramewickSetScreenInput(ctx, 0, HWND(), &area);
        FramewickSetFileName(ctx, file.wstring().c_str());
        FramewickSetAviOptions(ctx, 10, 85, 2);
        FramewickSetAviAudioCodec(ctx, kPcm);
        return ctx;
    }

    // Records `seconds` of wall time: the file's length is what is tested.
    void* Record(const std::filesystem::path& file, unsigned audioType, bool pauseInBetween)
    {
        void* ctx = FramewickCreateCapture(0, nullptr, nullptr, 640, 480);
        if (!ctx)
            return nullptr;
        RECT area{0, 0, 320, 240};
        FramewickSetScreenInput(ctx, 0, HWND(), &area);
        FramewickSetFileName(ctx, file.wstring().c_str());
        FramewickSetAviOptions(ctx, 2, 85, 2);
        FramewickSetAviAudioCodec(ctx, audioType);
        // A format built from values lasts until the next start, which rebuilds the fixed one.
        FramewickSetAviAudioCodecs(ctx, audioType, 2, 16, 44100);
        if (!FramewickStart(ctx)) {
            ADD_FAILURE() << "start failed: " << FramewickGetLastError(ctx);
            return ctx;
        }
        EXPECT_EQ(FramewickResume(ctx), 0);  // not paused
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        if (pauseInBetween) {
            EXPECT_EQ(FramewickPause(ctx), 1);
            EXPECT_EQ(FramewickGetCaptureState(ctx), 3);
            EXPECT_EQ(FramewickPause(ctx), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            EXPECT_EQ(FramewickResume(ctx), 1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_EQ(FramewickStop(ctx), 1);
        EXPECT_EQ(FramewickGetCaptureState(ctx), 6);
        EXPECT_EQ(FramewickStop(ctx), 0);
        return ctx;
    }

    static PulseAudioServer* s_pulse;
    static ToneMicrophone* s_mic;
    TestFolder m_folder;
};
PulseAudioServer* FramewickRecordTest::s_pulse = nullptr;
ToneMicrophone* FramewickRecordTest::s_mic = nullptr;

TEST_F(FramewickRecordTest, PcmRecordingHoldsOneVideoStreamAndTheTone)
{
    const auto file = m_folder / "pcm.avi";
    void* ctx = Record(file, kPcm, true);
    ASSERT_TRUE(ctx);
    // Three seconds recorded, less the moments the capture thread takes to start and resume.
    EXPECT_GE(FramewickGetDuration(ctx), 2);
    EXPECT_LE(FramewickGetDuration(ctx), 3);
    EXPECT_GE(FramewickGetCaptureFrames(ctx), 5);
    FramewickDestroyCapture(ctx);

    const MediaInfo info = ProbeMedia(file);
    ASSERT_TRUE(info.readable);
    EXPECT_EQ(info.Count("video"), 1);
    const MediaStream* video = info.Find("video");
    const MediaStream* audio = info.Find("audio");
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->codec, "msvideo1");
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 240);
    EXPECT_GE(video->frames, 4);  // 3 s at 2 a second, the first grab not written
    EXPECT_LE(video->frames, 7);
    EXPECT_EQ(audio->codec, "pcm_s16le");
    EXPECT_EQ(audio->sampleRate, 8000);
    EXPECT_EQ(audio->channels, 1);
    EXPECT_GT(Rms(DecodeAudio(file, 8000, 1)), 1000.0);
}

// The microphone gives nothing for the first 1.5 s: that time is silence in the file,
// so sound and picture last equally long and stay in step.
TEST_F(FramewickRecordTest, SoundThatStartsLateIsPaddedWithSilence)
{
    const auto file = m_folder / "late.avi";
    void* ctx = SmallCapture(file);
    ASSERT_TRUE(ctx);
    ASSERT_TRUE(s_pulse->Pactl({"suspend-source", "suite_mic", "1"}));
    MicrophoneArrivals control;
    ASSERT_TRUE(control.Running());
    const int started = FramewickStart(ctx);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    s_pulse->Pactl({"suspend-source", "suite_mic", "0"});
    ASSERT_EQ(started, 1);
    // The tone goes on until the microphone has given 2.5 s of it.
    EXPECT_TRUE(PollUntil([&] { return control.SecondsHeard() >= 2.5; }, std::chrono::seconds(30)))
        << "the microphone gave " << control.SecondsHeard() << " s";
    EXPECT_EQ(FramewickStop(ctx), 1);
    control.StopCounting();
    EXPECT_EQ(FramewickGetLastError(ctx), 0);
    FramewickDestroyCapture(ctx);

    const MediaInfo info = ProbeMedia(file);
    ASSERT_TRUE(info.readable);
    const MediaStream* video = info.Find("video");
    ASSERT_TRUE(video);
    const std::vector<std::int16_t> sound = DecodeAudio(file, 8000, 1);
    const double soundSeconds = static_cast<double>(sound.size()) / 8000.0;
    EXPECT_GT(video->duration, 3.0);
    ExpectSoundInStep(soundSeconds, video->duration, control);
    ASSERT_GT(sound.size(), 3u * 8000);
    EXPECT_LT(Rms({sound.begin() + 800, sound.begin() + 8000}), 100.0);  // silence first
    EXPECT_GT(Rms({sound.end() - 8000, sound.end() - 800}), 1000.0);     // then the tone
}

// A microphone that falls silent mid-recording (suspended) does not hold the stop, and
// the sound still lasts as long as the picture: the time it was silent is silence in
// the file.
TEST_F(FramewickRecordTest, AStopEndsWhenTheMicrophoneHasFallenSilent)
{
    const auto file = m_folder / "silent.avi";
    void* ctx = SmallCapture(file);
    ASSERT_TRUE(ctx);
    MicrophoneArrivals control;
    ASSERT_TRUE(control.Running());
    ASSERT_EQ(FramewickStart(ctx), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_TRUE(s_pulse->Pactl({"suspend-source", "suite_mic", "1"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    auto stop = std::async(std::launch::async, [ctx] { return FramewickStop(ctx); });
    const bool ended = stop.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    control.StopCounting();
    s_pulse->Pactl({"suspend-source", "suite_mic", "0"});
    if (!ended) {
        ADD_FAILURE() << "the stop did not end";
        std::_Exit(1);  // the stop's thread cannot be taken back
    }
    EXPECT_EQ(stop.get(), 1);
    EXPECT_EQ(FramewickGetCaptureState(ctx), 6);
    EXPECT_EQ(FramewickGetLastError(ctx), 0);
    FramewickDestroyCapture(ctx);
    const MediaInfo info = ProbeMedia(file);
    ASSERT_TRUE(info.readable);
    const MediaStream* video = info.Find("video");
    ASSERT_TRUE(video);
    EXPECT_GT(video->duration, 2.0);
    const std::vector<std::int16_t> sound = DecodeAudio(file, 8000, 1);
    const double soundSeconds = static_cast<double>(sound.size()) / 8000.0;
    ExpectSoundInStep(soundSeconds, video->duration, control);
    ASSERT_GT(sound.size(), 2u * 8000);
    EXPECT_GT(Rms({sound.begin() + 800, sound.begin() + 7200}), 1000.0);  // the tone first
    EXPECT_LT(Rms({sound.end() - 8000, sound.end() - 800}), 100.0);     // then silence
}

// The disk fills up part-way: the recording stops itself (state 5, the write error),
// and after the stop the file plays what was written before.
TEST_F(FramewickRecordTest, AFullDiskStopsTheRecordingAndKeepsAWholeFile)
{
    const auto file = m_folder / "full.avi";
    void* ctx = SmallCapture(file);
    ASSERT_TRUE(ctx);
    ASSERT_EQ(FramewickStart(ctx), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::filesystem::file_size(file) < 100000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        const FileSizeLimit full(std::filesystem::file_size(file) + 50000);
        while (FramewickGetCaptureState(ctx) == 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(FramewickGetCaptureState(ctx), 5) << "the full disk went unnoticed";
        const int error = FramewickGetLastError(ctx);
        EXPECT_TRUE(error == 14 || error == 15) << error;
        EXPECT_EQ(FramewickStop(ctx), 1);
    }
    EXPECT_EQ(FramewickGetCaptureState(ctx), 6);
    FramewickDestroyCapture(ctx);
    const MediaInfo info = ProbeMedia(file);
    ASSERT_TRUE(info.readable);
    ASSERT_TRUE(info.Find("video"));
    EXPECT_GT(info.Find("video")->duration, 0.5);
}

TEST_F(FramewickRecordTest, GsmRecordingReads)
{
    const auto file = m_folder / "gsm.avi";
    void* ctx = Record(file, kGsm, false);
    ASSERT_TRUE(ctx);
    FramewickDestroyCapture(ctx);
    const MediaInfo info = ProbeMedia(file);
    ASSERT_TRUE(info.readable);
    const MediaStream* audio = info.Find("audio");
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->codec, "gsm_ms");
    EXPECT_GT(Rms(DecodeAudio(file, 8000, 1)), 500.0);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    XvfbServer xvfb(640, 480);
    if (!xvfb.Running()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    xvfb.UseInThisProcess();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
