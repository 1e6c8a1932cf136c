// The folder chain of wide paths, on real folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/FileOps.h"
#include "platform/TextCodec.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;
using platform::CreateDirectoryChain;

namespace {

std::wstring WidePath(const fs::path& path) { return platform::FromUtf8(path.string()); }

}  // namespace

TEST(CreateDirectoryChain, MakesMissingParentsWithinTenAttempts)
{
    TestFolder folder;
    const struct {
        const char* path;
        BOOL result;
        const char* deepestMade;  // the deepest folder that exists afterwards
    } cases[] = {
        {"", TRUE, ""},                                      // exists: one attempt
        {"a/b/c", TRUE, "a/b/c"},                            // three missing levels
        {"d/e/f/g/h", TRUE, "d/e/f/g/h"},                    // five missing: nine attempts
        {"i/j/k/l/m/n", FALSE, "i/j/k/l/m"},                 // six missing: the first five stay
        {"p/q/", TRUE, "p/q"},                               // a trailing slash
    };
    for (const auto& c : cases) {
        const fs::path target = folder.Path() / c.path;
        EXPECT_EQ(CreateDirectoryChain(WidePath(target).c_str()), c.result) << c.path;
        EXPECT_TRUE(fs::is_directory(folder.Path() / c.deepestMade)) << c.path;
    }
    EXPECT_FALSE(fs::exists(folder / "i/j/k/l/m/n"));
    EXPECT_TRUE(CreateDirectoryChain(WidePath(folder / "i/j/k/l/m/n").c_str())) << "one level more now";

    TestFolder::Write(folder / "file", "x");
    EXPECT_FALSE(CreateDirectoryChain(WidePath(folder / "file").c_str())) << "a file is not a folder";
    EXPECT_FALSE(CreateDirectoryChain(WidePath(folder / "file/sub").c_str()));
    EXPECT_FALSE(CreateDirectoryChain(nullptr));
    EXPECT_FALSE(CreateDirectoryChain(L""));
    const std::wstring tooLong = WidePath(folder.Path()) + L"/" + std::wstring(MAX_PATH, L'x');
    EXPECT_FALSE(CreateDirectoryChain(tooLong.c_str()));
    if (geteuid() != 0) {
        fs::create_directory(folder / "locked");
        chmod((folder / "locked").c_str(), 0500);
        EXPECT_FALSE(CreateDirectoryChain(WidePath(folder / "locked/x/y").c_str())) << "access denied";
        chmod((folder / "locked").c_str(), 0700);
    }
}
