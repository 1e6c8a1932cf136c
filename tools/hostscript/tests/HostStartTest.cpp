// The demo hosts a person opens (scripts/run opens the board, desk and writing hosts)
// keep a person's files and locks in their own folders, as the main program does. Started
// with no HOME (their folders would fall back under /tmp, where another account may have
// made /tmp/.local first) or with HOME naming another account's folder, each makes
// nothing, says why in words and ends with exit code 1.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "testing/OtherAccount.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

struct Host {
    const char* program;
    const char* who;  // how its words name it
};

constexpr Host kHosts[] = {
    {"boardhost", "The board host"},
    {"glasshost", "The desktop board host"},
    {"quillpadhost", "The writing board host"},
    {"ggbpagehost", "The geometry page host"},
    {"markscanhost", "The answer-sheet host"},
};

// Runs `program` from the test's own folder (the programs' folder) with `home` as HOME
// (none when empty) and no other variable naming a folder of the person's: what it said on
// standard error and its exit code (-1: it did not end, or crashed).
int RunHost(const std::string& program, const std::string& home, std::string& said)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "VARSK_LOCAL_APPDATA", "VARSK_DOCUMENTS", "XDG_DATA_HOME", "VARSK_RUNTIME_DIR",
                             "XDG_RUNTIME_DIR"})
        environment.remove(QString::fromLatin1(name));
    if (!home.empty())
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(home));
    // No person answers the box here: its words go to standard error as well.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProgram(QString::fromStdString((fs::current_path() / program).string()));
    process.setProcessEnvironment(environment);
    process.start();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        said = "did not end: " + process.readAllStandardError().toStdString();
        return -1;
    }
    said = process.readAllStandardError().toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

}  // namespace

TEST(HostStart, WithoutHomeEachHostSaysWhyAndEndsWithAnError)
{
    const TmpLocalOfAnotherAccount planted;
    for (const Host& host : kHosts) {
        SCOPED_TRACE(host.program);
        std::string said;
        EXPECT_EQ(RunHost(host.program, "", said), 1) << said;
        EXPECT_NE(said.find(std::string(host.who) + " cannot start: it has no folder of this account's own. HOME is "
                                                     "not set"),
                  std::string::npos)
            << said;
    }
    EXPECT_TRUE(planted.Empty()) << "something was made in /tmp/.local";
}

TEST(HostStart, WithAnotherAccountsHomeEachHostSaysWhyAndEndsWithAnError)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a folder of another account";
    TestFolder folder;
    fs::permissions(folder.Path(), fs::perms(0755));
    const fs::path home = folder / "other";
    fs::create_directories(home);
    ASSERT_EQ(::chown(home.c_str(), kOtherAccount, kOtherAccount), 0);
    fs::permissions(home, fs::perms(0777));  // open as a careless home may be: still not this account's
    for (const Host& host : kHosts) {
        SCOPED_TRACE(host.program);
        std::string said;
        EXPECT_EQ(RunHost(host.program, home.string(), said), 1) << said;
        EXPECT_NE(said.find(std::string(host.who) + " cannot start: it has no folder of this account's own. The "
                                                     "folder " +
                            (home / ".local" / "share").string() + " is in a place another account can change"),
                  std::string::npos)
            << said;
        EXPECT_TRUE(fs::is_empty(home)) << "something was made in another account's home";
    }
}
