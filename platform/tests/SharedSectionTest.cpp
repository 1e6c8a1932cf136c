#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/SharedSection.h"
#include "testing/TestFolder.h"

namespace {

class SharedSectionTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("VARSK_RUNTIME_DIR", (m_folder / "run").c_str(), 1); }
    void TearDown() override { ::unsetenv("VARSK_RUNTIME_DIR"); }
    TestFolder m_folder;
};

TEST_F(SharedSectionTest, TwoOpenersOfOneNameShareTheBytesAcrossProcesses)
{
    platform::SharedSection first;
    bool existed = true;
    ASSERT_EQ(first.Open("SECTION01", 4096, existed), platform::SharedSection::Result::Mapped);
    EXPECT_FALSE(existed);
    EXPECT_EQ(first.Size(), 4096u);
    EXPECT_EQ(first.Data()[4095], 0);

    // A child process writes through its own mapping; the parent sees the bytes.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::SharedSection mine;
        bool had = false;
        const bool ok = mine.Open("SECTION01", 4096, had) == platform::SharedSection::Result::Mapped && had;
        if (ok)
            std::memcpy(mine.Data() + 100, "frame", 5);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(std::memcmp(first.Data() + 100, "frame", 5), 0);

    platform::SharedSection other;
    EXPECT_EQ(other.Open("SECTION02", 16, existed), platform::SharedSection::Result::Mapped);
    EXPECT_FALSE(existed);
    EXPECT_EQ(other.Data()[0], 0);
}

TEST_F(SharedSectionTest, NamesThatLeaveTheFolderOrAnEmptySizeAreRefused)
{
    platform::SharedSection section;
    bool existed = false;
    for (const char* bad : {"", "..", "a/b", "../escape"})
        EXPECT_EQ(section.Open(bad, 16, existed), platform::SharedSection::Result::CannotCreate) << bad;
    EXPECT_EQ(section.Open("SECTION03", 0, existed), platform::SharedSection::Result::CannotCreate);
    EXPECT_FALSE(section.Mapped());
}

}  // namespace
