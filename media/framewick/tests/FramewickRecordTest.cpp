// The recorder on a private Xvfb and PulseAudio daemon with a microphone that hears a
// tone: three seconds at 2 frames a second of a 320 × 240 area, read back with ffprobe;
// a microphone that starts late, is suspended for a while or falls silent, a disk that
// fills up, and a disk so slow that only the sound thread's pace shows whether it
// waits for it. (The recorder held up in a process of its own: FramewickHeldUpTest.)
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "media/framewick/Framewick.h"
#include "media/framewick/tests/SoundCheck.h"
#include "platform/ModuleLog.h"
#include "platform/audio/AudioEndpoints.h"
#include "testing/ChildProcess.h"
#include "testing/FileSizeLimit.h"
#include "testing/MediaProbe.h"
#include "testing/PollUntil.h"
#include "testing/PulseAudioServer.h"
#include "testing/TestFolder.h"
#include "testing/ThreadStates.h"
#include "testing/ToneMicrophone.h"

namespace {

using namespace soundcheck;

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

// A recording never opens a file that is there: an earlier recording of the same name
// stays byte for byte, a link planted at the next name is not followed, and the new
// recording goes to the next free name, which the start reports.
TEST_F(FramewickRecordTest, ANameThatIsTakenLeavesTheFileAndRecordsUnderTheNextFreeName)
{
    const auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string earlier = "RIFF an earlier recording";
    std::ofstream(m_folder / "lesson.avi", std::ios::binary) << earlier;
    std::ofstream(m_folder / "other", std::ios::binary) << "another file";
    std::filesystem::create_symlink(m_folder / "other", m_folder / "lesson_2.avi");

    void* ctx = SmallCapture(m_folder / "lesson.avi");
    ASSERT_TRUE(ctx);
    EXPECT_EQ(FramewickGetFileName(ctx), nullptr);
    ASSERT_EQ(FramewickStart(ctx), 1) << FramewickGetLastError(ctx);
    const wchar_t* made = FramewickGetFileName(ctx);
    ASSERT_TRUE(made);
    EXPECT_EQ(std::filesystem::path(made), m_folder / "lesson_3.avi");
    EXPECT_TRUE(PollUntil([&] { return FramewickGetCaptureFrames(ctx) >= 3; }, std::chrono::seconds(30)));
    EXPECT_EQ(FramewickStop(ctx), 1);
    EXPECT_EQ(FramewickGetLastError(ctx), 0);
    FramewickDestroyCapture(ctx);

    EXPECT_TRUE(read(m_folder / "lesson.avi") == earlier) << "the earlier recording was written over";
    EXPECT_EQ(read(m_folder / "other"), "another file");
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder / "lesson_2.avi"));
    const MediaInfo info = ProbeMedia(m_folder / "lesson_3.avi");
    ASSERT_TRUE(info.readable);
    EXPECT_EQ(info.Count("video"), 1);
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
    // The recording's time began within the start call, which a busy machine makes long.
    const double starting = Seconds(Clock::now());
    const int started = FramewickStart(ctx);
    const double zero = Seconds(Clock::now());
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
    const double onsetAt = static_cast<double>(onset - sound.begin()) / 8000.0;
    EXPECT_GE(onsetAt, control.HeardAt(0) - zero - kFrame) << "the start took " << zero - starting << " s";
    EXPECT_LE(onsetAt, control.HeardAt(0) - starting + kFrame) << "the start took " << zero - starting << " s";
}

// A microphone that falls silent mid-recording (suspended) does not hold the stop, and
// the sound still lasts as long as the picture: the time it was silent is silence in
// the file, and the result says where its sound stopped and how long it was missing.
TEST_F(FramewickRecordTest, AStopEndsWhenTheMicrophoneHasFallenSilent)
{
    const auto file = m_folder / "silent.avi";
    void* ctx = SmallCapture(file);
    ASSERT_TRUE(ctx);
    MicrophoneCopy control;
    ASSERT_TRUE(control.Running());
    // The recording's time began within the start call, which a busy machine makes long.
    const double starting = Seconds(Clock::now());
    ASSERT_EQ(FramewickStart(ctx), 1);
    const double zero = Seconds(Clock::now());
    // The microphone gives its tone for a second of the recording, then falls silent.
    const double heardAtStart = control.SecondsHeard();
    ASSERT_TRUE(PollUntil([&] { return control.SecondsHeard() >= heardAtStart + 1.0 + (zero - starting); },
                          std::chrono::seconds(30)));
    const double suspending = Seconds(Clock::now());
    ASSERT_TRUE(s_pulse->Pactl({"suspend-source", "suite_mic", "1"}));
    const double suspended = Seconds(Clock::now());
    // Where the suspend lies in the file, at the soonest and at the latest.
    const double silentFrom = suspended - zero, silentBy = suspended - starting;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double stopping = Seconds(Clock::now());
    auto stop = std::async(std::launch::async, [ctx] { return FramewickStop(ctx); });
    const bool ended = stop.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    const double stopped = Seconds(Clock::now());
    s_pulse->Pactl({"suspend-source", "suite_mic", "0"});
    if (!ended) {
        ADD_FAILURE() << "the stop did not end";
        std::_Exit(1);  // the stop's thread cannot be taken back
    }
    EXPECT_EQ(stop.get(), 1);
    EXPECT_EQ(FramewickGetCaptureState(ctx), 6);
    EXPECT_EQ(FramewickGetLastError(ctx), 0);
    // A suspended microphone sends nothing: its sound is missing from the last that came
    // before the suspend to the stop.
    const double endedAt = FramewickGetSoundEndedMs(ctx) / 1000.0;
    EXPECT_GE(endedAt, suspending - zero - kFrame) << "where the sound stopped";
    EXPECT_LE(endedAt, silentBy + kFrame) << "where the sound stopped";
    const double stopAt = endedAt + FramewickGetSoundLostMs(ctx) / 1000.0;
    EXPECT_GE(stopAt, stopping - zero - kFrame) << "the sound missing to the stop";
    EXPECT_LE(stopAt, stopped - starting + kFrame) << "the sound missing to the stop";
    FramewickDestroyCapture(ctx);
    const MediaInfo info = ProbeMedia(file);
    ASSERT_TRUE(info.readable);
    const MediaStream* video = info.Find("video");
    ASSERT_TRUE(video);
    EXPECT_GT(video->duration, 2.0);
    const std::vector<std::int16_t> sound = DecodeAudio(file, 8000, 1);
    const double soundSeconds = static_cast<double>(sound.size()) / 8000.0;
    ExpectSoundInStep(soundSeconds, video->duration);
    ASSERT_GT(soundSeconds, silentFrom + 1.0);
    // The tone where the second reader heard it, up to the suspend; then silence.
    const auto second = [&](double at) { return sound.begin() + static_cast<std::ptrdiff_t>(at * 8000); };
    const double toneFrom = std::max(0.1, control.HeardAt(0) - starting + 0.1);
    ASSERT_LT(toneFrom + 0.3, silentFrom - 0.1) << "the tone came late";
    EXPECT_GT(Rms({second(toneFrom), second(silentFrom - 0.1)}), 1000.0);  // the tone first
    // Then silence to the end: the last of the tone, read after the suspend, sits before
    // it too.
    ASSERT_GT(soundSeconds, silentBy + 0.5);
    EXPECT_LT(Rms({second(silentBy + 0.2), sound.end()}), 100.0);
}

// The microphone is suspended for a while mid-recording and then resumed: that time is
// silence in the file, as long as a second reader of the microphone found it, and the
// tone after it sits where the microphone heard it.
TEST_F(FramewickRecordTest, SoundAfterASuspendedMicrophoneSitsWhereItWasHeard)
{
    const auto file = m_folder / "resumed.avi";
    void* ctx = SmallCapture(file);
    ASSERT_TRUE(ctx);
    MicrophoneCopy control;
    ASSERT_TRUE(control.Running());
    // The recording's time began within the start call, which a busy machine makes long.
    const double starting = Seconds(Clock::now());
    ASSERT_EQ(FramewickStart(ctx), 1);
    const double zero = Seconds(Clock::now());
    ASSERT_TRUE(PollUntil([&] { return control.SecondsHeard() >= 1.0; }, std::chrono::seconds(30)));
    const double suspending = Seconds(Clock::now());
    ASSERT_TRUE(s_pulse->Pactl({"suspend-source", "suite_mic", "1"}));
    const double suspended = Seconds(Clock::now());
    // The length of the suspend is the test's choice; what it was is measured below.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const double before = control.SecondsHeard();
    const double resuming = Seconds(Clock::now());
    ASSERT_TRUE(s_pulse->Pactl({"suspend-source", "suite_mic", "0"}));
    const double resumedBy = Seconds(Clock::now());
    EXPECT_TRUE(PollUntil([&] { return control.SecondsHeard() >= before + 1.5; }, std::chrono::seconds(30)));
    EXPECT_EQ(FramewickStop(ctx), 1);
    control.StopCounting();
    EXPECT_EQ(FramewickGetLastError(ctx), 0);
    // A suspended microphone sends nothing: its sound is missing from the last that came
    // before the suspend to the first after it, which comes a moment after the resume.
    EXPECT_EQ(FramewickGetSoundEndedMs(ctx), -1) << "the sound came back";
    EXPECT_GE(FramewickGetSoundLostMs(ctx) / 1000.0, resuming - suspended - kFrame) << "the suspend's time";
    EXPECT_LE(FramewickGetSoundLostMs(ctx) / 1000.0, resumedBy - suspending + 0.5) << "the suspend's time";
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
    // The silence the second reader heard: from where its sound before the break was
    // heard to end to where the sound after it began. The microphone was silent at
    // least from the suspend's return to the resume's request.
    const double silence = control.HeardAt(resumed + 0.01) - control.HeardAt(resumed - 0.01) - 0.02;
    EXPECT_GE(silence, resuming - suspended - kFrame) << "the second reader's silence";
    EXPECT_NEAR(static_cast<double>(longest) / 8000.0, silence, kFrame) << "the silence in the file";
    EXPECT_GE(static_cast<double>(back) / 8000.0, control.HeardAt(resumed) - zero - kFrame)
        << "where the tone comes back; the start took " << zero - starting << " s";
    EXPECT_LE(static_cast<double>(back) / 8000.0, control.HeardAt(resumed) - starting + kFrame)
        << "where the tone comes back; the start took " << zero - starting << " s";
}

// The disk fills up part-way: the recording stops itself (state 5, the write error),
// and after the stop the file plays what was written before. The log says so once,
// with the first failure's code, which the recording keeps: the writes after it fail
// too (of the picture or the sound, whichever comes), and do not replace it.
TEST_F(FramewickRecordTest, AFullDiskStopsTheRecordingAndKeepsAWholeFile)
{
    using UseConsoleFn = void (*)(BOOL, short, short);
    const auto useConsole = reinterpret_cast<UseConsoleFn>(platform::LoggerExport("Logger_UseConsole"));
    ASSERT_NE(useConsole, nullptr) << "Logger is built beside the tests";
    const auto file = m_folder / "full.avi";
    void* ctx = SmallCapture(file);
    ASSERT_TRUE(ctx);
    useConsole(TRUE, 200, 5000);
    ::testing::internal::CaptureStderr();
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
    const std::string console = ::testing::internal::GetCapturedStderr();
    useConsole(FALSE, 0, 0);
    EXPECT_EQ(FramewickGetCaptureState(ctx), 6);
    std::vector<std::string> failures;
    std::istringstream lines(console);
    for (std::string line; std::getline(lines, line);)
        if (line.find("Framewick: writing") != std::string::npos)
            failures.push_back(line);
    ASSERT_EQ(failures.size(), 1u) << console;
    EXPECT_NE(failures[0].find("error " + std::to_string(FramewickGetLastError(ctx)) + ")"), std::string::npos)
        << failures[0];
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

// A disk that falls behind: every write takes 100 ms longer, slower than the recording
// comes, or one write of sound stalls for 4 s. The recorder's sound thread only hands
// the sound on to the writer, and the writer writes it outside the lock the sound
// thread queues under: the sound thread still reads the microphone at the pace of a
// second reader that writes nothing, so the sound server keeps nothing back for it.
TEST_F(FramewickRecordTest, ASlowDiskDoesNotHoldUpTheSoundThread)
{
    const struct {
        const char* seam;
        const char* value;
    } disks[] = {{"VARSK_FRAMEWICK_WRITE_DELAY_MS", "100"}, {"VARSK_FRAMEWICK_WRITE_STALL_MS", "4000"}};
    for (const auto& disk : disks) {
        SCOPED_TRACE(disk.seam);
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
        ::setenv(disk.seam, disk.value, 1);
        const int started = FramewickStart(ctx);
        ::unsetenv(disk.seam);
        ASSERT_EQ(started, 1);
        const double heardAtStart = copy.SecondsHeard();
        ThreadIds recorderThreads;
        ASSERT_TRUE(PollUntil(
            [&] { return !(recorderThreads = ThreadsNamed(NewTaskIds(beforeRecording), "fw-sound")).empty(); },
            std::chrono::seconds(10)));
        ASSERT_EQ(copyThreads.size(), 1u);
        ASSERT_EQ(recorderThreads.size(), 1u);
        // Over 2.5 s of the microphone, once the writer has fallen behind (the stall
        // begins with the first write of sound once the file is a second old).
        ASSERT_TRUE(PollUntil([&] { return copy.SecondsHeard() >= heardAtStart + 1.3; }, std::chrono::seconds(30)));
        const long long copyBefore = Switches(copyThreads), recorderBefore = Switches(recorderThreads);
        const double heardBefore = copy.SecondsHeard();
        ASSERT_TRUE(PollUntil([&] { return copy.SecondsHeard() >= heardBefore + 2.5; }, std::chrono::seconds(30)));
        const long long copyWakes = Switches(copyThreads) - copyBefore;
        const long long recorderWakes = Switches(recorderThreads) - recorderBefore;
        EXPECT_EQ(FramewickGetCaptureState(ctx), 2);
        EXPECT_EQ(FramewickStop(ctx), 1);
        EXPECT_EQ(FramewickGetLastError(ctx), 0);
        FramewickDestroyCapture(ctx);
        constexpr long long kBuffers = 2500 / 60;  // a buffer of the microphone every 60 ms
        EXPECT_GE(copyWakes, kBuffers);
        // As often as the second reader, give or take half; a loaded machine adds
        // switches of its own to either count, not buffers.
        EXPECT_GE(recorderWakes * 2, std::min(copyWakes, kBuffers))
            << "the recorder's sound thread woke " << recorderWakes << " times, the second reader's " << copyWakes;
    }
}

}  // namespace
