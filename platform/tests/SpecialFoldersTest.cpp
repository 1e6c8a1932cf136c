#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/SpecialFolders.h"
#include "testing/OtherAccount.h"
#include "testing/TestFolder.h"

using platform::Folder;
using platform::SpecialFolder;

TEST(SpecialFolders, EnvironmentOverridesEachFolder)
{
    struct { const char* var; Folder folder; } cases[] = {
        {"VARSK_LOCAL_APPDATA", Folder::LocalAppData}, {"VARSK_DOCUMENTS", Folder::Documents},
        {"VARSK_COMMON_APPDATA", Folder::CommonAppData}, {"VARSK_COMMON_APPDATA", Folder::CommonSettings},
        {"VARSK_TEMP", Folder::Temp},
        {"VARSK_PROGRAM_DIR", Folder::Program}, {"VARSK_PROGRAM_FILES", Folder::ProgramFiles},
    };
    for (const auto& c : cases) {
        const char* old = std::getenv(c.var);
        const std::string saved = old ? old : "";
        setenv(c.var, "/tmp/override/", 1);
        EXPECT_EQ(SpecialFolder(c.folder), "/tmp/override") << c.var;
        if (old) setenv(c.var, saved.c_str(), 1); else unsetenv(c.var);
    }
}

TEST(SpecialFolders, ProgramFolderIsTheExecutablesFolder)
{
    unsetenv("VARSK_PROGRAM_DIR");
    EXPECT_FALSE(SpecialFolder(Folder::Program).empty());
    EXPECT_EQ(SpecialFolder(Folder::Program), platform::MovableProgramFolder());
}

// The machine's shared data folder as the install step leaves it (root's, 0755): a person
// reads the install's shared settings there, though they may not write it; what the run
// writes for every account goes to the person's own data folder instead. A shared folder
// another account holds is no install's: the person's own serves for both.
TEST(SpecialFolders, APersonReadsTheInstallsSharedSettingsAndWritesApart)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as another account";
    namespace fs = std::filesystem;
    TestFolder folder;
    fs::permissions(folder.Path(), fs::perms(0755));
    const fs::path machine = folder / "varsk";
    fs::create_directories(machine);
    fs::permissions(machine, fs::perms(0755));
    TestFolder::Write(machine / "Inkvale.ini", "[SERVER]\nSitePort=7001\n");
    const fs::path others = folder / "others";
    fs::create_directories(others);
    ASSERT_EQ(::chown(others.c_str(), kOtherAccount, kOtherAccount), 0);
    constexpr uid_t kPerson = 40125;
    const fs::path local = folder / "local";
    fs::create_directories(local);
    ASSERT_EQ(::chown(local.c_str(), kPerson, kPerson), 0);
    // As the person, with the machine's shared folder `shared`: 0 when the settings are
    // read from `settings` and the shared writes go to their own folder.
    const auto asPerson = [&](const fs::path& shared, const fs::path& settings) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::unsetenv("VARSK_COMMON_APPDATA");
            ::setenv("VARSK_LOCAL_APPDATA", local.c_str(), 1);
            platform::SetMachineSharedFolderForTests(shared.string());
            if (!BecomeAccount(kPerson))
                ::_exit(100);
            if (SpecialFolder(Folder::CommonSettings) != settings.string())
                ::_exit(1);
            ::_exit(SpecialFolder(Folder::CommonAppData) == local.string() ? 0 : 2);
        }
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : 101;
    };
    EXPECT_EQ(asPerson(machine, machine), 0) << "root's 0755 shared folder";
    EXPECT_EQ(asPerson(others, local), 0) << "another account's shared folder";
    EXPECT_EQ(asPerson(folder / "missing", local), 0) << "no shared folder";
    // Root, who may write it, reads and writes it.
    const char* saved = std::getenv("VARSK_COMMON_APPDATA");
    const std::string savedValue = saved ? saved : "";
    ::unsetenv("VARSK_COMMON_APPDATA");
    platform::SetMachineSharedFolderForTests(machine.string());
    EXPECT_EQ(SpecialFolder(Folder::CommonSettings), machine.string());
    EXPECT_EQ(SpecialFolder(Folder::CommonAppData), machine.string());
    platform::SetMachineSharedFolderForTests({});
    if (saved)
        ::setenv("VARSK_COMMON_APPDATA", savedValue.c_str(), 1);
}
