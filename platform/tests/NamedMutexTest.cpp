#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/NamedMutex.h"
#include "testing/OtherAccount.h"
#include "testing/TestFolder.h"

using platform::NamedMutex;

TEST(NamedMutex, ExistsWhileHeldAndGoesWithItsHolder)
{
    TestFolder folder;
    setenv("VARSK_RUNTIME_DIR", (folder / "run").c_str(), 1);
    EXPECT_FALSE(platform::NamedMutexExists("_velquor_zepha_no_1"));
    {
        NamedMutex held;
        bool existed = true;
        ASSERT_TRUE(held.Create("_velquor_zepha_no_1", existed));
        EXPECT_FALSE(existed);
        EXPECT_TRUE(held.Owned());
        // A second creator (another open of the lock) finds it, owns nothing.
        NamedMutex second;
        ASSERT_TRUE(second.Create("_velquor_zepha_no_1", existed));
        EXPECT_TRUE(existed);
        EXPECT_FALSE(second.Owned());
        EXPECT_TRUE(platform::NamedMutexExists("_velquor_zepha_no_1"));
        EXPECT_FALSE(platform::NamedMutexExists("_other_lock"));
    }
    EXPECT_FALSE(platform::NamedMutexExists("_velquor_zepha_no_1"));

    // The folder is private to the user; names are one plain file name.
    struct stat st {};
    ASSERT_EQ(stat((folder / "run").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    NamedMutex bad;
    bool existed = false;
    EXPECT_FALSE(bad.Create("../escape", existed));
    EXPECT_FALSE(bad.Create("", existed));
    unsetenv("VARSK_RUNTIME_DIR");
}

// Another account made /tmp/varsk-<uid> first (run as root: a child becomes the person's
// account). The locks go to the account's own data folder and still find each other;
// they stay there once the name in /tmp is free again, so two programs are never split
// between folders; where neither folder can be had, nothing is locked and the reason is
// given in words.
TEST(NamedMutex, AnotherAccountsTmpFolderSendsTheLocksHome)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as two accounts";
    namespace fs = std::filesystem;
    const RuntimeFolderTakenByAnotherAccount taken;
    const uid_t person = taken.person;
    const fs::path shared = taken.path;
    TestFolder folder;
    fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::others_exec);
    const fs::path own = folder / "own";
    const fs::path others = folder / "others";
    for (const auto& [path, owner] : {std::pair{own, person}, std::pair{others, kOtherAccount}}) {
        fs::create_directory(path);
        ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
    }
    const auto makeShared = [&] { ASSERT_TRUE(taken.Take()); };
    // Runs `check` as the person, with the local data folder `local`: its failed steps.
    const auto asPerson = [&](const fs::path& local, const std::function<int()>& check) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::unsetenv("VARSK_RUNTIME_DIR");
            ::unsetenv("XDG_RUNTIME_DIR");
            ::setenv("VARSK_LOCAL_APPDATA", local.c_str(), 1);
            if (!BecomeAccount(person))
                ::_exit(100);
            ::_exit(check());
        }
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : 101;
    };
    const auto lockedAtHome = [&] {
        const std::string run = platform::NamedMutexFolder();
        if (run.rfind((own / "varsk-run-").string(), 0) != 0)
            return 1;
        NamedMutex first;
        NamedMutex second;
        bool existed = true;
        if (!first.Create("_velquor_zepha_no_1", existed) || existed || !first.Owned())
            return 2;
        if (!second.Create("_velquor_zepha_no_1", existed) || !existed || second.Owned())
            return 3;
        return fs::exists(run + "/_velquor_zepha_no_1.lock") ? 0 : 4;
    };

    makeShared();
    EXPECT_EQ(asPerson(own, lockedAtHome), 0) << "with /tmp taken";
    fs::remove(shared);
    EXPECT_EQ(asPerson(own, lockedAtHome), 0) << "with /tmp free again";
    EXPECT_FALSE(fs::exists(shared));

    makeShared();
    EXPECT_EQ(asPerson(others,
                       [&] {
                           NamedMutex lock;
                           bool existed = false;
                           if (lock.Create("_velquor_zepha_no_1", existed) || !platform::NamedMutexFolder().empty())
                               return 1;
                           const std::wstring why = platform::NamedMutexFolderProblem();
                           return why.find(L"/tmp/varsk-" + std::to_wstring(person)) != std::wstring::npos ? 0 : 2;
                       }),
              0);
    fs::remove(shared);
}

// The runtime folder counts only where no other account can move it: a folder above it
// that another account owns or may write to (not sticky), or a link of another account on
// the way, could swap it for one of theirs while a program runs, and a second program would
// then lock in another folder than the first; so could another account of this account's
// own group, where the group may write. The folder itself is this account's, 0700.
TEST(NamedMutex, ARuntimeFolderThatAnotherAccountCanMoveIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make folders of another account";
    namespace fs = std::filesystem;
    TestFolder folder;
    const auto made = [&](const char* name, mode_t mode, uid_t owner) {
        const fs::path path = folder / name;
        fs::create_directory(path);
        EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    };
    const fs::path others = made("others", 0755, kOtherAccount);
    const fs::path open = made("open", 0777, 0);
    const fs::path group = made("group", 0775, 0);  // root's group: this process's own
    const fs::path sticky = made("sticky", 01777, 0);
    const fs::path own = made("own", 0755, 0);
    fs::create_directory_symlink(own, folder / "others-link");
    ASSERT_EQ(::lchown((folder / "others-link").c_str(), kOtherAccount, kOtherAccount), 0);
    fs::create_directory_symlink(own, folder / "own-link");
    const struct {
        const char* what;
        fs::path run;
        bool kept;
    } cases[] = {
        {"below another account's folder", others / "run", false},
        {"below a folder every account may write to", open / "run", false},
        // Another account may share this account's primary group.
        {"below a folder this account's own group may write to", group / "run", false},
        {"two below another account's folder", others / "deeper" / "run", false},
        {"through another account's link", folder / "others-link" / "run", false},
        {"below a sticky folder", sticky / "run", true},
        {"below this account's folder", own / "run", true},
        {"through this account's link", folder / "own-link" / "run2", true},
    };
    for (const auto& c : cases) {
        ::setenv("VARSK_RUNTIME_DIR", c.run.c_str(), 1);
        const std::string run = platform::NamedMutexFolder();
        NamedMutex lock;
        bool existed = false;
        EXPECT_EQ(lock.Create("_velquor_zepha_no_2", existed), c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(run, c.run.string()) << c.what;
        } else {
            EXPECT_TRUE(run.empty()) << c.what << ": " << run;
            EXPECT_NE(platform::NamedMutexFolderProblem().find(c.run.wstring()), std::wstring::npos) << c.what;
        }
    }
    ::unsetenv("VARSK_RUNTIME_DIR");
}

// Without HOME this account's own folders are not known (they would fall back to a folder
// under /tmp that another account can make first): the programs are told so in words. A
// data folder below another account's folder is not this account's own either.
TEST(NamedMutex, NoHomeOrADataFolderAnotherAccountCanMoveIsSaid)
{
    namespace fs = std::filesystem;
    TestFolder folder;
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"HOME", "VARSK_LOCAL_APPDATA", "VARSK_DOCUMENTS", "XDG_DATA_HOME", "VARSK_RUNTIME_DIR"})
        if (const char* value = std::getenv(name))
            saved.emplace_back(name, value);
    const auto restore = [&] {
        for (const char* name : {"HOME", "VARSK_LOCAL_APPDATA", "VARSK_DOCUMENTS", "XDG_DATA_HOME", "VARSK_RUNTIME_DIR"})
            ::unsetenv(name);
        for (const auto& [name, value] : saved)
            ::setenv(name.c_str(), value.c_str(), 1);
    };
    ::setenv("VARSK_RUNTIME_DIR", (folder / "run").c_str(), 1);
    ::setenv("VARSK_DOCUMENTS", (folder / "documents").c_str(), 1);
    ::setenv("VARSK_LOCAL_APPDATA", (folder / "local").c_str(), 1);
    EXPECT_EQ(platform::OwnFoldersProblem(), L"") << "with every folder given";

    ::unsetenv("HOME");
    ::unsetenv("VARSK_DOCUMENTS");
    ::unsetenv("VARSK_LOCAL_APPDATA");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_NE(platform::OwnFoldersProblem().find(L"HOME is not set"), std::wstring::npos);
    ::setenv("VARSK_LOCAL_APPDATA", (folder / "local").c_str(), 1);
    EXPECT_NE(platform::OwnFoldersProblem().find(L"HOME is not set"), std::wstring::npos) << "documents not given";

    if (::geteuid() == 0) {
        ::setenv("HOME", folder.Path().c_str(), 1);
        const fs::path others = folder / "others";
        fs::create_directory(others);
        ASSERT_EQ(::chown(others.c_str(), kOtherAccount, kOtherAccount), 0);
        ::setenv("VARSK_LOCAL_APPDATA", (others / "share").c_str(), 1);
        EXPECT_NE(platform::OwnFoldersProblem().find((others / "share").wstring()), std::wstring::npos);
    }
    restore();
}
