// The launcher starts the file itself with the switch line's pieces as arguments: an
// open quote runs to the end, and shell syntax in a parameter stays text.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/ProgramLaunch.h"
#include "platform/TextCodec.h"
#include "testing/TestFolder.h"

namespace {

bool WaitForFile(const std::filesystem::path& file)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(ProgramLaunchTest, AnOpenQuoteRunsToTheEndAndShellSyntaxStaysText)
{
    EXPECT_EQ(platform::ProgramArguments(L"/p", L"/A:\"x y\" /NUF:\"\\a b\\c\\"),
              (std::vector<std::wstring>{L"/p", L"/A:x y", L"/NUF:\\a b\\c\\"}));

    TestFolder folder;
    const std::wstring target = platform::FromUtf8((folder / "a b; touch x").string());
    ASSERT_TRUE(platform::StartDetached(L"/usr/bin/touch", (L"\"" + target).c_str()));
    EXPECT_TRUE(WaitForFile(folder / "a b; touch x"));
    EXPECT_FALSE(std::filesystem::exists(folder / "x"));
    EXPECT_FALSE(std::filesystem::exists("x"));
}

TEST(ProgramLaunchTest, AMissingProgramIsNotStarted)
{
    EXPECT_FALSE(platform::StartDetached(L"/nonexistent/program", L""));
    EXPECT_FALSE(platform::StartDetached(nullptr, L""));
    EXPECT_EQ(platform::SpawnProgram({}), -1);
}

}  // namespace
