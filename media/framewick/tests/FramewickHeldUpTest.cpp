// The recorder in a process of its own, held up as a busy or stalled machine holds it
// up (its process stopped, its disk slow) or with its sound server taken away, while a
// private PulseAudio's microphone clicks every 2 s and a second reader of it that
// nothing holds up hears when each click came. Every click heard while the picture ran
// is in the file, read back with ffmpeg as a player reads it, within a frame of the
// picture's time the reader gives it, from the first to the last; and where the sound
// was truly lost the recording's result says so.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

#include "media/framewick/tests/SoundCheck.h"
#include "testing/ChildProcess.h"
#include "testing/MediaProbe.h"
#include "testing/PollUntil.h"
#include "testing/ClickingMicrophone.h"
#include "testing/PipeMicrophone.h"
#include "testing/TestFolder.h"

namespace {

using namespace soundcheck;

// A click is ten periods of 1 kHz: one heard this close to a pause or the stop may be
// cut there.
constexpr double kClick = 0.02;
// Back from a hold-up past the sound server's backlog, the client library has read what
// waited and the server takes sound again within this, on a busy machine.
constexpr double kLibraryBack = 1.0;

double Nanos(long long ns) { return static_cast<double>(ns) / 1e9; }

// What the recorder process said of its recording (HeldUpRecorder.cpp), steady clock
// moments in seconds.
struct RecorderRun {
    double zero = 0;    // the picture's time began about here
    double spread = 0;  // ... give or take this
    std::vector<std::pair<double, double>> pauses;
    double stopping = 0;  // the stop was asked for
    double stopped = 0;   // the stop had returned
    int error = -1, dropped = -1, soundLostMs = -1, soundEndedMs = -2;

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

// Until the steady clock reaches `t` seconds, a moment of the test's own schedule.
bool Reach(double t)
{
    return PollUntil([&] { return Seconds(Clock::now()) >= t; }, std::chrono::seconds(60), std::chrono::milliseconds(5));
}

// framewick_test_recorder in a process of its own, with `env` before it (the slow-disk
// seam), recording from audio input `device` (below 0 the default one).
class RecorderProcess {
public:
    RecorderProcess(const std::filesystem::path& file, double seconds, const std::filesystem::path& log,
                    std::vector<std::string> env = {}, std::optional<std::pair<double, double>> pause = {},
                    int device = -1)
    {
        const auto program =
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "framewick_test_recorder";
        std::vector<std::string> args = {"/usr/bin/env"};
        args.insert(args.end(), env.begin(), env.end());
        args.insert(args.end(), {program.string(), file.string(), std::to_string(seconds), std::to_string(device)});
        if (pause)
            args.insert(args.end(), {std::to_string(pause->first), std::to_string(pause->second)});
        m_process = std::make_unique<ChildProcess>(std::move(args), log);
    }
    pid_t Pid() const { return m_process->Pid(); }

    // Until the recorder records; false when it did not.
    bool Recording(RecorderRun& run)
    {
        std::istringstream line(m_process->ReadLine(std::chrono::seconds(30)));
        std::string word;
        long long returned = 0, running = 0;
        if (!(line >> word >> returned >> running) || word != "recording")
            return false;
        run.zero = Nanos(returned + running) / 2;
        run.spread = Nanos(running - returned) / 2;
        return true;
    }
    // Holds the recorder up (stops its process) from `from` to `to` seconds of the
    // picture's time.
    ::testing::AssertionResult Hold(const RecorderRun& run, double from, double to) const
    {
        const pid_t pid = m_process->Pid();
        if (!Reach(run.zero + from))
            return ::testing::AssertionFailure() << "the hold at " << from << " s never came";
        if (::kill(pid, SIGSTOP) != 0)
            return ::testing::AssertionFailure() << "SIGSTOP failed";
        Reach(run.zero + to);
        ::kill(pid, SIGCONT);
        return ::testing::AssertionSuccess();
    }
    // Asks the recorder for its stop now, before the time it was given.
    void StopNow() const { ::kill(m_process->Pid(), SIGUSR1); }
    // Kills the recorder outright (a crash, a power cut), until it has ended.
    void Kill()
    {
        ::kill(m_process->Pid(), SIGKILL);
        m_process->Stop(std::chrono::milliseconds(0));
    }
    // Until the recorder has stopped, with what it said on the way.
    bool Stopped(RecorderRun& run)
    {
        for (;;) {
            std::istringstream line(m_process->ReadLine(std::chrono::seconds(120)));
            std::string word;
            long long a = 0, b = 0;
            if (!(line >> word))
                return false;
            if (word == "paused" && line >> a >> b) {
                run.pauses.emplace_back(Nanos(a + b) / 2, 0);
            } else if (word == "resumed" && line >> a >> b && !run.pauses.empty()) {
                run.pauses.back().second = Nanos(a + b) / 2;
            } else if (word == "stopping" && line >> a) {
                run.stopping = Nanos(a);
            } else if (word == "stopped") {
                int frames = 0;
                long long returned = 0;
                if (!(line >> frames >> run.error >> run.dropped >> run.soundLostMs >> run.soundEndedMs >> returned))
                    return false;
                run.stopped = Nanos(returned);
                return true;
            }
        }
    }

private:
    std::unique_ptr<ChildProcess> m_process;
};

// The second reader runs and hears the microphone click: a microphone made moments
// ago on a loaded machine may take a while to give its first sound.
::testing::AssertionResult Clicking(const MicrophoneCopy& copy)
{
    if (!copy.Running())
        return ::testing::AssertionFailure() << "the second reader did not start";
    if (!PollUntil([&] { return !Clicks(copy.Samples(), 8000).empty(); }, std::chrono::seconds(15)))
        return ::testing::AssertionFailure() << "the microphone gave no click in 15 s";
    return ::testing::AssertionSuccess();
}

// The second reader stops counting once it has heard past `t` (steady seconds) by a
// good margin: a click heard just before the stop reaches it a little later.
void StopCountingAfter(MicrophoneCopy& copy, double t)
{
    PollUntil([&] { return copy.HeardAt(copy.SecondsHeard()) >= t + 0.5; }, std::chrono::seconds(10));
    copy.StopCounting();
}

// The moments (steady seconds) the second reader heard the microphone click.
std::vector<double> ClicksHeard(const MicrophoneCopy& copy)
{
    std::vector<double> heard;
    for (const double at : Clicks(copy.Samples(), 8000))
        heard.push_back(copy.HeardAt(at));
    return heard;
}

// The microphone's first click at or after `t` (steady seconds), on its rhythm of one
// every 2 s, by a click the second reader heard after `since`, once it had run a while;
// 0 when it heard none in 15 s.
double ClickOnOrAfter(const MicrophoneCopy& copy, double t, double since)
{
    double lastClick = 0;
    if (!PollUntil(
            [&] {
                const std::vector<double> heard = ClicksHeard(copy);
                lastClick = heard.size() > 1 ? heard.back() : 0;
                return lastClick > since;
            },
            std::chrono::seconds(15)))
        return 0;
    return lastClick + 2.0 * std::ceil((t - lastClick) / 2.0);
}

double Nearest(const std::vector<double>& among, double t)
{
    double best = 1e9;
    for (const double c : among)
        best = std::abs(c - t) < std::abs(best - t) ? c : best;
    return best;
}

// Every click `copy` heard while the picture ran, up to the stop, is in `file` within a
// frame of its picture time, but for those heard in `unsound` (picture time: sound the
// server dropped may be missing there); every click in the file was heard then; sound
// and picture end together. Returns the clicks that were due.
std::vector<double> ExpectEveryClickInTheFile(const MicrophoneCopy& copy, const RecorderRun& run,
                                              const std::filesystem::path& file, std::size_t fewestDue,
                                              std::optional<std::pair<double, double>> unsound = {})
{
    const MediaInfo info = ProbeMedia(file);
    EXPECT_TRUE(info.readable);
    const MediaStream* video = info.Find("video");
    EXPECT_TRUE(video);
    if (!video)
        return {};
    const std::vector<std::int16_t> sound = DecodeAudio(file, 8000, 1);
    ExpectSoundInStep(static_cast<double>(sound.size()) / 8000.0, video->duration);
    const double stop = run.PictureTime(run.stopping).value_or(0);
    // The picture's time began within the spread of the moment the test takes for it.
    EXPECT_GT(video->duration, stop - kFrame - run.spread);

    std::vector<double> heard, due;
    for (const double at : Clicks(copy.Samples(), 8000)) {
        const double t = copy.HeardAt(at);
        const std::optional<double> picture = run.PictureTime(t);
        if (!picture)
            continue;  // heard while paused
        heard.push_back(*picture);
        const bool byAPause = std::any_of(run.pauses.begin(), run.pauses.end(),
                                          [&](const auto& p) { return std::abs(p.first - t) < kClick; });
        const bool maybeLost = unsound && *picture > unsound->first && *picture < unsound->second;
        if (*picture > kFrame && *picture < stop - kClick && !byAPause && !maybeLost)
            due.push_back(*picture);
    }
    const std::vector<double> found = Clicks(sound, 8000);
    std::ostringstream seen;
    for (const double t : found)
        seen << " " << t;
    seen << "; heard:";
    for (const double t : heard)
        seen << " " << t;
    EXPECT_GE(due.size(), fewestDue) << "the reader's clicks in the picture; the file's:" << seen.str();
    const double within = kFrame + run.spread;
    for (const double t : due)
        EXPECT_NEAR(Nearest(found, t), t, within)
            << "the click heard at " << t << " s of the picture; the file's clicks:" << seen.str();
    // A pause takes effect at a moment between the call and its return, and the copy
    // dates a click within its latency: a click that near a pause's moment may lie on
    // either side of it, in the file or not.
    std::vector<double> pauseEdges;
    for (const auto& pause : run.pauses)
        if (const std::optional<double> p = run.PictureTime(pause.first - 1e-6))
            pauseEdges.push_back(*p);
    for (const double t : found)
        if (t > 2 * kFrame && std::none_of(pauseEdges.begin(), pauseEdges.end(),
                                           [&](double edge) { return std::abs(t - edge) < kClick; }))
            EXPECT_NEAR(Nearest(heard, t), t, within) << "a click in the file that was not heard then; the file's:"
                                                      << seen.str();
    return due;
}

// A socket at a sound server's path that takes connections (the kernel queues them)
// and never answers, as a server that hangs.
class MuteSocket {
public:
    ~MuteSocket()
    {
        for (const int client : m_clients)
            ::close(client);
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    // Until a client connects (it is taken and never answered); whether one did.
    bool Connected(std::chrono::milliseconds timeout)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1)
            return false;
        const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return false;
        m_clients.push_back(client);
        return true;
    }
    bool Listen(const std::string& path)
    {
        ::unlink(path.c_str());
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (m_fd < 0 || path.size() >= sizeof(address.sun_path))
            return false;
        std::copy(path.begin(), path.end(), address.sun_path);
        m_path = path;
        return ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
               ::listen(m_fd, 64) == 0;
    }

private:
    int m_fd = -1;
    std::string m_path;
    std::vector<int> m_clients;
};

class FramewickHeldUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_mic.Start()) << m_mic.Error();
    }
    std::string Log() const { return TestFolder::Read(m_folder / "recorder.log"); }

    TestFolder m_folder;
    ClickingMicrophone m_mic{std::chrono::milliseconds(2000)};
};

// The recorder is stopped four times, for 0.3 to 0.9 s, and every write to its disk
// takes 20 ms longer.
TEST_F(FramewickHeldUpTest, SoundStaysInStepWhenTheRecorderIsHeldUp)
{
    MicrophoneCopy copy;
    ASSERT_TRUE(Clicking(copy));
    const auto file = m_folder / "held.avi";
    // A recording never writes over a file that is there: each case's own goes under its name.
    std::filesystem::remove(file);
    RecorderProcess recorder(file, 16, m_folder / "recorder.log", {"VARSK_FRAMEWICK_WRITE_DELAY_MS=20"});
    RecorderRun run;
    ASSERT_TRUE(recorder.Recording(run)) << Log();
    {
        struct GoOn {
            pid_t pid;
            ~GoOn() { ::kill(pid, SIGCONT); }
        } goOn{recorder.Pid()};
        for (const auto& [at, forMs] : {std::pair{2.5, 300}, {6.0, 600}, {9.5, 900}, {12.5, 500}})
            ASSERT_TRUE(recorder.Hold(run, at, at + forMs / 1000.0));
    }
    ASSERT_TRUE(recorder.Stopped(run)) << Log();
    StopCountingAfter(copy, run.stopping);
    EXPECT_EQ(run.error, 0);
    // The reading code dates the second reader's sound as its arrivals do.
    EXPECT_NEAR(copy.DatedAt(0), copy.HeardAt(0), kFrame);
    ExpectEveryClickInTheFile(copy, run, file, 6);
}

// Held up for 2.5 s just before a pause or the stop: the sound heard then was heard
// before the pause or the stop, and is in the file.
TEST_F(FramewickHeldUpTest, SoundHeardBeforeAPauseOrTheStopIsKept)
{
    const struct {
        const char* name;
        double seconds;
        std::optional<std::pair<double, double>> pause;
        double holdFrom, holdTo;
    } cases[] = {
        {"held up, then paused", 12, std::pair{6.0, 2.0}, 3.5, 6.0},
        {"held up, then stopped", 10, std::nullopt, 7.5, 10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MicrophoneCopy copy;
        ASSERT_TRUE(Clicking(copy));
        const auto file = m_folder / "before.avi";
        // A recording never writes over a file that is there: each case's own goes under its name.
        std::filesystem::remove(file);
        RecorderProcess recorder(file, c.seconds, m_folder / "recorder.log", {}, c.pause);
        RecorderRun run;
        ASSERT_TRUE(recorder.Recording(run)) << Log();
        ASSERT_TRUE(recorder.Hold(run, c.holdFrom, c.holdTo));
        ASSERT_TRUE(recorder.Stopped(run)) << Log();
        StopCountingAfter(copy, run.stopping);
        EXPECT_EQ(run.error, 0);
        EXPECT_EQ(run.soundLostMs, 0);
        const std::vector<double> due = ExpectEveryClickInTheFile(copy, run, file, 3);
        // One click at least was heard while the recorder was held up.
        const double holdEnd = run.PictureTime(run.zero + c.holdTo - 0.05).value_or(0);
        EXPECT_TRUE(std::any_of(due.begin(), due.end(), [&](double t) { return t > c.holdFrom && t < holdEnd; }))
            << "no click was heard while the recorder was held up";
    }
}

// The clock of the stream starts afresh while the recorder is held up: the microphone
// suspended and back again meanwhile (half-way between its clicks, so that each click
// falls clearly on one side of the suspend), or a hold longer than the clock's window
// of 10 s. The sound that was only late keeps its place. The suspend comes under a
// second into the hold: a reader held up longer than about 1.5 s has its socket full,
// the sound server keeps the rest back, and the suspend's notice overtakes that sound,
// with nothing in it that says where in the stream the suspend fell.
TEST_F(FramewickHeldUpTest, AFreshStartOfTheClockLosesNothing)
{
    const struct {
        const char* name;
        double seconds, holdFrom, holdTo;
        bool suspend;  // the microphone is suspended for 1 s in the hold, between two clicks
    } cases[] = {
        {"suspended and back while held up", 10, 3.0, 7.0, true},
        {"held up for 12 s", 20, 3.0, 15.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MicrophoneCopy copy;
        ASSERT_TRUE(Clicking(copy));
        const auto file = m_folder / "fresh.avi";
        // A recording never writes over a file that is there: each case's own goes under its name.
        std::filesystem::remove(file);
        RecorderProcess recorder(file, c.seconds, m_folder / "recorder.log");
        RecorderRun run;
        ASSERT_TRUE(recorder.Recording(run)) << Log();
        // With a suspend, the hold begins 0.3 s before a click, or as soon as the second
        // reader has heard it; the microphone is suspended half a second after that click
        // and back a second later, half a second before the next.
        double holdFrom = c.holdFrom;
        double click = 0;
        if (c.suspend) {
            click = ClickOnOrAfter(copy, run.zero + c.holdFrom, run.zero);
            ASSERT_GT(click, 0) << "the second reader heard no click";
            holdFrom = click - 0.3 - run.zero;
        }
        auto suspender = std::async(std::launch::async, [&] {
            if (!c.suspend)
                return true;
            return Reach(click + 0.5) && m_mic.Server().Pactl({"suspend-source", ClickingMicrophone::kSource, "1"}) &&
                   Reach(click + 1.5) && m_mic.Server().Pactl({"suspend-source", ClickingMicrophone::kSource, "0"});
        });
        const double holdTo = holdFrom + (c.holdTo - c.holdFrom);
        ASSERT_TRUE(recorder.Hold(run, holdFrom, holdTo));
        EXPECT_TRUE(suspender.get()) << "the suspend and the resume";
        ASSERT_TRUE(recorder.Stopped(run)) << Log();
        StopCountingAfter(copy, run.stopping);
        EXPECT_EQ(run.error, 0);
        const std::vector<double> due =
            ExpectEveryClickInTheFile(copy, run, file, static_cast<std::size_t>(c.seconds / 2) - 2);
        EXPECT_TRUE(std::any_of(due.begin(), due.end(), [&](double t) { return t > holdFrom && t < holdTo; }))
            << "no click was heard while the recorder was held up";
    }
}

// Held up 7 s or more while the sound server keeps 3 s for it (and its socket some
// more): the server drops the rest, without a word, until the recorder's client library
// has read what waited; what it drops holds a click (one every 2 s). The sound it kept
// keeps its place, and the sound after it too, after a hold shorter than the reader's
// clock's window of 10 s or longer, also when the reading thread gets its turn well
// after the library's (a busy machine).
TEST_F(FramewickHeldUpTest, SoundHeardAroundWhatTheServerDroppedKeepsItsPlace)
{
    const double holdFrom = 3.0, backlog = 3.0;
    const struct {
        const char* name;
        double holdTo;
        double late;  // the reading thread's turn after the library's, back from the hold
    } cases[] = {
        {"held up 7 s", 10.0, 0},
        {"held up 12 s", 15.0, 0},
        {"held up 12 s, the reader back 3 s late", 15.0, 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double holdTo = c.holdTo;
        MicrophoneCopy copy;
        ASSERT_TRUE(Clicking(copy));
        const auto file = m_folder / "dropped.avi";
        // A recording never writes over a file that is there: each case's own goes under its name.
        std::filesystem::remove(file);
        RecorderProcess recorder(file, holdTo + 6, m_folder / "recorder.log",
                                 {"VARSK_FRAMEWICK_SOUND_BACKLOG_MS=" + std::to_string(std::lround(backlog * 1000)),
                                  "VARSK_FRAMEWICK_SOUND_LATE_MS=" + std::to_string(std::lround(c.late * 1000))});
        RecorderRun run;
        ASSERT_TRUE(recorder.Recording(run)) << Log();
        ASSERT_TRUE(recorder.Hold(run, holdFrom, holdTo));
        ASSERT_TRUE(recorder.Stopped(run)) << Log();
        StopCountingAfter(copy, run.stopping);
        EXPECT_EQ(run.error, 0);
        // The server keeps the backlog at least; it takes sound again once the client
        // library has read most of what waited, a moment after the hold.
        const std::pair<double, double> dropped{holdFrom + backlog, holdTo + kLibraryBack};
        ExpectEveryClickInTheFile(copy, run, file, 4, dropped);
        // The hold did pass what the server keeps: a click heard then is not in the file.
        const std::vector<double> found = Clicks(DecodeAudio(file, 8000, 1), 8000);
        std::vector<double> missing;
        for (const double heard : ClicksHeard(copy))
            if (const auto t = run.PictureTime(heard);
                t && *t > dropped.first && *t < holdTo && std::abs(Nearest(found, *t) - *t) > 0.5)
                missing.push_back(*t);
        EXPECT_FALSE(missing.empty()) << "the server dropped nothing";
        // The result says how much the server dropped: from where what it keeps was full
        // to a moment after the hold, the most.
        const double lost = run.soundLostMs / 1000.0;
        EXPECT_GE(lost, (holdTo - holdFrom - backlog) / 2) << "the dropped sound is not reported";
        EXPECT_LE(lost, dropped.second - dropped.first + 0.2);
        EXPECT_EQ(run.soundEndedMs, -1);
    }
}

// The microphone is suspended while the recorder is held up, 0.2 s after a click; it
// comes back a second later, or stays suspended to the stop. The sound heard before
// the suspend reaches the recorder only after it, and keeps its place: the click just
// before it sits where it was heard, not where the sound after the suspend goes on.
// The time the microphone gave nothing is counted, though the reader never saw it
// suspended when it came back a second later.
TEST_F(FramewickHeldUpTest, SoundHeardBeforeTheMicrophoneWasSuspendedKeepsItsPlace)
{
    for (const bool back : {true, false}) {
        SCOPED_TRACE(back ? "suspended and back while held up" : "suspended to the stop");
        MicrophoneCopy copy;
        ASSERT_TRUE(Clicking(copy));
        const auto file = m_folder / "suspended.avi";
        // A recording never writes over a file that is there: each case's own goes under its name.
        std::filesystem::remove(file);
        RecorderProcess recorder(file, 9, m_folder / "recorder.log");
        RecorderRun run;
        ASSERT_TRUE(recorder.Recording(run)) << Log();
        // The first click 3.5 s or more into the picture.
        const double click = ClickOnOrAfter(copy, run.zero + 3.5, run.zero);
        ASSERT_GT(click, 0) << "the second reader heard no click";
        auto suspender = std::async(std::launch::async, [&] {
            Reach(click + 0.2);
            m_mic.Server().Pactl({"suspend-source", ClickingMicrophone::kSource, "1"});
            if (!back)
                return;
            Reach(click + 1.2);
            m_mic.Server().Pactl({"suspend-source", ClickingMicrophone::kSource, "0"});
        });
        ASSERT_TRUE(recorder.Hold(run, click - 0.4 - run.zero, click + 1.6 - run.zero));
        suspender.get();
        ASSERT_TRUE(recorder.Stopped(run)) << Log();
        StopCountingAfter(copy, run.stopping);
        m_mic.Server().Pactl({"suspend-source", ClickingMicrophone::kSource, "0"});
        EXPECT_EQ(run.error, 0);
        const std::vector<double> due = ExpectEveryClickInTheFile(copy, run, file, back ? 3 : 1);
        const double before = *run.PictureTime(click);
        EXPECT_TRUE(std::any_of(due.begin(), due.end(), [&](double t) { return std::abs(t - before) < kFrame; }))
            << "the click before the suspend, at " << before << " s of the picture, was not heard";
        // The suspend came 0.2 s after the click, a moment after the request (which the
        // test's clock does not see); the sound comes again a moment after the resume.
        const double tolerance = kFrame + run.spread;
        const double lost = run.soundLostMs / 1000.0;
        if (back) {
            EXPECT_EQ(run.soundEndedMs, -1) << "the sound came back";
            EXPECT_GE(lost, 1.0 - tolerance) << "the microphone was suspended for 1 s";
            EXPECT_LE(lost, 1.0 + 0.5) << "the microphone was suspended for 1 s";
        } else {
            const double ended = run.soundEndedMs / 1000.0;
            EXPECT_NEAR(ended, before + 0.2, tolerance) << "where the sound stopped";
            EXPECT_NEAR(lost, *run.PictureTime(run.stopping) - ended, tolerance) << "the time without sound";
        }
    }
}

// The test's sound server exits 4 s into the recording: started again a second later
// (a new microphone, the default input), the recorder reads it again and every click
// heard is in the file, up to a stop once the second reader has heard two clicks of
// the new server; never started again, the recording goes on without sound, and its
// result says where the sound stopped and how much is missing. In its place may come a
// socket that takes connections and never answers, with an input chosen (which the
// tries to connect again look for first, then the default one): a stop asked for just
// as a try begins ends without waiting for either. A server that is stopped (SIGSTOP)
// sends and answers nothing: it is as good as gone, and the stop does not wait for it.
// A microphone suspended (pactl suspend-source) sends nothing either, its server
// running: its sound is missing just the same, to the stop or until it is back 3 s
// later, and the result says so.
TEST_F(FramewickHeldUpTest, ASoundServerThatGoesAwayIsFoundAgainOrReported)
{
    enum class After { Restarted, Gone, Mute, Frozen, Suspended, SuspendedAndBack };
    bool stoodStill = false;  // the case before stopped the server
    for (const After after : {After::Restarted, After::Gone, After::Mute, After::Frozen, After::Suspended,
                              After::SuspendedAndBack}) {
        const bool restart = after == After::Restarted;
        const bool suspend = after == After::Suspended || after == After::SuspendedAndBack;
        // The sound comes again: the server started again, or the microphone back.
        const bool back = restart || after == After::SuspendedAndBack;
        SCOPED_TRACE(restart                     ? "started again"
                     : after == After::Gone      ? "gone for good"
                     : after == After::Mute      ? "a mute socket in its place"
                     : after == After::Frozen    ? "stopped"
                     : after == After::Suspended ? "the microphone suspended to the stop"
                                                 : "the microphone suspended for 3 s");
        // A player whose server stood still gives up, maybe only some time after the
        // server runs again: the microphone, afresh.
        if (std::exchange(stoodStill, after == After::Frozen) || !m_mic.Server().Running() ||
            m_mic.Server().Ended() || !m_mic.Playing()) {
            ASSERT_TRUE(m_mic.Restart()) << m_mic.Error();
        }
        MicrophoneCopy copy;
        ASSERT_TRUE(Clicking(copy));
        const auto file = m_folder / "server.avi";
        // A recording never writes over a file that is there: each case's own goes under its name.
        std::filesystem::remove(file);
        // Started again, or with a mute socket, the recording lasts until the test asks
        // for the stop.
        const int input = after == After::Mute ? InputNamed(ClickingMicrophone::kSource) : -1;
        ASSERT_TRUE(after != After::Mute || input >= 0);
        RecorderProcess recorder(file, after == After::Restarted || after == After::Mute ? 120 : 10,
                                 m_folder / "recorder.log", {}, std::nullopt, input);
        RecorderRun run;
        ASSERT_TRUE(recorder.Recording(run)) << Log();
        ASSERT_TRUE(Reach(run.zero + 4.0));
        const double exitAt = Seconds(Clock::now());
        struct GoOn {
            pid_t pid = 0;
            const PulseAudioServer* suspended = nullptr;
            ~GoOn()
            {
                if (pid > 0)
                    ::kill(pid, SIGCONT);
                if (suspended)
                    suspended->Pactl({"suspend-source", ClickingMicrophone::kSource, "0"});
            }
        } goOn;
        if (after == After::Frozen) {
            goOn.pid = m_mic.Server().Pid();
            ASSERT_EQ(::kill(goOn.pid, SIGSTOP), 0);
        } else if (suspend) {
            goOn.suspended = &m_mic.Server();
            ASSERT_TRUE(m_mic.Server().Pactl({"suspend-source", ClickingMicrophone::kSource, "1"}));
        } else {
            m_mic.Server().Pactl({"exit"});
            ASSERT_TRUE(PollUntil([&] { return m_mic.Server().Ended(); }, std::chrono::seconds(10)));
        }
        // The server hands out sound until it has really ended, which a busy machine
        // may take a while to get to after the request.
        const double endedAt = Seconds(Clock::now());
        double backAt = 0;
        MuteSocket mute;
        if (restart) {
            m_mic.StopClicking();
            ASSERT_TRUE(Reach(exitAt + 1.0));
            ASSERT_TRUE(m_mic.Restart()) << m_mic.Error();
            backAt = Seconds(Clock::now());
            const bool heard = PollUntil(
                [&] {
                    const std::vector<double> clicks = ClicksHeard(copy);
                    return std::count_if(clicks.begin(), clicks.end(), [&](double t) { return t > exitAt; }) >= 2;
                },
                std::chrono::seconds(60));
            recorder.StopNow();
            ASSERT_TRUE(heard) << "the second reader heard no two clicks of the new server";
        } else if (after == After::Mute) {
            ASSERT_TRUE(mute.Listen(m_mic.Server().Server().substr(5)));
            // A try to connect again has begun: the stop is asked for now.
            const bool tried = mute.Connected(std::chrono::seconds(30));
            recorder.StopNow();
            ASSERT_TRUE(tried) << "the recorder did not try to connect again";
        } else if (after == After::SuspendedAndBack) {
            ASSERT_TRUE(Reach(exitAt + 3.0));
            ASSERT_TRUE(m_mic.Server().Pactl({"suspend-source", ClickingMicrophone::kSource, "0"}));
            goOn.suspended = nullptr;
            backAt = Seconds(Clock::now());
        }
        ASSERT_TRUE(recorder.Stopped(run)) << Log();
        if (after == After::Frozen || after == After::Suspended)
            copy.StopCounting();  // it hears nothing more either
        else
            StopCountingAfter(copy, run.stopping);
        EXPECT_EQ(run.error, 0);
        EXPECT_LT(run.stopped - run.stopping, 5.0) << "the stop waited for the sound server";
        if (after == After::Mute)
            EXPECT_LT(run.stopped - run.stopping, 3.0) << "the stop waited for a try to connect again";
        const double exitPicture = *run.PictureTime(exitAt);
        const double stop = *run.PictureTime(run.stopping);
        ExpectEveryClickInTheFile(copy, run, file, restart ? 3 : back ? 2 : 1);
        if (after == After::SuspendedAndBack) {
            // From the last sound before the suspend to the first after it.
            EXPECT_EQ(run.soundEndedMs, -1) << "the sound came back";
            EXPECT_GE(run.soundLostMs / 1000.0, backAt - endedAt - kFrame - run.spread)
                << "the time the microphone was suspended";
            EXPECT_LT(run.soundLostMs / 1000.0, backAt - exitAt + 1.0) << "the sound came back late";
        } else if (restart) {
            EXPECT_EQ(run.soundEndedMs, -1) << "the sound came back";
            EXPECT_GT(run.soundLostMs, 0) << "the time the server was away";
            EXPECT_LT(run.soundLostMs / 1000.0, backAt - exitAt + 2.0) << "the sound came back late";
        } else {
            const double endedPicture = *run.PictureTime(endedAt);
            const double tolerance = kFrame + run.spread;
            const double endedMs = run.soundEndedMs / 1000.0;
            EXPECT_GE(endedMs, exitPicture - tolerance) << "where the sound stopped";
            EXPECT_LE(endedMs, endedPicture + tolerance) << "where the sound stopped";
            EXPECT_NEAR(run.soundLostMs / 1000.0, stop - endedMs, tolerance) << "the time without sound";
        }
    }
}

// The microphone chosen is unplugged for 4 s (its source taken away, so that the
// server's default input is the speakers' monitor, while the speakers play a steady tone)
// and plugged in again under its name: the recording is without sound meanwhile and says
// so, as long as it was gone (and a try to connect again), never records the speakers in
// its place, and reads the microphone again once it is back.
TEST_F(FramewickHeldUpTest, AnUnpluggedMicrophoneLeavesTheRecordingWithoutSoundUntilItIsBack)
{
    PipeMicrophone pipe(m_mic.Server(), m_folder / "mic.fifo", "pipe_mic", std::chrono::milliseconds(2000));
    ASSERT_TRUE(pipe.Running());
    const DefaultSourceWhile asDefault(m_mic, pipe.Name());
    ASSERT_TRUE(asDefault.Set());
    ChildProcess speakers({"/usr/bin/gst-launch-1.0", "-q", "audiotestsrc", "is-live=true", "volume=0.5", "freq=440",
                           "!", "pulsesink", "device=suite_speaker"});
    const auto file = m_folder / "unplugged.avi";
    RecorderProcess recorder(file, 12, m_folder / "recorder.log");
    RecorderRun run;
    ASSERT_TRUE(recorder.Recording(run)) << Log();
    ASSERT_TRUE(Reach(run.zero + 3.0));
    const double removedAt = Seconds(Clock::now());
    ASSERT_TRUE(pipe.Remove());
    ASSERT_TRUE(Reach(run.zero + 7.0));
    ASSERT_TRUE(pipe.PutBack());
    const double backAt = Seconds(Clock::now());
    ASSERT_TRUE(recorder.Stopped(run)) << Log();
    EXPECT_EQ(run.error, 0);
    EXPECT_EQ(run.soundEndedMs, -1) << "the sound came back";
    const double lost = run.soundLostMs / 1000.0;
    EXPECT_GE(lost, backAt - removedAt - kFrame - run.spread) << "the time the microphone was gone";
    EXPECT_LT(lost, backAt - removedAt + 1.5) << "the sound came back late";
    // Nothing of the speakers' tone: the file is silent while the microphone was gone.
    const std::vector<std::int16_t> sound = DecodeAudio(file, 8000, 1);
    const double gone = *run.PictureTime(removedAt), back = *run.PictureTime(backAt);
    int loudest = 0;
    for (std::size_t i = static_cast<std::size_t>((gone + 0.2) * 8000);
         i < std::min(sound.size(), static_cast<std::size_t>((back - 0.2) * 8000)); ++i)
        loudest = std::max(loudest, std::abs(static_cast<int>(sound[i])));
    EXPECT_LT(loudest, 500) << "the speakers were recorded in the microphone's place";
    const std::vector<double> clicks = Clicks(sound, 8000);
    EXPECT_TRUE(std::any_of(clicks.begin(), clicks.end(), [&](double t) { return t > back + 0.5; }))
        << "the microphone was not read again once it was back";
}

// The recorder killed outright (a crash, a power cut) 8 s in, its sound server gone or
// stopped from 2 s on, or its microphone suspended: the file plays, and its picture
// reaches the kill but for the time since the file last brought its indexes up to date
// (every 2 s of picture) and a frame, not only the outage.
TEST_F(FramewickHeldUpTest, AKillDuringASoundOutageKeepsThePictureUpToTheKill)
{
    enum class Outage { None, Gone, Stopped, Suspended };
    const struct {
        const char* name;
        Outage outage;  // stays so until after the kill
    } cases[] = {{"no outage", Outage::None},
                 {"the server gone", Outage::Gone},
                 {"the server stopped", Outage::Stopped},
                 {"the microphone suspended", Outage::Suspended}};
    bool stoodStill = false;  // the case before stopped the server
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A player whose server stood still or went away gives up, maybe only some time
        // after the server runs again: the microphone, afresh.
        if (std::exchange(stoodStill, c.outage == Outage::Stopped) || !m_mic.Server().Running() ||
            m_mic.Server().Ended() || !m_mic.Playing()) {
            ASSERT_TRUE(m_mic.Restart()) << m_mic.Error();
        }
        const auto file = m_folder / (std::to_string(static_cast<int>(c.outage)) + "-killed.avi");
        RecorderProcess recorder(file, 120, m_folder / "recorder.log");
        RecorderRun run;
        ASSERT_TRUE(recorder.Recording(run)) << Log();
        ASSERT_TRUE(Reach(run.zero + 2.0));
        struct GoOn {
            pid_t pid = 0;
            const PulseAudioServer* suspended = nullptr;
            ~GoOn()
            {
                if (pid > 0)
                    ::kill(pid, SIGCONT);
                if (suspended)
                    suspended->Pactl({"suspend-source", ClickingMicrophone::kSource, "0"});
            }
        } goOn;
        if (c.outage == Outage::Gone) {
            m_mic.Server().Pactl({"exit"});
            ASSERT_TRUE(PollUntil([&] { return m_mic.Server().Ended(); }, std::chrono::seconds(10)));
        } else if (c.outage == Outage::Stopped) {
            goOn.pid = m_mic.Server().Pid();
            ASSERT_EQ(::kill(goOn.pid, SIGSTOP), 0);
        } else if (c.outage == Outage::Suspended) {
            goOn.suspended = &m_mic.Server();
            ASSERT_TRUE(m_mic.Server().Pactl({"suspend-source", ClickingMicrophone::kSource, "1"}));
        }
        ASSERT_TRUE(Reach(run.zero + 8.0));
        const double killedAt = Seconds(Clock::now());
        recorder.Kill();
        const MediaInfo info = ProbeMedia(file);
        ASSERT_TRUE(info.readable) << file;
        const MediaStream* video = info.Find("video");
        ASSERT_TRUE(video);
        const double picture = *run.PictureTime(killedAt);
        EXPECT_GT(video->duration, picture - 2.0 - kFrame - run.spread)
            << "the picture stopped with the sound; killed at " << picture << " s of the picture";
    }
}

// The sound server stops (SIGSTOP: a hung server) and runs again: for 4 s, and ten times
// for 0.9 s, six for 0.6 s, shorter than the recorder waits for its answer, so that it
// reads on from the same stream, which the server, running again, fills at once with
// what its device made up for the time it stood still; four times for 1.5 s with a
// microphone that keeps what it hears meanwhile, as a sound card does, and sends it late
// but whole (a pipe written in real time). That sound came: it is placed where it was
// captured, every click heard is in the file in its place (those heard while the server
// stood still too), and no loss is said. For 8 and 10 s the recorder gives the server up
// and connects again: the file has no sound from where the server stopped to where the
// recorder hears it again, and the result counts that stretch: no less than the server
// stood still, less a frame (the recorder's buffers are shorter), and no more than a try
// to connect again beyond it; none of the file's clicks lies in it. The server stops
// half-way between two clicks, so that the null sink's player holds none in its own
// buffer, which the server plays out as it runs again.
TEST_F(FramewickHeldUpTest, ASoundServerThatStoodStillIsCountedAsLongAsItsSoundIsMissing)
{
    // The sound comes again within a try to connect again (one every kReconnectEvery),
    // and the new stream's start on a busy machine.
    const double tryAgain = std::chrono::duration<double>(framewick::AudioCapture::kReconnectEvery).count() + 0.5;
    const struct {
        const char* name;
        double frozenFor;
        int times;  // one stop after each of this many clicks
        bool givenUp;  // the recorder gives the server up: the sound is lost meanwhile
        bool keeps = false;  // the microphone keeps what it hears while the server stands still
    } cases[] = {{"stopped 4 s", 4.0, 1, false},
                 {"stopped 8 s", 8.0, 1, true},
                 {"stopped 10 s", 10.0, 1, true},
                 {"stopped ten times for 0.9 s", 0.9, 10, false},
                 {"stopped six times for 0.6 s", 0.6, 6, false},
                 {"a microphone that keeps its sound, stopped four times for 1.5 s", 1.5, 4, false, true}};
    bool stoodStill = false;  // an earlier case stopped the server
    for (const auto& [name, frozenFor, times, givenUp, keeps] : cases) {
        SCOPED_TRACE(name);
        // A player whose server stood still gives up, maybe only some time after the
        // server runs again: the microphone, afresh.
        if (std::exchange(stoodStill, true) || !m_mic.Server().Running() || m_mic.Server().Ended() ||
            !m_mic.Playing()) {
            ASSERT_TRUE(m_mic.Restart()) << m_mic.Error();
        }
        std::optional<PipeMicrophone> pipe;
        std::optional<DefaultSourceWhile> asDefault;
        if (keeps) {
            pipe.emplace(m_mic.Server(), m_folder / "mic.fifo", "pipe_mic", std::chrono::milliseconds(2000));
            ASSERT_TRUE(pipe->Running());
            asDefault.emplace(m_mic, pipe->Name());
            ASSERT_TRUE(asDefault->Set());
        }
        MicrophoneCopy copy;
        ASSERT_TRUE(Clicking(copy));
        const auto file = m_folder / "stood.avi";
        // A recording never writes over a file that is there: each case's own goes under its name.
        std::filesystem::remove(file);
        RecorderProcess recorder(file, 5 + (times > 1 ? 2.0 * times : frozenFor) + 6, m_folder / "recorder.log");
        RecorderRun run;
        ASSERT_TRUE(recorder.Recording(run)) << Log();
        const double click = ClickOnOrAfter(copy, run.zero + 3.0, run.zero);
        ASSERT_GT(click, 0) << "the second reader heard no click";
        ASSERT_TRUE(Reach(click + 1.0));
        const pid_t server = m_mic.Server().Pid();
        struct GoOn {
            pid_t pid;
            ~GoOn() { ::kill(pid, SIGCONT); }
        } goOn{server};
        const double stoppedAt = Seconds(Clock::now());
        ASSERT_EQ(::kill(server, SIGSTOP), 0);
        Reach(stoppedAt + frozenFor);
        const double runsAt = Seconds(Clock::now());
        ::kill(server, SIGCONT);
        // The short stops, each half-way between two clicks (one every 2 s): the
        // clicks all come, and the count is all the stops together, each as long as it was.
        double stoodAll = runsAt - stoppedAt;
        for (int i = 1; i < times; ++i) {
            ASSERT_TRUE(Reach(click + 1.0 + 2.0 * i));
            const double at = Seconds(Clock::now());
            ASSERT_EQ(::kill(server, SIGSTOP), 0);
            Reach(at + frozenFor);
            stoodAll += Seconds(Clock::now()) - at;
            ::kill(server, SIGCONT);
        }
        ASSERT_TRUE(recorder.Stopped(run)) << Log();
        if (!givenUp) {
            StopCountingAfter(copy, run.stopping);
            EXPECT_EQ(run.error, 0);
            EXPECT_EQ(run.soundEndedMs, -1) << "the sound came back";
            EXPECT_EQ(run.soundLostMs, 0) << "the server stood still " << stoodAll << " s in all";
            const std::vector<double> due = ExpectEveryClickInTheFile(copy, run, file, static_cast<std::size_t>(times));
            if (keeps)
                EXPECT_GE(due.size(), static_cast<std::size_t>(times)) << "the clicks heard while the server stood still";
            continue;
        }
        StopCountingAfter(copy, run.stopping);
        EXPECT_EQ(run.error, 0);
        EXPECT_EQ(run.soundEndedMs, -1) << "the sound came back";
        const double from = *run.PictureTime(stoppedAt);
        const double stood = runsAt - stoppedAt;
        const double lost = run.soundLostMs / 1000.0;
        EXPECT_GE(lost, stood - kFrame) << "the server stood still " << stood << " s from " << from << " s";
        EXPECT_LE(lost, stood + tryAgain) << "the server stood still " << stood << " s from " << from << " s";
        ExpectEveryClickInTheFile(copy, run, file, 1, std::pair{from, from + lost});
        std::ostringstream seen;
        const std::vector<double> found = Clicks(DecodeAudio(file, 8000, 1), 8000);
        for (const double t : found)
            seen << " " << t;
        EXPECT_TRUE(std::none_of(found.begin(), found.end(),
                                 [&](double t) { return t > from + kClick && t < from + lost - kClick; }))
            << "a click in the stretch counted without sound, " << from << " s for " << lost << " s; the file's:"
            << seen.str();
    }
}

// The sound server stops (SIGSTOP) for 0.3, 0.9 and 1.5 s in one recording, with each
// microphone: one that keeps what it hears meanwhile, as a sound card does, and sends it
// late but whole (a pipe written in real time, clicking twice a second so that the stops
// hold clicks), and one whose null sink makes up silence for the time. Every sound that
// came is kept where it was captured: every click the second reader heard is in the
// file in its place, those heard while the server stood still too, and no loss is
// said, for nothing is missing.
TEST_F(FramewickHeldUpTest, SoundThatComesLateAfterTheServerStoodStillKeepsItsPlace)
{
    const std::vector<std::pair<double, double>> stops = {{3.0, 3.3}, {5.0, 5.9}, {7.5, 9.0}};
    for (const bool keeps : {true, false}) {
        SCOPED_TRACE(keeps ? "a microphone that keeps its sound" : "a null sink's microphone");
        ASSERT_TRUE(m_mic.Restart()) << m_mic.Error();  // a server that stood still leaves its player stuck
        std::optional<PipeMicrophone> pipe;
        std::optional<DefaultSourceWhile> asDefault;
        if (keeps) {
            pipe.emplace(m_mic.Server(), m_folder / "mic.fifo", "pipe_mic", std::chrono::milliseconds(500));
            ASSERT_TRUE(pipe->Running());
            asDefault.emplace(m_mic, pipe->Name());
            ASSERT_TRUE(asDefault->Set());
        }
        MicrophoneCopy copy;
        ASSERT_TRUE(Clicking(copy));
        const auto file = m_folder / "late.avi";
        // A recording never writes over a file that is there: each case's own goes under its name.
        std::filesystem::remove(file);
        RecorderProcess recorder(file, 12, m_folder / "recorder.log");
        RecorderRun run;
        ASSERT_TRUE(recorder.Recording(run)) << Log();
        const pid_t server = m_mic.Server().Pid();
        struct GoOn {
            pid_t pid;
            ~GoOn() { ::kill(pid, SIGCONT); }
        } goOn{server};
        std::vector<std::pair<double, double>> stood;  // picture time
        for (const auto& [from, to] : stops) {
            ASSERT_TRUE(Reach(run.zero + from));
            ASSERT_EQ(::kill(server, SIGSTOP), 0);
            Reach(run.zero + to);
            ::kill(server, SIGCONT);
            stood.emplace_back(from, to);
        }
        ASSERT_TRUE(recorder.Stopped(run)) << Log();
        StopCountingAfter(copy, run.stopping);
        EXPECT_EQ(run.error, 0);
        EXPECT_EQ(run.soundEndedMs, -1) << "the sound came back";
        EXPECT_EQ(run.soundLostMs, 0) << "sound that came late was said lost; " << Log();
        // The null sink's player, held up by the server, skips clicks of its own: those
        // the second reader heard are due.
        const std::vector<double> due = ExpectEveryClickInTheFile(copy, run, file, keeps ? 16 : 3);
        if (keeps)
            EXPECT_TRUE(std::any_of(due.begin(), due.end(),
                                    [&](double t) {
                                        return std::any_of(stood.begin(), stood.end(), [&](const auto& stop) {
                                            return t > stop.first && t < stop.second - kClick;
                                        });
                                    }))
                << "no click was heard while the server stood still";
    }
}

// Busy loops on every core (a machine at full load) and no outage: the recorder and
// the sound server are late now and then, but nothing stops sending for long, so no
// loss is said and every click is in the file in its place.
TEST_F(FramewickHeldUpTest, ABusyMachineLosesNoSoundAndSaysNone)
{
    MicrophoneCopy copy;
    ASSERT_TRUE(Clicking(copy));
    std::vector<std::unique_ptr<ChildProcess>> loops;
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
        loops.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{"/bin/sh", "-c", "while :; do :; done"}));
    const auto file = m_folder / "busy.avi";
    std::filesystem::remove(file);
    // Past the stream clock's window of arrivals (10 s).
    constexpr double kSeconds = 12;
    RecorderProcess recorder(file, kSeconds, m_folder / "recorder.log");
    RecorderRun run;
    ASSERT_TRUE(recorder.Recording(run)) << Log();
    ASSERT_TRUE(recorder.Stopped(run)) << Log();
    loops.clear();
    StopCountingAfter(copy, run.stopping);
    EXPECT_EQ(run.error, 0);
    EXPECT_EQ(run.soundLostMs, 0);
    EXPECT_EQ(run.soundEndedMs, -1);
    ExpectEveryClickInTheFile(copy, run, file, static_cast<std::size_t>(kSeconds / 2) - 2);
}

// Every write to the disk takes 100 or 500 ms longer, far slower than the recording
// comes, or one write of sound stalls for 14 s, past the stop, while the sound waiting
// for it grows past the 10 s the recorder queues. The sound heard is all in the file,
// the stop costs a few writes (after the stall), and the result says how many frames
// were lost.
TEST_F(FramewickHeldUpTest, ASlowDiskLosesNoSoundAndDoesNotHoldTheStop)
{
    const struct {
        std::string seam;
        double seconds;
        double writes;     // what the writes at the stop may cost, in seconds
        bool losesFrames;  // the pool of 30 frames cannot bridge it
    } disks[] = {
        {"VARSK_FRAMEWICK_WRITE_DELAY_MS=100", 8, 8 * 0.1, false},
        {"VARSK_FRAMEWICK_WRITE_DELAY_MS=500", 8, 8 * 0.5, true},
        {"VARSK_FRAMEWICK_WRITE_STALL_MS=14000", 14, 2.0, true},  // the stall's end, a second past the stop
    };
    for (const auto& disk : disks) {
        SCOPED_TRACE(disk.seam);
        MicrophoneCopy copy;
        ASSERT_TRUE(Clicking(copy));
        const auto file = m_folder / "slow.avi";
        // A recording never writes over a file that is there: each case's own goes under its name.
        std::filesystem::remove(file);
        RecorderProcess recorder(file, disk.seconds, m_folder / "recorder.log", {disk.seam});
        RecorderRun run;
        ASSERT_TRUE(recorder.Recording(run)) << Log();
        ASSERT_TRUE(recorder.Stopped(run)) << Log();
        StopCountingAfter(copy, run.stopping);
        EXPECT_EQ(run.error, 0);
        ExpectEveryClickInTheFile(copy, run, file, static_cast<std::size_t>(disk.seconds / 2) - 2);
        // The frames still queued get 3 s, the sound a second to come in; then a few
        // writes: the sound, the frames missing at the end, the close.
        EXPECT_LT(run.stopped - run.stopping, 4.0 + disk.writes) << "the stop took too long";
        // The frames without a picture of their own, as a player finds them: the
        // picture's entries (its length) less the pictures it reads.
        const MediaInfo info = ProbeMedia(file);
        const MediaStream* video = info.Find("video");
        ASSERT_TRUE(video);
        const auto entries = static_cast<long>(std::lround(video->duration / kFrame));
        if (disk.losesFrames)
            EXPECT_GT(run.dropped, 0) << "the disk could not keep up: frames were lost";
        EXPECT_EQ(run.dropped, entries - video->frames - 1)
            << entries << " entries, " << video->frames << " pictures; the first grab writes none by design";
    }
}

}  // namespace
