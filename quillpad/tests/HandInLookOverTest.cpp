// The writing board's start looks over the user's hand-in folder on the file server
// (what a cut swap of any computer left set aside). A server that answers late holds
// neither the start nor the look past its bound: the look runs beside the start, its
// window on the heap and hidden, with no event loop of its own, and the board's close
// ends it where it is. Its own program: a look that ended counts for the whole run
// (CutHandInRepair::RanThisRun), so no other board start of these tests may come first.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/Clock.h"
#include "platform/SessionTimings.h"
#include "quillpad/HandInRepairDlg.h"
#include "quillpad/tests/QuillpadTestSupport.h"
#include "testing/LoopbackPeer.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr char kStudent[] = "DocFiles/_WRITING_/t01/Kim(kim)_kim";
constexpr char kSetAside[] = ".~part-earlier";

// A file server that greets, logs the user in, and answers a listing only after 90 s
// (longer than the look's whole bound), with a command log.
FtpServer::Options LateListing(const TestFolder& folder)
{
    FtpServer::Options options;
    options.replyDelayMs = 90000;
    options.slowCommands = "MLSD,LIST,NLST";
    options.commandLog = folder / "commands.log";
    return options;
}

bool ListingAsked(const FtpServer& server)
{
    return server.CommandsSeen("MLSD") + server.CommandsSeen("LIST") + server.CommandsSeen("NLST") > 0;
}

// Moves the process's steady clock for one scope (what the look's bound is measured on).
class SteadyOffsetScope {
public:
    explicit SteadyOffsetScope(std::chrono::milliseconds offset) { platform::SetSteadyOffset(offset); }
    ~SteadyOffsetScope() { platform::SetSteadyOffset(0ms); }
    SteadyOffsetScope(const SteadyOffsetScope&) = delete;
    SteadyOffsetScope& operator=(const SteadyOffsetScope&) = delete;
};

std::chrono::milliseconds LookBound()
{
    return std::chrono::milliseconds(platform::GetSessionTimings().handInLookOverMs);
}

}  // namespace

// A server that greets and then sits on the listing of the hand-in folder for 90 s, and
// one that takes the connection and never greets: the look returns at once to the start
// that asked for it, shows nothing, and ends by itself once its bound has passed (the
// steady clock moved past it here, while the server still sits on the request), its
// session with it; nothing on the server changed.
TEST(HandInLookOver, ASlowServerHoldsNoStartAndTheLookNoLongerThanItsBound)
{
    for (const bool greets : {true, false}) {
        SCOPED_TRACE(greets ? "greets, lists after 90 s" : "never greets");
        QuillpadSettingsScope settings;
        BoardAnswers answers;
        TestFolder folder;
        FtpServer server(LateListing(folder));
        ASSERT_TRUE(server.Running()) << server.Error();
        FileServerAccount account(server);
        fs::create_directories((server.Root() / kStudent) / kSetAside);
        LoopbackPeer silent;
        const TransferServer address{L"127.0.0.1", greets ? server.Port() : static_cast<int>(silent.Port())};

        auto look = std::make_unique<CHandInRepairDlg>(nullptr, address, TransferLayout{4133, 4134});
        std::optional<bool> told;
        look->StartUnseen([&told](bool ok) { told = ok; });
        EXPECT_FALSE(look->Ended()) << "the look ended before its server was asked";
        ASSERT_TRUE(PumpUntil([&] { return greets ? ListingAsked(server) : silent.Accept(0ms); }, 20s))
            << "the look never reached its server";
        EXPECT_FALSE(told.has_value()) << "the look ended before its bound";
        EXPECT_FALSE(look->isVisible());
        {
            const SteadyOffsetScope past(LookBound() + 1s);
            EXPECT_TRUE(PumpUntil([&] { return told.has_value(); }, 10s)) << "the look outlived its bound";
        }
        EXPECT_EQ(told, std::optional<bool>(false));
        EXPECT_TRUE(look->Ended());
        EXPECT_FALSE(look->isVisible());
        EXPECT_TRUE(answers.boxes.empty());
        EXPECT_TRUE(fs::exists((server.Root() / kStudent) / kSetAside)) << "the look changed the folder past its bound";
    }
}

// The board's start with a server that sits on its listing: the start returns while the
// look still waits on the server, and the board is usable at once (a new essay opens).
// The board's close then deletes the look's owner while the look waits: it ends where
// it is, without a crash (under AddressSanitizer: nothing touched after it went), and no
// event of its session reaches it afterwards. A start after it looks again; a command of
// the person's for the file server ends that look first.
TEST(HandInLookOver, TheBoardStartsBesideItsLookAndItsCloseEndsTheLookWhereItIs)
{
    QuillpadSettingsScope settings;
    BoardAnswers answers;
    TestFolder folder;
    FtpServer server(LateListing(folder));
    ASSERT_TRUE(server.Running()) << server.Error();
    FileServerAccount account(server);
    Quillpad().fileServerAddress = server.HostW();
    Quillpad().fileServerPort = server.Port();
    fs::create_directories((server.Root() / kStudent) / kSetAside);
    ControlScript script;
    sheetwell::SetControlFactory([&script] { return std::make_unique<RecordingHwpControl>(script); });

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start == 1 ? "first start" : "start after the close");
        BoardHost host;
        QUILLPAD_SetWtringBoardType(kBoardTypePaper);
        const int listingsBefore = server.CommandsSeen("MLSD") + server.CommandsSeen("LIST");
        ASSERT_EQ(host.Initialize(), 1);
        ASSERT_NE(TheBoardContainer(), nullptr);
        EXPECT_TRUE(TheBoardContainer()->LookOverRuns()) << "the start waited for the look to end";
        if (start == 1) {
            answers.essays.push_back({L"첫 글", 0});
            EXPECT_EQ(QUILLPAD_DocControlCommand(WRITING_TOOL_NEW_ESSAY, nullptr), 1);
        }
        ASSERT_TRUE(PumpUntil(
            [&] { return server.CommandsSeen("MLSD") + server.CommandsSeen("LIST") > listingsBefore; }, 20s))
            << "the look never asked for the listing";
        EXPECT_TRUE(TheBoardContainer()->LookOverRuns());
        if (start == 2) {
            // A command of the person's for the file server (a save, here with nothing
            // open, which only says so) ends the look where it is first, so that the
            // board never has two sessions at work in the folder.
            EXPECT_EQ(QUILLPAD_DocControlCommand(WRITING_TOOL_SAVE, nullptr), 0);
            EXPECT_FALSE(TheBoardContainer()->LookOverRuns()) << "the look ran on beside the person's command";
        }
        EXPECT_EQ(QUILLPAD_Finalize(), 1);
        EXPECT_EQ(TheBoardContainer(), nullptr);
        // What the kit's thread still had on its way is delivered now, to nothing.
        PumpUntil([] { return false; }, 500ms);
        EXPECT_TRUE(fs::exists((server.Root() / kStudent) / kSetAside));
    }
    EXPECT_EQ(answers.boxes.size(), 1u) << "only the save's word that nothing is open";
    sheetwell::SetControlFactory({});
}

// A start with a cut hand-in on record here puts it right in a box shown at once, as a
// modal. With a server that sits on its listing the box ends by itself once the whole
// work's bound has passed (the steady clock moved past it here), or at once when the
// person closes it (Esc); either way what is left stays for the next session, and the
// folder is as it was.
TEST(HandInLookOver, TheBoxOfARepairEndsAtItsBoundOrWhenThePersonClosesIt)
{
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed by the person" : "its bound passed");
        QuillpadSettingsScope settings;
        BoardAnswers answers;
        TestFolder folder;
        FtpServer server(LateListing(folder));
        ASSERT_TRUE(server.Running()) << server.Error();
        FileServerAccount account(server);
        fs::create_directories(server.Root() / kStudent / kSetAside);
        CHandInRepairDlg dialog(nullptr, {server.HostW(), server.Port()}, TransferLayout{4133, 4134});
        bool shownWhileWaiting = false;
        bool endedBeforeItsBound = false;
        bool ended = false;
        answers.script = [&](QDialog& shown) {
            ASSERT_TRUE(PumpUntil([&] { return ListingAsked(server); }, 20s)) << "the repair never reached its server";
            shownWhileWaiting = shown.isVisible();
            endedBeforeItsBound = !shown.isVisible();
            if (closed) {
                shown.reject();
                ended = PumpUntil([&] { return !shown.isVisible(); }, 10s);
                return;
            }
            const SteadyOffsetScope past(LookBound() + 1s);
            ended = PumpUntil([&] { return !shown.isVisible(); }, 10s);
        };
        EXPECT_FALSE(dialog.Run());
        EXPECT_TRUE(shownWhileWaiting) << "the box was not shown while its server kept it waiting";
        EXPECT_FALSE(endedBeforeItsBound);
        EXPECT_TRUE(ended) << (closed ? "the box did not end when closed" : "the box outlived its bound");
        EXPECT_TRUE(fs::exists(server.Root() / kStudent / kSetAside));
        EXPECT_TRUE(answers.boxes.empty());
    }
}
