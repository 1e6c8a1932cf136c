// The inkvale-config program run as a user runs it: the record it prints, and the
// client.yol it writes with --save (equal to the shell's golden file, no password).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/OtherAccount.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int exitCode;
    std::string output;
};

// Runs the program from the program folder with the given arguments (no quoting needed).
ToolRun RunTool(const std::string& arguments)
{
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "inkvale-config";
    FILE* pipe = ::popen((program.string() + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe)
        return {-1, ""};
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string Golden(const fs::path& documents)
{
    const char* source = std::getenv("SUITE_SOURCE_DIR");
    std::string text = TestFolder::Read(fs::path(source ? source : ".") / "inkvale/shell/tests/golden/client.yol");
    const std::string placeholder = "@DOCUMENTS@";
    if (const auto at = text.find(placeholder); at != std::string::npos)
        text.replace(at, placeholder.size(), documents.string());
    return text;
}

class InkvaleConfigTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(documents);
        ::setenv("VARSK_DOCUMENTS", documents.c_str(), 1);
        ::setenv("VARSK_COMMON_APPDATA", (folder / "common").c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("VARSK_DOCUMENTS");
        ::unsetenv("VARSK_COMMON_APPDATA");
    }

    TestFolder folder;
    fs::path documents = folder / "documents";
};

}  // namespace

TEST_F(InkvaleConfigTool, PrintsTheRecordAndSavesTheGoldenFile)
{
    const ToolRun run = RunTool("/uid:Kim /SIP:10.1.1.1 /MQN:5 --save");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("storage:           10.1.1.1:10445\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("task:              question task\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("user id:           Kim (given)\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("password:          ********\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("kim"), std::string::npos) << "the password shows: " << run.output;

    const fs::path file = documents / "client.yol";
    EXPECT_NE(run.output.find("saved:             " + file.string()), std::string::npos) << run.output;
    std::string text = TestFolder::Read(file);
    std::erase(text, '\r');
    EXPECT_EQ(text, Golden(documents));
    EXPECT_EQ(text.find("=kim"), std::string::npos);
    EXPECT_EQ(text.find("autoPass"), std::string::npos);
}

TEST_F(InkvaleConfigTool, WithoutSaveWritesNothing)
{
    const ToolRun run = RunTool("/XSK:VELQUOR /MQN:7 /PID:Demo");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("task:              site question task\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("password:          (none)\n"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(documents / "Demo"));
}

TEST_F(InkvaleConfigTool, FileThatCannotBeWrittenFails)
{
    // A folder where the file should be: the save fails and says so.
    fs::create_directories(documents / "Demo/client.yol");
    const ToolRun run = RunTool("/PID:Demo --save");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("could not write"), std::string::npos) << run.output;
}

// Without HOME the person's own folders are not known (they would fall back under /tmp,
// where another account may have made /tmp/.local first): the save says why, makes
// nothing and ends with exit code 1.
TEST_F(InkvaleConfigTool, WithoutHomeTheSaveSaysWhyAndMakesNothing)
{
    const TmpLocalOfAnotherAccount planted;
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    for (const char* name : {"HOME", "VARSK_DOCUMENTS", "VARSK_LOCAL_APPDATA", "XDG_DATA_HOME"})
        ::unsetenv(name);
    const ToolRun run = RunTool("/PID:Demo --save");
    if (home)
        ::setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("inkvale-config cannot start: it has no folder of this account's own. HOME is not set"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(planted.Empty()) << "something was made in /tmp/.local";
    EXPECT_FALSE(fs::exists("/tmp/Documents/Demo")) << "the save went under /tmp";
}

// A value with a line break cannot add a line to the report: the break is written out
// and the one "server:" line is the program's own.
TEST_F(InkvaleConfigTool, ControlCharactersInValuesAreWrittenOut)
{
    const ToolRun run = RunTool("'/ALS:Kim\nserver:            6.6.6.6:1' '/UID:a\tb\033[2J' /SIP:10.1.1.1 /MSP:7000");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("user name:         Kim\\nserver:            6.6.6.6:1\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("user id:           a\\tb\\x1b[2J (given)\n"), std::string::npos) << run.output;
    std::size_t serverLines = 0;
    for (std::size_t at = run.output.find("\nserver:"); at != std::string::npos; at = run.output.find("\nserver:", at + 1))
        ++serverLines;
    EXPECT_EQ(serverLines, 1u) << run.output;
    EXPECT_NE(run.output.find("\nserver:            10.1.1.1:7000\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\033'), std::string::npos) << run.output;
}
