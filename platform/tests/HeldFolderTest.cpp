// Held work folders and the clearing of what a killed holder left, on real folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/HeldFolder.h"
#include "testing/OtherAccount.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "work-";

}  // namespace

// A clearing takes only this account's unheld folders of the prefix: a folder held
// exclusively or shared by a live holder stays, as do a link of that name (and what it
// points at), another name and another account's folder; the callback sees each folder
// before it goes. A held folder goes with Remove and with its holder's end.
TEST(HeldFolder, AClearingTakesOnlyThisAccountsUnheldFoldersOfThePrefix)
{
    TestFolder t;
    const fs::path parent = t / "parent";
    fs::create_directories(parent);
    fs::create_directories(t / "target");
    TestFolder::Write(t / "target" / "keep", "x");
    fs::create_directory_symlink(t / "target", parent / "work-link01");
    const bool otherAccount = ::geteuid() == 0;
    struct Case {
        const char* name;
        bool folder;  // else a file of that name
        bool stays;
    };
    const Case left[] = {
        {"work-dead01", true, false},         // a killed holder's
        {"work-deadfile", false, true},       // no folder
        {"other-dead02", true, true},         // another name
        {"work-theirs", true, otherAccount},  // another account's (only root can make one)
    };
    for (const Case& c : left) {
        if (!c.folder) {
            TestFolder::Write(parent / c.name, "x");
            continue;
        }
        fs::create_directories(parent / c.name / "in");
        TestFolder::Write(parent / c.name / "in" / "doc", "x");
    }
    if (otherAccount)
        ASSERT_EQ(::chown((parent / "work-theirs").c_str(), kOtherAccount, kOtherAccount), 0);

    std::vector<fs::path> seen;
    fs::path sharedPath;
    {
        platform::HeldFolder exclusive(parent, kPrefix, platform::FolderHold::Exclusive, L"test");
        platform::HeldFolder shared(parent, kPrefix, platform::FolderHold::Shared, L"test");
        ASSERT_FALSE(exclusive.Path().empty());
        ASSERT_FALSE(shared.Path().empty());
        for (const auto* held : {&exclusive, &shared}) {
            EXPECT_EQ(held->Path().parent_path(), parent);
            EXPECT_EQ(held->Path().filename().string().rfind(kPrefix, 0), 0u) << held->Path();
            struct stat st{};
            ASSERT_EQ(::lstat(held->Path().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u) << held->Path();
            TestFolder::Write(held->Path() / "doc", "x");
        }

        platform::ClearUnheldFolders(parent, kPrefix, L"test", [&](const fs::path& p) { seen.push_back(p); });
        EXPECT_TRUE(fs::exists(exclusive.Path() / "doc")) << "an exclusively held folder was cleared";
        EXPECT_TRUE(fs::exists(shared.Path() / "doc")) << "a folder held shared was cleared";
        for (const Case& c : left)
            EXPECT_EQ(fs::exists(parent / c.name), c.stays) << c.name;
        EXPECT_TRUE(fs::is_symlink(parent / "work-link01"));
        EXPECT_TRUE(fs::exists(t / "target" / "keep")) << "a link was followed";
        EXPECT_EQ(seen, std::vector<fs::path>{parent / "work-dead01"});

        const fs::path removed = exclusive.Path();
        exclusive.Remove();
        EXPECT_TRUE(exclusive.Path().empty());
        EXPECT_FALSE(fs::exists(removed));
        sharedPath = shared.Path();
    }
    EXPECT_FALSE(fs::exists(sharedPath)) << "a holder that ended left its folder";
}

// A holder that ends without removing (as a killed one) leaves its folder unheld: the
// next clearing takes it, with its callback, whether it was held shared or exclusively.
TEST(HeldFolder, AFolderLeftUnheldIsClearedWithItsCallback)
{
    TestFolder t;
    for (const auto hold : {platform::FolderHold::Exclusive, platform::FolderHold::Shared}) {
        fs::path left;
        const pid_t child = ::fork();
        if (child == 0) {
            platform::HeldFolder folder(t.Path(), kPrefix, hold, L"test");
            if (folder.Path().empty())
                ::_exit(2);
            TestFolder::Write(folder.Path() / "doc", "x");
            ::_exit(0);  // killed: no destructor runs
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (const auto& entry : fs::directory_iterator(t.Path()))
            left = entry.path();
        ASSERT_FALSE(left.empty());
        std::vector<fs::path> seen;
        platform::ClearUnheldFolders(t.Path(), kPrefix, L"test", [&](const fs::path& p) { seen.push_back(p); });
        EXPECT_FALSE(fs::exists(left));
        EXPECT_EQ(seen, std::vector<fs::path>{left});
    }
}
