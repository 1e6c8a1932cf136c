// The kit recording in a process of its own, as the main program records a lecture (and
// the recorder facade's engine, which records through the same stack),
// held up as a busy or stalled machine holds it up (its process stopped) or with its
// sound server taken away, while a private PulseAudio's microphone clicks every second
// and a second reader of it that nothing holds up (parec) hears when each click came.
// Every click heard while the picture ran is in the file, read back with ffmpeg as a
// player reads it, at the picture's time the reader gives it, within a frame; where the
// sound was truly lost the stop's result says where and for how long.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/MediaProbe.h"
#include "testing/MicrophoneTap.h"
#include "testing/PipeMicrophone.h"
#include "testing/PollUntil.h"
#include "testing/RunProgram.h"
#include "testing/ClickingMicrophone.h"
#include "testing/TestFolder.h"
#include "testing/XvfbServer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 25;
// A click is ten periods of 1 kHz: one heard this close to a pause or the stop may be cut
// there, or fall either side of it.
constexpr double kNearEdge = 0.06;
// The recording process records through the recorder facade's engine instead of the kit.
const std::string kVarsk = "RECORDING_CHILD_ENGINE=varsk";

double Seconds(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }
double Nanos(long long ns) { return static_cast<double>(ns) / 1e9; }

// Until the steady clock reaches `t` seconds, a moment of the test's own schedule.
bool Reach(double t)
{
    return PollUntil([&] { return Seconds(Clock::now()) >= t; }, std::chrono::seconds(60), std::chrono::milliseconds(5));
}

// What the recording process said (RecordingChild.cpp), steady moments in seconds.
struct RecorderRun {
    double starting = 0;  // the start was asked for
    double zero = 0;      // the start had returned: its first frame was taken just before
    std::vector<std::pair<double, double>> pauses;
    double stopping = 0;
    double stopped = 0;
    double failed = 0;  // when the recorder noticed its recording had failed; 0 never
    int finished = -1, lostAtMs = -2, lostMs = -1, soundDroppedMs = -1, pictureDroppedMs = -1, unfinished = -1;
    int mutedAtMs = -2, mutedMs = -1, droppedAtMs = -2;
    std::vector<std::pair<double, double>> lost;  // each stretch without sound: place and length, s
    std::vector<std::pair<double, double>> muted;  // each the microphone gave nothing: place and length, s

    // The picture's time at steady moment `t`; none while paused.
    std::optional<double> PictureTime(double t) const
    {
        double paused = 0;
        for (const auto& [begin, end] : pauses) {
            if (t >= end)
                paused += end - begin;
            else if (t >= begin)
                return std::nullopt;
        }
        return t - zero - paused;
    }
};

class RecordingProcess {
public:
    RecordingProcess(const std::filesystem::path& file, double seconds, const std::filesystem::path& log,
                     std::optional<std::pair<double, double>> pause = {}, std::vector<std::string> env = {})
    {
        const auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "scnlib_recording_child";
        std::vector<std::string> args = {"/usr/bin/env"};
        args.insert(args.end(), env.begin(), env.end());
        args.insert(args.end(), {program.string(), file.string(), std::to_string(seconds)});
        if (pause)
            args.insert(args.end(), {std::to_string(pause->first), std::to_string(pause->second)});
        m_process = std::make_unique<ChildProcess>(std::move(args), log);
    }
    bool Recording(RecorderRun& run)
    {
        std::istringstream line(m_process->ReadLine(std::chrono::seconds(60)));
        std::string word;
        long long starting = 0, returned = 0;
        if (!(line >> word >> starting >> returned) || word != "recording")
            return false;
        run.starting = Nanos(starting);
        run.zero = Nanos(returned);
        return true;
    }
    // Stops the recording process from `from` to `to` seconds after its start returned.
    ::testing::AssertionResult Hold(const RecorderRun& run, double from, double to) const
    {
        if (!Reach(run.zero + from))
            return ::testing::AssertionFailure() << "the hold at " << from << " s never came";
        if (::kill(m_process->Pid(), SIGSTOP) != 0)
            return ::testing::AssertionFailure() << "SIGSTOP failed";
        Reach(run.zero + to);
        ::kill(m_process->Pid(), SIGCONT);
        return ::testing::AssertionSuccess();
    }
    // Asks the recording process for the stop now (SIGUSR1).
    void AskToStop() const { ::kill(m_process->Pid(), SIGUSR1); }
    bool Stopped(RecorderRun& run, std::chrono::seconds within = std::chrono::seconds(120))
    {
        for (;;) {
            std::istringstream line(m_process->ReadLine(within));
            std::string word;
            long long a = 0, b = 0;
            if (!(line >> word))
                return false;
            if (word == "paused" && line >> a >> b) {
                run.pauses.emplace_back(Nanos(a + b) / 2, 0);
            } else if (word == "resumed" && line >> a >> b && !run.pauses.empty()) {
                run.pauses.back().second = Nanos(a + b) / 2;
            } else if (word == "lost" && line >> a >> b) {
                run.lost.emplace_back(a / 1000.0, b / 1000.0);
            } else if (word == "muted" && line >> a >> b) {
                run.muted.emplace_back(a / 1000.0, b / 1000.0);
            } else if (word == "failed" && line >> a) {
                run.failed = Nanos(a);
            } else if (word == "stopping" && line >> a) {
                run.stopping = Nanos(a);
            } else if (word == "stopped") {
                long long returned = 0;
                if (!(line >> run.finished >> run.lostAtMs >> run.lostMs >> run.soundDroppedMs >>
                      run.pictureDroppedMs >> run.unfinished >> run.mutedAtMs >> run.mutedMs >> run.droppedAtMs >> returned))
                    return false;
                run.stopped = Nanos(returned);
                return true;
            }
        }
    }

private:
    std::unique_ptr<ChildProcess> m_process;
};

double Nearest(const std::vector<double>& among, double t)
{
    double best = 1e9;
    for (const double c : among)
        best = std::abs(c - t) < std::abs(best - t) ? c : best;
    return best;
}

// How near a stretch the stop reports as without sound a click may lie either way.
constexpr double kReportedWithin = 0.1;
// How far behind the recording's time the silence handed in for a source that gives
// nothing may run (0.15 s, handed in each 0.2 s): a stretch said lost ends there, when
// the sound came again meanwhile, and what came after it is in the file.
constexpr double kGoesOnWithout = 0.35;
// How long after a hold the recorder's client library may take, on a busy machine, to
// read what waited for it, so that the sound server takes sound again.
constexpr double kLibraryBack = 0.5;

// Every click the tap heard while the picture ran, up to the stop, is in the file, all
// at one offset from their picture time within a frame (the start's first frame is
// taken a moment before the start returns: that moment is the offset, a small one),
// but those in a stretch the stop reported as without sound (`unsound`, picture time),
// which are not; every click in the file was heard; sound and picture end together.
// The clicks due.
std::vector<double> ExpectEveryClickInPlace(const std::vector<const MicrophoneTap*>& taps, const RecorderRun& run,
                                            const std::filesystem::path& file, std::size_t fewestDue,
                                            const std::vector<std::pair<double, double>>& unsound = {})
{
    const MediaInfo info = ProbeMedia(file);
    EXPECT_TRUE(info.readable) << file;
    const MediaStream* video = info.Find("video");
    const MediaStream* audio = info.Find("audio");
    EXPECT_TRUE(video && audio);
    if (!video || !audio)
        return {};
    const double picture = static_cast<double>(video->frames) * kFrame;
    EXPECT_GT(audio->duration, picture - kFrame) << "the sound against the picture";
    EXPECT_LE(audio->duration, picture + AacTrackOverrun(*audio)) << "the sound against the picture";
    const double stop = run.PictureTime(run.stopping).value_or(0);
    EXPECT_GT(picture, stop - 0.2);

    std::vector<double> heard, due;
    std::vector<double> moments;
    for (const MicrophoneTap* tap : taps)
        for (const double at : Clicks(tap->Samples(), MicrophoneTap::kRate))
            moments.push_back(tap->HeardAt(at));
    for (const double t : moments) {
        const std::optional<double> p = run.PictureTime(t);
        if (!p)
            continue;
        heard.push_back(*p);
        const bool byAPause = std::any_of(run.pauses.begin(), run.pauses.end(), [&](const auto& pause) {
            return std::abs(pause.first - t) < kNearEdge;
        });
        if (*p > 0.2 && *p < stop - kNearEdge && !byAPause)
            due.push_back(*p);
    }
    // A click reported lost is not in the file; one near the edge of what was reported
    // may be either way.
    const auto reported = [&](double p, double margin) {
        return std::any_of(unsound.begin(), unsound.end(),
                           [&](const auto& s) { return p > s.first + margin && p < s.second - margin; });
    };
    std::vector<double> lost;
    for (const double t : std::vector<double>(due)) {
        if (reported(t, -kReportedWithin))
            std::erase(due, t);
        if (reported(t, kReportedWithin))
            lost.push_back(t);
    }
    const std::vector<double> found = Clicks(DecodeAudio(file, 8000, 1), 8000);
    std::ostringstream seen;
    for (const double t : found)
        seen << " " << t;
    seen << "; heard:";
    for (const double t : heard)
        seen << " " << t;
    seen << "; reported lost:";
    for (const auto& [from, to] : unsound)
        seen << " " << from << "-" << to;
    EXPECT_GE(due.size(), fewestDue) << "the file's clicks:" << seen.str();
    if (due.empty())
        return due;
    std::vector<double> offsets;
    for (const double t : due)
        offsets.push_back(Nearest(found, t) - t);
    std::vector<double> sorted = offsets;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double offset = sorted[sorted.size() / 2];
    // The file's time runs from the first frame; the start returned after it.
    EXPECT_NEAR(offset, 0.0, 0.15 + (run.zero - run.starting)) << "the file's clicks:" << seen.str();
    for (std::size_t i = 0; i < due.size(); ++i)
        EXPECT_NEAR(offsets[i], offset, kFrame)
            << "the click heard at " << due[i] << " s of the picture; the file's clicks:" << seen.str();
    for (const double t : lost)
        EXPECT_GT(std::abs(Nearest(found, t + offset) - (t + offset)), kFrame)
            << "the click heard at " << t << " s lies where the stop reported no sound, yet it is in the file:"
            << seen.str();
    // Each tap hears from when it connected until it stopped (a tap of a sound server
    // started again connects later than the recorder may): only a click in the file
    // while one listened is checked.
    std::vector<std::pair<double, double>> listened;
    for (const MicrophoneTap* tap : taps) {
        const double from = tap->HeardAt(0), to = tap->HeardAt(tap->SecondsHeard());
        listened.emplace_back(run.PictureTime(from).value_or(from - run.zero),
                              run.PictureTime(to).value_or(to - run.zero));
    }
    const auto listening = [&](double p) {
        return std::any_of(listened.begin(), listened.end(),
                           [&](const auto& span) { return p > span.first + kNearEdge && p < span.second - kNearEdge; });
    };
    // A pause takes effect at a moment between the call and its return, and the reader
    // dates a click within its latency: a click that near a pause's moment may lie on
    // either side of it, in the file or not.
    std::vector<double> pauseEdges;
    for (const auto& pause : run.pauses)
        if (const std::optional<double> p = run.PictureTime(pause.first - 1e-6))
            pauseEdges.push_back(*p);
    // Once a backlog is full the sound server drops whole blocks of what it records; a
    // block its source made late on a busy machine is larger, and may be dropped where
    // the next, smaller one still fits: the last sound kept before a reported loss may
    // stand up to a block early, a few hundredths of a second.
    const auto byALossStart = [&](double p) {
        return std::any_of(unsound.begin(), unsound.end(), [&](const auto& s) {
            return p > s.first - kReportedWithin - kFrame && p < s.first + kReportedWithin;
        });
    };
    for (const double t : found)
        if (t > 0.2 && t < picture - kNearEdge && listening(t - offset) && !byALossStart(t - offset) &&
            std::none_of(pauseEdges.begin(), pauseEdges.end(),
                         [&](double edge) { return std::abs(t - offset - edge) < kNearEdge; }))
            EXPECT_NEAR(Nearest(heard, t - offset), t - offset, kFrame)
                << "a click in the file at " << t << " s that was not heard then; the file's:" << seen.str();
    return due;
}

// A small disk of its own, as a USB stick or a nearly full home folder is: a tmpfs of
// `bytes` mounted at `at` (in the test's folder), unmounted again afterwards. A write
// past its size fails with ENOSPC. Mounting takes root; where it is refused, Error says
// why.
class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& at, std::size_t bytes) : m_at(at)
    {
        std::error_code made;
        std::filesystem::create_directory(at, made);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        if (made)
            m_error = made.message();
        else if (::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) != 0)
            m_error = std::strerror(errno);
    }
    ~SmallDisk()
    {
        // Still busy (a recorder that did not end): detached, and gone once it is free.
        if (m_error.empty() && ::umount2(m_at.c_str(), 0) != 0)
            ::umount2(m_at.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    const std::string& Error() const { return m_error; }

private:
    std::filesystem::path m_at;
    std::string m_error;
};

// How far GStreamer's player (playbin: the file read, every stream decoded) plays a
// file: to the end of its last picture, seconds; nullopt when it fails on the way.
std::optional<double> GStreamerPlays(const std::filesystem::path& file)
{
    const auto out = RunProgram({"/usr/bin/gst-launch-1.0", "-v", "playbin", "uri=file://" + file.string(),
                                 "video-sink=fakesink silent=false", "audio-sink=fakesink"});
    if (!out)
        return std::nullopt;
    // The picture's sink says each frame it takes: "... pts: 0:00:03.520000000, ...".
    double last = -kFrame;
    for (std::size_t at = out->find("pts: "); at != std::string::npos; at = out->find("pts: ", at + 1)) {
        int h = 0, m = 0;
        double sec = 0;
        if (std::sscanf(out->c_str() + at, "pts: %d:%d:%lf", &h, &m, &sec) == 3)
            last = std::max(last, h * 3600.0 + m * 60.0 + sec);
    }
    return last + kFrame;
}

class ScnLibHeldUpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_xvfb = new XvfbServer(640, 480);
        if (s_xvfb->Running())
            s_xvfb->UseInThisProcess();
    }
    static void TearDownTestSuite() { delete s_xvfb; }
    void SetUp() override
    {
        ASSERT_TRUE(s_xvfb->Running());
        ASSERT_TRUE(m_mic.Start()) << m_mic.Error();
    }
    std::string Log() const { return TestFolder::Read(m_folder / "recorder.log"); }

    static XvfbServer* s_xvfb;
    TestFolder m_folder;
    ClickingMicrophone m_mic{std::chrono::milliseconds(1000)};
};
XvfbServer* ScnLibHeldUpTest::s_xvfb = nullptr;

// Held up for half a second (three times, 1.3 s apart: one of them holds a click, which
// come every second) and for two, alone, just before a pause and just before the stop:
// the sound heard meanwhile waits at the sound server and keeps its place.
TEST_F(ScnLibHeldUpTest, SoundHeardWhileTheRecorderIsHeldUpKeepsItsPlace)
{
    using Holds = std::vector<std::pair<double, double>>;
    const struct {
        const char* name;
        double seconds;
        std::optional<std::pair<double, double>> pause;
        Holds holds;
        std::vector<std::string> env;
        bool overruns = false;  // the server's backlog is shorter than the hold
    } cases[] = {
        {"held up 0.5 s", 10, std::nullopt, Holds{{4.0, 4.5}, {5.3, 5.8}, {6.6, 7.1}}, {}},
        {"held up 2 s", 9, std::nullopt, Holds{{4.0, 6.0}}, {}},
        // The server's count dated late when asked after the hold (a busy machine): the
        // server kept everything, and no drop is said.
        {"held up 1.2 s, the server's count dated 200 ms late", 7, std::nullopt, Holds{{3.0, 4.2}},
         {"VARSK_TEST_SOUND_COUNT_LATE_MS=200"}},
        // Back from the hold, the reader given its turn 150 ms after the server's answer
        // (a busy machine), while the client library takes in the sound that comes
        // meanwhile: that sound came after the reader was back, and is dated so.
        {"held up 1.2 s, the reader back 150 ms after the server's count", 7, std::nullopt, Holds{{3.0, 4.2}},
         {"VARSK_TEST_SOUND_ANSWER_LATE_MS=150"}},
        {"held up 2 s, then paused", 10, std::pair{6.0, 1.5}, Holds{{4.0, 6.0}}, {}},
        {"held up 2 s, then stopped", 7, std::nullopt, Holds{{5.0, 7.0}}, {}},
        // Longer than the clock's window of arrivals (10 s): the server's count dates it.
        {"held up 12 s", 16, std::nullopt, Holds{{2.5, 14.5}}, {}},
        {"the facade's engine held up 2 s, then stopped", 7, std::nullopt, Holds{{5.0, 7.0}}, {kVarsk}},
        // The server keeps 3 s and drops the rest of a 6 s hold: the stop says where and
        // how much, the sound it kept keeps its place.
        {"held up 6 s past a backlog of 3 s", 12, std::nullopt, Holds{{3.0, 9.0}}, {"VARSK_TEST_SOUND_BACKLOG_MS=3000"},
         true},
        // The same, the reading thread given its turn 1.5 s after the client library's (a
        // busy machine): the server has taken sound again long before the reader dates
        // any, and what it kept still ends where its count restarted.
        {"held up 6 s past a backlog of 3 s, the reader back 1.5 s late", 14, std::nullopt, Holds{{3.0, 9.0}},
         {"VARSK_TEST_SOUND_BACKLOG_MS=3000", "VARSK_TEST_SOUND_LATE_MS=1500"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MicrophoneTap tap(m_mic.Server(), ClickingMicrophone::kSource);
        ASSERT_TRUE(tap.HearsClicks());
        const auto file = m_folder / "held.mp4";
        std::filesystem::remove(file);  // the case before left its recording, which a new one never writes over
        RecordingProcess recorder(file, c.seconds, m_folder / "recorder.log", c.pause, c.env);
        RecorderRun run;
        ASSERT_TRUE(recorder.Recording(run)) << Log();
        for (const auto& [from, to] : c.holds)
            ASSERT_TRUE(recorder.Hold(run, from, to));
        ASSERT_TRUE(recorder.Stopped(run)) << Log();
        PollUntil([&] { return tap.HeardAt(tap.SecondsHeard()) > run.stopping + 0.5; }, std::chrono::seconds(10));
        EXPECT_EQ(run.finished, 1);
        EXPECT_EQ(run.soundDroppedMs, 0);
        std::vector<std::pair<double, double>> unsound;
        if (c.overruns) {
            // What the server dropped ends when the recorder came back and its client
            // library made room, which on a busy machine may take a moment after the hold.
            const double lostAt = run.lostAtMs / 1000.0, lost = run.lostMs / 1000.0;
            const std::string report = "lost at " + std::to_string(run.lostAtMs) + " ms for " +
                                       std::to_string(run.lostMs) + " ms";
            EXPECT_GT(lostAt, c.holds[0].first + 1.0) << "the server kept nothing; " << report;
            EXPECT_GT(lostAt + lost, c.holds[0].second - kReportedWithin - (run.zero - run.starting)) << report;
            EXPECT_LT(lostAt + lost, c.holds[0].second + kLibraryBack) << report;
            unsound.emplace_back(lostAt, lostAt + lost);
        } else {
            EXPECT_EQ(run.lostAtMs, -1);
        }
        const std::vector<double> due = ExpectEveryClickInPlace(
            {&tap}, run, file, static_cast<std::size_t>(c.seconds - (c.pause ? 4 : 2) - (c.overruns ? 4 : 0)), unsound);
        // A click at least was heard while the recorder was held up.
        EXPECT_TRUE(std::any_of(due.begin(), due.end(),
                                [&](double t) {
                                    return std::any_of(c.holds.begin(), c.holds.end(), [&](const auto& hold) {
                                        return t > hold.first && t < hold.second - kNearEdge;
                                    });
                                }))
            << "no click was heard while the recorder was held up";
    }
}

// Busy loops on every core (a machine at full load) and no outage: the reader and the
// sound server are late now and then, but the server keeps everything, so no loss is
// reported and every click is in the file in its place.
TEST_F(ScnLibHeldUpTest, ABusyMachineLosesNothingAndSaysNoLoss)
{
    MicrophoneTap tap(m_mic.Server(), ClickingMicrophone::kSource);
    ASSERT_TRUE(tap.HearsClicks());
    std::vector<std::unique_ptr<ChildProcess>> loops;
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
        loops.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{"/bin/sh", "-c", "while :; do :; done"}));
    const auto file = m_folder / "busy.mp4";
    // Past the clock's window of arrivals (10 s), so that a start dated early shows
    // against the sound dated after it.
    constexpr double kSeconds = 12;
    RecordingProcess recorder(file, kSeconds, m_folder / "recorder.log");
    RecorderRun run;
    ASSERT_TRUE(recorder.Recording(run)) << Log();
    ASSERT_TRUE(recorder.Stopped(run)) << Log();
    loops.clear();
    PollUntil([&] { return tap.HeardAt(tap.SecondsHeard()) > run.stopping + 0.5; }, std::chrono::seconds(10));
    EXPECT_EQ(run.finished, 1);
    EXPECT_EQ(run.lostAtMs, -1) << "lost at " << run.lostAtMs << " ms for " << run.lostMs << " ms";
    EXPECT_EQ(run.lostMs, 0);
    EXPECT_EQ(run.soundDroppedMs, 0);
    ExpectEveryClickInPlace({&tap}, run, file, static_cast<std::size_t>(kSeconds - 4));
}

// The recording process killed outright (a crash, a power cut) while its sound server
// is gone or stopped, or its microphone suspended: the file plays, and its picture reaches as near the kill as it
// does when the sound is there (within a fragment's time of it, 0.5 s), not only to the
// outage.
TEST_F(ScnLibHeldUpTest, AKillDuringASoundOutageKeepsThePictureUpToTheKill)
{
    enum class Outage { None, Gone, Stopped, Suspended };
    const struct {
        const char* name;
        Outage outage;  // a server stopped (SIGSTOP) or a microphone suspended stays so until after the kill
    } cases[] = {{"no outage", Outage::None},
                 {"the server gone", Outage::Gone},
                 {"the server stopped", Outage::Stopped},
                 {"the microphone suspended", Outage::Suspended}};
    std::optional<double> costs;  // what a kill without an outage costs the picture
    const auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "scnlib_recording_child";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_mic.Restart()) << m_mic.Error();  // a server that stood still leaves its player stuck
        const auto file = m_folder / (std::to_string(static_cast<int>(c.outage)) + "-killed.mp4");
        ChildProcess recorder({program.string(), file.string()}, m_folder / "recorder.log");
        ASSERT_EQ(recorder.ReadLine(std::chrono::seconds(60)), "recording") << Log();
        // The start returned before the line came: the picture's time is at least this.
        const double started = Seconds(Clock::now());
        ASSERT_TRUE(Reach(started + 2.0));
        const pid_t server = m_mic.Server().Pid();
        if (c.outage == Outage::Gone) {
            m_mic.Server().Pactl({"exit"});
            ASSERT_TRUE(PollUntil([&] { return m_mic.Server().Ended(); }, std::chrono::seconds(10)));
        } else if (c.outage == Outage::Stopped) {
            ::kill(server, SIGSTOP);
        } else if (c.outage == Outage::Suspended) {
            ASSERT_TRUE(m_mic.Server().Pactl({"suspend-source", ClickingMicrophone::kSource, "1"}));
        }
        ASSERT_TRUE(Reach(started + 6.0));
        const double killedAt = Seconds(Clock::now());
        ::kill(recorder.Pid(), SIGKILL);
        recorder.Stop(std::chrono::milliseconds(0));
        if (c.outage == Outage::Stopped)
            ::kill(server, SIGCONT);
        if (c.outage == Outage::Suspended)
            m_mic.Server().Pactl({"suspend-source", ClickingMicrophone::kSource, "0"});
        const MediaInfo info = ProbeMedia(file);
        ASSERT_TRUE(info.readable) << file;
        const MediaStream* video = info.Find("video");
        ASSERT_TRUE(video && info.Find("audio"));
        const double cost = killedAt - started - static_cast<double>(video->frames) * kFrame;
        if (!costs) {
            costs = cost;
            EXPECT_LT(cost, 2.0) << "a kill without an outage";
            continue;
        }
        EXPECT_LT(cost, *costs + 0.6) << "the picture stopped with the sound; a kill without an outage costs " << *costs
                                      << " s";
    }
    ASSERT_TRUE(m_mic.Restart()) << m_mic.Error();
}

// The sound server exits 4 s into the recording: started again 2 s later (a new
// microphone, the default input), the recording reads it again and every click heard
// is in the file; never started again, the recording goes on without sound. Either
// way the file is finished, and the result says where the sound stopped and how long
// the recording is without it.
TEST_F(ScnLibHeldUpTest, ASoundServerThatGoesAwayStopsTheSoundNotTheRecording)
{
    const struct {
        bool restart;
        std::vector<std::string> env;
        const char* name;
    } cases[] = {
        {true, {}, "started again"},
        {false, {}, "gone for good"},
        {true, {kVarsk}, "the facade's engine, started again"},
    };
    for (const auto& c : cases) {
        const bool restart = c.restart;
        SCOPED_TRACE(c.name);
        if (m_mic.Server().Ended()) {
            ASSERT_TRUE(m_mic.Restart()) << m_mic.Error();
        }
        auto tap = std::make_unique<MicrophoneTap>(m_mic.Server(), ClickingMicrophone::kSource);
        ASSERT_TRUE(tap->HearsClicks());
        const auto file = m_folder / "server.mp4";
        std::filesystem::remove(file);  // the case before left its recording, which a new one never writes over
        // Started again, the recording runs until the new microphone was heard (a busy
        // machine starts a sound server slowly), else for 10 s.
        RecordingProcess recorder(file, restart ? 120 : 10, m_folder / "recorder.log", std::nullopt, c.env);
        RecorderRun run;
        ASSERT_TRUE(recorder.Recording(run)) << Log();
        ASSERT_TRUE(Reach(run.zero + 4.0));
        const double exitAt = Seconds(Clock::now());
        m_mic.Server().Pactl({"exit"});
        ASSERT_TRUE(PollUntil([&] { return m_mic.Server().Ended(); }, std::chrono::seconds(10)));
        const double endedAt = Seconds(Clock::now());
        double backAt = 0;
        std::unique_ptr<MicrophoneTap> tapAgain;
        if (restart) {
            m_mic.StopClicking();
            ASSERT_TRUE(Reach(exitAt + 2.0));
            ASSERT_TRUE(m_mic.Restart()) << m_mic.Error();
            backAt = Seconds(Clock::now());
            tapAgain = std::make_unique<MicrophoneTap>(m_mic.Server(), ClickingMicrophone::kSource);
            ASSERT_TRUE(PollUntil([&] { return Clicks(tapAgain->Samples(), MicrophoneTap::kRate).size() >= 3; },
                                  std::chrono::seconds(60)))
                << "the new microphone was not heard";
            recorder.AskToStop();
        }
        ASSERT_TRUE(recorder.Stopped(run)) << Log();
        EXPECT_EQ(run.finished, 1) << "a recording without sound for a while is a recording";
        EXPECT_EQ(run.unfinished, 0);
        const double exitPicture = *run.PictureTime(exitAt);
        const double endedPicture = *run.PictureTime(endedAt);
        const double stop = *run.PictureTime(run.stopping);
        const double lostAt = run.lostAtMs / 1000.0, lost = run.lostMs / 1000.0;
        EXPECT_GE(lostAt, exitPicture - 0.3) << "where the sound stopped";
        EXPECT_LE(lostAt, endedPicture + 0.3) << "where the sound stopped";
        if (restart) {
            // Back within a few tries to connect (every 0.5 s) of the new server and its
            // microphone running (on a busy machine the stream takes a while to move to
            // the new default input); every click heard after that is in the file in its
            // place.
            EXPECT_GT(lost, 1.5);
            EXPECT_LT(lostAt + lost, *run.PictureTime(backAt) + 3.0) << "the sound came back late";
            PollUntil([&] { return tapAgain->HeardAt(tapAgain->SecondsHeard()) > run.stopping + 0.5; },
                      std::chrono::seconds(10));
            ExpectEveryClickInPlace({tap.get(), tapAgain.get()}, run, file, 5);
        } else {
            EXPECT_NEAR(lostAt + lost, stop, 0.3) << "without sound to the stop";
            const MediaInfo info = ProbeMedia(file);
            ASSERT_TRUE(info.readable);
            ASSERT_TRUE(info.Find("video") && info.Find("audio"));
            EXPECT_NEAR(info.Find("video")->frames * kFrame, stop, 0.3) << "the picture went on";
            const double picture = info.Find("video")->frames * kFrame;
            EXPECT_GT(info.Find("audio")->duration, picture - kFrame);
            EXPECT_LE(info.Find("audio")->duration, picture + AacTrackOverrun(*info.Find("audio")));
        }
    }
}

// The sound server stops (SIGSTOP: a hung server) for 3 s (longer than a device keeps its
// sound; it answers once it runs again), for 8 and 12 s (the reader gives it up and
// connects again), or from 0.6 s before the stop until after it, and the microphone is
// suspended for 3 s: the recording goes on, the stop answers within its bound, and the
// stop's result says where the sound stopped and for how long, a stretch that is the
// clicks the file lacks, within 0.1 s (and the silence handed in trailing the recording). A stopped server's
// microphone may take a while to click again (its player catches up): the clicks due
// are those before it stopped at the least.
TEST_F(ScnLibHeldUpTest, ASoundServerThatStopsOrAMicrophoneSuspendedIsReportedWhereTheSoundIsMissing)
{
    const struct {
        const char* name;
        double seconds;
        double from;
        std::optional<double> to;  // none: until after the stop
        bool suspend;              // the microphone is suspended instead of the server stopped
    } cases[] = {
        {"the server stopped 3 s", 9, 3.5, 6.5, false},
        // Long enough that the reader gives the server up and connects again: the server,
        // running again, sends what its device made up for the time it stood still at
        // once, and that is no sound come back.
        {"the server stopped 8 s", 14, 3.5, 11.5, false},
        {"the server stopped 12 s", 18, 3.5, 15.5, false},
        {"the server stopped until after the stop", 7, 6.4, std::nullopt, false},
        {"the microphone suspended 3 s", 9, 3.5, 6.5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A player whose server stood still may give up or stick: the microphone, afresh.
        ASSERT_TRUE(m_mic.Restart()) << m_mic.Error();
        MicrophoneTap tap(m_mic.Server(), ClickingMicrophone::kSource);
        ASSERT_TRUE(tap.HearsClicks());
        const auto file = m_folder / "stopped.mp4";
        std::filesystem::remove(file);  // the case before left its recording, which a new one never writes over
        RecordingProcess recorder(file, c.seconds, m_folder / "recorder.log");
        RecorderRun run;
        ASSERT_TRUE(recorder.Recording(run)) << Log();
        const pid_t server = m_mic.Server().Pid();
        const auto silence = [&](bool on) {
            if (c.suspend)
                m_mic.Server().Pactl({"suspend-source", ClickingMicrophone::kSource, on ? "1" : "0"});
            else
                ::kill(server, on ? SIGSTOP : SIGCONT);
        };
        ASSERT_TRUE(Reach(run.zero + c.from));
        const double silentFrom = Seconds(Clock::now());
        silence(true);
        double silentTo = 0;
        if (c.to) {
            Reach(run.zero + *c.to);
            silentTo = Seconds(Clock::now());
            silence(false);
        }
        const bool stopped = recorder.Stopped(run);
        if (!c.to) {
            silentTo = Seconds(Clock::now());
            silence(false);
        }
        ASSERT_TRUE(stopped) << Log();
        PollUntil([&] { return tap.HeardAt(tap.SecondsHeard()) > run.stopping + 0.5; }, std::chrono::seconds(10));
        EXPECT_EQ(run.finished, 1);
        EXPECT_EQ(run.unfinished, 0);
        EXPECT_LT(run.stopped - run.stopping, 3.0) << "the stop waited for the silent sound";
        const double at = (c.suspend ? run.mutedAtMs : run.lostAtMs) / 1000.0;
        const double span = (c.suspend ? run.mutedMs : run.lostMs) / 1000.0;
        EXPECT_EQ(c.suspend ? run.lostAtMs : run.mutedAtMs, -1);
        const std::string report = "lost at " + std::to_string(run.lostAtMs) + " ms for " +
                                   std::to_string(run.lostMs) + " ms, muted at " + std::to_string(run.mutedAtMs) +
                                   " ms for " + std::to_string(run.mutedMs) + " ms";
        // The file's time runs from the first frame, taken before the start returned.
        const double zeroWithin = run.zero - run.starting;
        if (c.suspend) {
            // Where the tap heard nothing from the microphone, to the tenth of a second.
            const auto silences = tap.Silences(1.0);
            ASSERT_EQ(silences.size(), 1u) << report;
            EXPECT_NEAR(at, *run.PictureTime(silences[0].first), kReportedWithin + zeroWithin) << report;
            EXPECT_NEAR(span, silences[0].second - silences[0].first, kReportedWithin) << report;
        } else {
            // From where the server stopped, to the tenth of a second; at least as long as
            // it was stopped, and when it comes back it is read again within a few tries
            // to connect.
            EXPECT_NEAR(at, *run.PictureTime(silentFrom), kReportedWithin + zeroWithin) << report;
            const double stopped = std::min(silentTo, run.stopping) - silentFrom;
            EXPECT_GE(span, stopped - kGoesOnWithout - kReportedWithin) << report;
            EXPECT_LE(span, stopped + 2.0) << report;
        }
        ExpectEveryClickInPlace({&tap}, run, file, static_cast<std::size_t>(c.suspend ? c.seconds / 2 : c.from - 1),
                                {{at, at + span}});
    }
}

// The sound server stops (SIGSTOP) for 0.3, 0.6, 0.9 and 1.5 s, with each microphone: one
// that keeps what it hears meanwhile, as a sound card does, and sends it late but whole
// (a pipe written in real time), and one whose null sink makes up silence for the time.
// Every sound that came is kept where it was captured: every click a reader beside the
// recorder heard is in the file in its place, those heard while the server stood still
// too, and no loss is said, for nothing is missing.
TEST_F(ScnLibHeldUpTest, SoundThatComesLateAfterTheServerStoodStillKeepsItsPlace)
{
    const std::vector<std::pair<double, double>> stops = {{3.0, 3.3}, {5.0, 5.6}, {7.5, 8.4}, {10.5, 12.0}};
    for (const bool keeps : {true, false}) {
        SCOPED_TRACE(keeps ? "a microphone that keeps its sound" : "a null sink's microphone");
        ASSERT_TRUE(m_mic.Restart()) << m_mic.Error();  // a server that stood still leaves its player stuck
        std::optional<PipeMicrophone> pipe;
        std::optional<DefaultSourceWhile> asDefault;
        if (keeps) {
            pipe.emplace(m_mic.Server(), m_folder / "mic.fifo", "pipe_mic", std::chrono::milliseconds(1000));
            ASSERT_TRUE(pipe->Running());
            asDefault.emplace(m_mic, pipe->Name());
            ASSERT_TRUE(asDefault->Set());
        }
        const std::string source = keeps ? pipe->Name() : ClickingMicrophone::kSource;
        MicrophoneTap tap(m_mic.Server(), source);
        ASSERT_TRUE(tap.HearsClicks());
        const auto file = m_folder / "stood.mp4";
        std::filesystem::remove(file);  // the case before left its recording, which a new one never writes over
        RecordingProcess recorder(file, 14, m_folder / "recorder.log");
        RecorderRun run;
        ASSERT_TRUE(recorder.Recording(run)) << Log();
        const pid_t server = m_mic.Server().Pid();
        for (const auto& [from, to] : stops) {
            ASSERT_TRUE(Reach(run.zero + from));
            ::kill(server, SIGSTOP);
            Reach(run.zero + to);
            ::kill(server, SIGCONT);
        }
        ASSERT_TRUE(recorder.Stopped(run)) << Log();
        PollUntil([&] { return tap.HeardAt(tap.SecondsHeard()) > run.stopping + 0.5; }, std::chrono::seconds(10));
        EXPECT_EQ(run.finished, 1);
        std::ostringstream report;
        for (const auto& [at, length] : run.lost)
            report << " " << at << "+" << length;
        EXPECT_EQ(run.lostAtMs, -1) << "said lost:" << report.str();
        EXPECT_TRUE(run.lost.empty()) << "said lost:" << report.str();
        // The null sink's player, held up by the server, skips clicks of its own: those
        // the reader beside the recorder heard are due.
        const std::vector<double> due = ExpectEveryClickInPlace({&tap}, run, file, keeps ? 9 : 4);
        if (keeps)
            EXPECT_TRUE(std::any_of(due.begin(), due.end(),
                                    [&](double t) {
                                        return std::any_of(stops.begin(), stops.end(), [&](const auto& stop) {
                                            return t > stop.first && t < stop.second - kNearEdge;
                                        });
                                    }))
                << "no click was heard while the server stood still";
    }
}

// The sound server stops (SIGSTOP) twice for 2.5 s and three times for 3 s: longer than a
// device keeps what it hears, so the recording goes on without the sound rather than
// hold its picture back for it. Every stop is said where it happened, one stretch each and
// none where the sound came: up to where the recording went on without it, which is
// what the file lacks; the first place and the length of all together are in the
// result's fixed fields, and the clicks between the stops are in the file in their place.
TEST_F(ScnLibHeldUpTest, EveryStopOfTheServerIsReportedInItsOwnPlace)
{
    using Stops = std::vector<std::pair<double, double>>;
    const struct {
        const char* name;
        double seconds;
        Stops stops;
    } cases[] = {
        {"stopped twice for 2.5 s", 14, Stops{{3.5, 6.0}, {9.0, 11.5}}},
        {"stopped three times for 3 s", 18, Stops{{3.0, 6.0}, {8.0, 11.0}, {13.0, 16.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_mic.Restart()) << m_mic.Error();  // a server that stood still leaves its player stuck
        MicrophoneTap tap(m_mic.Server(), ClickingMicrophone::kSource);
        ASSERT_TRUE(tap.HearsClicks());
        const auto file = m_folder / "stops.mp4";
        std::filesystem::remove(file);  // the case before left its recording, which a new one never writes over
        RecordingProcess recorder(file, c.seconds, m_folder / "recorder.log");
        RecorderRun run;
        ASSERT_TRUE(recorder.Recording(run)) << Log();
        const pid_t server = m_mic.Server().Pid();
        std::vector<std::pair<double, double>> stopped;  // steady moments
        for (const auto& [from, to] : c.stops) {
            ASSERT_TRUE(Reach(run.zero + from));
            const double at = Seconds(Clock::now());
            ::kill(server, SIGSTOP);
            Reach(run.zero + to);
            stopped.emplace_back(at, Seconds(Clock::now()));
            ::kill(server, SIGCONT);
        }
        ASSERT_TRUE(recorder.Stopped(run)) << Log();
        PollUntil([&] { return tap.HeardAt(tap.SecondsHeard()) > run.stopping + 0.5; }, std::chrono::seconds(10));
        EXPECT_EQ(run.finished, 1);
        std::ostringstream report;
        for (const auto& [at, length] : run.lost)
            report << " " << at << "+" << length;
        ASSERT_EQ(run.lost.size(), c.stops.size()) << "reported:" << report.str();
        const double zeroWithin = run.zero - run.starting;
        double all = 0;
        for (std::size_t i = 0; i < stopped.size(); ++i) {
            const auto [at, length] = run.lost[i];
            all += length;
            EXPECT_NEAR(at, *run.PictureTime(stopped[i].first), kReportedWithin + zeroWithin)
                << "stop " << i << "; reported:" << report.str();
            // The silence handed in while it gave nothing trails the recording by kGoesOnWithout.
            EXPECT_GE(length, stopped[i].second - stopped[i].first - kGoesOnWithout - kReportedWithin)
                << "stop " << i << "; reported:" << report.str();
            EXPECT_LE(length, stopped[i].second - stopped[i].first + 1.0) << "stop " << i << "; reported:" << report.str();
        }
        EXPECT_NEAR(run.lostAtMs / 1000.0, run.lost.front().first, 0.002);
        EXPECT_NEAR(run.lostMs / 1000.0, all, 0.002 * static_cast<double>(run.lost.size()));
        std::vector<std::pair<double, double>> unsound;
        for (const auto& [at, length] : run.lost)
            unsound.emplace_back(at, at + length);
        ExpectEveryClickInPlace({&tap}, run, file, 3, unsound);
    }
}

// The microphone is suspended three times (1, 1.5 and 0.6 s): each time is said in its
// own place and as long as the reader beside the recorder heard nothing, not as one
// stretch at the first one's place, and nothing is said lost.
TEST_F(ScnLibHeldUpTest, EverySuspendOfTheMicrophoneIsSaidInItsOwnPlace)
{
    const std::vector<std::pair<double, double>> suspends = {{3.0, 4.0}, {6.0, 7.5}, {9.5, 10.1}};
    MicrophoneTap tap(m_mic.Server(), ClickingMicrophone::kSource);
    ASSERT_TRUE(tap.HearsClicks());
    const auto file = m_folder / "suspended.mp4";
    RecordingProcess recorder(file, 13, m_folder / "recorder.log");
    RecorderRun run;
    ASSERT_TRUE(recorder.Recording(run)) << Log();
    for (const auto& [from, to] : suspends) {
        ASSERT_TRUE(Reach(run.zero + from));
        ASSERT_TRUE(m_mic.Server().Pactl({"suspend-source", ClickingMicrophone::kSource, "1"}));
        Reach(run.zero + to);
        ASSERT_TRUE(m_mic.Server().Pactl({"suspend-source", ClickingMicrophone::kSource, "0"}));
    }
    ASSERT_TRUE(recorder.Stopped(run)) << Log();
    PollUntil([&] { return tap.HeardAt(tap.SecondsHeard()) > run.stopping + 0.5; }, std::chrono::seconds(10));
    EXPECT_EQ(run.finished, 1);
    EXPECT_EQ(run.lostAtMs, -1);
    std::ostringstream report;
    for (const auto& [at, length] : run.muted)
        report << " " << at << "+" << length;
    const auto silences = tap.Silences(0.4);
    ASSERT_EQ(silences.size(), suspends.size());
    ASSERT_EQ(run.muted.size(), suspends.size()) << "said:" << report.str();
    const double zeroWithin = run.zero - run.starting;
    double all = 0;
    for (std::size_t i = 0; i < suspends.size(); ++i) {
        all += run.muted[i].second;
        EXPECT_NEAR(run.muted[i].first, *run.PictureTime(silences[i].first), kReportedWithin + zeroWithin)
            << "suspend " << i << "; said:" << report.str();
        EXPECT_NEAR(run.muted[i].second, silences[i].second - silences[i].first, kReportedWithin)
            << "suspend " << i << "; said:" << report.str();
    }
    EXPECT_NEAR(run.mutedAtMs / 1000.0, run.muted.front().first, 0.002);
    EXPECT_NEAR(run.mutedMs / 1000.0, all, 0.002 * static_cast<double>(suspends.size()));
}

// The microphone chosen is unplugged for 4 s (its source taken away, so that the
// server's default input is the speakers' monitor, while the speakers play a steady tone)
// and plugged in again under its name: the recording is without sound meanwhile and says
// so, as long as it was gone (and a try to connect again), never records the speakers in
// its place, and reads the microphone again once it is back: its clicks are in the file
// in their place.
TEST_F(ScnLibHeldUpTest, AnUnpluggedMicrophoneLeavesTheRecordingWithoutSoundUntilItIsBack)
{
    PipeMicrophone pipe(m_mic.Server(), m_folder / "mic.fifo", "pipe_mic", std::chrono::milliseconds(1000));
    ASSERT_TRUE(pipe.Running());
    const DefaultSourceWhile asDefault(m_mic, pipe.Name());
    ASSERT_TRUE(asDefault.Set());
    ChildProcess speakers({"/usr/bin/gst-launch-1.0", "-q", "audiotestsrc", "is-live=true", "volume=0.5", "freq=440",
                           "!", "pulsesink", "device=suite_speaker"});
    auto tap = std::make_unique<MicrophoneTap>(m_mic.Server(), pipe.Name());
    ASSERT_TRUE(tap->HearsClicks());
    const auto file = m_folder / "unplugged.mp4";
    RecordingProcess recorder(file, 12, m_folder / "recorder.log");
    RecorderRun run;
    ASSERT_TRUE(recorder.Recording(run)) << Log();
    ASSERT_TRUE(Reach(run.zero + 3.0));
    // The reader beside the recorder goes with the microphone: its stream would be moved
    // to the speakers' monitor.
    tap.reset();
    const double removedAt = Seconds(Clock::now());
    ASSERT_TRUE(pipe.Remove());
    ASSERT_TRUE(Reach(run.zero + 7.0));
    ASSERT_TRUE(pipe.PutBack());
    const double backAt = Seconds(Clock::now());
    auto tapAgain = std::make_unique<MicrophoneTap>(m_mic.Server(), pipe.Name());
    ASSERT_TRUE(recorder.Stopped(run)) << Log();
    PollUntil([&] { return tapAgain->HeardAt(tapAgain->SecondsHeard()) > run.stopping + 0.5; },
              std::chrono::seconds(10));
    EXPECT_EQ(run.finished, 1);
    std::ostringstream report;
    for (const auto& [at, length] : run.lost)
        report << " " << at << "+" << length;
    ASSERT_EQ(run.lost.size(), 1u) << "said lost:" << report.str();
    const double zeroWithin = run.zero - run.starting;
    const auto [lostAt, lost] = run.lost.front();
    const double gone = *run.PictureTime(removedAt), back = *run.PictureTime(backAt);
    EXPECT_NEAR(lostAt, gone, kReportedWithin + zeroWithin) << "said lost:" << report.str();
    EXPECT_GE(lostAt + lost, back - kReportedWithin) << "said lost:" << report.str();
    EXPECT_LE(lostAt + lost, back + 1.5) << "back within a few tries to connect; said lost:" << report.str();
    // Nothing of the speakers' tone: the file is silent while the microphone was gone.
    const std::vector<std::int16_t> sound = DecodeAudio(file, 8000, 1);
    int loudest = 0;
    for (std::size_t i = static_cast<std::size_t>((gone + 0.2) * 8000);
         i < std::min(sound.size(), static_cast<std::size_t>((back - 0.2) * 8000)); ++i)
        loudest = std::max(loudest, std::abs(static_cast<int>(sound[i])));
    EXPECT_LT(loudest, 500) << "the speakers were recorded in the microphone's place";
    // Every click heard after it came back is in its place.
    ExpectEveryClickInPlace({tapAgain.get()}, run, file, 3, {{lostAt, lostAt + lost}});
}

// Every write to the file takes 20, 100 or 500 ms longer (a network folder, a USB
// stick): the recording keeps up, every click heard is in the file in its place, the
// stop finishes the file within a few writes and nothing was dropped.
TEST_F(ScnLibHeldUpTest, ASlowDiskKeepsUpAndLosesNothing)
{
    const struct {
        int delayMs;
        double seconds;
        std::vector<std::string> env;
    } disks[] = {{20, 30, {}}, {100, 15, {}}, {500, 15, {}}, {100, 15, {kVarsk}}};
    const auto preload = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libtesting_slow_writes.so";
    for (const auto& disk : disks) {
        SCOPED_TRACE(std::to_string(disk.delayMs) + " ms a write" + (disk.env.empty() ? "" : ", the facade's engine"));
        MicrophoneTap tap(m_mic.Server(), ClickingMicrophone::kSource);
        ASSERT_TRUE(tap.HearsClicks());
        const auto file = m_folder / "slow.mp4";
        std::filesystem::remove(file);  // the case before left its recording, which a new one never writes over
        std::vector<std::string> env = disk.env;
        env.insert(env.end(), {"LD_PRELOAD=" + preload.string(), "VARSK_TEST_WRITE_DELAY_MS=" + std::to_string(disk.delayMs)});
        RecordingProcess recorder(file, disk.seconds, m_folder / "recorder.log", std::nullopt, env);
        RecorderRun run;
        ASSERT_TRUE(recorder.Recording(run)) << Log();
        ASSERT_TRUE(recorder.Stopped(run)) << Log();
        PollUntil([&] { return tap.HeardAt(tap.SecondsHeard()) > run.stopping + 0.5; }, std::chrono::seconds(10));
        EXPECT_EQ(run.finished, 1);
        EXPECT_EQ(run.soundDroppedMs, 0);
        EXPECT_EQ(run.pictureDroppedMs, 0);
        // The second the stop waits for the sources, then a few writes.
        EXPECT_LT(run.stopped - run.stopping, 2.0 + 6 * disk.delayMs / 1000.0) << "the stop took too long";
        ExpectEveryClickInPlace({&tap}, run, file, static_cast<std::size_t>(disk.seconds - 2));
    }
}

// The disk stops answering 3 s into a recording (no write returns): the stop gives up
// within its bound and says that the file could not be finished, and the file plays
// what was written before the disk stalled; what never reached it is reported dropped,
// from where the file ends, to the tenth of a second.
TEST_F(ScnLibHeldUpTest, AStalledDiskEndsTheStopWithinItsBoundAndSaysSo)
{
    const auto preload = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libtesting_slow_writes.so";
    const auto stall = m_folder / "stall";
    for (const auto& env : {std::vector<std::string>{}, std::vector<std::string>{kVarsk}}) {
        SCOPED_TRACE(env.empty() ? "the kit" : "the facade's engine");
        const auto file = m_folder / "stalled.mp4";
        std::filesystem::remove(file);  // the case before left its recording, which a new one never writes over
        std::vector<std::string> seam = env;
        seam.insert(seam.end(), {"LD_PRELOAD=" + preload.string(), "VARSK_TEST_STALL_WRITES=" + stall.string()});
        RecordingProcess recorder(file, 6, m_folder / "recorder.log", std::nullopt, seam);
        RecorderRun run;
        ASSERT_TRUE(recorder.Recording(run)) << Log();
        ASSERT_TRUE(Reach(run.zero + 3.0));
        TestFolder::Write(stall, "");
        const bool stopped = recorder.Stopped(run, std::chrono::seconds(60));
        // The file as the stop left it: once the disk answers again, the recorder's last
        // writes may still reach it.
        const auto left = m_folder / "left.mp4";
        std::filesystem::copy_file(file, left, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(stall);
        ASSERT_TRUE(stopped) << Log();
        EXPECT_EQ(run.finished, 0);
        EXPECT_EQ(run.unfinished, 1);
        // The stop's bound (15 s), and no more than a second or two beyond it.
        EXPECT_LT(run.stopped - run.stopping, 18.0) << "the stop was not bounded";
        const MediaInfo info = ProbeMedia(left);
        EXPECT_TRUE(info.readable) << file;
        EXPECT_GT(info.duration, 1.5) << "what was written before the stall";
        const double length = *run.PictureTime(run.stopping);
        const double zeroWithin = run.zero - run.starting;
        EXPECT_NEAR(run.droppedAtMs / 1000.0, info.duration, kReportedWithin + zeroWithin);
        EXPECT_NEAR(run.pictureDroppedMs / 1000.0, length - info.duration, kReportedWithin + zeroWithin);
        EXPECT_NEAR(run.soundDroppedMs / 1000.0, length - info.duration, kReportedWithin + zeroWithin);
    }
}

// Recorded onto a small disk that fills up (a tmpfs of its own): the recorder notices
// and is stopped, as the main program stops it; what never reached the file, from where
// the file ends to the stop, is counted and placed; and the file the full disk cut ends
// on a whole piece of its container (an MP4 fragment, an AVI chunk with the sizes of its
// lists and the length of its streams put in, an ASF packet), so that it opens in ffmpeg
// (decoded through, stopping at the first error) and plays in GStreamer to its last
// picture: MP4 through the kit, AVI and ASF through the facade's engine. Each disk holds
// a few seconds of its recording. On a slow disk (600 ms a write, longer than a
// fragment) more comes while the write that fails is on its way; none of it is written
// after the end the file was given.
TEST_F(ScnLibHeldUpTest, AFullSmallDiskCountsWhatItLostAndLeavesAFileThatPlays)
{
    const auto preload = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libtesting_slow_writes.so";
    const struct {
        const char* name;
        std::vector<std::string> env;
        const char* file;
        std::size_t disk;
        bool (*whole)(const std::filesystem::path&);  // ends on a whole piece of its container
        bool length;  // its header is checked for how long it plays
        // How near the picture's end in the file the loss is placed: an MP4 is kept to
        // its last whole fragment (half a second); an AVI's and an ASF's at the picture's
        // own end, read from the file; an AVI's muxer writes the sound ahead of the
        // picture (`soundAhead`), and each stream's loss begins at its own end.
        double placed;
        bool soundAhead;
    } cases[] = {
        {"MP4, the kit", {}, "full.mp4", 48 << 10, EndsOnAWholeBox, false, 0.6, false},
        {"MP4, the kit, a slow disk",
         {"LD_PRELOAD=" + preload.string(), "VARSK_TEST_WRITE_DELAY_MS=600"},
         "slow.mp4",
         48 << 10,
         EndsOnAWholeBox,
         false,
         0.6,
         false},
        {"AVI, the facade's engine",
         {kVarsk, "RECORDING_CHILD_CONTAINER=avi"},
         "full.avi",
         640 << 10,
         AviIsWholeChunks,
         true,
         2 * kFrame,
         true},
        {"ASF, the facade's engine",
         {kVarsk, "RECORDING_CHILD_CONTAINER=asf"},
         "full.asf",
         256 << 10,
         nullptr,
         true,
         2 * kFrame,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto at = m_folder / (std::string("disk-") + c.file);
        SmallDisk disk(at, c.disk);
        if (!disk.Error().empty())
            GTEST_SKIP() << "a small disk cannot be mounted here (mount -t tmpfs: " << disk.Error() << ")";
        const auto file = at / c.file;
        // Long enough for the disk to fill many times over: the recorder stops on its own.
        RecordingProcess recorder(file, 120, m_folder / "recorder.log", std::nullopt, c.env);
        RecorderRun run;
        ASSERT_TRUE(recorder.Recording(run)) << Log();
        ASSERT_TRUE(recorder.Stopped(run)) << Log();
        ASSERT_GT(run.failed, 0) << "the full disk went unnoticed";
        EXPECT_EQ(run.finished, 0);

        const MediaInfo info = ProbeMedia(file);
        ASSERT_TRUE(info.readable) << file;
        const MediaStream* video = info.Find("video");
        ASSERT_TRUE(video && info.Find("audio")) << file;
        const bool ffmpeg =
            RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-xerror", "-i", file.string(), "-f", "null", "-"}).has_value();
        EXPECT_TRUE(ffmpeg) << "ffmpeg does not decode it through: " << file;
        const std::optional<double> plays = GStreamerPlays(file);
        ASSERT_TRUE(plays) << "GStreamer does not play it: " << file;
        // The picture as ffmpeg decodes it, at 25 frames a second.
        const auto counted = RunProgram({"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                         "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", file.string()});
        const int frames = counted ? std::atoi(counted->c_str()) : 0;
        ASSERT_GT(frames, 25) << "a few seconds of picture: " << file;
        const double picture = frames * kFrame;
        EXPECT_GT(*plays, picture - 2 * kFrame) << "GStreamer stops short of the file's end: " << file;
        if (c.whole)
            EXPECT_TRUE(c.whole(file)) << "cut off part-way: " << file;
        if (c.length)
            EXPECT_NEAR(info.duration, picture, 2 * kFrame) << "the length its header gives: " << file;

        // Dropped from where the file ends (an MP4 is kept to its last whole fragment,
        // half a second) up to the stop.
        const double zeroWithin = run.zero - run.starting;
        const double stop = *run.PictureTime(run.stopping);
        const std::string report = "dropped at " + std::to_string(run.droppedAtMs) + " ms, picture " +
                                   std::to_string(run.pictureDroppedMs) + " ms, sound " +
                                   std::to_string(run.soundDroppedMs) + " ms; the file plays " +
                                   std::to_string(picture) + " s, the stop at " + std::to_string(stop) + " s";
        ASSERT_GE(run.droppedAtMs, 0) << report;
        EXPECT_NEAR(run.droppedAtMs / 1000.0, picture, c.placed) << report;
        EXPECT_GT(run.pictureDroppedMs, 0) << report;
        EXPECT_GT(run.soundDroppedMs, 0) << report;
        EXPECT_NEAR((run.droppedAtMs + run.pictureDroppedMs) / 1000.0, stop, kReportedWithin + zeroWithin) << report;
        // The sound's own end: the sound the file holds, decoded, from its start.
        const double soundEnd = c.soundAhead ? static_cast<double>(DecodeAudio(file, 8000, 1).size()) / 8000
                                             : run.droppedAtMs / 1000.0;
        if (c.soundAhead)
            EXPECT_GT(soundEnd, picture) << report;
        EXPECT_NEAR(soundEnd + run.soundDroppedMs / 1000.0, stop, kReportedWithin + zeroWithin) << report;
    }
}

}  // namespace
