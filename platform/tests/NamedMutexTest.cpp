#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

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
