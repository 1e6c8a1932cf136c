// The writing host's command buttons clicked on a private X server, as a person clicks
// them: without HWP editing (the board writes on manuscript paper, also when HWP mode was
// asked for and no HWP program is found) the new HWP document button is greyed and a
// click on it runs nothing, and the command itself is refused with 0 and its reason.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/TestFolder.h"
#include "testing/XTestInput.h"
#include "testing/XvfbServer.h"

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds kStepBound{60};
constexpr int kNewHwpDocument = 4;
constexpr int kSave = 3;

struct ButtonPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool enabled = false;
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

}  // namespace

TEST(QuillpadHostClick, WithoutHwpEditingTheNewHwpDocumentButtonIsGreyedAndItsCommandRefused)
{
    XvfbServer xvfb(1280, 900);
    ASSERT_TRUE(xvfb.Running());
    XTestInput person(xvfb.Display());
    ASSERT_TRUE(person.Connected());
    // The default board, and HWP mode asked for where no HWP program is found.
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, std::vector<std::string>{"--hwp"}}) {
        SCOPED_TRACE(options.empty() ? "paper" : "--hwp");
        TestFolder folder;
        std::unique_ptr<ChildProcess> host = StartHost(xvfb, folder, "init\ncommand 4\nbuttons\n", options);
        // Everything the host printed, line by line, until `wanted` starts a line.
        std::vector<std::string> said;
        const auto waitFor = [&](const std::string& wanted) {
            const auto deadline = std::chrono::steady_clock::now() + kStepBound;
            while (std::chrono::steady_clock::now() < deadline && !host->Ended()) {
                const std::string line = host->ReadLine(std::chrono::seconds(1));
                if (line.empty())
                    continue;
                said.push_back(line);
                if (line.rfind(wanted, 0) == 0)
                    return true;
            }
            return false;
        };
        const auto saidText = [&] {
            std::string text;
            for (const std::string& line : said)
                text += line + "\n";
            return text + TestFolder::Read(folder / "host.err");
        };
        ASSERT_TRUE(waitFor("button 7 ")) << saidText();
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
                buttons[number] = place;
            }
        }
        ASSERT_EQ(buttons.size(), 7u) << saidText();
        // The script's command is refused with the board's 0 and why; the export is not called.
        const std::string refused =
            "command 4 -> 0 (HWP editing is not available: the board writes on manuscript paper)";
        EXPECT_NE(saidText().find(refused), std::string::npos) << saidText();
        EXPECT_FALSE(buttons[kNewHwpDocument].enabled) << "the new HWP document button is not greyed";
        EXPECT_TRUE(buttons[kSave].enabled);

        // The person clicks the new HWP document button, then Save: once Save has answered,
        // the click before it has been handled, and it ran nothing.
        ASSERT_TRUE(person.WaitForWindow("Writing board host", kStepBound)) << "the host's window did not show";
        const auto click = [&](int number) {
            const ButtonPlace& b = buttons[number];
            person.Click(b.x + b.width / 2, b.y + b.height / 2);
        };
        said.clear();
        click(kNewHwpDocument);
        click(kSave);
        ASSERT_TRUE(waitFor("command 3 -> ")) << "the click on Save was not taken:\n" << saidText();
        EXPECT_EQ(saidText().find("command 4"), std::string::npos) << "the greyed button ran its command:\n"
                                                                   << saidText();
        host->Stop();
    }
}
