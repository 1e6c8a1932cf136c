// The writing host's command buttons clicked on a private X server, as a person clicks
// them: without HWP editing (the board writes on manuscript paper, also when HWP mode was
// asked for and no HWP program is found) both HWP document buttons (new and open) are
// greyed with the reason as their tooltip and a click on them runs nothing, and their
// commands are refused with 0 and the reason. Save with no essay open answers 0 and says
// there is nothing to save.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kits/ftpclient/FtpClient.h"
#include "platform/TextCodec.h"
#include "testing/ChildProcess.h"
#include "testing/FileServerAccount.h"
#include "testing/FtpServer.h"
#include "testing/TestFolder.h"
#include "testing/XTestInput.h"
#include "testing/XvfbServer.h"

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds kStepBound{60};
constexpr int kNewHwpDocument = 4;
constexpr int kOpenHwpDocument = 5;
constexpr int kSave = 3;
constexpr int kSubmit = 6;
constexpr int kSubmitAll = 7;
constexpr const char* kNoHwpEditing = "HWP editing is not available: the board writes on manuscript paper";

struct ButtonPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool enabled = false;
    std::string tooltip;
};

// The host on the private server, running `script` and staying; its output is read by line.
std::unique_ptr<ChildProcess> StartHost(const XvfbServer& xvfb, const TestFolder& folder, const std::string& script,
                                        const std::vector<std::string>& options)
{
    const fs::path file = folder / "script.txt";
    std::ofstream(file) << script;
    const char* display = std::getenv("DISPLAY");
    const std::string displayBefore = display ? display : "";
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string platformBefore = platform ? platform : "";
    ::setenv("VARSK_LOCAL_APPDATA", folder.Path().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    xvfb.UseInThisProcess();
    std::vector<std::string> args{(fs::current_path() / "quillpadhost").string(), "--storage",
                                  (folder / "store").string()};
    args.insert(args.end(), options.begin(), options.end());
    for (const char* arg : {"--script", file.c_str(), "--stay"})
        args.emplace_back(arg);
    auto host = std::make_unique<ChildProcess>(args, folder / "host.err");
    const auto restore = [](const char* name, const char* before, const std::string& value) {
        if (before)
            ::setenv(name, value.c_str(), 1);
        else
            ::unsetenv(name);
    };
    restore("DISPLAY", display, displayBefore);
    restore("QT_QPA_PLATFORM", platform, platformBefore);
    ::unsetenv("VARSK_LOCAL_APPDATA");
    return host;
}

// What the host printed, line by line, as it is read; its error output beside it.
class HostOutput {
public:
    HostOutput(ChildProcess& host, fs::path errors) : m_host(host), m_errors(std::move(errors)) {}

    // Reads lines until one starts with `wanted`; false when none did within the step bound
    // or the host ended.
    bool WaitFor(const std::string& wanted)
    {
        const auto deadline = std::chrono::steady_clock::now() + kStepBound;
        while (std::chrono::steady_clock::now() < deadline && !m_host.Ended()) {
            const std::string line = m_host.ReadLine(std::chrono::seconds(1));
            if (line.empty())
                continue;
            said.push_back(line);
            if (line.rfind(wanted, 0) == 0)
                return true;
        }
        return false;
    }

    // The lines read, then the host's error output.
    std::string Text() const
    {
        std::string text;
        for (const std::string& line : said)
            text += line + "\n";
        return text + TestFolder::Read(m_errors);
    }

    std::vector<std::string> said;

private:
    ChildProcess& m_host;
    fs::path m_errors;
};

struct CancelPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The Cancel the host said a box shows ("dialog TITLE cancel X Y WIDTH HEIGHT").
std::optional<CancelPlace> CancelOf(const std::string& line)
{
    const auto at = line.find(" cancel ");
    CancelPlace place;
    std::istringstream in(at == std::string::npos ? std::string() : line.substr(at + 8));
    if (!(in >> place.x >> place.y >> place.width >> place.height))
        return std::nullopt;
    return place;
}

std::vector<std::string> ServerOptions(const FtpServer& server, const std::string& deadlineMs)
{
    return {"--server", "127.0.0.1", std::to_string(server.Port()), "--user", "kim", "Kim", "--owner", "t01",
            "--deadline", deadlineMs};
}

}  // namespace

TEST(QuillpadHostClick, WithoutHwpEditingTheHwpButtonsAreGreyedAndTheirCommandsAndAnEmptySaveRefused)
{
    XvfbServer xvfb(1280, 900);
    ASSERT_TRUE(xvfb.Running());
    XTestInput person(xvfb.Display());
    ASSERT_TRUE(person.Connected());
    // The default board, and HWP mode asked for where no HWP program is found.
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, std::vector<std::string>{"--hwp"}}) {
        SCOPED_TRACE(options.empty() ? "paper" : "--hwp");
        TestFolder folder;
        std::unique_ptr<ChildProcess> host = StartHost(xvfb, folder, "init\ncommand 4\ncommand 5\nbuttons\n", options);
        HostOutput output(*host, folder / "host.err");
        std::vector<std::string>& said = output.said;
        ASSERT_TRUE(output.WaitFor("button 7 ")) << output.Text();
        std::map<int, ButtonPlace> buttons;
        for (const std::string& line : said) {
            std::istringstream in(line);
            std::string word;
            int number = 0;
            ButtonPlace place;
            int enabled = 0;
            if (in >> word >> number >> place.x >> place.y >> place.width >> place.height >> enabled &&
                word == "button") {
                place.enabled = enabled != 0;
                std::getline(in >> std::ws, place.tooltip);
                buttons[number] = place;
            }
        }
        ASSERT_EQ(buttons.size(), 7u) << output.Text();
        // The script's commands are refused with the board's 0 and why; the export is not
        // called (it would prompt for a file and refuse it with a box).
        for (const int command : {kNewHwpDocument, kOpenHwpDocument}) {
            const std::string refused = "command " + std::to_string(command) + " -> 0 (" + kNoHwpEditing + ")";
            EXPECT_NE(output.Text().find(refused), std::string::npos) << output.Text();
            EXPECT_FALSE(buttons[command].enabled) << "button " << command << " is not greyed";
            EXPECT_EQ(buttons[command].tooltip, kNoHwpEditing) << "button " << command;
        }
        EXPECT_EQ(output.Text().find("box:"), std::string::npos) << "a refused command reached the board:\n"
                                                              << output.Text();
        EXPECT_TRUE(buttons[kSave].enabled);
        EXPECT_EQ(buttons[kSave].tooltip, "");

        // The person clicks both HWP document buttons, then Save: once Save has answered,
        // the clicks before it have been handled, and they ran nothing. No essay is open:
        // Save answers 0 and says there is nothing to save.
        ASSERT_TRUE(person.WaitForWindow("Writing board host", kStepBound)) << "the host's window did not show";
        const auto click = [&](int number) {
            const ButtonPlace& b = buttons[number];
            person.Click(b.x + b.width / 2, b.y + b.height / 2);
        };
        said.clear();
        click(kNewHwpDocument);
        click(kOpenHwpDocument);
        click(kSave);
        ASSERT_TRUE(output.WaitFor("command 3 -> ")) << "the click on Save was not taken:\n" << output.Text();
        EXPECT_EQ(said.back(), "command 3 -> 0") << output.Text();
        EXPECT_NE(output.Text().find("box: 저장할 논술자료가 없습니다."), std::string::npos) << output.Text();
        for (const char* command : {"command 4", "command 5"})
            EXPECT_EQ(output.Text().find(command), std::string::npos) << "a greyed button ran its command:\n"
                                                                   << output.Text();
        // Submit and submit all with no essay open hand in nothing: each says so and
        // answers 0.
        for (const int command : {kSubmit, kSubmitAll}) {
            said.clear();
            click(command);
            const std::string answered = "command " + std::to_string(command) + " -> ";
            ASSERT_TRUE(output.WaitFor(answered)) << "the click was not taken:\n" << output.Text();
            EXPECT_EQ(said.back(), answered + "0") << output.Text();
            EXPECT_NE(output.Text().find("box: 제출할 논술자료가 없습니다."), std::string::npos) << output.Text();
        }
        host->Stop();
    }
}

// "모두 제출" (submit all) with an essay open on the manuscript paper hands in nothing:
// the click says so (and what became of the essay) and answers 0.
TEST(QuillpadHostClick, SubmitAllOnThePaperSaysItHandedInNothing)
{
    XvfbServer xvfb(1280, 900);
    ASSERT_TRUE(xvfb.Running());
    XTestInput person(xvfb.Display());
    ASSERT_TRUE(person.Connected());
    TestFolder folder;
    std::unique_ptr<ChildProcess> host = StartHost(xvfb, folder, "init\nnew Essay 1\ntype 원고지의 글\nbuttons\n", {});
    HostOutput output(*host, folder / "host.err");
    std::vector<std::string>& said = output.said;
    ASSERT_TRUE(output.WaitFor("button 7 ")) << output.Text();
    std::istringstream in(said.back());
    std::string word;
    int number = 0;
    ButtonPlace place;
    ASSERT_TRUE(in >> word >> number >> place.x >> place.y >> place.width >> place.height);
    ASSERT_TRUE(person.WaitForWindow("Writing board host", kStepBound)) << "the host's window did not show";
    said.clear();
    person.Click(place.x + place.width / 2, place.y + place.height / 2);
    ASSERT_TRUE(output.WaitFor("command 7 -> ")) << "the click was not taken:\n" << output.Text();
    EXPECT_EQ(said.back(), "command 7 -> 0") << output.Text();
    EXPECT_NE(output.Text().find("box: 원고지의 논술은 [모두 제출]로 제출하지 않습니다: 아무것도 제출하지 않았습니다."),
              std::string::npos)
        << output.Text();
    EXPECT_NE(output.Text().find("(Essay_1.rtf)"), std::string::npos) << output.Text();
    host->Stop();
}

// The host's window fits the screen it opens on: all of it on a 1024 x 768 screen, its
// buttons where a person can click them.
TEST(QuillpadHostClick, TheWindowFitsA1024By768Screen)
{
    XvfbServer xvfb(1024, 768);
    ASSERT_TRUE(xvfb.Running());
    XTestInput person(xvfb.Display());
    ASSERT_TRUE(person.Connected());
    TestFolder folder;
    std::unique_ptr<ChildProcess> host = StartHost(xvfb, folder, "init\nwindow\nbuttons\n", {});
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + kStepBound;
    while (std::chrono::steady_clock::now() < deadline && !host->Ended() && said.find("button 7 ") == std::string::npos)
        said += host->ReadLine(std::chrono::seconds(1)) + "\n";
    ASSERT_NE(said.find("button 7 "), std::string::npos) << said << TestFolder::Read(folder / "host.err");
    std::istringstream lines(said);
    int x = -1, y = -1, width = 0, height = 0, screenWidth = 0, screenHeight = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string word;
        std::string screen;
        int clientWidth = 0;
        int clientHeight = 0;
        std::string client;
        if (in >> word && word == "window")
            in >> x >> y >> width >> height >> client >> clientWidth >> clientHeight >> screen >> screenWidth >>
                screenHeight;
        ButtonPlace b;
        int number = 0;
        std::istringstream button(line);
        if (button >> word >> number >> b.x >> b.y >> b.width >> b.height && word == "button") {
            EXPECT_GE(b.x, 0) << line;
            EXPECT_LE(b.x + b.width, 1024) << line;
            EXPECT_LE(b.y + b.height, 768) << line;
        }
    }
    EXPECT_EQ(screenWidth, 1024) << said;
    EXPECT_EQ(screenHeight, 768) << said;
    EXPECT_GE(x, 0) << said;
    EXPECT_GE(y, 0) << said;
    EXPECT_LE(x + width, 1024) << said;
    EXPECT_LE(y + height, 768) << said;
    host->Stop();
}

// The boxes a person waits in against a file server that answers late show a Cancel,
// and a click on it, as a person clicks, ends each at once and leaves everything as it
// was. A Save: the box says what it does and for how long at most; the command answers
// 0, the box after it says the essay stays on this computer, the essay's file and its
// place on the kept list are as they were, and the server stored nothing (its bound, far
// off here, did not end it). A start with a cut hand-in on record: the board starts, and
// the record stays for the next start.
TEST(QuillpadHostClick, TheBoxesOfALateServerEndAtTheirCancelAndKeepEverything)
{
    XvfbServer xvfb(1280, 900);
    ASSERT_TRUE(xvfb.Running());
    XTestInput person(xvfb.Display());
    ASSERT_TRUE(person.Connected());
    const std::string student = "\\DocFiles\\_WRITING_\\t01\\Kim(kim)_kim\\";
    const struct {
        const char* box;
        const char* script;
        const char* slowCommands;
        bool cutHandIn;       // a cut hand-in's journal is on record
        const char* answer;   // the line that ends the script's step
    } cases[] = {
        {"논술자료 저장", "init\nnew Late 1\ntype 늦은 서버 옆에서 쓴 글\ncommand 3\n", "LIST,MLSD,NLST", false,
         "command 3 -> 0"},
        {"논술 제출 정리", "init\n", "LIST,MLSD,NLST,RNFR,RNTO,RMD,MKD,CWD", true, "init -> 1"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.box);
        FtpServer::Options late;
        late.replyDelayMs = 300000;
        late.slowCommands = each.slowCommands;
        FtpServer server(late);
        ASSERT_TRUE(server.Running()) << server.Error();
        FileServerAccount account(server);
        TestFolder folder;
        const fs::path work = folder / "store" / "Quillpad" / "100";
        const fs::path journal = work / "hand-ins" / "cut.journal";
        if (each.cutHandIn) {
            fs::create_directories(journal.parent_path());
            fs::permissions(work, fs::perms::owner_all);
            TestFolder::Write(journal, "hand-in journal 1\nserver 127.0.0.1:" + std::to_string(server.Port()) +
                                           "\nuser kim\nsubmission " + student + "Essay_1_kim\npages " + student +
                                           platform::ToUtf8(kits::NewFtpPartName()) + "\nearlier " + student +
                                           platform::ToUtf8(kits::FtpSetAsideName(L"Essay_1_kim")) +
                                           "\nlock 0123456789abcdef\nstage swap\n");
        }
        std::unique_ptr<ChildProcess> host = StartHost(xvfb, folder, each.script, ServerOptions(server, "600000"));
        HostOutput output(*host, folder / "host.err");
        ASSERT_TRUE(output.WaitFor(std::string("dialog ") + each.box + " cancel ")) << output.Text();
        const std::optional<CancelPlace> cancel = CancelOf(output.said.back());
        ASSERT_TRUE(cancel) << output.said.back();
        ASSERT_TRUE(person.WaitForWindow(each.box, kStepBound)) << "the box did not show";
        person.Click(cancel->x + cancel->width / 2, cancel->y + cancel->height / 2);
        const std::string answered = std::string(each.answer).substr(0, std::string(each.answer).size() - 1);
        ASSERT_TRUE(output.WaitFor(answered)) << "the click on Cancel did not end the box:\n" << output.Text();
        EXPECT_EQ(output.said.back(), each.answer) << output.Text();
        if (each.cutHandIn) {
            EXPECT_TRUE(fs::exists(journal)) << "the record of the cut hand-in went";
        } else {
            EXPECT_NE(output.Text().find("box: 논술자료를 서버에 저장하지 않고 그만두었습니다."), std::string::npos)
                << output.Text();
            const std::string essay = TestFolder::Read(work / "WritingTemp" / "kim" / "Late_1.rtf");
            EXPECT_NE(essay.find("\\rtf"), std::string::npos) << "the essay's file is not there";
            EXPECT_NE(TestFolder::Read(work / "unsent-essays.txt").find("Late_1.rtf"), std::string::npos);
            EXPECT_FALSE(fs::exists(server.Root() / "DocFiles/_WRITING_TEMP_/kim/Late_1.rtf_kim"));
        }
        host->Stop();
    }
}

// A hand-in against a file server that takes its pages' folders late: its box says what
// it waits for, its bound and what its Cancel leaves. Clicked, as a person clicks, its
// Cancel ends it at once; left alone, it ends at its bound (short here). Either way the
// command answers 0, the box after it says what became of the essay and of the hand-ins,
// the essay's file is as it was, and the server shows no hand-in of the essay: what the
// hand-in had sent lies only under a hidden name, and its record stays on this computer
// for the next start, which takes away what it had made there.
TEST(QuillpadHostClick, AHandInOfALateServerEndsAtItsCancelOrItsBoundAndHandsInNothing)
{
    XvfbServer xvfb(1280, 900);
    ASSERT_TRUE(xvfb.Running());
    XTestInput person(xvfb.Display());
    ASSERT_TRUE(person.Connected());
    const char* box = "논술자료 제출";
    const struct {
        const char* how;
        bool click;  // Cancel clicked
        bool esc;    // Esc pressed in the box
        const char* deadlineMs;
        const char* said;
    } cases[] = {
        {"Cancel clicked", true, false, "600000", "box: 논술자료를 제출하지 않고 그만두었습니다."},
        {"Esc pressed", false, true, "600000", "box: 논술자료를 제출하지 않고 그만두었습니다."},
        {"past its bound", false, false, "3000",
         "box: 논술자료 제출 실패: 서버가 3초 안에 제출을 끝내지 않아 그만두었습니다."},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.how);
        FtpServer server;
        ASSERT_TRUE(server.Running()) << server.Error();
        FileServerAccount account(server);
        TestFolder folder;
        const fs::path work = folder / "store" / "Quillpad" / "100";
        const fs::path essayFile = work / "WritingTemp" / "kim" / "Late_1.rtf";
        const fs::path student = server.Root() / "DocFiles/_WRITING_/t01/Kim(kim)_kim";
        {
            std::unique_ptr<ChildProcess> host = StartHost(
                xvfb, folder, "init\nnew Late 1\ntype 늦은 서버 옆에서 쓴 글\ncommand 3\n", ServerOptions(server, "60000"));
            HostOutput output(*host, folder / "host.err");
            ASSERT_TRUE(output.WaitFor("command 3 -> ")) << output.Text();
            ASSERT_EQ(output.said.back(), "command 3 -> 1") << output.Text();
            host->Stop();
        }
        const std::string essay = TestFolder::Read(essayFile);
        ASSERT_NE(essay.find("\\rtf"), std::string::npos) << "the essay's file is not there";

        // The same store through a server that answers every MKD 300 s late.
        FtpServer::Options lateOptions;
        lateOptions.root = server.Root();
        lateOptions.replyDelayMs = 300000;
        lateOptions.slowCommands = "MKD";
        lateOptions.commandLog = folder / "late.log";
        FtpServer late(lateOptions);
        ASSERT_TRUE(late.Running()) << late.Error();
        std::vector<std::string> options = ServerOptions(late, "60000");
        options.insert(options.end(), {"--hand-in-deadline", each.deadlineMs});
        std::unique_ptr<ChildProcess> host = StartHost(xvfb, folder, "init\nopen-server 0\ncommand 6\n", options);
        HostOutput output(*host, folder / "host.err");
        ASSERT_TRUE(output.WaitFor(std::string("dialog ") + box + " cancel ")) << output.Text();
        if (each.click || each.esc) {
            const std::optional<CancelPlace> cancel = CancelOf(output.said.back());
            // Clicked once the hand-in waits on the server's late answer.
            const auto waitUntil = std::chrono::steady_clock::now() + kStepBound;
            while (late.CommandsSeen("MKD ") == 0 && std::chrono::steady_clock::now() < waitUntil && !host->Ended())
                if (const std::string line = host->ReadLine(std::chrono::milliseconds(100)); !line.empty())
                    output.said.push_back(line);
            ASSERT_GT(late.CommandsSeen("MKD "), 0) << "the hand-in did not come to the server:\n" << output.Text();
            ASSERT_TRUE(cancel) << output.said.back();
            ASSERT_TRUE(person.WaitForWindow(box, kStepBound)) << "the box did not show";
            if (each.click)
                person.Click(cancel->x + cancel->width / 2, cancel->y + cancel->height / 2);
            else  // into the box beside its Cancel, as a person takes it up, then Esc
                person.Click(cancel->x - 60, cancel->y + cancel->height / 2), person.Key(XK_Escape);
        }
        ASSERT_TRUE(output.WaitFor("command 6 -> ")) << "the hand-in's box did not end:\n" << output.Text();
        EXPECT_EQ(output.said.back(), "command 6 -> 0") << output.Text();
        const std::string text = output.Text();
        EXPECT_NE(text.find(each.said), std::string::npos) << text;
        EXPECT_NE(text.find("글은 이 컴퓨터에 그대로 있습니다."), std::string::npos) << text;
        EXPECT_NE(text.find("이전에 낸 논술자료는 그대로입니다."), std::string::npos) << text;
        // Past its bound, the page's store it stopped says what it waited on.
        EXPECT_EQ(text.find("파일 서버에서 일어난 일: ") != std::string::npos, !each.click && !each.esc) << text;
        host->Stop();
        EXPECT_EQ(TestFolder::Read(essayFile), essay) << "the essay's file changed";
        EXPECT_FALSE(fs::exists(student / "Late_1_kim")) << "a hand-in of the essay is on the server";
        EXPECT_GT(late.CommandsSeen("MKD "), 0) << "the hand-in did not wait on the server:\n"
                                                << TestFolder::Read(folder / "late.log");
        EXPECT_EQ(late.CommandsSeen("RNTO"), 0) << "the hand-in went on after it ended";
        // The record of what it had begun stays for the next start's repair.
        bool recorded = false;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(work / "hand-ins", ec))
            recorded = recorded || entry.path().extension() == ".journal";
        EXPECT_TRUE(recorded) << "the hand-in left no record of what it had begun";
    }
}

// A Save held by the lock of its draft's name that a store on another computer left:
// at its bound the box after it gives the file server kit's own words, which name the
// lock and the time it is taken over; a Save the person clicks after that time stores
// the essay (the lock's bound counted from this computer's first sight of it, across
// tries).
TEST(QuillpadHostClick, ASaveHeldByALockLeftElsewhereSaysTheLockAndALaterSaveGoesThrough)
{
    XvfbServer xvfb(1280, 900);
    ASSERT_TRUE(xvfb.Running());
    XTestInput person(xvfb.Display());
    ASSERT_TRUE(person.Connected());
    FtpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    FileServerAccount account(server);
    TestFolder folder;
    const fs::path drafts = server.Root() / "DocFiles/_WRITING_TEMP_/kim";
    const std::string lock = platform::ToUtf8(kits::FtpLockName(L"Locked_1.rtf_kim"));
    fs::create_directories(drafts / lock);
    TestFolder::Write(drafts / lock / "mark", "0123456789abcdef 10000 1\n");
    std::unique_ptr<ChildProcess> host =
        StartHost(xvfb, folder, "init\nnew Locked 1\ntype 잠긴 이름 옆에서 쓴 글\ncommand 3\nbuttons\n",
                  ServerOptions(server, "4000"));
    HostOutput output(*host, folder / "host.err");
    ASSERT_TRUE(output.WaitFor("command 3 -> ")) << output.Text();
    EXPECT_EQ(output.said.back(), "command 3 -> 0") << output.Text();
    ASSERT_TRUE(output.WaitFor("button 7 ")) << output.Text();
    const std::string text = output.Text();
    EXPECT_NE(text.find("box: 논술자료 저장 실패: 서버가 4초 안에"), std::string::npos) << text;
    const std::string named =
        "the name /DocFiles/_WRITING_TEMP_/kim/Locked_1.rtf_kim is locked by another store: its lock "
        "/DocFiles/_WRITING_TEMP_/kim/" + lock;
    EXPECT_NE(text.find(named), std::string::npos) << text;
    EXPECT_NE(text.find("뒤에 다시 [저장]하거나 제출하면 잠금을 넘겨받아 저장합니다."), std::string::npos) << text;
    const auto at = text.find("it is taken over at ");
    ASSERT_NE(at, std::string::npos) << text;
    std::tm when{};
    ASSERT_NE(::strptime(text.c_str() + at + 20, "%Y-%m-%d %H:%M:%S", &when), nullptr) << text;
    when.tm_isdst = -1;
    const std::time_t takenOver = std::mktime(&when);
    EXPECT_FALSE(fs::exists(drafts / "Locked_1.rtf_kim")) << "stored under another's lock";

    // Save, clicked as a person clicks once the time the box named has passed.
    ButtonPlace save;
    for (const std::string& line : output.said) {
        std::istringstream in(line);
        std::string word;
        int number = 0;
        ButtonPlace place;
        if (in >> word >> number >> place.x >> place.y >> place.width >> place.height && word == "button" &&
            number == kSave)
            save = place;
    }
    ASSERT_GT(save.width, 0) << text;
    while (std::time(nullptr) <= takenOver && !host->Ended())
        if (const std::string line = host->ReadLine(std::chrono::milliseconds(200)); !line.empty())
            output.said.push_back(line);
    ASSERT_TRUE(person.WaitForWindow("Writing board host", kStepBound)) << "the host's window did not show";
    output.said.clear();
    person.Click(save.x + save.width / 2, save.y + save.height / 2);
    ASSERT_TRUE(output.WaitFor("command 3 -> ")) << "the click on Save was not taken:\n" << output.Text();
    EXPECT_EQ(output.said.back(), "command 3 -> 1") << output.Text();
    EXPECT_NE(TestFolder::Read(drafts / "Locked_1.rtf_kim").find("\\rtf"), std::string::npos) << output.Text();
    EXPECT_FALSE(fs::exists(drafts / lock)) << "the lock stayed";
    host->Stop();
}
