// The recorder on a private Xvfb and PulseAudio daemon with a microphone that hears a
// tone: three seconds at 2 frames a second of a 320 × 240 area, read back with ffprobe;
// a microphone that starts late, is suspended for a while or falls silent, and a disk
// that fills up; and a recorder held up (its process stopped, its disk slow) while a
// microphone clicks, read back with ffmpeg as a player reads it.
#include <gtest/gtest.h>

#include <QApplication>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "media/framewick/AudioCapture.h"
#include "media/framewick/Framewick.h"
#include "platform/audio/AudioEndpoints.h"
#include "testing/ChildProcess.h"
#include "testing/FileSizeLimit.h"
#include "testing/MediaProbe.h"
#include "testing/PollUntil.h"
#include "testing/PulseAudioServer.h"
#include "testing/TestFolder.h"
#include "testing/ThreadStates.h"
#include "testing/ToneMicrophone.h"
#include "testing/XvfbServer.h"

namespace {

constexpr unsigned kPcm = 2;
constexpr unsigned kGsm = 0;

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 0.1;  // at the 10 frames a second the tests record

double Seconds(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

// The threads among `ids` named `name`.
ThreadIds ThreadsNamed(const ThreadIds& ids, const std::string& name)
{
    ThreadIds named;
    for (const int id : ids) {
        std::ifstream comm("/proc/self/task/" + std::to_string(id) + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            named.push_back(id);
    }
    return named;
}

long long Switches(const ThreadIds& ids)
{
    long long n = 0;
    for (const int id : ids)
        if (const auto task = ReadTaskState(id))
            n += task->switches;
    return n;
}

// A second reader of a microphone (the default one, or input `device`) beside a
// recording, that nothing holds up, through the recorder's own reading code: a copy of
// what it heard, with when each buffer came and when the reading code dates it.
class MicrophoneCopy {
public:
    explicit MicrophoneCopy(int device = -1)
    {
        std::string why;
        m_reader = framewick::AudioCapture::Start(
            framewick::FixedAudio(kPcm), device,
            [this](const std::uint8_t* data, std::size_t size, Clock::time_point heard) { Arrived(data, size, heard); },
            why);
        if (!m_reader)
            ADD_FAILURE() << "the second reader did not start: " << why;
    }
    bool Running() const { return m_reader != nullptr; }
    // Sound that comes from now on is not kept.
    void StopCounting()
    {
        std::lock_guard lock(m_mutex);
        m_counting = false;
    }
    double SecondsHeard() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<double>(m_samples.size()) / kRate;
    }
    std::vector<std::int16_t> Samples() const
    {
        std::lock_guard lock(m_mutex);
        return m_samples;
    }
    // When the copy's sound at `seconds` into it was heard (steady clock, seconds), by
    // its arrivals: the soonest any buffer came after its sound, among those since the
    // last break before it.
    double HeardAt(double seconds) const
    {
        std::lock_guard lock(m_mutex);
        if (m_came.empty())
            return 0;
        const auto at = std::min(m_came.size() - 1, static_cast<std::size_t>(seconds / kBuffer));
        std::size_t first = at, last = at + 1;
        while (first > 0 && !Breaks(first))
            --first;
        while (last < m_came.size() && !Breaks(last))
            ++last;
        return *std::min_element(m_came.begin() + static_cast<std::ptrdiff_t>(first),
                                 m_came.begin() + static_cast<std::ptrdiff_t>(last)) +
               seconds;
    }
    // Where the copy's sound resumed after the longest break in its stream (the
    // microphone gave nothing for a while), in seconds into the copy; 0 without one.
    double ResumedAt() const
    {
        std::lock_guard lock(m_mutex);
        std::size_t longest = 0;
        for (std::size_t i = 1; i < m_came.size(); ++i)
            if (Breaks(i) && (longest == 0 || m_came[i] - m_came[i - 1] > m_came[longest] - m_came[longest - 1]))
                longest = i;
        return static_cast<double>(longest) * kBuffer;
    }
    // The same by the reading code's dating of the buffers: the median over them.
    double DatedAt(double seconds) const
    {
        std::lock_guard lock(m_mutex);
        if (m_heard.empty())
            return 0;
        std::vector<double> starts = m_heard;
        std::nth_element(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(starts.size() / 2), starts.end());
        return starts[starts.size() / 2] + seconds;
    }

private:
    static constexpr double kRate = 8000;
    static constexpr double kBuffer = 0.06;  // the reader's buffers

    // Buffer `i` came a quarter of a second or more later against its sound than the
    // one before: the stream broke off before it. (When the reader itself was held up
    // that long, the buffers after it come promptly again, so the soonest from there
    // on still gives the stream's time.)
    bool Breaks(std::size_t i) const { return m_came[i] - m_came[i - 1] > 0.25; }

    void Arrived(const std::uint8_t* data, std::size_t size, Clock::time_point heard)
    {
        const double now = Seconds(Clock::now());
        std::lock_guard lock(m_mutex);
        if (!m_counting)
            return;
        m_heard.push_back(Seconds(heard) - static_cast<double>(m_samples.size()) / kRate);
        const auto* samples = reinterpret_cast<const std::int16_t*>(data);
        m_samples.insert(m_samples.end(), samples, samples + size / 2);
        m_came.push_back(now - static_cast<double>(m_samples.size()) / kRate);
    }

    mutable std::mutex m_mutex;
    bool m_counting = true;
    std::vector<std::int16_t> m_samples;
    std::vector<double> m_heard;  // each buffer's moment less the copy before it, in seconds
    std::vector<double> m_came;   // each arrival less the copy up to it, in seconds
    std::unique_ptr<framewick::AudioCapture> m_reader;  // last: it stops first
};

// Sound and picture last equally long, to a frame.
void ExpectSoundInStep(double soundSeconds, double videoSeconds)
{
    EXPECT_NEAR(soundSeconds, videoSeconds, kFrame) << "one frame at 10 a second";
}

// Where a sound turns loud after at least a fifth of a second of quiet: its clicks, in
// seconds.
std::vector<double> Clicks(const std::vector<std::int16_t>& sound, int rate)
{
    constexpr int kLoud = 2000;
    std::vector<double> clicks;
    std::size_t quiet = static_cast<std::size_t>(rate);
    for (std::size_t i = 0; i < sound.size(); ++i) {
        if (std::abs(static_cast<int>(sound[i])) < kLoud) {
            ++quiet;
            continue;
        }
        if (quiet >= static_cast<std::size_t>(rate / 5))
            clicks.push_back(static_cast<double>(i) / rate);
        quiet = 0;
    }
    return clicks;
}

// The position of the input the server calls `name` in the audio inputs; -1 when none.
int InputNamed(const std::string& name)
{
    const platform::AudioEndpoints endpoints = platform::QueryAudioEndpoints();
    for (std::size_t i = 0; i < endpoints.inputs.size(); ++i)
        if (endpoints.inputs[i].serverName == name)
            return static_cast<int>(i);
    return -1;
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
    const std::vector<std::int16_t> sound = DecodeAudio(file, 8000, 1);
    EXPECT_GT(Rms(sound), 1000.0);
    ExpectSoundInStep(static_cast<double>(sound.size()) / 8000.0, video->duration);
}

// The microphone gives nothing for the first 1.5 s: that time is silence in the file,
// so sound and picture last equally long and stay in step.
TEST_F(FramewickRecordTest, SoundThatStartsLateIsPaddedWithSilence)
{
    const auto file = m_folder / "late.avi";
    void* ctx = SmallCapture(file);
    ASSERT_TRUE(ctx);
    ASSERT_TRUE(s_pulse->Pactl({"suspend-source", "suite_mic", "1"}));
    MicrophoneCopy control;
    ASSERT_TRUE(control.Running());
    const int started = FramewickStart(ctx);
    const double zero = Seconds(Clock::now());  // about where the recording's time began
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
    ExpectSoundInStep(soundSeconds, video->duration);
    ASSERT_GT(sound.size(), 3u * 8000);
    EXPECT_LT(Rms({sound.begin() + 800, sound.begin() + 8000}), 100.0);  // silence first
    EXPECT_GT(Rms({sound.end() - 8000, sound.end() - 800}), 1000.0);     // then the tone
    // The tone begins where the microphone began to give it.
    const auto onset = std::find_if(sound.begin(), sound.end(), [](std::int16_t v) { return std::abs(v) > 2000; });
    EXPECT_NEAR(static_cast<double>(onset - sound.begin()) / 8000.0, control.HeardAt(0) - zero, kFrame);
}

// A microphone that falls silent mid-recording (suspended) does not hold the stop, and
// the sound still lasts as long as the picture: the time it was silent is silence in
// the file.
TEST_F(FramewickRecordTest, AStopEndsWhenTheMicrophoneHasFallenSilent)
{
    const auto file = m_folder / "silent.avi";
    void* ctx = SmallCapture(file);
    ASSERT_TRUE(ctx);
    ASSERT_EQ(FramewickStart(ctx), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_TRUE(s_pulse->Pactl({"suspend-source", "suite_mic", "1"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    auto stop = std::async(std::launch::async, [ctx] { return FramewickStop(ctx); });
    const bool ended = stop.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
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
    ExpectSoundInStep(soundSeconds, video->duration);
    ASSERT_GT(sound.size(), 2u * 8000);
    EXPECT_GT(Rms({sound.begin() + 800, sound.begin() + 7200}), 1000.0);  // the tone first
    EXPECT_LT(Rms({sound.end() - 8000, sound.end() - 800}), 100.0);     // then silence
}

// The microphone is suspended for 1.5 s mid-recording and then resumed: that time is
// silence in the file, and the tone after it sits where the microphone heard it.
TEST_F(FramewickRecordTest, SoundAfterASuspendedMicrophoneSitsWhereItWasHeard)
{
    const auto file = m_folder / "resumed.avi";
    void* ctx = SmallCapture(file);
    ASSERT_TRUE(ctx);
    MicrophoneCopy control;
    ASSERT_TRUE(control.Running());
    ASSERT_EQ(FramewickStart(ctx), 1);
    const double zero = Seconds(Clock::now());  // about where the recording's time began
    ASSERT_TRUE(PollUntil([&] { return control.SecondsHeard() >= 1.0; }, std::chrono::seconds(30)));
    ASSERT_TRUE(s_pulse->Pactl({"suspend-source", "suite_mic", "1"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the microphone is silent this long
    const double before = control.SecondsHeard();
    ASSERT_TRUE(s_pulse->Pactl({"suspend-source", "suite_mic", "0"}));
    EXPECT_TRUE(PollUntil([&] { return control.SecondsHeard() >= before + 1.5; }, std::chrono::seconds(30)));
    EXPECT_EQ(FramewickStop(ctx), 1);
    control.StopCounting();
    EXPECT_EQ(FramewickGetLastError(ctx), 0);
    FramewickDestroyCapture(ctx);

    const MediaInfo info = ProbeMedia(file);
    ASSERT_TRUE(info.readable);
    const MediaStream* video = info.Find("video");
    ASSERT_TRUE(video);
    const std::vector<std::int16_t> sound = DecodeAudio(file, 8000, 1);
    ExpectSoundInStep(static_cast<double>(sound.size()) / 8000.0, video->duration);
    const double resumed = control.ResumedAt();
    ASSERT_GT(resumed, 0.5) << "the second reader's stream broke off";
    // The tone comes back after the longest silence in the file.
    std::size_t quiet = 0, longest = 0, back = 0;
    for (std::size_t i = 0; i < sound.size(); ++i) {
        if (std::abs(static_cast<int>(sound[i])) < 2000) {
            ++quiet;
            continue;
        }
        if (quiet > longest) {
            longest = quiet;
            back = i;
        }
        quiet = 0;
    }
    EXPECT_NEAR(static_cast<double>(longest) / 8000.0, 1.5, 0.3) << "the silence in the file";
    EXPECT_NEAR(static_cast<double>(back) / 8000.0, control.HeardAt(resumed) - zero, kFrame)
        << "where the tone comes back";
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
    const MediaStream* video = info.Find("video");
    const MediaStream* audio = info.Find("audio");
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(audio->codec, "gsm_ms");
    const std::vector<std::int16_t> sound = DecodeAudio(file, 8000, 1);
    EXPECT_GT(Rms(sound), 500.0);
    ExpectSoundInStep(static_cast<double>(sound.size()) / 8000.0, video->duration);
}

// The recorder in a process of its own is stopped four times, for 0.3 to 0.9 s, while
// its microphone goes on clicking every 2 s, and every write to its disk takes 20 ms
// longer. Each click sits in the file where the picture's time has it, within a frame,
// from the first to the last, and the sound lasts as long as the picture. When the
// microphone heard each click comes from a second reader of it that nothing holds up.
TEST_F(FramewickRecordTest, SoundStaysInStepWhenTheRecorderIsHeldUp)
{
    const ToneMicrophone clicks(*s_pulse, "click_mic", 1000, std::chrono::milliseconds(2000));
    s_pulse->Pactl({"set-default-source", "suite_mic"});  // the other tests' microphone
    ASSERT_TRUE(clicks.Running());
    const int device = InputNamed("click_mic");
    ASSERT_GE(device, 0);
    MicrophoneCopy copy(device);
    ASSERT_TRUE(copy.Running());

    const auto file = m_folder / "held.avi";
    const auto log = m_folder / "recorder.log";
    const auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "framewick_test_recorder";
    ChildProcess recorder({"/usr/bin/env", "VARSK_FRAMEWICK_WRITE_DELAY_MS=20", program.string(), file.string(), "16",
                           std::to_string(device)},
                          log);
    std::istringstream started(recorder.ReadLine(std::chrono::seconds(30)));
    std::string word;
    long long returned = 0, running = 0;
    ASSERT_TRUE(started >> word >> returned >> running && word == "recording") << TestFolder::Read(log);
    // The picture's time began between the two.
    const double zero = static_cast<double>(returned + running) / 2e9;
    const double spread = static_cast<double>(running - returned) / 2e9;
    {
        const pid_t pid = recorder.Pid();
        struct GoOn {
            pid_t pid;
            ~GoOn() { ::kill(pid, SIGCONT); }
        } goOn{pid};
        const std::pair<double, int> holds[] = {{2.5, 300}, {6.0, 600}, {9.5, 900}, {12.5, 500}};
        for (const auto& hold : holds) {
            const double at = zero + hold.first;
            ASSERT_TRUE(PollUntil([&] { return Seconds(Clock::now()) >= at; }, std::chrono::seconds(30),
                                  std::chrono::milliseconds(5)));
            ASSERT_EQ(::kill(pid, SIGSTOP), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(hold.second));  // the hold-up itself
            ASSERT_EQ(::kill(pid, SIGCONT), 0);
        }
    }
    std::istringstream stopped(recorder.ReadLine(std::chrono::seconds(90)));
    int frames = 0, error = -1;
    ASSERT_TRUE(stopped >> word >> frames >> error && word == "stopped") << TestFolder::Read(log);
    EXPECT_EQ(error, 0);
    copy.StopCounting();
    // The reading code dates the second reader's sound as its arrivals do.
    EXPECT_NEAR(copy.DatedAt(0), copy.HeardAt(0), kFrame);

    const MediaInfo info = ProbeMedia(file);
    ASSERT_TRUE(info.readable);
    const MediaStream* video = info.Find("video");
    ASSERT_TRUE(video);
    EXPECT_GT(video->duration, 15.0);
    const std::vector<std::int16_t> sound = DecodeAudio(file, 8000, 1);
    ExpectSoundInStep(static_cast<double>(sound.size()) / 8000.0, video->duration);

    // The clicks the microphone heard while the picture ran, at the picture's time, and
    // those the file holds. Sound still on its way at the stop is silence in the file:
    // the last half second is left out.
    constexpr double kTail = 0.5;
    std::vector<double> due;
    for (const double at : Clicks(copy.Samples(), 8000))
        if (const double t = copy.HeardAt(at) - zero; t > kFrame && t < video->duration - kTail)
            due.push_back(t);
    const std::vector<double> found = Clicks(sound, 8000);
    ASSERT_GE(due.size(), 7u);
    std::ostringstream clicksSeen;
    for (const double t : found)
        clicksSeen << " " << t;
    const auto nearest = [](const std::vector<double>& among, double t) {
        double best = 1e9;
        for (const double c : among)
            best = std::abs(c - t) < std::abs(best - t) ? c : best;
        return best;
    };
    for (const double t : due)
        EXPECT_NEAR(nearest(found, t), t, kFrame + spread)
            << "the click heard at " << t << " s of the picture; the file's clicks:" << clicksSeen.str();
    for (const double t : found)
        if (t > 2 * kFrame && t < video->duration - kTail - kFrame)
            EXPECT_NEAR(nearest(due, t), t, kFrame + spread) << "a click in the file that was not heard then";
}

// Every write to the disk takes 100 ms longer, slower than the recording comes.
// The recorder's sound thread only hands the sound on to the writer: it still reads
// the microphone at the pace of a second reader that writes nothing, so the sound
// server keeps nothing back for it.
TEST_F(FramewickRecordTest, ASlowDiskDoesNotHoldUpTheSoundThread)
{
    const auto file = m_folder / "slow.avi";
    void* ctx = SmallCapture(file);
    ASSERT_TRUE(ctx);
    const ThreadIds before = TaskIds();
    MicrophoneCopy copy;
    ASSERT_TRUE(copy.Running());
    ThreadIds copyThreads;
    ASSERT_TRUE(PollUntil([&] { return !(copyThreads = ThreadsNamed(NewTaskIds(before), "fw-sound")).empty(); },
                          std::chrono::seconds(10)));
    const ThreadIds beforeRecording = TaskIds();
    ::setenv("VARSK_FRAMEWICK_WRITE_DELAY_MS", "100", 1);
    const int started = FramewickStart(ctx);
    ::unsetenv("VARSK_FRAMEWICK_WRITE_DELAY_MS");
    ASSERT_EQ(started, 1);
    ThreadIds recorderThreads;
    ASSERT_TRUE(PollUntil(
        [&] { return !(recorderThreads = ThreadsNamed(NewTaskIds(beforeRecording), "fw-sound")).empty(); },
        std::chrono::seconds(10)));
    ASSERT_EQ(copyThreads.size(), 1u);
    ASSERT_EQ(recorderThreads.size(), 1u);
    // Over 3 s of the microphone, once the writer has fallen behind.
    ASSERT_TRUE(PollUntil([&] { return copy.SecondsHeard() >= 1.0; }, std::chrono::seconds(30)));
    const long long copyBefore = Switches(copyThreads), recorderBefore = Switches(recorderThreads);
    const double heardBefore = copy.SecondsHeard();
    ASSERT_TRUE(PollUntil([&] { return copy.SecondsHeard() >= heardBefore + 3.0; }, std::chrono::seconds(30)));
    const long long copyWakes = Switches(copyThreads) - copyBefore;
    const long long recorderWakes = Switches(recorderThreads) - recorderBefore;
    EXPECT_EQ(FramewickGetCaptureState(ctx), 2);
    EXPECT_EQ(FramewickStop(ctx), 1);
    EXPECT_EQ(FramewickGetLastError(ctx), 0);
    FramewickDestroyCapture(ctx);
    EXPECT_GE(copyWakes, 3000 / 60) << "a buffer of the microphone every 60 ms";
    EXPECT_GE(recorderWakes * 2, copyWakes) << "the recorder's sound thread woke " << recorderWakes
                                            << " times, the second reader's " << copyWakes;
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
