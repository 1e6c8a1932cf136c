// The screen-recorder kit against a private Xvfb and a private PulseAudio daemon whose
// only microphone hears a tone; the files are read back with ffprobe and ffmpeg.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>
#include <tuple>
#include <vector>

#include "kits/scnlib/LogoFont.h"
#include "kits/scnlib/RecordingPipeline.h"
#include "kits/scnlib/ScnLib.h"
#include "testing/ChildProcess.h"
#include "testing/FileSizeLimit.h"
#include "testing/MediaProbe.h"
#include "testing/PollUntil.h"
#include "testing/PulseAudioServer.h"
#include "testing/RunProgram.h"
#include "testing/TestFolder.h"
#include "testing/ToneMicrophone.h"
#include "testing/XvfbServer.h"

namespace {

constexpr int kScreenW = 640;
constexpr int kScreenH = 480;

class ScnLibTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_xvfb = new XvfbServer(kScreenW, kScreenH);
        s_pulse = new PulseAudioServer;
        if (s_pulse->Running()) {
            s_pulse->UseInThisProcess();
            s_mic = new ToneMicrophone(*s_pulse, "suite_mic");
        }
        if (s_xvfb->Running())
            s_xvfb->UseInThisProcess();
    }
    static void TearDownTestSuite()
    {
        ScnLib_Uninitialize();
        delete s_mic;
        delete s_pulse;
        delete s_xvfb;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_xvfb->Running());
        ASSERT_TRUE(s_pulse->Running()) << s_pulse->Error();
        ASSERT_TRUE(s_mic && s_mic->Running());
        ASSERT_TRUE(ScnLib_Initialize());
    }
    void TearDown() override { ScnLib_StopRecording(); }

    // Records for `duration` of wall time: the file's length is what is being tested.
    static void RecordFor(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

    static XvfbServer* s_xvfb;
    static PulseAudioServer* s_pulse;
    static ToneMicrophone* s_mic;
    TestFolder m_folder;
};
XvfbServer* ScnLibTest::s_xvfb = nullptr;
PulseAudioServer* ScnLibTest::s_pulse = nullptr;
ToneMicrophone* ScnLibTest::s_mic = nullptr;

// Bright pixels (the overlay is white on the black screen) in a box of an RGB24 frame.
int BrightIn(const std::vector<std::uint8_t>& rgb, int width, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
            n += i + 2 < rgb.size() && rgb[i] > 160 && rgb[i + 1] > 160 && rgb[i + 2] > 160;
        }
    return n;
}

// The decode times of the video packets, in file order, as ffprobe reads them.
std::vector<double> VideoDecodeTimes(const std::filesystem::path& file)
{
    std::vector<double> times;
    const auto out = RunProgram({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                 "packet=dts_time", "-of", "csv=p=0", file.string()});
    if (!out)
        return times;
    std::istringstream lines(*out);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty() && line != "N/A")
            times.push_back(std::atof(line.c_str()));
    return times;
}

// How long a recorded file's picture and sound last: the picture its frames at 25 per
// second, the sound its track as the file gives it. The track counts the AAC encoder's
// priming before the recorded sound and the padding of its last packet
// (AacTrackOverrun), neither of which was recorded.
struct Lengths {
    double picture = 0;
    double sound = 0;
};

// Reads the lengths of a recording that has picture and sound, and checks that the two
// end together, to a frame.
void ExpectPictureAndSoundEndTogether(const std::filesystem::path& file, Lengths& lengths)
{
    const MediaInfo info = ProbeMedia(file);
    ASSERT_TRUE(info.readable) << file;
    const MediaStream* video = info.Find("video");
    const MediaStream* audio = info.Find("audio");
    ASSERT_TRUE(video && audio);
    lengths = {static_cast<double>(video->frames) / 25.0, audio->duration};
    EXPECT_GT(lengths.sound, lengths.picture - 1.0 / 25.0)
        << "picture " << lengths.picture << " s, sound " << lengths.sound << " s";
    EXPECT_LE(lengths.sound, lengths.picture + AacTrackOverrun(*audio))
        << "picture " << lengths.picture << " s, sound " << lengths.sound << " s";
}

LOGFONTW BigFont()
{
    LOGFONTW font{};
    font.lfHeight = -48;
    font.lfWeight = FW_BOLD;
    const std::u16string face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), font.lfFaceName);
    return font;
}

TEST(ScnLibRules, AnchorCodesRunClockwiseFromTheTopLeftWithTheCentreLast)
{
    enum { L = 0, C = 1, R = 2, Top = 2, Mid = 4, Bot = 1 };
    const struct {
        int code;
        int halign;
        int valign;
    } cases[] = {{0, L, Top}, {1, C, Top}, {2, R, Top},  {3, R, Mid},  {4, R, Bot},
                 {5, C, Bot}, {6, L, Bot}, {7, L, Mid},  {8, C, Mid},  {9, L, Top}, {-1, L, Top}};
    for (const auto& c : cases)
        EXPECT_EQ(scnlib::PlaceOverlay({c.code, 20, 10}), (scnlib::OverlayPlacement{c.halign, c.valign, 20, 10}))
            << c.code;
    EXPECT_EQ(scnlib::PlaceOverlay({8, -5, -5}), (scnlib::OverlayPlacement{C, Mid, 0, 0}));
}

TEST(ScnLibRules, LogfontBecomesAPangoDescriptionWithThePixelHeight)
{
    LOGFONTW font = BigFont();
    font.lfItalic = 1;
    EXPECT_EQ(scnlib::PangoFontOf(font), "DejaVu Sans, Bold Italic 48px");
    font = LOGFONTW{};
    font.lfHeight = 16;
    font.lfWeight = FW_NORMAL;
    EXPECT_EQ(scnlib::PangoFontOf(font), "Sans, 16px");
}

// A recording never opens a file that is there: an earlier recording of the same name
// (a clock set back to its second) stays byte for byte, and the new one takes the next
// free name, which the kit tells. A start that fails leaves no file behind.
TEST_F(ScnLibTest, ANameThatIsTakenLeavesTheFileAndRecordsUnderTheNextFreeName)
{
    const auto file = m_folder / "record_20240303_090507.mp4";
    const auto second = m_folder / "record_20240303_090507_2.mp4";
    const std::string earlier = "an earlier recording";
    TestFolder::Write(file, earlier);
    std::filesystem::create_symlink(m_folder / "elsewhere", second);  // a link planted at the next name
    ScnLib_SetCaptureRegion(0, 0, 320, 240);
    ScnLib_RecordAudioSource(FALSE, TRUE);
    ScnLib_SetVideoPathW(file.wstring().c_str());
    ASSERT_TRUE(ScnLib_StartRecording());
    wchar_t written[512] = {};
    const int length = ScnLib_GetVideoPathW(written, 512);
    const auto third = m_folder / "record_20240303_090507_3.mp4";
    EXPECT_EQ(std::filesystem::path(std::wstring(written, static_cast<std::size_t>(std::max(0, length)))), third);
    RecordFor(std::chrono::milliseconds(500));
    ASSERT_TRUE(ScnLib_StopRecording());
    EXPECT_EQ(TestFolder::Read(file), earlier);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "elsewhere"));
    EXPECT_TRUE(ProbeMedia(third).readable);

    // Off the screen: no start, and no empty file left at the next name.
    ScnLib_SetCaptureRegion(kScreenW + 10, 0, kScreenW + 100, 100);
    EXPECT_FALSE(ScnLib_StartRecording());
    EXPECT_FALSE(std::filesystem::exists(m_folder / "record_20240303_090507_4.mp4"));
    EXPECT_EQ(TestFolder::Read(file), earlier);
}

TEST_F(ScnLibTest, QualityIsTheCrfKeptWithinZeroTo51)
{
    for (const auto& [set, read] : {std::pair{23, 23}, {51, 51}, {0, 0}, {60, 51}, {-4, 0}}) {
        ScnLib_SetVideoQuality(set);
        EXPECT_EQ(ScnLib_GetVideoQuality(), read) << set;
    }
}

TEST_F(ScnLibTest, CallsOutOfTurnChangeNothing)
{
    EXPECT_FALSE(ScnLib_StopRecording());
    EXPECT_FALSE(ScnLib_PauseRecording());
    EXPECT_FALSE(ScnLib_ResumeRecording());
    EXPECT_FALSE(ScnLib_IsRecording());
    ScnLib_SetVideoPathW(nullptr);
    EXPECT_FALSE(ScnLib_StartRecording());
    // An area off the screen does not record.
    ScnLib_SetCaptureRegion(kScreenW + 10, 0, kScreenW + 100, 100);
    ScnLib_SetVideoPathW((m_folder / "off.mp4").wstring().c_str());
    EXPECT_FALSE(ScnLib_StartRecording());
    EXPECT_FALSE(ScnLib_IsRecording());
    ScnLib_Uninitialize();
    ScnLib_SetCaptureRegion(0, 0, 64, 64);
    EXPECT_FALSE(ScnLib_StartRecording());
}

TEST_F(ScnLibTest, ThreeSecondsWithOneSecondPausedMakeTwoSecondsOfH264AndAac)
{
    const auto file = m_folder / "lesson.mp4";
    ScnLib_SetCaptureRegion(0, 0, 320, 240);
    ScnLib_SetVideoFrameRate(25.0);
    ScnLib_SetVideoQuality(28);
    ScnLib_SelectAudioSourceDevice(0, 0);
    ScnLib_RecordAudioSource(TRUE, FALSE);
    ScnLib_RecordAudioSource(FALSE, TRUE);
    const LOGFONTW font = BigFont();
    ScnLib_SetLogoTextW(L"REC", &font, RGB(255, 255, 255), TRUE);
    ScnLib_SetLogoPosition(8, 0, 0);
    ScnLib_SetVideoPathW(file.wstring().c_str());

    // What was recorded is timed around the calls, not taken from the sleeps: on a busy
    // machine a sleep of a second can end half a second late.
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    const auto started = Clock::now();
    ASSERT_TRUE(ScnLib_StartRecording());
    EXPECT_TRUE(ScnLib_IsRecording());
    EXPECT_FALSE(ScnLib_StartRecording());  // one recording at a time
    RecordFor(std::chrono::seconds(1));
    ASSERT_TRUE(ScnLib_PauseRecording());
    const auto paused = Clock::now();
    EXPECT_TRUE(ScnLib_IsRecording());
    EXPECT_TRUE(ScnLib_IsPaused());
    EXPECT_FALSE(ScnLib_PauseRecording());
    EXPECT_FALSE(ScnLib_StartRecording());
    RecordFor(std::chrono::seconds(1));
    const auto resumed = Clock::now();
    ASSERT_TRUE(ScnLib_ResumeRecording());
    EXPECT_FALSE(ScnLib_IsPaused());
    RecordFor(std::chrono::seconds(1));
    const auto stopping = Clock::now();
    ASSERT_TRUE(ScnLib_StopRecording());
    EXPECT_FALSE(ScnLib_IsRecording());
    // At most the two stretches recorded, with a frame's time and the stop call's own
    // delay: the second spent paused is not in the file.
    const double recorded = seconds(paused - started) + seconds(stopping - resumed) + 0.25;
    ASSERT_LT(recorded, seconds(stopping - started) - 0.5) << "the pause was too short to tell";

    const MediaInfo info = ProbeMedia(file);
    ASSERT_TRUE(info.readable) << file;
    const MediaStream* video = info.Find("video");
    const MediaStream* audio = info.Find("audio");
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->codec, "h264");
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 240);
    EXPECT_EQ(audio->codec, "aac");
    EXPECT_GT(info.duration, 1.6);
    EXPECT_LT(info.duration, recorded);
    EXPECT_GT(video->frames, 38);
    EXPECT_LT(video->frames, recorded * 25.0);
    EXPECT_GT(Rms(DecodeAudio(file, 8000, 1)), 1000.0);  // the sine, not silence
    // Every frame has a decode time of its own on the frame grid, a frame's time after
    // the one before: a player that counts in frames (ffmpeg warns of "non
    // monotonically increasing dts") sees no two frames at one time.
    const std::vector<double> dts = VideoDecodeTimes(file);
    ASSERT_EQ(static_cast<long>(dts.size()), video->frames);
    for (std::size_t i = 1; i < dts.size(); ++i)
        ASSERT_NEAR(dts[i] - dts[i - 1], 1.0 / 25.0, 0.002) << "packet " << i << " at " << dts[i];

    // The text sits in the middle of the picture, nowhere near a corner.
    const auto frame = DecodeFrame(file, 1.0);
    ASSERT_EQ(frame.size(), 320u * 240 * 3);
    EXPECT_GT(BrightIn(frame, 320, 110, 90, 210, 150), 50);
    EXPECT_EQ(BrightIn(frame, 320, 0, 0, 80, 60), 0);
}

TEST_F(ScnLibTest, BottomRightTextAndNoSoundWhenNoSourceIsRecorded)
{
    const auto file = m_folder / "quiet.mp4";
    ScnLib_SetCaptureRegion(0, 0, 320, 240);
    ScnLib_RecordAudioSource(FALSE, FALSE);
    const LOGFONTW font = BigFont();
    ScnLib_SetLogoTextW(L"REC", &font, RGB(255, 255, 255), TRUE);
    ScnLib_SetLogoPosition(4, 20, 20);
    ScnLib_SetVideoPathW(file.wstring().c_str());
    ASSERT_TRUE(ScnLib_StartRecording());
    RecordFor(std::chrono::milliseconds(800));
    ASSERT_TRUE(ScnLib_StopRecording());

    const MediaInfo info = ProbeMedia(file);
    ASSERT_TRUE(info.readable);
    EXPECT_EQ(info.Count("video"), 1);
    EXPECT_EQ(info.Count("audio"), 0);
    const auto frame = DecodeFrame(file, 0.3);
    ASSERT_EQ(frame.size(), 320u * 240 * 3);
    EXPECT_GT(BrightIn(frame, 320, 160, 140, 300, 220), 50);
    EXPECT_EQ(BrightIn(frame, 320, 0, 0, 160, 120), 0);
    EXPECT_EQ(BrightIn(frame, 320, 300, 220, 320, 240), 0);  // kept 20 pixels from the edges
}

// Waits up to `limit` for `done`, looking every 50 ms.
template <typename Pred>
bool WaitUntil(Pred done, std::chrono::seconds limit)
{
    return PollUntil(done, limit, std::chrono::milliseconds(50));
}

// The disk fills up part-way: the kit notices while recording, the stop answers
// failure, and the file still plays what was written before the disk was full. What
// never reached the file, from where it ends to the stop, is counted as dropped.
TEST_F(ScnLibTest, AFullDiskFailsTheRecordingAtOnceAndKeepsWhatWasWritten)
{
    const auto file = m_folder / "full.mp4";
    ScnLib_SetCaptureRegion(0, 0, 320, 240);
    ScnLib_RecordAudioSource(FALSE, TRUE);
    ScnLib_SetVideoPathW(file.wstring().c_str());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(ScnLib_StartRecording());
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::file_size(file) > 20000; }, std::chrono::seconds(30)));
    EXPECT_FALSE(ScnLib_HasFailed());
    {
        const FileSizeLimit full(std::filesystem::file_size(file) + 30000);
        ASSERT_TRUE(WaitUntil([] { return ScnLib_HasFailed() != FALSE; }, std::chrono::seconds(30)))
            << "the recording went on past the full disk";
        EXPECT_TRUE(ScnLib_IsRecording());  // until the caller stops it
        EXPECT_FALSE(ScnLib_StopRecording());
    }
    const double ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_FALSE(ScnLib_IsRecording());
    EXPECT_FALSE(ScnLib_HasFailed());

    const MediaInfo info = ProbeMedia(file);
    ASSERT_TRUE(info.readable) << file;
    const MediaStream* video = info.Find("video");
    ASSERT_TRUE(video);
    EXPECT_GT(video->frames, 5);
    int lostAt = 0, lost = 0, soundDropped = 0, pictureDropped = 0, mutedAt = 0, muted = 0, droppedAt = -1;
    ASSERT_TRUE(ScnLib_GetLastRecordingLoss(&lostAt, &lost, &soundDropped, &pictureDropped, nullptr));
    ASSERT_TRUE(ScnLib_GetLastRecordingGaps(&mutedAt, &muted, &droppedAt));
    const double written = static_cast<double>(video->frames) / 25.0;
    EXPECT_GE(droppedAt, 0) << "the file's end is said";
    EXPECT_LE(droppedAt / 1000.0, written + 0.6) << "dropped from where the file ends";
    EXPECT_GT(pictureDropped, 0);
    EXPECT_GT(soundDropped, 0);
    EXPECT_LE((droppedAt + pictureDropped) / 1000.0, ran + 0.2) << "no more than the recording ran";
    EXPECT_GE((droppedAt + pictureDropped) / 1000.0, written) << "dropped up to the stop";
    // The file ends after its last whole fragment, which every player opens.
    EXPECT_TRUE(EndsOnAWholeBox(file)) << "a fragment cut off part-way, " << std::filesystem::file_size(file) << " bytes";
    EXPECT_TRUE(RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-xerror", "-i", file.string(), "-f", "null", "-"}))
        << "ffmpeg does not play it through";
    EXPECT_TRUE(RunProgram({"/usr/bin/gst-launch-1.0", "-q", "playbin", "uri=file://" + file.string(),
                            "video-sink=fakesink", "audio-sink=fakesink"}))
        << "GStreamer does not play it through";

    // The next recording is a fresh one and finishes.
    const auto next = m_folder / "next.mp4";
    ScnLib_SetVideoPathW(next.wstring().c_str());
    ASSERT_TRUE(ScnLib_StartRecording());
    RecordFor(std::chrono::milliseconds(500));
    EXPECT_TRUE(ScnLib_StopRecording());
    EXPECT_TRUE(ProbeMedia(next).readable);
}

// A recording program killed outright (no chance to finish the file) 3 s in leaves a
// file that plays what was recorded up to shortly before the kill.
TEST_F(ScnLibTest, AKilledRecorderLeavesAFileThatPlays)
{
    const auto file = m_folder / "killed.mp4";
    const std::filesystem::path child = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "scnlib_recording_child";
    ChildProcess recorder({child.string(), file.string()}, m_folder / "child.log");
    ASSERT_EQ(recorder.ReadLine(std::chrono::seconds(60)), "recording") << TestFolder::Read(m_folder / "child.log");
    RecordFor(std::chrono::seconds(3));
    recorder.Stop(std::chrono::milliseconds(0));  // SIGTERM and SIGKILL at once: no time to finish

    const MediaInfo info = ProbeMedia(file);
    ASSERT_TRUE(info.readable) << file;
    ASSERT_TRUE(info.Find("video") && info.Find("audio"));
    EXPECT_GE(info.duration, 2.0);
    EXPECT_GE(info.Find("video")->frames, 50);
    EXPECT_GT(Rms(DecodeAudio(file, 8000, 1)), 1000.0);
}

// The microphone delivers nothing for the first 1.5 s: the sound is padded with
// silence, so sound and picture last as long as each other and stay in step.
TEST_F(ScnLibTest, SoundThatStartsLateIsPaddedWithSilence)
{
    const auto file = m_folder / "late.mp4";
    ScnLib_SetCaptureRegion(0, 0, 320, 240);
    ScnLib_SetVideoFrameRate(25.0);
    ScnLib_RecordAudioSource(FALSE, TRUE);
    ScnLib_SetVideoPathW(file.wstring().c_str());
    ASSERT_TRUE(s_pulse->Pactl({"suspend-source", "suite_mic", "1"}));
    const auto begun = std::chrono::steady_clock::now();
    const bool started = ScnLib_StartRecording();
    RecordFor(std::chrono::milliseconds(1500));
    s_pulse->Pactl({"suspend-source", "suite_mic", "0"});
    ASSERT_TRUE(started);
    RecordFor(std::chrono::milliseconds(2500));
    ASSERT_TRUE(ScnLib_StopRecording());
    const std::chrono::duration<double> recorded = std::chrono::steady_clock::now() - begun;

    Lengths lengths;
    ASSERT_NO_FATAL_FAILURE(ExpectPictureAndSoundEndTogether(file, lengths));
    EXPECT_GT(lengths.picture, 3.0);
    // The picture is no longer than the recording ran, however late the calls came.
    EXPECT_LE(lengths.picture, recorded.count());
    constexpr int kRate = 8000;
    const std::vector<std::int16_t> sound = DecodeAudio(file, kRate, 1);
    // Silence first, then the tone.
    ASSERT_GT(sound.size(), static_cast<std::size_t>(3 * kRate));
    EXPECT_LT(Rms({sound.begin() + kRate / 10, sound.begin() + kRate}), 100.0);
    EXPECT_GT(Rms({sound.end() - kRate, sound.end() - kRate / 10}), 1000.0);
}

// The microphone goes quiet (suspended) 1.5 s before the stop: the sound goes on as
// silence to the end, as long as the picture.
TEST_F(ScnLibTest, SoundThatStopsBeforeTheEndIsPaddedWithSilence)
{
    const auto file = m_folder / "quiet-end.mp4";
    ScnLib_SetCaptureRegion(0, 0, 320, 240);
    ScnLib_SetVideoFrameRate(25.0);
    ScnLib_RecordAudioSource(FALSE, TRUE);
    ScnLib_SetVideoPathW(file.wstring().c_str());
    ASSERT_TRUE(ScnLib_StartRecording());
    RecordFor(std::chrono::milliseconds(1500));
    const bool suspended = s_pulse->Pactl({"suspend-source", "suite_mic", "1"}).has_value();
    RecordFor(std::chrono::milliseconds(1500));
    const bool stopped = ScnLib_StopRecording();
    s_pulse->Pactl({"suspend-source", "suite_mic", "0"});
    ASSERT_TRUE(suspended);
    ASSERT_TRUE(stopped);

    Lengths lengths;
    ASSERT_NO_FATAL_FAILURE(ExpectPictureAndSoundEndTogether(file, lengths));
    EXPECT_GT(lengths.picture, 2.5);
    // The tone first, then silence. On a busy machine the sound reaches the stack late
    // and its stamps can trail the clock: the last half second keeps well clear of the
    // suspension.
    constexpr int kRate = 8000;
    const std::vector<std::int16_t> sound = DecodeAudio(file, kRate, 1);
    ASSERT_GT(sound.size(), static_cast<std::size_t>(2 * kRate));
    EXPECT_GT(Rms({sound.begin() + kRate / 10, sound.begin() + kRate}), 1000.0);
    EXPECT_LT(Rms({sound.end() - kRate / 2, sound.end() - kRate / 10}), 100.0);
}

// Frames handed in for a second, then none for another before the stop (a caller that
// falls behind): the picture holds the last frame to the end, as long as the sound.
TEST_F(ScnLibTest, HandedInFramesThatStopEarlyHoldTheLastFrameToTheEnd)
{
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    const auto file = m_folder / "frames.mp4";
    scnlib::RecordingSettings settings;
    settings.frames = scnlib::FrameInput{kWidth, kHeight, 32};
    settings.fps = 25.0;
    settings.audioSources = {"suite_mic"};
    settings.path = file.string();
    std::string error;
    const auto recording = scnlib::RecordingPipeline::Start(settings, error);
    ASSERT_TRUE(recording) << error;
    const std::vector<BYTE> grey(static_cast<std::size_t>(kWidth) * kHeight * 4, 0xC0);
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(recording->PushFrame(grey.data(), grey.size()));
        RecordFor(std::chrono::milliseconds(40));
    }
    RecordFor(std::chrono::seconds(1));
    ASSERT_TRUE(recording->Stop());

    Lengths lengths;
    ASSERT_NO_FATAL_FAILURE(ExpectPictureAndSoundEndTogether(file, lengths));
    EXPECT_GT(lengths.picture, 1.8);
    // What fills the end is the frame handed in last.
    const auto last = DecodeFrame(file, lengths.picture - 0.1);
    ASSERT_EQ(last.size(), static_cast<std::size_t>(kWidth) * kHeight * 3);
    double sum = 0;
    for (const auto v : last)
        sum += v;
    EXPECT_NEAR(sum / static_cast<double>(last.size()), 192.0, 8.0);
}

}  // namespace
