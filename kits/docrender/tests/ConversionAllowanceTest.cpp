// Where the conversions' allowance keeps its ledgers: the shared folder the install step
// makes for every user, and the user's own folder where there is none.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kits/docrender/ConversionAllowance.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (m_old.empty())
            ::unsetenv(m_name);
        else
            ::setenv(m_name, m_old.c_str(), 1);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::string m_old;
};

// The install step, run as the test runs; its exit status and what it said.
int InstallShared(const TestFolder& folder, std::string& said)
{
    const fs::path out = folder / "install.out";
    const std::string command = "/bin/bash '" + std::string(std::getenv("SUITE_SOURCE_DIR")) +
                                "/scripts/install-shared' >'" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    said = TestFolder::Read(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// The install step makes the shared data folder and in it the ledgers' folder, root's (or
// its runner's), writable by every user and sticky; run again it changes nothing. The
// conversions then keep their ledgers there and make shares in it.
TEST(ConversionAllowanceFolder, TheInstallStepMakesTheLedgersFolderForEveryUser)
{
    TestFolder folder;
    const fs::path shared = folder / "var" / "varsk";
    const ScopedVariable common("VARSK_COMMON_APPDATA", shared.string());
    const ScopedVariable local("VARSK_LOCAL_APPDATA", (folder / "local").string());
    std::string said;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(InstallShared(folder, said), 0) << said;
        struct stat st{};
        ASSERT_EQ(::lstat((shared / "ConversionAllowance").c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 01777u);
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
    EXPECT_EQ(docrender::AllowanceLedgerFolder(), (shared / "ConversionAllowance").string());
    fs::create_directories(folder / "disk");
    const docrender::ConversionShare share((folder / "disk").string());
    EXPECT_TRUE(share.Open()) << share.LedgerTrouble();
    EXPECT_FALSE(fs::is_empty(shared / "ConversionAllowance"));
    EXPECT_FALSE(fs::exists(folder / "local" / "ConversionAllowance"));
}

// A ledgers' folder that is no folder (a link another user made) is left as it is and
// named by the install step; the conversions refuse nothing for it: they count alone in
// the person's own folder, and make nothing through the link.
TEST(ConversionAllowanceFolder, ALinkAtTheLedgersFolderIsNamedAndNotFollowed)
{
    TestFolder folder;
    const fs::path shared = folder / "shared";
    fs::create_directories(shared);
    fs::create_directories(folder / "elsewhere");
    fs::create_directory_symlink(folder / "elsewhere", shared / "ConversionAllowance");
    const ScopedVariable common("VARSK_COMMON_APPDATA", shared.string());
    const ScopedVariable local("VARSK_LOCAL_APPDATA", (folder / "local").string());
    std::string said;
    EXPECT_EQ(InstallShared(folder, said), 1);
    EXPECT_NE(said.find((shared / "ConversionAllowance").string() + " is not a folder"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(shared / "ConversionAllowance" / "x"));
    fs::create_directories(folder / "disk");
    const docrender::ConversionShare share((folder / "disk").string());
    EXPECT_TRUE(share.Open()) << share.LedgerTrouble();
    EXPECT_TRUE(fs::is_empty(folder / "elsewhere")) << "a ledger was made through the link";
    EXPECT_FALSE(fs::is_empty(folder / "local" / "ConversionAllowance"));
}

// Where the shared data folder lies in the person's own (the computer has none, and the
// person's data folder stands in for it), the ledgers' folder is the person's own and
// theirs alone: 0700, its files 0600, whatever a shared one would be; one an older program
// made open to every account there is narrowed.
TEST(ConversionAllowanceFolder, InThePersonsOwnFolderTheLedgersAreTheirsAlone)
{
    TestFolder folder;
    const fs::path local = folder / "local";
    const ScopedVariable localData("VARSK_LOCAL_APPDATA", local.string());
    const ScopedVariable home("HOME", (folder / "home").string());
    fs::create_directories(folder / "disk");
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "left open to every account by an older program" : "made new");
        for (const fs::path& common : {local, folder / "home" / ".config" / "varsk"}) {
            SCOPED_TRACE(common.string());
            const ScopedVariable shared("VARSK_COMMON_APPDATA", common.string());
            std::error_code error;
            fs::remove_all(local / "ConversionAllowance", error);
            if (older) {
                fs::create_directories(local / "ConversionAllowance");
                fs::permissions(local / "ConversionAllowance", fs::perms(01777));
                TestFolder::Write(local / "ConversionAllowance" / "disk-1", "");
                fs::permissions(local / "ConversionAllowance" / "disk-1", fs::perms(0666));
            }
            EXPECT_EQ(docrender::AllowanceLedgerFolder(), (local / "ConversionAllowance").string());
            EXPECT_EQ(docrender::OwnLedgerFolder(), (local / "ConversionAllowance").string());
            {
                docrender::ConversionShare share((folder / "disk").string());
                ASSERT_TRUE(share.Open()) << share.LedgerTrouble();
                EXPECT_TRUE(share.Take(1000));
            }
            EXPECT_FALSE(common != local && fs::exists(common / "ConversionAllowance"))
                << "a ledgers' folder for every account was made in the person's own";
            struct stat st{};
            ASSERT_EQ(::lstat((local / "ConversionAllowance").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u);
            for (const auto& entry : fs::directory_iterator(local / "ConversionAllowance")) {
                if (entry.path().filename() == "disk-1")
                    continue;  // a ledger of no disk here: no share opens it
                ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0600u) << entry.path();
            }
        }
    }
}

// Without the shared folder, where this user cannot make it, the conversions keep their
// ledgers in the user's own data folder (and the log says that they count alone).
TEST(ConversionAllowanceFolder, WithoutASharedFolderToMakeTheUsersOwnHoldsTheLedgers)
{
    TestFolder folder;
    TestFolder::Write(folder / "file", "not a folder");
    const ScopedVariable common("VARSK_COMMON_APPDATA", (folder / "file" / "shared").string());
    const ScopedVariable local("VARSK_LOCAL_APPDATA", (folder / "local").string());
    EXPECT_EQ(docrender::AllowanceLedgerFolder(), (folder / "local" / "ConversionAllowance").string());
    fs::create_directories(folder / "disk");
    const docrender::ConversionShare share((folder / "disk").string());
    EXPECT_TRUE(share.Open()) << share.LedgerTrouble();
    EXPECT_FALSE(fs::is_empty(folder / "local" / "ConversionAllowance"));
}
