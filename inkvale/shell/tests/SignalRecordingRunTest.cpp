// The main program as a process on a private X server with a sound server, asked to
// end while it records: a tutor starts a recording with Ctrl+F1, as a person does, and
// the program gets SIGTERM (a logout). It ends within a few seconds without a question
// waiting for a person, leaves a recording that plays, keeps it for its hand-in, and
// the next start offers that hand-in, also when the same signal comes again while the
// first finishes the recording. And asked to end while a box of the main window
// waits for the tutor (the upload question after Ctrl+F3, the close question of the
// window manager's close button): the box ends unanswered and the program ends cleanly,
// keeping the recording whose hand-in was being asked about. And killed (SIGKILL) while it
// records, and again while the next start asks about the hand-in: the recording stays
// offered until its question is answered. And stopped, by Ctrl+F3 or the window's close,
// while the recording's disk does not answer: the window answers meanwhile and the tutor
// is told that the file could not be finished.
#include <gtest/gtest.h>

#include <signal.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "inkvale/shell/tests/PrivateFolders.h"
#include "inkvale/shell/tests/TutorSwitchLine.h"
#include "testing/ClassroomServer.h"
#include "testing/MediaProbe.h"
#include "testing/PollUntil.h"
#include "testing/ProgramChild.h"
#include "testing/RecordingRig.h"
#include "testing/TestFolder.h"

// Xlib's macros (None, Bool, Status) would break the headers before it.
#include "inkvale/tests/XDesk.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The main window, not one of the program's boxes, which carry its title too.
bool IsMainWindow(const XTestInput::WindowPlace& window) { return window.width >= 1000; }

class SignalRecordingRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("VARSK_RUNTIME_DIR", (m_folder / "run").c_str(), 1);
        ::setenv("LANG", "C", 1);
        ::unsetenv("LC_ALL");
        ClassroomServer::Shared().Clear();
    }
    void TearDown() override { ::unsetenv("VARSK_RUNTIME_DIR"); }

    static std::vector<std::string> TutorSwitches() { return TutorSwitchLine(ClassroomServer::Shared().Port()); }
    fs::path RecordFolder() const { return m_folders.Documents() / "VELQUOR" / "record"; }
    // A recording in the record folder that is not one of `known`; empty when none is.
    fs::path Recording(const std::set<fs::path>& known = {}) const
    {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(RecordFolder(), error))
            if (entry.path().extension() == ".mp4" && !known.contains(entry.path()))
                return entry.path();
        return {};
    }
    std::set<fs::path> Recordings() const
    {
        std::set<fs::path> found;
        for (fs::path known; !(known = Recording(found)).empty();)
            found.insert(known);
        return found;
    }
    // Whether the process catches `signal` (its handler is set): one caught once is not.
    static bool Catches(pid_t pid, int signal)
    {
        const std::string status = TestFolder::Read("/proc/" + std::to_string(pid) + "/status");
        const std::size_t at = status.find("SigCgt:");
        if (at == std::string::npos)
            return false;
        const unsigned long long caught = std::strtoull(status.c_str() + at + 7, nullptr, 16);
        return (caught >> (signal - 1)) & 1;
    }
    std::string KeptHandIns() const { return TestFolder::Read(m_folders.Local() / "Inkvale" / "handins.ini"); }
    // The tutor's recordings are named by the program, in its record folder.
    void NameRecordingsAutomatically() const
    {
        fs::create_directories(m_folders.Documents() / "VELQUOR");
        TestFolder::Write(m_folders.Documents() / "VELQUOR" / "client.yol", "[OPTION]\nrecord.auto_save=1\n");
    }
    // Ready for a tutor to record at `rig` with `person` at its X server: the rig and the
    // person's hands work, the program names its recordings, and shows its windows there.
    void ReadyToRecord(const RecordingRig& rig, const XTestInput& person) const
    {
        ASSERT_TRUE(rig.Ready()) << rig.Error();
        ASSERT_TRUE(person.Connected());
        NameRecordingsAutomatically();
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    // Ctrl+F1 starts a recording (on its release); a person who sees nothing happen
    // presses it again. The new recording's file; empty when none started.
    // Whether the recorder has written more than `bytes` of the file within a minute.
    static bool Grows(const fs::path& recording, std::uintmax_t bytes)
    {
        return PollUntil(
            [&] {
                std::error_code error;
                return fs::file_size(recording, error) > bytes;
            },
            60s);
    }

    // Whether the recorder has written a frame of the picture within a minute.
    static bool HoldsAPicture(const fs::path& recording)
    {
        return PollUntil(
            [&] {
                const MediaStream* video = ProbeMedia(recording).Find("video");
                return video && video->frames > 0;
            },
            60s, 200ms);
    }

    fs::path StartRecordingWithTheHotkey(XTestInput& person) const
    {
        const std::set<fs::path> before = Recordings();
        fs::path recording;
        for (int tries = 0; tries < 3 && recording.empty(); ++tries) {
            person.Key(XK_F1, {XK_Control_L});
            PollUntil([&] { return !(recording = Recording(before)).empty(); }, 10s);
        }
        return recording;
    }
    // Once the main window of the started `program` shows, a recording started with the
    // hotkey: its file; empty when the window or the recording did not come.
    fs::path RecordInTheStartedProgram(XTestInput& person, const fs::path& errors) const
    {
        if (!person.WaitForWindow("Inkvale", 60s, IsMainWindow)) {
            ADD_FAILURE() << "no main window:\n" << TestFolder::Read(errors);
            return {};
        }
        const fs::path recording = StartRecordingWithTheHotkey(person);
        if (recording.empty())
            ADD_FAILURE() << "Ctrl+F1 started no recording:\n" << TestFolder::Read(errors);
        return recording;
    }
    // A question of the program: a box of its own, a modal one (the notice shown while the
    // program starts bears the program's name as well).
    static bool QuestionShows(XDesk& person, std::chrono::seconds wait)
    {
        return person
            .WaitForWindow("Inkvale", wait,
                           [&](const XTestInput::WindowPlace& w) { return w.title == "Inkvale" && person.Modal(w.id); })
            .has_value();
    }
    // The next start offers the kept recording as the stop button does: here, with
    // nobody to answer (no display), the question is answered No and the offer is not
    // made again.
    void ExpectTheNextStartOffers(const fs::path& recording)
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ProgramChild next("Inkvale", TutorSwitches(), m_folder / "next.err");
        ASSERT_TRUE(next.Spawned());
        const std::string question =
            "modal message box answered 7 without an answerer: Upload the recorded video to the assignment folder?";
        EXPECT_TRUE(PollUntil(
            [&] { return TestFolder::Read(m_folder / "next.err").find(question) != std::string::npos; }, 60s))
            << TestFolder::Read(m_folder / "next.err");
        EXPECT_TRUE(next.Alive());
        // Answered, it is offered no more.
        EXPECT_TRUE(PollUntil([&] { return KeptHandIns().find(recording.string()) == std::string::npos; }, 30s))
            << KeptHandIns();
        next.Terminate();
        EXPECT_EQ(next.Ending(), "exit 0");
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }

    PrivateFolders m_folders;
    TestFolder m_folder;
};

TEST_F(SignalRecordingRun, SigtermDuringARecordingEndsWithoutAQuestionAndTheNextStartOffersTheHandIn)
{
    RecordingRig rig(1280, 800);
    XTestInput person(rig.xvfb.Display());
    ASSERT_NO_FATAL_FAILURE(ReadyToRecord(rig, person));
    ProgramChild program("Inkvale", TutorSwitches(), m_folder / "first.err");
    ASSERT_TRUE(program.Spawned());
    const auto window = person.WaitForWindow("Inkvale", 60s);
    ASSERT_TRUE(window) << TestFolder::Read(m_folder / "first.err");

    const fs::path recording = StartRecordingWithTheHotkey(person);
    ASSERT_FALSE(recording.empty()) << "Ctrl+F1 started no recording:\n" << TestFolder::Read(m_folder / "first.err");
    // Some seconds of lecture: the file grows as the recorder writes.
    ASSERT_TRUE(Grows(recording, 150000)) << "the recording does not grow";

    // SIGTERM, then the few seconds a logout gives a program before it is killed.
    program.Terminate();
    ASSERT_FALSE(program.Alive()) << "the program did not end within 10 s of SIGTERM:\n"
                                  << TestFolder::Read(m_folder / "first.err");
    EXPECT_EQ(program.Ending(), "exit 0");

    // The recording plays to about its end.
    const MediaInfo info = ProbeMedia(recording);
    ASSERT_TRUE(info.readable) << recording;
    EXPECT_GE(info.duration, 1.0);
    EXPECT_NE(info.Find("video"), nullptr);
    EXPECT_NE(info.Find("audio"), nullptr);
    // Kept for its hand-in.
    const std::string kept = KeptHandIns();
    EXPECT_NE(kept.find(recording.string()), std::string::npos) << kept;
    ExpectTheNextStartOffers(recording);
    ::unsetenv("QT_QPA_PLATFORM");
}

// SIGTERM (a logout) while the microphone is suspended: the recording is stopped and kept
// with the stretch its microphone gave nothing, and the next start says where the sound
// is missing before it offers the hand-in.
TEST_F(SignalRecordingRun, SigtermWhileTheMicrophoneIsSuspendedKeepsWhereTheSoundIsMissing)
{
    RecordingRig rig(1280, 800);
    XTestInput person(rig.xvfb.Display());
    ASSERT_NO_FATAL_FAILURE(ReadyToRecord(rig, person));
    ProgramChild program("Inkvale", TutorSwitches(), m_folder / "first.err");
    ASSERT_TRUE(program.Spawned());
    ASSERT_TRUE(person.WaitForWindow("Inkvale", 60s)) << TestFolder::Read(m_folder / "first.err");
    const fs::path recording = StartRecordingWithTheHotkey(person);
    ASSERT_FALSE(recording.empty()) << "Ctrl+F1 started no recording:\n" << TestFolder::Read(m_folder / "first.err");
    ASSERT_TRUE(Grows(recording, 150000)) << "the recording does not grow";
    struct Resume {
        const PulseAudioServer& pulse;
        ~Resume() { pulse.Pactl({"suspend-source", "suite_mic", "0"}); }
    } resume{rig.pulse};
    ASSERT_TRUE(rig.pulse.Pactl({"suspend-source", "suite_mic", "1"}));
    // The running list holds the stretch once the recorder has found it.
    const std::string entry = "File=" + recording.string();
    ASSERT_TRUE(PollUntil(
        [&] {
            const std::string kept = KeptHandIns();
            const std::size_t at = kept.find(entry);
            const std::size_t lost = kept.find("SoundLost=", at == std::string::npos ? kept.size() : at);
            return lost != std::string::npos && lost + 10 < kept.size() &&
                   std::isdigit(static_cast<unsigned char>(kept[lost + 10]));
        },
        60s, 100ms))
        << KeptHandIns();
    program.Terminate();
    ASSERT_FALSE(program.Alive()) << TestFolder::Read(m_folder / "first.err");
    EXPECT_EQ(program.Ending(), "exit 0");
    const std::string kept = KeptHandIns();
    const std::size_t at = kept.find(entry);
    const std::size_t lost = kept.find("SoundLost=", at == std::string::npos ? kept.size() : at);
    ASSERT_NE(lost, std::string::npos) << kept;
    EXPECT_TRUE(lost + 10 < kept.size() && std::isdigit(static_cast<unsigned char>(kept[lost + 10])))
        << "the stop emptied what the recording lacks:\n" << kept;
    ExpectTheNextStartOffers(recording);
    const std::string next = TestFolder::Read(m_folder / "next.err");
    const std::size_t offered = next.find("Upload the recorded video");
    const std::size_t noSound = next.find("The recording has no sound from 00:00:");
    EXPECT_LT(noSound, offered) << "not said before the offer where the sound is missing:\n" << next;
    ::unsetenv("QT_QPA_PLATFORM");
}

// Two quick signals during a recording, a logout's SIGTERM twice or Ctrl+C twice: the
// second comes once the program has taken the first, while it finishes the recording,
// and may end it at once. The recording plays up to where the recorder got, and the
// next start offers its hand-in either way.
TEST_F(SignalRecordingRun, ASecondSignalWhileTheFirstEndsARecordingKeepsItsHandIn)
{
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM twice"}, {SIGINT, "SIGINT twice"}};
    RecordingRig rig(1280, 800);
    XTestInput person(rig.xvfb.Display());
    ASSERT_NO_FATAL_FAILURE(ReadyToRecord(rig, person));

    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path errors = m_folder / ("twice" + std::to_string(++run) + ".err");
        ProgramChild program("Inkvale", TutorSwitches(), errors);
        ASSERT_TRUE(program.Spawned());
        const fs::path recording = RecordInTheStartedProgram(person, errors);
        ASSERT_FALSE(recording.empty());
        ASSERT_TRUE(Grows(recording, 150000)) << "the recording does not grow";

        program.Signal(c.signal);
        // The first is taken once the program no longer catches that signal.
        ASSERT_TRUE(PollUntil([&] { return !program.Alive() || !Catches(program.Pid(), c.signal); }, 30s))
            << "the program did not take the first signal";
        program.Signal(c.signal);
        ASSERT_NE(program.Wait(30s), -1) << "the program did not end:\n" << TestFolder::Read(errors);

        const MediaInfo info = ProbeMedia(recording);
        ASSERT_TRUE(info.readable) << recording;
        EXPECT_NE(info.Find("video"), nullptr);
        EXPECT_NE(KeptHandIns().find(recording.string()), std::string::npos)
            << "not kept for its hand-in; the program ended by " << program.Ending() << ":\n" << KeptHandIns();
        ExpectTheNextStartOffers(recording);
        if (HasFatalFailure())
            break;
    }
    ::unsetenv("QT_QPA_PLATFORM");
}

// A recording is listed for its hand-in from its start: a program killed while it records
// (a crash, a kill after a logout's grace) leaves it offered at the next start. That
// start's offer keeps it listed until its question is answered: killed while the question
// is open, the start after offers it again.
TEST_F(SignalRecordingRun, AKilledRunsRecordingIsOfferedUntilItsQuestionIsAnswered)
{
    RecordingRig rig(1280, 800);
    XDesk person(rig.xvfb.Display());
    ASSERT_NO_FATAL_FAILURE(ReadyToRecord(rig, person));

    const fs::path crashed = m_folder / "crashed.err";
    ProgramChild first("Inkvale", TutorSwitches(), crashed);
    ASSERT_TRUE(first.Spawned());
    const fs::path recording = RecordInTheStartedProgram(person, crashed);
    ASSERT_FALSE(recording.empty());
    // Killed once it holds a picture: one without is not offered.
    ASSERT_TRUE(HoldsAPicture(recording)) << "the recording holds no picture";
    first.Signal(SIGKILL);
    ASSERT_NE(first.Wait(10s), -1) << "the program did not end on SIGKILL";
    ASSERT_NE(KeptHandIns().find(recording.string()), std::string::npos)
        << "not listed from its start:\n" << KeptHandIns() << "\n" << TestFolder::Read(crashed);

    const fs::path errors = m_folder / "killed.err";
    ProgramChild second("Inkvale", TutorSwitches(), errors);
    ASSERT_TRUE(second.Spawned());
    ASSERT_TRUE(QuestionShows(person, 60s)) << "no question shows:\n" << TestFolder::Read(errors);
    EXPECT_TRUE(PollUntil(
        [&] {
            return TestFolder::Read(errors).find("OfferKeptHandIns => " + recording.string()) != std::string::npos;
        },
        10s))
        << "the box is not the offer:\n" << TestFolder::Read(errors);
    second.Signal(SIGKILL);
    ASSERT_NE(second.Wait(10s), -1) << "the program did not end on SIGKILL";
    EXPECT_NE(KeptHandIns().find(recording.string()), std::string::npos)
        << "the entry left the list before its question was answered:\n" << KeptHandIns();
    ExpectTheNextStartOffers(recording);
    ::unsetenv("QT_QPA_PLATFORM");
}

// A program killed while it records keeps, in the recording's hand-in entry, the
// stretches without sound found so far: the next start says, before it offers the
// recording, where the sound is missing and that the file ends where the program ended.
// Killed during a sound outage (the sound server stopped, or the microphone suspended:
// either way no sound comes), the words come; killed with the sound there, nothing more
// than the offer is said.
TEST_F(SignalRecordingRun, AKilledRunsRecordingIsOfferedWithWhatItLacks)
{
    RecordingRig rig(1280, 800);
    XTestInput person(rig.xvfb.Display());
    ASSERT_NO_FATAL_FAILURE(ReadyToRecord(rig, person));
    const pid_t sound = rig.pulse.Pid();
    ASSERT_GT(sound, 0);
    enum class Outage { Stopped, Suspended, None };
    for (const Outage kind : {Outage::Stopped, Outage::Suspended, Outage::None}) {
        const bool outage = kind != Outage::None;
        SCOPED_TRACE(kind == Outage::Stopped     ? "killed while the sound server stood still"
                     : kind == Outage::Suspended ? "killed while the microphone was suspended"
                                                 : "killed with the sound there");
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        const fs::path crashed = m_folder / "crashed.err";
        ProgramChild first("Inkvale", TutorSwitches(), crashed);
        ASSERT_TRUE(first.Spawned());
        const fs::path recording = RecordInTheStartedProgram(person, crashed);
        ASSERT_FALSE(recording.empty());
        ASSERT_TRUE(HoldsAPicture(recording)) << "the recording holds no picture";
        {
            // The server goes on whatever the test's end.
            struct GoOn {
                pid_t pid;
                const PulseAudioServer& pulse;
                ~GoOn()
                {
                    ::kill(pid, SIGCONT);
                    pulse.Pactl({"suspend-source", "suite_mic", "0"});
                }
            } goOn{sound, rig.pulse};
            if (kind == Outage::Stopped)
                ASSERT_EQ(::kill(sound, SIGSTOP), 0);
            if (kind == Outage::Suspended)
                ASSERT_TRUE(rig.pulse.Pactl({"suspend-source", "suite_mic", "1"}));
            if (outage) {
                // The entry holds the stretch once the recorder has found it.
                const std::string entry = "File=" + recording.string();
                ASSERT_TRUE(PollUntil(
                    [&] {
                        const std::string kept = KeptHandIns();
                        const std::size_t at = kept.find(entry);
                        const std::size_t lost = kept.find("SoundLost=", at == std::string::npos ? kept.size() : at);
                        return lost != std::string::npos && lost + 10 < kept.size() &&
                               std::isdigit(static_cast<unsigned char>(kept[lost + 10]));
                    },
                    60s, 100ms))
                    << "the lost sound is not kept:\n" << KeptHandIns() << "\n" << TestFolder::Read(crashed);
            }
            first.Signal(SIGKILL);
            ASSERT_NE(first.Wait(10s), -1) << "the program did not end on SIGKILL";
        }
        ASSERT_NE(KeptHandIns().find(recording.string()), std::string::npos) << KeptHandIns();
        ExpectTheNextStartOffers(recording);
        const std::string next = TestFolder::Read(m_folder / "next.err");
        const std::size_t offered = next.find("Upload the recorded video");
        const std::size_t ended = next.find("without an answerer: The recording " + recording.string() +
                                            " was not stopped: the program ended while it recorded");
        const std::size_t noSound = next.find("The recording has no sound from 00:00:");
        if (outage) {
            EXPECT_LT(ended, offered) << "not said before the offer that the file ends at the kill:\n" << next;
            EXPECT_LT(noSound, offered) << "not said before the offer where the sound is missing:\n" << next;
        } else {
            EXPECT_EQ(ended, std::string::npos) << next;
            EXPECT_EQ(noSound, std::string::npos) << next;
        }
    }
    ::unsetenv("QT_QPA_PLATFORM");
}

// A program killed right after a recording started, before the recorder wrote a frame
// (its file empty, or a header at most), leaves nothing to hand in: the next start does
// not offer it, says that it was empty, and drops it from the list.
TEST_F(SignalRecordingRun, AnEmptyRecordingOfAKilledRunIsNotOfferedAndSaidToBeEmpty)
{
    RecordingRig rig(1280, 800);
    XTestInput person(rig.xvfb.Display());
    ASSERT_NO_FATAL_FAILURE(ReadyToRecord(rig, person));

    const fs::path crashed = m_folder / "crashed.err";
    ProgramChild first("Inkvale", TutorSwitches(), crashed);
    ASSERT_TRUE(first.Spawned());
    const fs::path recording = RecordInTheStartedProgram(person, crashed);
    ASSERT_FALSE(recording.empty());
    // Listed for its hand-in from its start; stopped there and killed.
    ASSERT_TRUE(PollUntil([&] { return KeptHandIns().find(recording.string()) != std::string::npos; }, 30s, 5ms))
        << "not listed from its start:\n" << KeptHandIns();
    first.Signal(SIGSTOP);
    ASSERT_TRUE(first.WaitStopped(10s));
    const MediaStream* video = ProbeMedia(recording).Find("video");
    ASSERT_FALSE(video && video->frames > 0) << "the recorder wrote a frame before the program could be stopped";
    first.Signal(SIGKILL);
    ASSERT_NE(first.Wait(10s), -1) << "the program did not end on SIGKILL";

    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path errors = m_folder / "next.err";
    ProgramChild next("Inkvale", TutorSwitches(), errors);
    ASSERT_TRUE(next.Spawned());
    const std::string said = "without an answerer: The recording " + recording.string() +
                             " holds no picture";
    EXPECT_TRUE(PollUntil([&] { return TestFolder::Read(errors).find(said) != std::string::npos; }, 60s))
        << TestFolder::Read(errors);
    EXPECT_TRUE(PollUntil([&] { return KeptHandIns().find(recording.string()) == std::string::npos; }, 30s))
        << KeptHandIns();
    EXPECT_TRUE(next.Alive());
    next.Terminate();
    EXPECT_EQ(next.Ending(), "exit 0");
    EXPECT_EQ(TestFolder::Read(errors).find("Upload the recorded video"), std::string::npos)
        << "the empty recording was offered:\n" << TestFolder::Read(errors);
    ::unsetenv("QT_QPA_PLATFORM");
}

// A box of the main window is open when the program is asked to end: the upload
// question after a recording stopped with Ctrl+F3, or the close question that the
// window manager's close button asks. The box ends unanswered, the program ends within
// the 10 s a logout gives it, with exit 0, and the recording whose hand-in question was
// open is kept; the next start offers it.
TEST_F(SignalRecordingRun, ABoxOpenWhenAskedToEndEndsUnansweredAndTheProgramEndsCleanly)
{
    enum class Box { UploadQuestion, CloseQuestion };
    const struct {
        Box box;
        int signal;
        const char* name;
    } cases[] = {
        {Box::UploadQuestion, SIGTERM, "upload question, SIGTERM"},
        {Box::CloseQuestion, SIGTERM, "close question, SIGTERM"},
        {Box::CloseQuestion, SIGINT, "close question, SIGINT"},
        {Box::UploadQuestion, SIGHUP, "upload question, SIGHUP"},
    };
    RecordingRig rig(1280, 800);
    XDesk person(rig.xvfb.Display());
    ASSERT_NO_FATAL_FAILURE(ReadyToRecord(rig, person));

    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path errors = m_folder / ("run" + std::to_string(++run) + ".err");
        ProgramChild program("Inkvale", TutorSwitches(), errors);
        ASSERT_TRUE(program.Spawned());
        const auto window = person.WaitForWindow("Inkvale", 60s, IsMainWindow);
        ASSERT_TRUE(window) << TestFolder::Read(errors);

        fs::path recording;
        std::string question;
        if (c.box == Box::UploadQuestion) {
            recording = StartRecordingWithTheHotkey(person);
            ASSERT_FALSE(recording.empty()) << "Ctrl+F1 started no recording:\n" << TestFolder::Read(errors);
            ASSERT_TRUE(PollUntil(
                [&] {
                    std::error_code error;
                    return fs::file_size(recording, error) > 0;
                },
                30s))
                << "the recording does not grow";
            person.Key(XK_F3, {XK_Control_L});
            question = "message box ended unanswered (7), the program is ending: "
                       "Upload the recorded video to the assignment folder?";
        } else {
            person.AskToClose(window->id);
            question = "message box ended unanswered (2), the program is ending: Do you want to close the program?";
        }
        ASSERT_TRUE(QuestionShows(person, 30s)) << "no question shows:\n" << TestFolder::Read(errors);

        program.Signal(c.signal);
        EXPECT_NE(program.Wait(10s), -1) << "the program did not end within 10 s:\n" << TestFolder::Read(errors);
        EXPECT_EQ(program.Ending(), "exit 0") << TestFolder::Read(errors);
        const std::string said = TestFolder::Read(errors);
        EXPECT_NE(said.find(question), std::string::npos) << said;
        if (c.box == Box::UploadQuestion) {
            EXPECT_NE(KeptHandIns().find(recording.string()), std::string::npos) << KeptHandIns();
            if (c.signal == SIGTERM)
                ExpectTheNextStartOffers(recording);
        }
        // Each case starts with nothing kept: a kept recording would be offered at the start.
        std::error_code ignored;
        fs::remove(m_folders.Local() / "Inkvale" / "handins.ini", ignored);
        if (HasFatalFailure())
            break;
    }
    ::unsetenv("QT_QPA_PLATFORM");
}

// The disk of the recording stops answering (its writes do not return) while a tutor
// records, and the tutor stops the recording with Ctrl+F3, or closes the window (and
// answers OK). The stop runs beside the window, which goes on answering while the
// recorder tries to finish the file; the recorder gives up within its bound and the
// tutor is told that the file could not be finished, and from where the disk took
// nothing more; the file plays what was written, and the recording is kept for its
// hand-in as any other (the next start offers it).
TEST_F(SignalRecordingRun, AStopOnAStalledDiskLeavesTheWindowAnsweringAndSaysSo)
{
    RecordingRig rig(1280, 800);
    XDesk person(rig.xvfb.Display());
    ASSERT_NO_FATAL_FAILURE(ReadyToRecord(rig, person));
    const fs::path stall = m_folder / "stall";
    const std::string told = "message box ended unanswered (1), the program is ending: "
                             "The recording could not be finished because the disk does not respond.";
    int run = 0;
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "the window closed" : "Ctrl+F3");
        const fs::path errors = m_folder / ("stalled" + std::to_string(++run) + ".err");
        const fs::path preload = fs::read_symlink("/proc/self/exe").parent_path() / "libtesting_slow_writes.so";
        ::setenv("LD_PRELOAD", preload.c_str(), 1);
        ::setenv("VARSK_TEST_STALL_WRITES", stall.c_str(), 1);
        ProgramChild program("Inkvale", TutorSwitches(), errors);
        ::unsetenv("LD_PRELOAD");
        ::unsetenv("VARSK_TEST_STALL_WRITES");
        ASSERT_TRUE(program.Spawned());
        const auto window = person.WaitForWindow("Inkvale", 60s, IsMainWindow);
        ASSERT_TRUE(window) << TestFolder::Read(errors);
        const fs::path recording = StartRecordingWithTheHotkey(person);
        ASSERT_FALSE(recording.empty()) << "Ctrl+F1 started no recording:\n" << TestFolder::Read(errors);
        ASSERT_TRUE(Grows(recording, 100000)) << "the recording does not grow";

        TestFolder::Write(stall, "");  // from here on no write to the file returns
        if (close) {
            person.AskToClose(window->id);
            ASSERT_TRUE(QuestionShows(person, 30s)) << "no close question:\n" << TestFolder::Read(errors);
            person.Key(XK_Return);
        } else {
            person.Key(XK_F3, {XK_Control_L});
        }
        // While the recorder tries to finish the file, the window answers.
        for (const auto after : {2s, 5s}) {
            std::this_thread::sleep_for(after == 2s ? 2s : 3s);
            EXPECT_TRUE(person.Answers(window->id, 2s)) << "the window does not answer " << after.count()
                                                         << " s into the stop";
        }
        // The tutor is told, once the recorder has given up.
        ASSERT_TRUE(QuestionShows(person, 60s)) << "nothing tells of the stop:\n" << TestFolder::Read(errors);
        program.Signal(SIGTERM);
        EXPECT_NE(program.Wait(10s), -1) << "the program did not end within 10 s:\n" << TestFolder::Read(errors);
        const std::string said = TestFolder::Read(errors);
        EXPECT_NE(said.find(told), std::string::npos) << said;
        EXPECT_NE(said.find("The disk could not keep up with the recording: from 00:00:"), std::string::npos) << said;
        fs::remove(stall);
        // What was written before the disk stalled plays.
        const MediaInfo info = ProbeMedia(recording);
        EXPECT_TRUE(info.readable) << recording;
        EXPECT_GE(info.duration, 1.0);
        EXPECT_NE(KeptHandIns().find(recording.string()), std::string::npos) << "not kept for its hand-in";
        if (!close)
            ExpectTheNextStartOffers(recording);
        std::error_code ignored;
        fs::remove(m_folders.Local() / "Inkvale" / "handins.ini", ignored);
        if (HasFatalFailure())
            break;
    }
    ::unsetenv("QT_QPA_PLATFORM");
}

}  // namespace
