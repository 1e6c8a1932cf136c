#pragma once
// A private installation for the updater program's tests: the program folder (settings
// file, skins), the Program Files folder with an installed product, the all-users data
// folder, and the product stand-in's record of its arguments. Every folder comes from
// the special-folder overrides, so nothing outside the test folder is touched.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "freshet/ArchiveSeal.h"
#include "freshet/MoveJournal.h"
#include "freshet/Param.h"
#include "freshet/ShellRun.h"
#include "freshet/Timing.h"
#include "freshet/tests/ZipFixture.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "testing/PollUntil.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

class FreshetInstall {
public:
    FreshetInstall()
    {
        fs::create_directories(ProgramDir());
        fs::create_directories(folder / "pf");
        fs::create_directories(folder / "common");
        fs::create_directories(folder / "run");
        setenv("VARSK_PROGRAM_DIR", ProgramDir().c_str(), 1);
        setenv("VARSK_PROGRAM_FILES", (folder / "pf").c_str(), 1);
        setenv("VARSK_COMMON_APPDATA", (folder / "common").c_str(), 1);
        setenv("VARSK_RUNTIME_DIR", (folder / "run").c_str(), 1);
        setenv("FRESHET_STANDIN_OUT", ArgsFile().c_str(), 1);
        setenv("FRESHET_STANDIN_WHERE", WhereFile().c_str(), 1);
        TestFolder::Write(ProgramDir() / "freshet.ini", "[Timing]\nReplyWaitMs=3000\nRequestDelayMs=1\n"
                                                        "LookupSettleMs=1\nWorkerStartMs=10\nConnectWaitMs=2000\n");
        std::error_code ec;
        fs::copy(BinDir() / "skins", ProgramDir() / "skins", fs::copy_options::recursive, ec);
        FreshetTiming timing;
        timing.replyWaitMs = 3000;
        timing.requestDelayMs = 1;
        timing.lookupSettleMs = 1;
        timing.workerStartMs = 10;
        timing.connectWaitMs = 2000;
        SetFreshetTiming(timing);
    }
    ~FreshetInstall()
    {
        for (const char* name : {"VARSK_PROGRAM_DIR", "VARSK_PROGRAM_FILES", "VARSK_COMMON_APPDATA", "FRESHET_STANDIN_OUT",
                                 "FRESHET_STANDIN_WHERE"})
            unsetenv(name);
    }

    // The program's wait for the company server's answer, 3 s as written above, becomes
    // a minute: a test may hold the answer back that long.
    void LetTheLookupWaitAMinute() const
    {
        const fs::path ini = ProgramDir() / "freshet.ini";
        std::string settings = TestFolder::Read(ini);
        settings.replace(settings.find("ReplyWaitMs=3000"), 16, "ReplyWaitMs=60000");
        TestFolder::Write(ini, settings);
    }

    static fs::path BinDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }
    fs::path ProgramDir() const { return folder / "prog"; }
    fs::path InstallDir() const { return folder / "pf" / "Varsk" / "Prod"; }
    fs::path ArgsFile() const { return folder / "args.txt"; }
    // Where the first stage downloads the update of the install in `installDir` (by
    // default the fixture's own) for the product Prod: that install's own folder.
    fs::path DownloadFolder(const fs::path& installDir = {}) const
    {
        const fs::path install = installDir.empty() ? InstallDir() : installDir;
        return folder / "common" / "Prod" / "upgrade" /
               platform::ToUtf8(InstallDownloadKey(platform::FromUtf8(install.string())));
    }
    // Where the product stand-in ran from: "exe=<its file>\ncwd=<its working directory>\n".
    fs::path WhereFile() const { return folder / "where.txt"; }
    // The stand-in's record of where it ran, once written (empty after `waitMs`).
    std::string ProductWhere(int waitMs = 10000) const
    {
        PollUntil([&] { return fs::exists(WhereFile()); }, std::chrono::milliseconds(waitMs));
        return fs::exists(WhereFile()) ? TestFolder::Read(WhereFile()) : std::string();
    }
    static std::string Where(const fs::path& folder)
    {
        return "exe=" + (folder / "product").string() + "\ncwd=" + folder.string() + "\n";
    }

    static std::string ListXml(const std::string& version, const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::string xml = "<files_info ver=\"" + version + "\">\n";
        for (const auto& [name, ipath] : files)
            xml += "  <file><name>" + name + "</name><ipath>" + ipath + "</ipath></file>\n";
        return xml + "</files_info>\n";
    }

    // The product installed: its program (the stand-in) and both file lists.
    void InstallProduct(const std::string& masterVersion = "1.0", const std::string& productVersion = "4.0")
    {
        fs::create_directories(InstallDir() / "config");
        // A product an earlier start left running keeps its file: a new one takes its name.
        fs::remove(InstallDir() / "product");
        fs::copy_file(BinDir() / "freshet_product_standin", InstallDir() / "product");
        fs::permissions(InstallDir() / "product", fs::perms(0755));
        TestFolder::Write(InstallDir() / "config" / "master_7.xml",
                          ListXml(masterVersion, {{"master_7.xml", "config"}}));
        TestFolder::Write(InstallDir() / "config" / "Prod.xml", ListXml(productVersion, {{"Prod.xml", "config"}}));
    }

    // The launch values of the tests' product; hosts and ports of the peers.
    static void Fill(CParam& param, int lookupPort, int upgradePort, int webPort)
    {
        param.SetLangID(WORD{0x12});
        param.SetProductID(L"Prod");
        param.SetProductType(WORD{7});
        param.SetTitle(L"Demo");
        param.SetGroup(L"Varsk");
        param.SetFileName(L"product");
        param.SetDNSHost(L"127.0.0.1");
        param.SetDNSCode(L"ACME");
        param.SetMSPort(static_cast<WORD>(lookupPort));
        param.SetUpgradeHost(L"127.0.0.1");
        param.SetUpPort(static_cast<WORD>(upgradePort));
        param.SetWSPort(static_cast<WORD>(webPort));
        param.SetUserID(L"Kim");
        param.SetAlias(L"Kim Min");
        param.SetOption(L"/FOO:1");
    }

    // The product stand-in's arguments, once it has written them (empty after `waitMs`).
    std::vector<std::string> ProductArgs(int waitMs = 10000) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (fs::exists(ArgsFile())) {  // written whole by the stand-in
                std::vector<std::string> args;
                std::string text = TestFolder::Read(ArgsFile());
                std::size_t start = 0;
                for (std::size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
                    args.push_back(text.substr(start, at - start));
                return args;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    TestFolder folder;
};

// Everything below a folder: relative path -> kind and content; links are not followed.
inline std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> items;
    if (!fs::exists(fs::symlink_status(folder)))
        return items;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string rel = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink())
            items[rel] = "link:" + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            items[rel] = "dir";
        else if (entry.is_regular_file())
            items[rel] = "file:" + TestFolder::Read(entry.path());
        else
            items[rel] = "other";  // a FIFO is never opened: that would wait for a writer
    }
    return items;
}

// The product list of the tests' update: version 5.0, adding bin/lib.so.
inline std::string LibUpdateProductList()
{
    return FreshetInstall::ListXml("5.0", {{"Prod.xml", "config"}, {"lib.so", "bin"}});
}

// The tests' update of the installed product (master list 2.0, the product list above,
// bin/lib.so "new lib") as its archive `archive` and unpacked beside it into `update/`,
// where the first stage leaves it for "/CopyFile"; an earlier unpack there is replaced.
inline void WriteLibUpdate(const fs::path& archive)
{
    const std::string master = FreshetInstall::ListXml("2.0", {{"master_7.xml", "config"}});
    const std::string product = LibUpdateProductList();
    const fs::path unpacked = archive.parent_path() / "update";
    fs::remove_all(unpacked);
    fs::create_directories(unpacked);
    TestFolder::Write(unpacked / "master_7.xml", master);
    TestFolder::Write(unpacked / "Prod.xml", product);
    TestFolder::Write(unpacked / "lib.so", "new lib");
    ziptest::MakeZip(archive, {ziptest::File("master_7.xml", master), ziptest::File("Prod.xml", product),
                               ziptest::File("lib.so", "new lib")});
}


// An install folder given another folder in its place while a start holds its lock: the
// folder renamed away and a copy of it made at its path, or, where the install path is a
// link, a copy made and the link re-pointed to it (in one rename).
class MovedInstall {
public:
    MovedInstall(fs::path path, bool link)
        : path(std::move(path)), link(link), first(this->path.parent_path() / (link ? "first" : "away")),
          second(link ? this->path.parent_path() / "second" : this->path)
    {
        if (link) {
            fs::rename(this->path, first);
            fs::create_directory_symlink(first, this->path);
        }
    }
    void Move() const
    {
        if (link) {
            fs::copy(first, second, fs::copy_options::recursive);
            fs::create_directory_symlink(second, path.parent_path() / "relink");
            fs::rename(path.parent_path() / "relink", path);
        } else {
            fs::rename(path, first);
            fs::copy(first, path, fs::copy_options::recursive);
        }
    }
    const fs::path path;
    const bool link;
    const fs::path first;   // the folder the start locked
    const fs::path second;  // the folder the path names afterwards
};

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// Sets or clears the immutable flag of a file or folder (chattr +i / -i); false when the
// file system or the caller's rights refuse it.
inline bool SetImmutable(const fs::path& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// The immutable flag on `path` while this lives (or until Clear), so that the test folder
// can always be removed afterwards.
class Immutable {
public:
    explicit Immutable(fs::path path) : m_path(std::move(path)), m_set(SetImmutable(m_path, true)) {}
    ~Immutable() { Clear(); }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool IsSet() const { return m_set; }
    void Clear()
    {
        if (m_set)
            m_set = !SetImmutable(m_path, false);
    }

private:
    fs::path m_path;
    bool m_set;
};

// `path` bound onto itself read-only while this lives (a read-only file system there);
// IsSet is false when the caller may not mount.
class ReadOnlyMount {
public:
    explicit ReadOnlyMount(fs::path path) : m_path(std::move(path))
    {
        if (::mount(m_path.c_str(), m_path.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return;
        m_set = true;
        if (::mount(nullptr, m_path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            Clear();
    }
    ~ReadOnlyMount() { Clear(); }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
    bool IsSet() const { return m_set; }
    void Clear()
    {
        if (m_set)
            m_set = ::umount2(m_path.c_str(), MNT_DETACH) != 0;
    }

private:
    fs::path m_path;
    bool m_set = false;
};

// Runs the Freshet program with `args` (environment inherited, `env` added: "NAME=value"
// sets, a bare "NAME" removes), standard output and error into `log`; the exit code, or -1
// when it had to be killed after `timeoutMs`.
inline int RunFreshet(const std::vector<std::string>& args, const fs::path& log, int timeoutMs = 30000,
                      const std::vector<std::string>& env = {})
{
    std::vector<std::string> all = {(FreshetInstall::BinDir() / "Freshet").string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        for (const std::string& e : env) {
            if (e.find('=') == std::string::npos)
                unsetenv(e.c_str());
            else
                putenv(const_cast<char*>(e.c_str()));
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The process the call-order library stopped at its first unlock of a folder
// (FRESHET_STOP_AT_UNLOCK), once it stands stopped; 0 until then.
inline pid_t StoppedAtUnlock(const fs::path& calls)
{
    const std::string log = TestFolder::Read(calls);
    const std::size_t at = log.find("stopped-at-unlock ");
    if (at == std::string::npos)
        return 0;
    const auto pid = static_cast<pid_t>(std::stol(log.substr(at + 18)));
    const std::string stat = TestFolder::Read("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t state = stat.rfind(") ");
    return state != std::string::npos && stat.compare(state + 2, 1, "T") == 0 ? pid : 0;
}

// The updater's second stage on the test install, started as the first stage starts it,
// with `env` added; killed if it still runs when the object goes.
class CopyFileRun {
public:
    CopyFileRun(const fs::path& archive, const fs::path& install, const fs::path& log, const std::vector<std::string>& env)
    {
        std::vector<std::string> args = {(FreshetInstall::BinDir() / "Freshet").string(), "/CopyFile", "/DNP",
                                         archive.string(), "/MML", "master_7", "/PML", "Prod", "/SEP", install.string()};
        m_pid = fork();
        if (m_pid == 0) {
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 2);
            for (const std::string& e : env)
                putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~CopyFileRun()
    {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // Whether it stopped itself (the pause seam) within the bound.
    bool Stopped()
    {
        int status = 0;
        return PollUntil([&] { return waitpid(m_pid, &status, WNOHANG | WUNTRACED) == m_pid && WIFSTOPPED(status); },
                         std::chrono::seconds(60));
    }
    void Continue() { kill(m_pid, SIGCONT); }
    // Ends it as kill -9 does, and waits for that.
    void Kill()
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_ended = true;
    }
    // The exit code, or -1 when it did not end within the bound or ended by a signal.
    int Exit()
    {
        int status = 0;
        if (!PollUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, std::chrono::seconds(60)))
            return -1;
        m_ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    bool m_ended = false;
};

// The install damaged by an update of the earlier version (bin/app.so half written), and
// the update that goes forward over it cut short (its second stage, as the first stage
// starts it, killed once it has replaced bin/app.so): its archive `made` lies in the
// download folder as `archive`, unpacked beside it as the first stage leaves it, and
// recorded by the journal with its size and SHA-256.
// `installDir`: the install damaged, when not the fixture's own.
inline void DamageUnderARecordedArchive(const FreshetInstall& install, const fs::path& made, const fs::path& archive,
                                        const std::vector<ziptest::ZipEntry>& entries, fs::path installDir = {})
{
    if (installDir.empty())
        installDir = install.InstallDir();
    std::uint64_t size = 0;
    std::string sha256;
    const int fd = ::open(made.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(DigestOf(fd, size, sha256));
    ::close(fd);
    fs::remove_all(archive.parent_path());
    fs::create_directories(archive.parent_path() / "updatefile");
    fs::copy_file(made, archive);
    for (const ziptest::ZipEntry& e : entries)
        TestFolder::Write(archive.parent_path() / "updatefile" / e.name, e.data);
    fs::create_directories(installDir / "bin");
    TestFolder::Write(installDir / "bin" / "app.so", "half app");
    TestFolder::Write(installDir / CMoveJournal::kFileName,
                      std::string(CMoveJournal::kEarlierHeader) +
                          "\nR 10:bin/app.so 25:bin/app.so.freshet-old9-0 25:bin/app.so.freshet-new9-0\n");
    EXPECT_EQ(RunFreshet({"/CopyFile", "/DNP", archive.string(), "/MML", "master_7", "/PML", "Prod", "/SEP",
                          installDir.string(), "/ASZ", std::to_string(size), "/ASH", sha256, "/AXR", "0"},
                         install.folder / "second-stage.log", 60000, {"VARSK_FRESHET_STOP_AFTER_STEP=5"}),
              -1);
    ASSERT_TRUE(fs::exists(installDir / CMoveJournal::kFileName))
        << TestFolder::Read(install.folder / "second-stage.log");
}

// The process of the updater's second stage on `install` that stands stopped, once
// there is one; 0 until then.
inline pid_t StoppedSecondStage(const fs::path& install)
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string command = TestFolder::Read(entry.path() / "cmdline");
        std::replace(command.begin(), command.end(), '\0', ' ');
        if (command.find("/CopyFile") == std::string::npos || command.find(install.string()) == std::string::npos)
            continue;
        const std::string stat = TestFolder::Read(entry.path() / "stat");
        const std::size_t state = stat.rfind(") ");
        if (state != std::string::npos && stat.compare(state + 2, 1, "T") == 0)
            return static_cast<pid_t>(std::stol(name));
    }
    return 0;
}
