// The main program as a process on a private X server with a sound server, asked to
// end while it records: a tutor starts a recording with Ctrl+F1, as a person does, and
// the program gets SIGTERM (a logout). It ends within a few seconds without a question
// waiting for a person, leaves a recording that plays, keeps it for its hand-in, and
// the next start offers that hand-in.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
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
#include "testing/XTestInput.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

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
    fs::path Recording() const
    {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(RecordFolder(), error))
            if (entry.path().extension() == ".mp4")
                return entry.path();
        return {};
    }

    PrivateFolders m_folders;
    TestFolder m_folder;
};

TEST_F(SignalRecordingRun, SigtermDuringARecordingEndsWithoutAQuestionAndTheNextStartOffersTheHandIn)
{
    RecordingRig rig(1280, 800);
    ASSERT_TRUE(rig.Ready()) << rig.Error();
    XTestInput person(rig.xvfb.Display());
    ASSERT_TRUE(person.Connected());
    // The tutor's recordings are named by the program, in its record folder.
    fs::create_directories(m_folders.Documents() / "VELQUOR");
    TestFolder::Write(m_folders.Documents() / "VELQUOR" / "client.yol", "[OPTION]\nrecord.auto_save=1\n");

    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ProgramChild program("Inkvale", TutorSwitches(), m_folder / "first.err");
    ASSERT_TRUE(program.Spawned());
    const auto window = person.WaitForWindow("Inkvale", 60s);
    ASSERT_TRUE(window) << TestFolder::Read(m_folder / "first.err");

    // Ctrl+F1 starts the recording (on its release); a person who sees nothing happen
    // presses it again.
    bool started = false;
    for (int tries = 0; tries < 3 && !started; ++tries) {
        person.Key(XK_F1, {XK_Control_L});
        started = PollUntil([&] { return !Recording().empty(); }, 10s);
    }
    ASSERT_TRUE(started) << "Ctrl+F1 started no recording:\n" << TestFolder::Read(m_folder / "first.err");
    const fs::path recording = Recording();
    // Some seconds of lecture: the file grows as the recorder writes.
    ASSERT_TRUE(PollUntil(
        [&] {
            std::error_code error;
            return fs::file_size(recording, error) > 150000;
        },
        60s))
        << "the recording does not grow";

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
    const std::string kept = TestFolder::Read(m_folders.Local() / "Inkvale" / "handins.ini");
    EXPECT_NE(kept.find(recording.string()), std::string::npos) << kept;

    // The next start offers it as the stop button does: here, with nobody to answer (no
    // display), the question is answered No and the offer is not made again.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ProgramChild next("Inkvale", TutorSwitches(), m_folder / "next.err");
    ASSERT_TRUE(next.Spawned());
    const std::string question =
        "modal message box answered 7 without an answerer: Upload the recorded video to the assignment folder?";
    EXPECT_TRUE(PollUntil([&] { return TestFolder::Read(m_folder / "next.err").find(question) != std::string::npos; },
                          60s))
        << TestFolder::Read(m_folder / "next.err");
    EXPECT_TRUE(next.Alive());
    EXPECT_EQ(TestFolder::Read(m_folders.Local() / "Inkvale" / "handins.ini").find(recording.string()),
              std::string::npos);
    next.Terminate();
    EXPECT_EQ(next.Ending(), "exit 0");
    ::unsetenv("QT_QPA_PLATFORM");
}

}  // namespace
