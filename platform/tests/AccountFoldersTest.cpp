// Which folders another account can change: one rule for a folder no other account can
// move, and for a folder every account's runs share or else the person's own.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/AccountFolders.h"
#include "testing/OtherAccount.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kPerson = 40124;  // an account no file here belongs to

// A folder `name` in `root`, of `owner` and its group `group`, with `mode`.
fs::path Made(const fs::path& root, const std::string& name, mode_t mode, uid_t owner, gid_t group)
{
    const fs::path path = root / name;
    fs::create_directories(path);
    EXPECT_EQ(::chown(path.c_str(), owner, group), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
    return path;
}

}  // namespace

// Each form of the folders above a path, as the person or root alone trusts them. A folder
// its group may write counts as movable also where the group is the person's own (two
// accounts may share one primary group); a sticky folder lets no one move another's entry.
TEST(AccountFolders, WhoCanMoveAFolderByOneRule)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make folders of other accounts";
    TestFolder root;
    fs::permissions(root.Path(), fs::perms(0755));
    const fs::path own = Made(root.Path(), "own", 0700, kPerson, kPerson);
    fs::create_directory_symlink(own, root / "own-link");
    ASSERT_EQ(::lchown((root / "own-link").c_str(), kPerson, kPerson), 0);
    fs::create_directory_symlink(own, root / "others-link");
    ASSERT_EQ(::lchown((root / "others-link").c_str(), kOtherAccount, kOtherAccount), 0);
    Made(root.Path(), "file-holder", 0755, 0, 0);
    TestFolder::Write(root / "file-holder" / "file", "x");
    const struct {
        const char* form;
        fs::path path;
        std::optional<uid_t> account;
        bool unmoved;
        const char* why;  // a part of the reason; empty: none
    } kCases[] = {
        {"below root's folder", Made(root.Path(), "root", 0755, 0, 0) / "run", kPerson, true, ""},
        {"a file in root's folder", root / "file-holder" / "file", kPerson, true, ""},
        {"below a file in root's folder (it cannot be there)", root / "file-holder" / "file" / "run", kPerson, true,
         ""},
        {"the person's own folder", own, kPerson, true, ""},
        {"two below the person's own, not there yet", own / "a" / "b", kPerson, true, ""},
        {"the person's own folder, root alone trusted", own, std::nullopt, false, "belongs to account 40124, not root"},
        {"below another account's folder", Made(root.Path(), "others", 0755, kOtherAccount, kOtherAccount) / "run",
         kPerson, false, "belongs to account 65534, neither root nor account 40124"},
        {"below root's folder every account may write", Made(root.Path(), "open", 0777, 0, 0) / "run", kPerson, false,
         "may be written by other accounts and is not sticky"},
        {"below the person's folder their own group may write",
         Made(root.Path(), "group", 0770, kPerson, kPerson) / "run", kPerson, false, "may be written by other accounts"},
        {"the folder itself open to its group", Made(root.Path(), "itself", 0775, kPerson, kPerson), kPerson, false,
         "may be written by other accounts"},
        {"below a sticky folder every account may write", Made(root.Path(), "sticky", 01777, 0, 0) / "run", kPerson,
         true, ""},
        {"below a sticky folder its group may write", Made(root.Path(), "sticky-group", 01770, 0, kPerson) / "run",
         kPerson, true, ""},
        {"through the person's link", root / "own-link" / "run", kPerson, true, ""},
        {"through another account's link", root / "others-link" / "run", kPerson, false,
         "is a link of account 65534"},
        {"no full path", "relative/run", kPerson, false, "is no full path"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.form);
        std::string why;
        EXPECT_EQ(platform::NoOtherAccountMoves(c.path.string(), c.account, why), c.unmoved) << why;
        if (*c.why)
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        else
            EXPECT_EQ(why, "");
    }
    // Two real accounts of one primary group: the other moves what the group may write.
    const fs::path group = Made(root.Path(), "shared-group", 0770, kPerson, kPerson);
    Made(group, "run", 0700, kPerson, kPerson);
    const std::string from = (group / "run").string(), to = (group / "theirs").string();
    const pid_t child = ::fork();
    if (child == 0) {
        // The other account, of the person's primary group.
        const bool become = ::setgroups(0, nullptr) == 0 && ::setresgid(kPerson, kPerson, kPerson) == 0 &&
                            ::setresuid(kOtherAccount, kOtherAccount, kOtherAccount) == 0;
        ::_exit(!become ? 2 : ::rename(from.c_str(), to.c_str()) == 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2);
    const bool moved = WEXITSTATUS(status) == 1;
    EXPECT_TRUE(moved) << "another account of the group could not move the folder: the case shows nothing";
}

// uid 0 is root only in the machine's own user namespace: in one the person made, the
// person is uid 0 and counts as no root.
TEST(AccountFolders, UidZeroInAPersonsOwnUserNamespaceIsNoRoot)
{
    EXPECT_EQ(platform::InMachineUserNamespace(), TestFolder::Read("/proc/self/uid_map").find("4294967295") !=
                                                      std::string::npos);
    if (!platform::InMachineUserNamespace())
        GTEST_SKIP() << "the tests run in a user namespace of their own";
    EXPECT_TRUE(platform::IsMachineRoot(0));
    EXPECT_FALSE(platform::IsMachineRoot(kPerson));
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another account";
    TestFolder folder;
    fs::permissions(folder.Path(), fs::perms(0755));
    const fs::path own = Made(folder.Path(), "own", 0700, kPerson, kPerson);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        // As the person: a user namespace of their own, where they are uid 0.
        char answer = 'x';
        struct stat st{};
        if (BecomeAccountInOwnUserNamespace(kPerson) && ::stat(own.c_str(), &st) == 0 && st.st_uid == 0)
            answer = platform::IsMachineRoot(0) || platform::InMachineUserNamespace() ? 'r' : 'n';
        [[maybe_unused]] const ssize_t written = ::write(pipe[1], &answer, 1);
        ::_exit(0);
    }
    ::close(pipe[1]);
    char answer = '?';
    ASSERT_EQ(::read(pipe[0], &answer, 1), 1);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_NE(answer, 'x') << "no user namespace of the person's own could be made";
    EXPECT_EQ(answer, 'n') << "uid 0 of the person's own user namespace counted as root";
}

// The folder every account's runs share: made sticky for every account, used where no
// other account can move it and this account may write it; else the person's own, 0700.
TEST(AccountFolders, ASharedStickyFolderOrElseThePersonsOwn)
{
    TestFolder folder;
    const std::string home = (folder / "home").string();
    const std::string own = (folder / "home" / "own").string();
    const std::optional<std::string> savedHome = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME"))
                                                                     : std::nullopt;
    ::setenv("HOME", home.c_str(), 1);
    const auto modeOf = [](const fs::path& path) {
        struct stat st{};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    // Missing: made, open to every account and sticky.
    const fs::path common = folder / "common" / "Shared";
    platform::SharedOrOwn use = platform::SharedOrOwnFolder(common.string(), own);
    EXPECT_TRUE(use.shared) << use.why;
    EXPECT_EQ(use.folder, common.string());
    EXPECT_EQ(modeOf(common), 01777u);
    // One of this account's with another mode is shared again.
    fs::permissions(common, fs::perms(0755));
    EXPECT_TRUE(platform::SharedOrOwnFolder(common.string(), own).shared);
    EXPECT_EQ(modeOf(common), 01777u);

    struct Case {
        const char* form;
        std::function<fs::path()> make;  // the shared folder
        bool asRootOnly;
    };
    const Case kCases[] = {
        {"a link at the shared folder's name",
         [&] {
             fs::create_directories(folder / "elsewhere");
             fs::create_directory_symlink(folder / "elsewhere", folder / "link");
             return folder / "link";
         },
         false},
        {"a file at its name", [&] { TestFolder::Write(folder / "file", "x"); return folder / "file"; }, false},
        {"below a file", [&] { return folder / "file" / "Shared"; }, false},
        {"in the person's own folder", [&] { return folder / "home" / "common" / "Shared"; }, false},
        {"another account's, open to all without the sticky bit",
         [&] { return Made(folder.Path(), "others", 0777, kOtherAccount, kOtherAccount); }, true},
        {"another account's, sticky", [&] { return Made(folder.Path(), "others-sticky", 01777, kOtherAccount, kOtherAccount); },
         true},
        {"below another account's folder",
         [&] { return Made(folder.Path(), "others-above", 0755, kOtherAccount, kOtherAccount) / "Shared"; }, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.form);
        if (c.asRootOnly && ::geteuid() != 0)
            continue;
        const fs::path shared = c.make();
        fs::remove_all(own);
        use = platform::SharedOrOwnFolder(shared.string(), own);
        EXPECT_FALSE(use.shared);
        EXPECT_EQ(use.folder, own) << use.why;
        EXPECT_FALSE(use.why.empty());
        EXPECT_EQ(modeOf(own), 0700u);
    }
    EXPECT_TRUE(fs::is_empty(folder / "elsewhere")) << "something was made through the link";
    EXPECT_FALSE(fs::exists(folder / "home" / "common")) << "a shared folder was made in the person's own";

    // Root's folder with 0755, as an install leaves one: not the person's to write in.
    if (::geteuid() == 0) {
        const fs::path install = Made(folder.Path(), "install", 0755, 0, 0);
        fs::permissions(folder.Path(), fs::perms(0755));
        fs::permissions(home, fs::perms(0755));
        const std::string ownOfPerson = (folder / "home" / "person").string();
        Made(home, "person", 0700, kPerson, kPerson);
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            char answer = 'x';
            if (BecomeAccount(kPerson)) {
                const platform::SharedOrOwn personal = platform::SharedOrOwnFolder(install.string(), ownOfPerson);
                answer = personal.shared ? 's' : personal.folder == ownOfPerson ? 'o' : 'n';
            }
            [[maybe_unused]] const ssize_t written = ::write(pipe[1], &answer, 1);
            ::_exit(0);
        }
        ::close(pipe[1]);
        char answer = '?';
        EXPECT_EQ(::read(pipe[0], &answer, 1), 1);
        ::close(pipe[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(answer, 'o') << "root's 0755 folder was taken as shared, or the person's own was not used";
    }

    // Neither: said.
    TestFolder::Write(folder / "home" / "blocked", "x");
    use = platform::SharedOrOwnFolder((folder / "file" / "Shared").string(), (folder / "home" / "blocked").string());
    EXPECT_EQ(use.folder, "");
    EXPECT_NE(use.why.find((folder / "home" / "blocked").string() + " is not a folder"), std::string::npos)
        << use.why;
    if (savedHome)
        ::setenv("HOME", savedHome->c_str(), 1);
    else
        ::unsetenv("HOME");
}
