#pragma once
// What the tests of a disk's allowance share (DiskAllowanceTest.cpp, DiskLedgerFilesTest.cpp,
// DiskRecordListingTest.cpp): a fixture with a ledgers' folder and the share program, and
// a process of another account that holds a file's bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/DiskAllowance.h"
#include "platform/SpecialFolders.h"
#include "testing/ChildProcess.h"
#include "testing/LedgerLock.h"
#include "testing/OtherAccount.h"
#include "testing/TestFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::DiskAllowance;
using platform::DiskLedger;

constexpr auto kLineWait = std::chrono::seconds(30);

class DiskAllowanceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Disk());
        fs::create_directories(m_folder / "other");
        // A share that does not fit is refused at once unless a test lets it wait.
        ::setenv("VARSK_ALLOWANCE_WAIT_MS", "0", 1);
    }
    void TearDown() override
    {
        ::unsetenv("VARSK_ALLOWANCE_WAIT_MS");
        ::unsetenv("VARSK_ALLOWANCE_LOCK_MS");
    }

    fs::path Ledgers() const { return m_folder / "ledgers"; }
    // The ledgers' folder of this user's own, where its shares count alone.
    fs::path Own() const { return m_folder / "own" / "ledgers"; }
    fs::path Disk() const { return m_folder / "disk"; }
    fs::path LedgerFile() const
    {
        struct stat st{};
        EXPECT_EQ(::stat(Disk().c_str(), &st), 0);
        return Ledgers() / ("disk-" + std::to_string(st.st_dev));
    }

    // A share of this process whose allowance, when it opens, is `measured` bytes.
    std::unique_ptr<DiskAllowance> Share(std::uint64_t measured, const fs::path& folder = {},
                                         platform::LedgerTrouble* trouble = nullptr) const
    {
        return DiskAllowance::Open(Ledgers().string(), (folder.empty() ? Disk() : folder).string(),
                                   platform::DiskMeasure{measured, 0}, trouble);
    }

    // A share as a program opens one: in the shared folder, or alone in its own where that
    // cannot be used.
    std::unique_ptr<DiskAllowance> OwnShare(std::uint64_t measured, platform::LedgerTrouble* trouble = nullptr) const
    {
        return DiskAllowance::Open(Ledgers().string(), Disk().string(), platform::DiskMeasure{measured, 0}, trouble,
                                   Own().string());
    }

    // The share program (DiskAllowanceShare.cpp) with these steps, measuring `measured`
    // bytes; as the user `uid` when given, for the disk of `folder` when given.
    std::unique_ptr<ChildProcess> Program(std::vector<std::string> steps, int uid = -1,
                                          const fs::path& folder = {}, std::uint64_t measured = 5000) const
    {
        std::vector<std::string> args = AsUser(uid);
        args.insert(args.end(), {ShareProgram(uid).string(), "open", Ledgers().string(),
                                 (folder.empty() ? Disk() : folder).string(), std::to_string(measured)});
        args.insert(args.end(), steps.begin(), steps.end());
        return std::make_unique<ChildProcess>(std::move(args));
    }
    // The share program for the user `uid`. Another user may not reach the build folder
    // (a checkout in a folder of root's own), so that user runs a copy that lies beside
    // the library it loads ($ORIGIN) in a folder every user reaches.
    fs::path ShareProgram(int uid) const
    {
        const fs::path built = platform::MovableProgramFolder();
        if (uid < 0)
            return built / "disk_allowance_share";
        const fs::path copies = m_folder / "programs";
        if (!fs::exists(copies)) {
            fs::create_directories(copies);
            for (const char* name : {"disk_allowance_share", "libplatform.so"})
                fs::copy_file(built / name, copies / name);
            fs::permissions(m_folder.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec,
                            fs::perm_options::add);
            fs::permissions(copies, fs::perms(0755));
        }
        return copies / "disk_allowance_share";
    }
    static std::vector<std::string> AsUser(int uid)
    {
        if (uid < 0)
            return {};
        return {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid),
                "--clear-groups"};
    }

    // The next `count` lines a program printed, in the order it printed them.
    static std::vector<std::string> Lines(ChildProcess& program, std::size_t count)
    {
        std::vector<std::string> lines;
        while (lines.size() < count) {
            std::string line = program.ReadLine(kLineWait);
            if (line.empty())
                break;
            lines.push_back(std::move(line));
        }
        return lines;
    }

    TestFolder m_folder;
};

// Waits until the process `pid` (not a child of this one) is gone or a zombie.
bool Gone(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::kill(pid, 0) != 0 || TestFolder::Read("/proc/" + std::to_string(pid) + "/stat").find(") Z ") !=
                                       std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Waits until the program ends by itself.
bool Ends(ChildProcess& program)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!program.Ended()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A process of another account ("nobody") that writes `text` into the file `path` (made
// for it, with `mode`, when `make`), locks the bytes `bytes` of it (for writing, or for
// reading with the file opened for reading only) and holds them until it is dropped.
struct HeldByOtherAccount {
    struct Plan {
        fs::path path;
        std::string text;  // written when not empty
        std::vector<off_t> bytes;
        bool make = false;
        mode_t mode = 0644;
        bool reading = false;
    };
    explicit HeldByOtherAccount(const Plan& plan)
    {
        const std::string path = plan.path.string();
        int ready[2];
        int hold[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(hold, O_CLOEXEC) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            // Only the pipes stay open: the descriptions of this process's shares would
            // keep their locks while the child lives.
            for (int fd = 3; fd < 4096; ++fd)
                if (fd != ready[1] && fd != hold[0])
                    ::close(fd);
            char said = 'e';
            const int flags = (plan.reading ? O_RDONLY : O_RDWR) | (plan.make ? O_CREAT | O_EXCL : 0) | O_NOFOLLOW;
            const int fd = BecomeAccount(kOtherAccount) ? ::open(path.c_str(), flags, plan.mode) : -1;
            if (fd >= 0 && (!plan.make || ::fchmod(fd, plan.mode) == 0) &&
                (plan.text.empty() ||
                 (::pwrite(fd, plan.text.data(), plan.text.size(), 0) == static_cast<ssize_t>(plan.text.size()) &&
                  ::ftruncate(fd, static_cast<off_t>(plan.text.size())) == 0))) {
                said = 'o';
                for (const off_t byte : plan.bytes) {
                    struct flock lock{};
                    lock.l_type = plan.reading ? F_RDLCK : F_WRLCK;
                    lock.l_whence = SEEK_SET;
                    lock.l_start = byte;
                    lock.l_len = 1;
                    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0)
                        said = 'p';
                }
            }
            if (::write(ready[1], &said, 1) == 1) {
                char c;
                while (::read(hold[0], &c, 1) > 0) {
                }
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        m_hold = hold[1];
        if (m_child < 0 || ::read(ready[0], &m_said, 1) != 1)
            m_said = 'e';
        ::close(ready[0]);
    }
    ~HeldByOtherAccount()
    {
        ::close(m_hold);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }
    HeldByOtherAccount(const HeldByOtherAccount&) = delete;
    HeldByOtherAccount& operator=(const HeldByOtherAccount&) = delete;
    // 'o' done, 'p' done but a byte could not be locked, 'e' not done.
    char m_said = 'e';
    pid_t m_child = -1;
    int m_hold = -1;
};

// The bytes of a record's entries, as a share locks them.
std::vector<off_t> EntryBytes(int from, int to)
{
    std::vector<off_t> bytes;
    for (int entry = from; entry < to; ++entry)
        bytes.push_back(1 + entry);
    return bytes;
}

using Strings = std::vector<std::string>;

// What in the ledgers' folder of the user `uid`'s own is not that user's alone: the folder
// 0700, its files 0600, all of that user's.
std::vector<std::string> NotPrivate(const fs::path& own, uid_t uid)
{
    std::vector<std::string> wide;
    struct stat st{};
    if (::lstat(own.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & 07777) != 0700 || st.st_uid != uid)
        wide.push_back(own.string());
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(own, error))
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 07777) != 0600 ||
            st.st_uid != uid)
            wide.push_back(entry.path().string());
    return wide;
}

}  // namespace
