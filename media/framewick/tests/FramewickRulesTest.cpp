// The recorder's rules without a screen or a sound server: pacing on a fake clock, logo
// places, sound formats, GSM blocks, the sound's clock and its place in the file on
// made-up arrivals, the AVI writer's pieces, its files after a full disk or a crash,
// and what is refused.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "media/framewick/AudioFormats.h"
#include "media/framewick/AviWriter.h"
#include "media/framewick/CaptureContext.h"
#include "media/framewick/CapturePacer.h"
#include "media/framewick/Framewick.h"
#include "media/framewick/SoundTimeline.h"
#include "media/framewick/tests/TestAvi.h"
#include "platform/ui/ModalService.h"
#include "testing/ChildProcess.h"
#include "testing/FileSizeLimit.h"
#include "testing/MediaProbe.h"
#include "testing/TestFolder.h"

namespace {

using framewick::CaptureState;

// Time moves only when the pacer sleeps; the script changes the state at given times.
class FakeClock : public framewick::PacerClock {
public:
    FakeClock(std::atomic<int>& state, std::map<std::int64_t, CaptureState> script, int oversleepMs = 0)
        : m_state(state), m_script(std::move(script)), m_oversleepMs(oversleepMs)
    {
    }
    std::int64_t NowMs() override { return m_now; }
    void SleepMs(int ms) override { Advance(ms + m_oversleepMs); }
    void Advance(int ms)
    {
        m_now += ms;
        while (!m_script.empty() && m_script.begin()->first <= m_now) {
            m_state = static_cast<int>(m_script.begin()->second);
            m_script.erase(m_script.begin());
        }
    }

private:
    std::atomic<int>& m_state;
    std::map<std::int64_t, CaptureState> m_script;
    std::int64_t m_now = 0;
    int m_oversleepMs;
};

struct PacingRun {
    std::vector<std::int64_t> indexes;
    int duration = 0;
    int grabbed = 0;
};

PacingRun Pace(int fps, std::map<std::int64_t, CaptureState> script, std::map<std::int64_t, int> slowGrabs = {},
               int oversleepMs = 0)
{
    std::atomic<int> state{static_cast<int>(CaptureState::Starting)};
    FakeClock clock(state, std::move(script), oversleepMs);
    std::atomic<std::int64_t> index{0};
    std::atomic<int> grabbed{0}, duration{0};
    PacingRun run;
    framewick::RunCapturePacing(
        state, fps, clock,
        [&](std::int64_t i) {
            run.indexes.push_back(i);
            if (const auto slow = slowGrabs.find(i); slow != slowGrabs.end())
                clock.Advance(slow->second);
            return true;
        },
        [] { return true; }, index, grabbed, duration);
    run.duration = duration;
    run.grabbed = grabbed;
    return run;
}

TEST(FramewickPacing, TenPointFourSecondsWithThreePausedLastSevenSeconds)
{
    const PacingRun run = Pace(2, {{3000, CaptureState::Paused}, {6000, CaptureState::Recording},
                                   {10400, CaptureState::Stopping}});
    EXPECT_EQ(run.duration, 7);
    std::vector<std::int64_t> expected;
    for (int i = 0; i <= 14; ++i)
        expected.push_back(i);
    EXPECT_EQ(run.indexes, expected);
    EXPECT_EQ(run.grabbed, 15);
}

TEST(FramewickPacing, ASlowGrabLeavesAGapInsteadOfShiftingLaterFrames)
{
    // Index 2 is taken at 1.0 s and takes 1.2 s: index 3 is never due again, and the
    // frames after it keep their times (index 7 is due at 3.5 s, before the stop).
    const PacingRun run = Pace(2, {{3600, CaptureState::Stopping}}, {{2, 1200}});
    EXPECT_EQ(run.indexes, (std::vector<std::int64_t>{0, 1, 2, 4, 5, 6, 7}));
}

TEST(FramewickPacing, SleepsThatOverrunCostNoFrames)
{
    // A busy machine wakes every sleep 4 ms late: the frames stay on their times.
    const PacingRun run = Pace(2, {{3200, CaptureState::Stopping}}, {}, 4);
    EXPECT_EQ(run.indexes, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(run.grabbed, 7);
}

// Moments as seconds from an hour into the steady clock.
using Steady = std::chrono::steady_clock;
Steady::time_point At(double seconds)
{
    return Steady::time_point(std::chrono::hours(1)) +
           std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
}

// A timeline of 1000 blocks a second, started at 0, with a buffer of 60 ms heard at each
// of `heardMs`.
framewick::SoundTimeline HeardAt(const std::vector<int>& heardMs)
{
    framewick::SoundTimeline timeline(1000);
    timeline.Start(At(0));
    for (const int heard : heardMs)
        timeline.Place(At(heard / 1000.0), 60);
    return timeline;
}

// Where buffers go in the sound track, at 1000 blocks a second (a block a millisecond),
// for a recording that began at 0.
TEST(FramewickSoundTimeline, BuffersArePlacedWhereTheyWereHeard)
{
    struct Buffer {
        int heardMs;
        std::uint64_t silence, skip, keep;  // the placement of 60 blocks
    };
    const struct {
        const char* name;
        std::vector<Buffer> buffers;
    } cases[] = {
        {"sound that runs on", {{0, 0, 0, 60}, {60, 0, 0, 60}, {120, 0, 0, 60}}},
        {"the first buffer is placed exactly", {{15, 15, 0, 60}, {75, 0, 0, 60}}},
        {"a device that began late", {{1500, 1500, 0, 60}, {1560, 0, 0, 60}}},
        {"a gap in the stream's clock is silence", {{0, 0, 0, 60}, {60, 0, 0, 60}, {620, 500, 0, 60}}},
        {"steps within the slack are left alone", {{0, 0, 0, 60}, {75, 0, 0, 60}, {130, 0, 0, 60}, {165, 0, 0, 60}}},
        {"a clock that moves back drops no sound: the next gap takes the lead",
         {{0, 0, 0, 60}, {30, 0, 0, 60}, {90, 0, 0, 60}, {650, 470, 0, 60}}},
        {"sound heard before the start", {{-80, 0, 60, 0}, {-25, 0, 25, 35}, {35, 0, 0, 60}}},
    };
    for (const auto& c : cases) {
        framewick::SoundTimeline timeline(1000);
        timeline.Start(At(0));
        std::uint64_t placed = 0;
        for (const Buffer& b : c.buffers) {
            const auto p = timeline.Place(At(b.heardMs / 1000.0), 60);
            EXPECT_EQ(p.at, placed) << c.name << " at " << b.heardMs;
            EXPECT_EQ(p.silence, b.silence) << c.name << " at " << b.heardMs;
            EXPECT_EQ(p.skip, b.skip) << c.name << " at " << b.heardMs;
            EXPECT_EQ(p.keep, b.keep) << c.name << " at " << b.heardMs;
            placed += p.silence + p.keep;
        }
        EXPECT_EQ(timeline.Placed(), placed) << c.name;
    }
}

// What the sound that came leaves without sound, against the moments it was heard (60
// blocks a buffer, at 1000 a second): a gap as long as it is, where it lies, once it is
// past the slack; sound that came late but whole, or whose clock stepped within the
// slack, leaves none.
TEST(FramewickSoundTimeline, EveryGapBeforeTheSoundThatCameIsKeptWhereItLies)
{
    using Gaps = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    const struct {
        const char* name;
        std::vector<int> heardMs;
        Gaps gaps;
    } cases[] = {
        {"sound that runs on, late or not", {0, 60, 120, 180}, {}},
        {"steps of the clock within the slack", {0, 75, 130, 165}, {}},
        // Nothing came before it to leave a gap (the stream's clock, young yet, may date
        // it a little late).
        {"the first buffer a moment after the start", {15, 75}, {}},
        {"half a second never came", {0, 60, 620, 680}, {{120, 620}}},
        {"two stretches never came, each in its place", {0, 360, 420, 1320}, {{60, 360}, {480, 1320}}},
        {"sound that ran ahead takes its lead from the gap", {0, 30, 90, 650}, {{180, 650}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const framewick::SoundTimeline timeline = HeardAt(c.heardMs);
        EXPECT_EQ(timeline.Gaps(), c.gaps);
    }
}

// What the recording's result says is missing, up to a stop at 1 s: the gaps, the end
// when the sound that came stops short of the stop, and the stretches the reader said,
// each moment once; sound that came, late or not, is never in it.
TEST(FramewickSoundTimeline, WhatIsMissingIsEveryGapTheEndAndWhatWasSaidEachMomentOnce)
{
    using Stretches = std::vector<framewick::SoundTimeline::Stretch>;
    const auto ms = [](int n) { return std::chrono::duration_cast<Steady::duration>(std::chrono::milliseconds(n)); };
    const struct {
        const char* name;
        std::vector<int> heardMs;  // buffers of 60 ms
        Stretches said;
        int allMs, unsaidMs;
        std::optional<int> firstUnsaidMs;
    } cases[] = {
        {"all of it came, the last buffer a little short of the stop", {0, 60, 120, 180, 240, 300, 360, 420, 480,
                                                                        540, 600, 660, 720, 780, 840, 900},
         {}, 0, 0, std::nullopt},
        {"a gap alone", {0, 60, 620, 680, 740, 800, 860, 920}, {}, 500, 500, 120},
        {"a gap the reader said too, and the end", {0, 60, 620}, {{ms(100), ms(400)}}, 840, 820, 120},
        {"said, where the sound that came runs on", {0, 60, 120, 180, 240, 300, 360, 420, 480, 540, 600, 660, 720,
                                                     780, 840, 900},
         {{ms(300), ms(500)}}, 200, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const framewick::SoundTimeline timeline = HeardAt(c.heardMs);
        const auto missing = timeline.MissingUpTo(ms(1000), timeline.Placed(), c.said);
        const auto inMs = [](Steady::duration d) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
        };
        EXPECT_EQ(inMs(missing.all), c.allMs);
        EXPECT_EQ(inMs(missing.unsaid), c.unsaidMs);
        EXPECT_EQ(missing.firstUnsaid ? std::optional<long>(inMs(*missing.firstUnsaid)) : std::nullopt,
                  c.firstUnsaidMs ? std::optional<long>(*c.firstUnsaidMs) : std::nullopt);
    }
}

// Paused from 0.2 s to 1.2 s: that time does not count, sound heard in it is dropped,
// and the first buffer after the resume is placed exactly. A stop stills the time, and
// the track is padded to the picture's end.
TEST(FramewickSoundTimeline, PausedTimeAndSoundHeardThenAreLeftOut)
{
    framewick::SoundTimeline timeline(1000);
    timeline.Start(At(0));
    timeline.Place(At(0), 60);
    timeline.Place(At(0.06), 60);
    timeline.Pause(At(0.2));
    EXPECT_EQ(timeline.BlocksAt(At(1.0)), 200u);
    timeline.Resume(At(1.2));
    EXPECT_EQ(timeline.BlocksAt(At(1.3)), 300u);
    auto p = timeline.Place(At(1.1), 60);
    EXPECT_EQ(p.skip, 60u);
    EXPECT_EQ(p.keep, 0u);
    p = timeline.Place(At(1.18), 60);
    EXPECT_EQ(p.at, 120u);
    EXPECT_EQ(p.silence, 80u);
    EXPECT_EQ(p.skip, 20u);
    EXPECT_EQ(p.keep, 40u);
    p = timeline.Place(At(1.24), 60);
    EXPECT_EQ(p.silence + p.skip, 0u);
    timeline.Stop(At(2.0));
    EXPECT_EQ(timeline.BlocksAt(At(5.0)), 1000u);
    p = timeline.PadTo(1000);
    EXPECT_EQ(p.at, 300u);
    EXPECT_EQ(p.silence, 700u);
    EXPECT_EQ(timeline.PadTo(900).silence, 0u);
}

// The recorder held up across a pause and across the stop: sound heard before either
// comes after it and is placed where it was heard, the blocks of a buffer heard once
// paused or stopped are left out (Placement::rest hands them back), and the run after a
// resume takes what was heard in it.
TEST(FramewickSoundTimeline, SoundHeardBeforeAPauseOrTheStopIsPlacedHoweverLateItComes)
{
    framewick::SoundTimeline timeline(1000);
    timeline.Start(At(0));
    timeline.Place(At(0), 60);
    timeline.Pause(At(0.2));
    // Heard before the pause, come after it.
    auto p = timeline.Place(At(0.06), 60);
    EXPECT_EQ(p.at, 60u);
    EXPECT_EQ(p.silence + p.skip + p.rest, 0u);
    EXPECT_EQ(p.keep, 60u);
    timeline.Place(At(0.12), 60);
    // Across the pause: its front is kept, the rest was heard while paused.
    p = timeline.Place(At(0.18), 60);
    EXPECT_EQ(p.at, 180u);
    EXPECT_EQ(p.skip, 0u);
    EXPECT_NEAR(static_cast<double>(p.keep), 20.0, 1.0);
    EXPECT_EQ(p.keep + p.rest, 60u);
    p = timeline.Place(At(0.18 + static_cast<double>(p.keep) / 1000.0), p.rest);
    EXPECT_EQ(p.keep + p.rest, 0u);
    EXPECT_EQ(timeline.Placed(), 200u);
    timeline.Resume(At(1.2));
    p = timeline.Place(At(1.18), 60);
    EXPECT_EQ(p.at, 200u);
    EXPECT_EQ(p.silence, 0u);
    EXPECT_EQ(p.skip, 20u);
    EXPECT_EQ(p.keep, 40u);
    timeline.Stop(At(1.33));
    EXPECT_EQ(timeline.BlocksAt(At(2.0)), 330u);
    // Heard before the stop, come after it.
    p = timeline.Place(At(1.24), 60);
    EXPECT_EQ(p.at, 240u);
    EXPECT_EQ(p.keep, 60u);
    p = timeline.Place(At(1.30), 60);
    EXPECT_EQ(p.at, 300u);
    EXPECT_NEAR(static_cast<double>(p.keep), 30.0, 1.0);
    EXPECT_EQ(p.keep + p.rest, 60u);
    EXPECT_EQ(timeline.Place(At(1.36), 60).keep, 0u);
}

// The recorder starts the time again when the picture's pacing begins: a buffer placed
// before that is already queued for the file, so the track goes on after it and the
// sound heard from then on takes its place by its time.
TEST(FramewickSoundTimeline, AStartAgainGoesOnAfterWhatWasPlaced)
{
    framewick::SoundTimeline timeline(1000);
    timeline.Start(At(0));
    EXPECT_EQ(timeline.Place(At(0), 60).keep, 60u);
    timeline.Start(At(0.05));
    auto p = timeline.Place(At(0.07), 60);
    EXPECT_EQ(p.at, 60u) << "the start again placed sound over what was queued";
    EXPECT_EQ(p.skip, 40u);
    EXPECT_EQ(p.keep, 20u);
    p = timeline.Place(At(0.13), 60);
    EXPECT_EQ(p.at, 80u);
    EXPECT_EQ(p.silence + p.skip, 0u);
    EXPECT_EQ(timeline.BlocksAt(At(0.25)), 200u);
}

TEST(FramewickRules, LogoPlaces)
{
    const struct {
        unsigned position;
        int logoWidth;
        POINT at;
    } cases[] = {{1, 50, {0, 0}},    {2, 50, {135, 0}},  {3, 50, {270, 0}},    {42, 50, {270, 0}},
                 {5, 50, {135, 110}}, {9, 50, {270, 220}}, {7, 50, {0, 220}},   {3, 400, {0, 0}},
                 {9, 400, {0, 220}}};
    for (const auto& c : cases)
        EXPECT_EQ(framewick::LogoPosition(320, 240, c.logoWidth, 20, c.position), c.at) << c.position << " " << c.logoWidth;
}

TEST(FramewickRules, SoundFormats)
{
    const framewick::AudioSetup built = framewick::BuiltAudio(2, 2, 16, 44100);
    EXPECT_EQ(built.wave.blockAlign, 4);
    EXPECT_EQ(built.wave.avgBytesPerSec, 176400u);
    EXPECT_EQ(built.bufferBytes, 1764);
    const framewick::AudioSetup pcm = framewick::FixedAudio(2);
    EXPECT_EQ(pcm.wave, (framewick::WaveFormat{1, 1, 8000, 16000, 2, 16, 0, 0}));
    EXPECT_EQ(pcm.bufferBytes, 960);
    const framewick::AudioSetup gsm = framewick::FixedAudio(7);
    EXPECT_EQ(gsm.wave, (framewick::WaveFormat{0x31, 1, 44100, 8957, 65, 0, 2, 320}));
    EXPECT_EQ(gsm.bufferBytes, 650);
    EXPECT_EQ(framewick::StreamFormatOf(pcm).rate, 8000u);
    EXPECT_EQ(framewick::StreamFormatOf(pcm).formatBytes, 18);
    EXPECT_EQ(framewick::StreamFormatOf(gsm).scale, 65u);
    EXPECT_EQ(framewick::StreamFormatOf(gsm).rate, 8957u);
    EXPECT_EQ(framewick::StreamFormatOf(gsm).formatBytes, 20);

    framewick::GsmEncoder encoder;
    std::vector<std::int16_t> tone(3200);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>((i % 40 < 20) ? 8000 : -8000);
    std::vector<std::uint8_t> out;
    encoder.Encode(tone.data(), tone.size(), out);
    EXPECT_EQ(out.size(), 650u);
}

TEST(FramewickRules, ContextRefusalsAndTexts)
{
    EXPECT_EQ(FramewickGetLastError(nullptr), 3);
    EXPECT_EQ(FramewickGetCaptureState(nullptr), 0);
    EXPECT_EQ(FramewickStart(nullptr), 0);
    EXPECT_EQ(FramewickGetLastErrorMsg(13), nullptr);
    EXPECT_EQ(std::wstring(FramewickGetLastErrorMsg(16)), L"Unsupported");
    EXPECT_EQ(std::wstring(FramewickGetLastErrorMsg(0)), L"No errors");

    QImage canvas(200, 100, QImage::Format_RGB32);
    void* ctx = FramewickCreateCapture(0, &canvas, &canvas, 200, 100);
    ASSERT_TRUE(ctx);
    EXPECT_EQ(FramewickGetCaptureState(ctx), 6);
    EXPECT_EQ(FramewickStop(ctx), 0);
    EXPECT_EQ(FramewickPause(ctx), 0);
    EXPECT_EQ(FramewickResume(ctx), 0);
    EXPECT_EQ(FramewickSetAviVideoCodecProperty(ctx, 0, 0, 1, 80, 0, 0), 0);
    EXPECT_EQ(FramewickSetScreenInput(ctx, 1, HWND(), nullptr), 0);
    EXPECT_EQ(FramewickSetScreenInput(ctx, 3, HWND(), nullptr), 0);
    EXPECT_EQ(FramewickSetFileName(ctx, std::wstring(260, L'a').c_str()), 0);
    EXPECT_EQ(FramewickSetFileName(ctx, nullptr), 0);
    QImage logo(40, 10, QImage::Format_RGB32);
    EXPECT_EQ(FramewickSetCustomLogo(ctx, nullptr, 3), 0);

    TestFolder folder;
    EXPECT_EQ(FramewickSetFileName(ctx, (folder / "x.avi").wstring().c_str()), 1);
    // An area larger than the bitmap given at create cannot be grabbed.
    RECT big{0, 0, 300, 100};
    ASSERT_EQ(FramewickSetScreenInput(ctx, 0, HWND(), &big), 1);
    EXPECT_EQ(FramewickStart(ctx), 0);
    EXPECT_EQ(FramewickGetLastError(ctx), 16);
    EXPECT_EQ(FramewickGetCaptureState(ctx), 6);
    RECT fits{0, 0, 200, 100};
    ASSERT_EQ(FramewickSetScreenInput(ctx, 0, HWND(), &fits), 1);
    EXPECT_EQ(FramewickSetCustomLogo(ctx, &logo, 3), 1);
    // A compressor other than Microsoft Video 1 or none is not supported.
    ASSERT_EQ(FramewickSetAviVideoCodecProperty(ctx, 0, static_cast<int>(MAKEFOURCC('X', 'V', 'I', 'D')), 1, 80, 100, 0), 1);
    EXPECT_EQ(FramewickStart(ctx), 0);
    EXPECT_EQ(FramewickGetLastError(ctx), 16);

    // No sound server: the start fails with 12 after the box, and the state is 6 again.
    FramewickSetAviVideoCodec(ctx, 0, 0);
    ::setenv("PULSE_SERVER", (folder / "no-server").c_str(), 1);
    std::vector<std::wstring> boxes;
    {
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
            boxes.push_back(r.caption);
            return IDOK;
        });
        EXPECT_EQ(FramewickStart(ctx), 0);
    }
    ::unsetenv("PULSE_SERVER");
    EXPECT_EQ(FramewickGetLastError(ctx), 12);
    EXPECT_EQ(FramewickGetCaptureState(ctx), 6);
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Audio Error"});
    // A start that fails leaves no file behind, so the next start takes the name again.
    EXPECT_FALSE(std::filesystem::exists(folder / "x.avi"));
    EXPECT_EQ(FramewickGetFileName(ctx), nullptr);
    EXPECT_EQ(FramewickDestroyCapture(ctx), 1);
}

TEST(FramewickAvi, OneMegabytePiecesStillReadWholeWithGapsAndSound)
{
    TestFolder folder;
    const auto file = folder / "pieces.avi";
    TestAvi avi(160, 120, 10, 1600);
    for (std::size_t s = 0; s < avi.sound.size(); s += 2) {
        const int v = (s / 2 % 16 < 8) ? 6000 : -6000;
        avi.sound[s] = static_cast<BYTE>(v & 0xFF);
        avi.sound[s + 1] = static_cast<BYTE>((v >> 8) & 0xFF);
    }
    auto writer = avi.Create(file, framewick::AviLimits{1 << 20});
    ASSERT_TRUE(writer);
    for (int i = 0; i < 60; ++i) {
        if (i == 7)
            continue;  // a frame that was never grabbed
        ASSERT_TRUE(avi.Write(*writer, i));
    }
    EXPECT_FALSE(writer->WriteVideo(3, avi.frame.data(), avi.frame.size(), true));  // no going back
    ASSERT_TRUE(writer->Close());
    EXPECT_GT(std::filesystem::file_size(file), 4u << 20);

    const MediaInfo info = ProbeMedia(file);
    ASSERT_TRUE(info.readable);
    const MediaStream* v = info.Find("video");
    const MediaStream* a = info.Find("audio");
    ASSERT_TRUE(v && a);
    EXPECT_EQ(v->codec, "rawvideo");
    EXPECT_EQ(v->width, 160);
    EXPECT_EQ(a->codec, "pcm_s16le");
    EXPECT_EQ(a->sampleRate, 8000);
    EXPECT_NEAR(info.duration, 6.0, 0.15);
    // The last frame comes from the last piece.
    const auto last = DecodeFrame(file, 5.9);
    ASSERT_EQ(last.size(), 160u * 120 * 3);
    EXPECT_EQ(last[0], 59 * 4);
    // 59 frames of sound at 1600 bytes: 47,200 samples.
    EXPECT_EQ(DecodeAudio(file, 8000, 1).size(), 59u * 800);
}

// What a strict reader checks of an AVI file:
// - every RIFF piece lies whole in the file, every list and chunk in it ends where its
//   size says, and the movi lists hold nothing but whole chunks;
// - the frame counts of the main header, the first stream header and the OpenDML
//   header all equal the video chunks there are;
// - the main header claims the old index (AVIF_HASINDEX) exactly when the first piece
//   has its idx1, and the idx1 lists each chunk of the first movi list, in order;
// - each stream's super index points at standard indexes that lie in the pieces, and
//   these list every chunk of the stream once, in order, with its size; the super
//   index's durations add up to the stream header's length.
// The fault is empty when all of it holds.
struct AviCheck {
    std::string fault;
    std::uint32_t videoChunks = 0;
    std::uint32_t superEntries = 0;  // of the video stream
    bool hasIdx1 = false;
};

AviCheck CheckAviStrictly(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto u16 = [&](std::size_t at) {
        std::uint16_t v = 0;
        std::memcpy(&v, b.data() + at, 2);
        return v;
    };
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    };
    const auto u64 = [&](std::size_t at) { return u32(at) | (static_cast<std::uint64_t>(u32(at + 4)) << 32); };
    const auto id = [&](std::size_t at) { return b.substr(at, 4); };
    AviCheck check;
    struct StreamHeads {
        std::uint32_t length = 0;
        std::size_t indx = 0;  // data of the super index
        std::size_t indxSize = 0;
    };
    std::vector<StreamHeads> streams;
    std::map<std::size_t, std::pair<std::string, std::size_t>> chunks;  // movi chunks by head offset
    std::vector<std::size_t> firstMoviChunks;  // data chunks of the first piece, in order
    std::size_t firstMovi = 0;                 // the first movi list's "movi"
    std::size_t idx1 = 0, idx1Size = 0;
    std::uint32_t avihFrames = 0, avihFlags = 0, dmlhFrames = 0, firstPieceFrames = 0;
    // Walks the chunks in [begin, end); false with the fault when one overruns.
    std::function<bool(std::size_t, std::size_t, bool, int)> walk = [&](std::size_t begin, std::size_t end, bool inMovi,
                                                                        int piece) {
        std::size_t at = begin;
        while (at < end) {
            if (at + 8 > end) {
                check.fault = "a chunk head runs past its list at " + std::to_string(at);
                return false;
            }
            const std::string name = id(at);
            const std::size_t size = u32(at + 4);
            const std::size_t next = at + 8 + size + (size & 1);
            if (at + 8 + size > end) {
                check.fault = name + " runs past its list at " + std::to_string(at);
                return false;
            }
            if (name == "LIST") {
                const bool movi = id(at + 8) == "movi";
                if (movi && piece == 0 && firstMovi == 0)
                    firstMovi = at + 8;
                if (!walk(at + 12, at + 8 + size, movi, piece))
                    return false;
            } else if (inMovi) {
                if (name != "00dc" && name != "00db" && name != "01wb" && name != "ix00" && name != "ix01" &&
                    name != "JUNK") {
                    check.fault = "a stray " + name + " in movi at " + std::to_string(at);
                    return false;
                }
                chunks[at] = {name, size};
                if (name == "00dc" || name == "00db") {
                    ++check.videoChunks;
                    if (piece == 0)
                        ++firstPieceFrames;
                }
                if (piece == 0 && name != "ix00" && name != "ix01" && name != "JUNK")
                    firstMoviChunks.push_back(at);
            } else if (name == "avih") {
                avihFlags = u32(at + 8 + 12);
                avihFrames = u32(at + 8 + 16);
            } else if (name == "strh") {
                streams.push_back({u32(at + 8 + 32), 0, 0});
            } else if (name == "indx" && !streams.empty()) {
                streams.back().indx = at + 8;
                streams.back().indxSize = size;
            } else if (name == "dmlh") {
                dmlhFrames = u32(at + 8);
            } else if (name == "idx1" && piece == 0) {
                idx1 = at + 8;
                idx1Size = size;
            }
            at = next;
        }
        return true;
    };
    std::size_t at = 0;
    int piece = 0;
    while (at + 12 <= b.size() && id(at) == "RIFF") {
        const std::size_t size = u32(at + 4);
        if (at + 8 + size > b.size()) {
            check.fault = "RIFF piece " + std::to_string(piece) + " runs past the end of the file";
            return check;
        }
        if (!walk(at + 12, at + 8 + size, false, piece))
            return check;
        at += 8 + size;
        ++piece;
    }
    check.hasIdx1 = idx1 != 0;
    if (piece == 0) {
        check.fault = "no RIFF piece";
        return check;
    }
    if (streams.empty() || avihFrames != firstPieceFrames || dmlhFrames != check.videoChunks ||
        streams[0].length != check.videoChunks) {
        check.fault = "frame counts: main header " + std::to_string(avihFrames) + ", stream header " +
                      std::to_string(streams.empty() ? 0 : streams[0].length) + ", OpenDML " +
                      std::to_string(dmlhFrames) + ", chunks " + std::to_string(check.videoChunks);
        return check;
    }
    if (((avihFlags & 0x10) != 0) != check.hasIdx1) {
        check.fault = check.hasIdx1 ? "an idx1 the main header does not claim" : "AVIF_HASINDEX without an idx1";
        return check;
    }
    if (check.hasIdx1) {
        if (idx1Size != 16 * firstMoviChunks.size()) {
            check.fault = "idx1 lists " + std::to_string(idx1Size / 16) + " of " +
                          std::to_string(firstMoviChunks.size()) + " chunks";
            return check;
        }
        for (std::size_t i = 0; i < firstMoviChunks.size(); ++i) {
            const std::size_t e = idx1 + 16 * i;
            const auto& chunk = chunks[firstMoviChunks[i]];
            if (firstMovi + u32(e + 8) != firstMoviChunks[i] || id(e) != chunk.first || u32(e + 12) != chunk.second) {
                check.fault = "idx1 entry " + std::to_string(i) + " names no chunk of its place";
                return check;
            }
        }
    }
    for (std::size_t s = 0; s < streams.size(); ++s) {
        const StreamHeads& heads = streams[s];
        const std::string stream = "stream " + std::to_string(s) + ": ";
        if (heads.indx == 0 || heads.indxSize < 24 || u16(heads.indx) != 4 || b[heads.indx + 3] != 0) {
            check.fault = stream + "no super index";
            return check;
        }
        const std::uint32_t count = u32(heads.indx + 4);
        const std::string chunkId = id(heads.indx + 8);
        if (24 + 16 * static_cast<std::size_t>(count) > heads.indxSize) {
            check.fault = stream + "the super index overruns its room";
            return check;
        }
        std::vector<std::size_t> listed;
        std::uint64_t duration = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t e = heads.indx + 24 + 16 * static_cast<std::size_t>(i);
            const std::size_t ix = u64(e);
            const auto found = chunks.find(ix);
            if (found == chunks.end() || found->second.first.substr(0, 2) != "ix" ||
                found->second.second + 8 != u32(e + 8)) {
                check.fault = stream + "super index entry " + std::to_string(i) + " names no standard index";
                return check;
            }
            duration += u32(e + 12);
            const std::size_t data = ix + 8;
            const std::uint32_t entries = u32(data + 4);
            if (u16(data) != 2 || b[data + 3] != 1 || id(data + 8) != chunkId ||
                24 + 8 * static_cast<std::size_t>(entries) > found->second.second) {
                check.fault = stream + "standard index at " + std::to_string(ix) + " is malformed";
                return check;
            }
            const std::uint64_t base = u64(data + 12);
            for (std::uint32_t j = 0; j < entries; ++j) {
                const std::size_t chunk = static_cast<std::size_t>(base + u32(data + 24 + 8 * j) - 8);
                const auto named = chunks.find(chunk);
                if (named == chunks.end() || named->second.first != chunkId ||
                    named->second.second != (u32(data + 28 + 8 * j) & 0x7FFFFFFFu)) {
                    check.fault = stream + "a standard index names no chunk at " + std::to_string(chunk);
                    return check;
                }
                listed.push_back(chunk);
            }
        }
        std::vector<std::size_t> present;
        for (const auto& [offset, chunk] : chunks)
            if (chunk.first == chunkId)
                present.push_back(offset);
        if (listed != present) {
            check.fault = stream + "the indexes list " + std::to_string(listed.size()) + " chunks for the " +
                          std::to_string(present.size()) + " there are, or not in their order";
            return check;
        }
        if (duration != heads.length) {
            check.fault = stream + "the super index lasts " + std::to_string(duration) + ", the header " +
                          std::to_string(heads.length);
            return check;
        }
        if (s == 0)
            check.superEntries = count;
    }
    return check;
}

// The disk fills up part-way (in the second RIFF piece or in the first): the writer
// reports it, and the file it closes is whole and plays the frames written before.
TEST(FramewickAvi, AFullDiskLeavesAWholeFileOfTheFramesBefore)
{
    for (const std::uint64_t pieceLimit : {std::uint64_t{1} << 20, framewick::AviLimits::kPieceBytes}) {
        TestFolder folder;
        const auto file = folder / "full.avi";
        TestAvi avi(160, 120, 10, 1600);
        auto writer = avi.Create(file, framewick::AviLimits{pieceLimit});
        ASSERT_TRUE(writer);
        int written = 0;
        {
            const FileSizeLimit full(1500000);
            while (written < 200 && avi.Write(*writer, written))
                ++written;
            EXPECT_LT(written, 200) << "the full disk went unnoticed";
            EXPECT_FALSE(writer->WriteVideo(written + 1, avi.frame.data(), avi.frame.size(), true));
            EXPECT_FALSE(writer->Close());
        }
        const AviCheck check = CheckAviStrictly(file);
        EXPECT_EQ(check.fault, "") << pieceLimit;
        EXPECT_GE(check.videoChunks, 10u) << pieceLimit;
        EXPECT_LE(check.videoChunks, static_cast<std::uint32_t>(written));
        const MediaInfo info = ProbeMedia(file);
        ASSERT_TRUE(info.readable) << pieceLimit;
        ASSERT_TRUE(info.Find("video"));
        EXPECT_EQ(info.Find("video")->frames, static_cast<long>(check.videoChunks));
        EXPECT_NEAR(info.Find("video")->duration, check.videoChunks / 10.0, 0.01);
    }
}

// A recording cut off without a close (a crash, a kill): the file as it is on disk
// then is whole up to the last few seconds, and plays them.
TEST(FramewickAvi, AFileCutOffWithoutACloseIsWhole)
{
    TestFolder folder;
    const auto file = folder / "growing.avi";
    const auto crashed = folder / "crashed.avi";
    TestAvi avi(160, 120, 10, 1600);
    auto writer = avi.Create(file, framewick::AviLimits{std::uint64_t{1} << 20});
    ASSERT_TRUE(writer);
    for (int i = 0; i < 55; ++i)
        ASSERT_TRUE(avi.Write(*writer, i));
    std::filesystem::copy_file(file, crashed);
    ASSERT_TRUE(writer->Close());

    const AviCheck check = CheckAviStrictly(crashed);
    EXPECT_EQ(check.fault, "");
    EXPECT_GE(check.videoChunks, 40u);  // 5.5 s written, of which the last 2 s may not be indexed
    const MediaInfo info = ProbeMedia(crashed);
    ASSERT_TRUE(info.readable);
    ASSERT_TRUE(info.Find("video"));
    EXPECT_GE(info.Find("video")->frames, static_cast<long>(check.videoChunks));
    EXPECT_GE(info.duration, 4.0);
    // The finished file holds them all.
    EXPECT_EQ(CheckAviStrictly(file).fault, "");
    EXPECT_EQ(CheckAviStrictly(file).videoChunks, 55u);
}

// A long recording killed outright: the grower writes at 1 frame a second, so that the
// file is brought up to date every 2 frames and its index grows as an hour-long lecture
// makes it grow, then it is killed. 4,200 frames take the video's super index past
// 1,024 entries and past its 2,048 places; small pieces and a super index of 8 places
// make the standard indexes give way over and over, in every piece. Each killed file
// reads strictly up to at most 2 s (2 frames) before the kill.
TEST(FramewickAvi, AKilledLongRecordingReadsUpToTwoSecondsBeforeTheKill)
{
    const struct {
        const char* name;
        long frames;
        std::vector<std::string> limits;
    } cases[] = {
        {"hour-long index", 4200, {}},
        {"small pieces, small super index", 1500, {"262144", "8"}},
    };
    const auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "framewick_avi_grower";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        const auto file = folder / "killed.avi";
        {
            std::vector<std::string> args{program.string(), file.string(), std::to_string(c.frames)};
            args.insert(args.end(), c.limits.begin(), c.limits.end());
            ChildProcess grower(args, folder / "grower.log");
            ASSERT_EQ(grower.ReadLine(std::chrono::seconds(60)), "written " + std::to_string(c.frames))
                << TestFolder::Read(folder / "grower.log");
            grower.Stop(std::chrono::milliseconds(0));  // killed: the file is never closed
        }
        const AviCheck check = CheckAviStrictly(file);
        EXPECT_EQ(check.fault, "");
        EXPECT_GE(check.videoChunks + 2, static_cast<std::uint32_t>(c.frames));
        EXPECT_LE(check.videoChunks, static_cast<std::uint32_t>(c.frames));
        const MediaInfo info = ProbeMedia(file);
        ASSERT_TRUE(info.readable);
        ASSERT_TRUE(info.Find("video"));
        EXPECT_EQ(info.Find("video")->frames, static_cast<long>(check.videoChunks));
    }
}

// Small pieces and a super index of 8 places with a close: every finished piece keeps
// one standard index per stream, the first piece has its idx1, and the file lists
// every frame.
TEST(FramewickAvi, SmallPiecesAndASmallSuperIndexStillCloseWhole)
{
    TestFolder folder;
    const auto file = folder / "closed.avi";
    TestAvi avi(8, 8, 1, 64);
    auto writer = avi.Create(file, framewick::AviLimits{65536, 8});
    ASSERT_TRUE(writer);
    for (int i = 0; i < 600; ++i)
        ASSERT_TRUE(avi.Write(*writer, i)) << i;
    ASSERT_TRUE(writer->Close());
    const AviCheck check = CheckAviStrictly(file);
    EXPECT_EQ(check.fault, "");
    EXPECT_EQ(check.videoChunks, 600u);
    EXPECT_TRUE(check.hasIdx1);
    EXPECT_LE(check.superEntries, 8u);
    const MediaInfo info = ProbeMedia(file);
    ASSERT_TRUE(info.readable);
    ASSERT_TRUE(info.Find("video"));
    EXPECT_EQ(info.Find("video")->frames, 600);
}

}  // namespace
