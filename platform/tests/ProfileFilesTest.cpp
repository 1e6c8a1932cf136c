// The profile functions against other programs and the files people really have:
// writers in other processes at once, a program writing in place, links, modes,
// sockets and FIFOs at the path, lines in other code pages and line ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/Profile.h"
#include "platform/ProfileFile.h"
#include "platform/TextCodec.h"
#include "testing/HeapInUse.h"
#include "testing/PollUntil.h"
#include "testing/ProgramChild.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;
using namespace platform;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

std::wstring W(const fs::path& path) { return FromUtf8(path.string()); }

std::size_t Entries(const fs::path& folder) { return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {})); }

// Writers in other processes (profile_writer) that start writing at the same moment:
// each waits for the end of one pipe, which they all see when Start closes it.
class Writers {
public:
    explicit Writers(const TestFolder& folder) : m_folder(folder)
    {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        m_go = ends[0];
        m_start = ends[1];
        ::fcntl(m_go, F_SETFD, 0);  // the writers inherit the reading end only
    }
    ~Writers()
    {
        Start();
        if (m_go >= 0)
            ::close(m_go);
    }
    // `stopAt` ("locked", "written"): the writer stops itself there (profile_writer).
    ProgramChild& Add(const fs::path& file, const std::string& section, const std::string& prefix, int count,
                      const std::string& stopAt = {})
    {
        static int s_writers = 0;  // one error file each, whichever Writers started it
        const fs::path errors = m_folder / ("writer-" + std::to_string(s_writers++) + ".err");
        std::vector<std::string> args{std::to_string(m_go), file.string(), section, prefix, std::to_string(count)};
        if (!stopAt.empty())
            args.push_back(stopAt);
        m_children.push_back(std::make_unique<ProgramChild>("profile_writer", std::move(args), errors));
        EXPECT_TRUE(m_children.back()->Spawned());
        return *m_children.back();
    }
    void Start()
    {
        if (m_go >= 0)
            ::close(m_go);
        m_go = -1;
        if (m_start >= 0)
            ::close(m_start);
        m_start = -1;
    }
    // Waits for every writer; true when each ended with every write answered TRUE.
    bool AllAnsweredTrue()
    {
        bool all = true;
        for (auto& child : m_children) {
            child->Wait(std::chrono::seconds(120));
            const std::string ending = child->Ending();
            EXPECT_EQ(ending, "exit 0");
            all = all && ending == "exit 0";
        }
        return all;
    }

private:
    const TestFolder& m_folder;
    int m_go = -1, m_start = -1;
    std::vector<std::unique_ptr<ProgramChild>> m_children;
};

// The file seams of this process for one test.
class ScopedFileSeams {
public:
    explicit ScopedFileSeams(const profile::FileSeams& seams) { profile::SetFileSeams(seams); }
    ~ScopedFileSeams() { profile::SetFileSeams({}); }
    ScopedFileSeams(const ScopedFileSeams&) = delete;
    ScopedFileSeams& operator=(const ScopedFileSeams&) = delete;
};

}  // namespace

TEST(ProfileFiles, ProgramsWritingDifferentKeysOfOneFileLoseNothing)
{
    for (const int programs : {2, 4}) {
        SCOPED_TRACE(std::to_string(programs) + " programs");
        TestFolder dir;
        TestFolder logs;
        const fs::path path = dir / "shared.ini";
        TestFolder::Write(path, "; shared by every program\r\n[INFO]\r\nCOUNT=0\r\n");
        const std::wstring file = W(path);
        const int keys = 200 / programs;

        Writers writers(logs);
        for (int p = 0; p < programs; ++p)
            writers.Add(path, "INFO", "p" + std::to_string(p) + "-key", keys);
        // A reader beside them never sees a file cut short or a key missing.
        std::atomic<bool> done{false};
        std::atomic<int> badReads{0};
        std::thread reader([&] {
            while (!done)
                if (ReadProfileString(file, L"INFO", L"COUNT", L"<none>") != L"0")
                    ++badReads;
        });
        writers.Start();
        const bool answered = writers.AllAnsweredTrue();
        done = true;
        reader.join();
        ASSERT_TRUE(answered);
        EXPECT_EQ(badReads, 0);

        int lost = 0;
        for (int p = 0; p < programs; ++p)
            for (int i = 0; i < keys; ++i) {
                const std::wstring key = L"p" + std::to_wstring(p) + L"-key" + std::to_wstring(i);
                lost += !ReadProfileString(file, L"INFO", key).starts_with(key + L" of ");
            }
        EXPECT_EQ(lost, 0) << "of " << programs * keys << " writes that answered TRUE";
        EXPECT_EQ(ReadProfileKeys(file, L"INFO").size(), static_cast<std::size_t>(programs * keys + 1));
        EXPECT_EQ(TestFolder::Read(path).rfind("; shared by every program\r\n[INFO]\r\nCOUNT=0\r\n", 0), 0u);
        EXPECT_EQ(Entries(dir.Path()), 1u) << "no temporary file is left";
    }
}

TEST(ProfileFiles, ProgramsWritingOneKeyEachAtTheSameMomentLoseNothing)
{
    TestFolder dir;
    TestFolder logs;
    const fs::path path = dir / "fu_result.ini";
    std::string text = "[INFO]\r\n";
    for (int i = 0; i < 50; ++i)
        text += "/tmp/up/lesson-" + std::to_string(i) + ".mp4=OK\r\n";
    TestFolder::Write(path, text);
    const std::wstring file = W(path);

    int lostTrials = 0, trials = 0;
    for (const int programs : {2, 4})
        for (int trial = 0; trial < 15; ++trial, ++trials) {
            const std::string prefix = "/tmp/up/t" + std::to_string(trials) + "-p";
            {
                Writers writers(logs);
                for (int p = 0; p < programs; ++p)
                    writers.Add(path, "INFO", prefix + std::to_string(p) + "-", 1);
                writers.Start();
                ASSERT_TRUE(writers.AllAnsweredTrue());
            }
            bool lost = false;
            for (int p = 0; p < programs; ++p)
                lost = lost || ReadProfileString(file, L"INFO", FromUtf8(prefix + std::to_string(p) + "-0")).empty();
            lostTrials += lost;
        }
    EXPECT_EQ(lostTrials, 0) << "of " << trials << " trials";
    EXPECT_EQ(ReadProfileString(file, L"INFO", L"/tmp/up/lesson-49.mp4"), L"OK");
}

namespace {

std::string Utf16Le(const std::string& utf8)
{
    return "\xFF\xFE" + Utf16LeBytes(ToUtf16(FromUtf8(utf8)));
}

enum class Kind { File, Link, DanglingLink, Socket, Fifo };

}  // namespace

TEST(ProfileFiles, AWriteOfOneKeyKeepsWhatTheFileIsAndEveryOtherByte)
{
    const struct {
        const char* name;
        Kind kind;
        mode_t mode;
        std::string before;  // the settings file's bytes (for a link, its target's)
        BOOL answer;         // of writing [A] k=2
        std::string after;
    } cases[] = {
        {"a CP949 value in another line", Kind::File, 0644, "[A]\r\nname=\xC7\xD1\xB1\xDB\r\nk=1\r\n", TRUE,
         "[A]\r\nname=\xC7\xD1\xB1\xDB\r\nk=2\r\n"},
        {"Latin-1 in a comment and a value", Kind::File, 0644, "; caf\xE9\r\n[A]\r\nx=na\xEFve\r\n", TRUE,
         "; caf\xE9\r\n[A]\r\nx=na\xEFve\r\nk=2\r\n"},
        {"malformed UTF-8 in names and values", Kind::File, 0644,
         "[A]\r\n\xFF\xC3key=\xE0\x80\x80\r\n[B\xFE]\r\nz=\xED\xA0\x80\r\n", TRUE,
         "[A]\r\n\xFF\xC3key=\xE0\x80\x80\r\nk=2\r\n[B\xFE]\r\nz=\xED\xA0\x80\r\n"},
        {"LF line ends", Kind::File, 0644, "[A]\nx=1\n\n[B]\ny=2\n", TRUE, "[A]\nx=1\nk=2\n\n[B]\ny=2\n"},
        {"a changed line keeps its line end, the others theirs", Kind::File, 0644, "[A]\nk=1\r\nx=1\n", TRUE,
         "[A]\nk=2\r\nx=1\n"},
        {"blanks and an indented key", Kind::File, 0644, "[A]\r\n  x = 1 \t\r\n \r\n\t\r\n[B]\r\n", TRUE,
         "[A]\r\n  x = 1 \t\r\nk=2\r\n \r\n\t\r\n[B]\r\n"},
        {"no line end after the last line", Kind::File, 0644, "[A]\r\nx=1", TRUE, "[A]\r\nx=1\r\nk=2\r\n"},
        {"a UTF-8 byte-order mark", Kind::File, 0644, "\xEF\xBB\xBF[A]\r\nk=1\r\n", TRUE, "\xEF\xBB\xBF[A]\r\nk=2\r\n"},
        {"UTF-16LE", Kind::File, 0644, Utf16Le("[A]\r\nx=한글\r\n"), TRUE, Utf16Le("[A]\r\nx=한글\r\nk=2\r\n")},
        {"0600, holding a password", Kind::File, 0600, "[FTP]\r\nPassword=secret\r\n", TRUE,
         "[FTP]\r\nPassword=secret\r\n[A]\r\nk=2\r\n"},
        {"0444, read-only", Kind::File, 0444, "[A]\r\nk=1\r\n", FALSE, "[A]\r\nk=1\r\n"},
        {"0400, read-only for its owner", Kind::File, 0400, "[A]\r\nk=1\r\n", FALSE, "[A]\r\nk=1\r\n"},
        {"a symbolic link", Kind::Link, 0640, "[A]\r\nk=1\r\n", TRUE, "[A]\r\nk=2\r\n"},
        {"a dangling symbolic link", Kind::DanglingLink, 0, "", TRUE, "[A]\r\nk=2\r\n"},
        {"a Unix socket", Kind::Socket, 0, "", FALSE, ""},
        {"a FIFO", Kind::Fifo, 0, "", FALSE, ""},
    };
    const bool root = ::geteuid() == 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder dir;
        const fs::path path = dir / "settings.ini";
        fs::path file = path;  // where the bytes are
        int socketFd = -1;
        switch (c.kind) {
        case Kind::File:
            TestFolder::Write(path, c.before);
            break;
        case Kind::Link:
            fs::create_directories(dir / "real");
            file = dir / "real/settings.ini";
            TestFolder::Write(file, c.before);
            fs::create_symlink("real/settings.ini", path);
            break;
        case Kind::DanglingLink:
            fs::create_directories(dir / "real");
            file = dir / "real/made.ini";
            fs::create_symlink(file, path);
            break;
        case Kind::Socket: {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            break;
        }
        case Kind::Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            break;
        }
        const bool regular = c.kind == Kind::File || c.kind == Kind::Link;
        if (regular) {
            ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
            if (root)  // the owner stays too, where the writer may give it
                ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
        }
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        const fs::path linkText = c.kind == Kind::Link || c.kind == Kind::DanglingLink ? fs::read_symlink(path) : fs::path();

        EXPECT_EQ(WritePrivateProfileStringW(L"A", L"k", L"2", W(path).c_str()), c.answer);

        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "the path is what it was";
        if (!linkText.empty())
            EXPECT_EQ(fs::read_symlink(path), linkText);
        if (c.kind == Kind::Socket || c.kind == Kind::Fifo) {
            EXPECT_EQ(ReadProfileString(W(path), L"A", L"k", L"<none>"), L"<none>");
        } else {
            EXPECT_EQ(TestFolder::Read(file), c.after);
            EXPECT_EQ(ReadProfileString(W(path), L"A", L"k"), c.answer ? L"2" : L"1");
        }
        if (regular) {
            struct stat real {};
            ASSERT_EQ(::stat(file.c_str(), &real), 0);
            EXPECT_EQ(real.st_mode & 07777, c.mode);
            if (root) {
                EXPECT_EQ(real.st_uid, 4321u);
                EXPECT_EQ(real.st_gid, 4322u);
            }
        }
        EXPECT_EQ(Entries(dir.Path()), c.kind == Kind::File || c.kind == Kind::Socket || c.kind == Kind::Fifo ? 1u : 2u)
            << "no temporary file is left";
        if (fs::exists(dir / "real"))
            EXPECT_EQ(Entries(dir / "real"), 1u) << "no temporary file is left";
        if (socketFd >= 0)
            ::close(socketFd);
    }
}

TEST(ProfileFiles, AWriterStoppedHoldingTheLockCostsOthersARefusedWriteNeverAHang)
{
    TestFolder dir;
    TestFolder logs;
    const fs::path path = dir / "client.yol";
    const std::string before = "[OPTION]\r\nrecord.path=/home/kim\r\n";
    TestFolder::Write(path, before);
    const std::wstring file = W(path);

    Writers hung(logs);
    ProgramChild& holder = hung.Add(path, "OPTION", "hung", 1, "locked");
    hung.Start();
    ASSERT_TRUE(holder.WaitStopped(20s));

    // Another program, with the wait the suite runs with, and this one with a short one.
    Writers others(logs);
    ProgramChild& other = others.Add(path, "OPTION", "other", 1);
    others.Start();
    profile::FileSeams seams;
    seams.lockWait = 300ms;
    const ScopedFileSeams shortWait(seams);
    const auto start = Clock::now();
    auto answer = std::async(std::launch::async,
                             [&] { return WritePrivateProfileStringW(L"OPTION", L"k", L"v", file.c_str()); });
    const bool answered = answer.wait_for(seams.lockWait + 5s) == std::future_status::ready;
    const auto took = Clock::now() - start;
    if (!answered)
        holder.Signal(SIGKILL);  // lets a write that waits on it for ever end
    ASSERT_TRUE(answered) << "a write still waited on the stopped writer after "
                          << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(answer.get(), FALSE);
    EXPECT_GE(took, seams.lockWait);
    EXPECT_EQ(TestFolder::Read(path), before) << "a refused write changes nothing";
    EXPECT_EQ(ReadProfileString(file, L"OPTION", L"record.path"), L"/home/kim") << "readers go on reading";
    other.Wait(20s);
    EXPECT_EQ(other.Ending(), "exit 1") << "the other program's write answers FALSE on its own";
    EXPECT_EQ(Entries(dir.Path()), 1u);

    // Once the stopped writer is gone, writes go through again.
    holder.Signal(SIGKILL);
    holder.Wait(20s);
    EXPECT_EQ(WritePrivateProfileStringW(L"OPTION", L"k", L"v", file.c_str()), TRUE);
    EXPECT_EQ(TestFolder::Read(path), before + "k=v\r\n");
}

namespace {

// Whether another descriptor could take the lock of the file at `g_lockProbe` while a
// write held it (-1: the write never reached that step).
std::string g_lockProbe;
int g_lockTakenBeside = -1;

void ProbeLockWhenLocked(profile::FileStep step)
{
    if (step != profile::FileStep::Locked)
        return;
    const int fd = ::open(g_lockProbe.c_str(), O_RDONLY | O_CLOEXEC);
    g_lockTakenBeside = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
    if (fd >= 0)
        ::close(fd);
}

}  // namespace

TEST(ProfileFiles, WritesGoThroughWhereTheLockNeedsTheFileOpenForWriting)
{
    // A network file system emulates flock(2) by a byte-range lock, which fails with
    // EBADF on a descriptor open for reading only: a write that locks on such a
    // descriptor goes on without any lock, so the lock is checked, not only the write.
    profile::FileSeams seams;
    seams.lockNeedsWriting = true;
    seams.reached = ProbeLockWhenLocked;
    const ScopedFileSeams networkLocks(seams);
    const struct {
        const char* name;
        const char* before;  // null: no file
        mode_t mode;
        BOOL answer;
        std::string after;
    } cases[] = {
        {"a file", "[A]\r\nk=1\r\n", 0644, TRUE, "[A]\r\nk=2\r\n"},
        {"a new file", nullptr, 0, TRUE, "[A]\r\nk=2\r\n"},
        {"a read-only file", "[A]\r\nk=1\r\n", 0444, FALSE, "[A]\r\nk=1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder dir;
        const fs::path path = dir / "settings.ini";
        if (c.before) {
            TestFolder::Write(path, c.before);
            ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        }
        g_lockProbe = path.string();
        g_lockTakenBeside = -1;
        EXPECT_EQ(WritePrivateProfileStringW(L"A", L"k", L"2", W(path).c_str()), c.answer);
        EXPECT_EQ(TestFolder::Read(path), c.after);
        EXPECT_EQ(Entries(dir.Path()), 1u);
        // A file this process may write is locked whatever the file system; a
        // read-only one only where the process may open it for writing all the same.
        if (c.answer)
            EXPECT_EQ(g_lockTakenBeside, 0) << "the write held no lock another program would see";
    }
}

namespace {

// The temporary files of writes to `file` in its folder: a hidden name of the
// layer's own, ".<name>.profile-write-" and six letters or digits.
std::set<fs::path> TemporaryFilesOf(const fs::path& file)
{
    const std::string head = "." + file.filename().string() + ".profile-write-";
    std::set<fs::path> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        if (!entry.is_regular_file())
            continue;
        const std::string entryName = entry.path().filename().string();
        if (entryName.size() == head.size() + 6 && entryName.starts_with(head) &&
            std::all_of(entryName.begin() + static_cast<std::ptrdiff_t>(head.size()), entryName.end(),
                        [](unsigned char c) { return std::isalnum(c); }))
            found.insert(entry.path());
    }
    return found;
}

}  // namespace

TEST(ProfileFiles, AWriteRemovesWhatKilledWritersLeftAndNothingElse)
{
    TestFolder dir;
    TestFolder logs;
    const fs::path path = dir / "client.yol";
    TestFolder::Write(path, "[OPTION]\r\nrecord.path=/home/kim\r\n");
    const std::wstring file = W(path);
    // The person's copies and other programs' files beside the settings, many of them
    // the settings file's name, a dot and six letters or digits: they all stay, and so
    // do a folder of the layer's own name form and a file of that form whose tail holds
    // a character the layer never writes.
    const char* const others[] = {"client.yol.backup", "client.yol.BACKUP", "client.yol.rpmnew", "client.yol.pacnew",
                                  "client.yol.240515", "client.yol.sample",  "client.yol.before", "client.yol.orig01",
                                  "client.yol.bak",    "client.yol.Ab3dE",   "client.yol-Ab3dEf", "other.ini.Ab3dEf",
                                  "handins.ini.backup", ".client.yol.profile-write-Ab3dE",
                                  ".other.ini.profile-write-Ab3dEf", "client.yol.profile-write-Ab3dEf",
                                  ".client.yol.profile-write-Ab3-Ef"};
    for (const char* name : others)
        TestFolder::Write(dir / name, "[KEEP]\r\n");
    fs::create_directory(dir / ".client.yol.profile-write-Qw12Er");

    // Another program saving the same file the common way: its new file is written
    // (not locked) under the settings file's name and six letters, and renamed after.
    std::string foreign = (dir / "client.yol.XXXXXX").string();
    const int foreignFd = ::mkstemp(foreign.data());
    ASSERT_GE(foreignFd, 0);
    const std::string foreignSave = "[OPTION]\r\nrecord.path=/home/park\r\n";
    ASSERT_EQ(::write(foreignFd, foreignSave.data(), foreignSave.size()), static_cast<ssize_t>(foreignSave.size()));

    // A writer stopped with its new file whole beside the file it holds, which is then
    // replaced as an editor saves it: the next writer locks the new file and goes on
    // beside the stopped one.
    Writers liveWriters(logs);
    ProgramChild& live = liveWriters.Add(path, "OPTION", "live", 1, "written");
    liveWriters.Start();
    ASSERT_TRUE(live.WaitStopped(20s));
    const std::set<fs::path> liveFiles = TemporaryFilesOf(path);
    ASSERT_EQ(liveFiles.size(), 1u);
    const fs::path liveFile = *liveFiles.begin();
    TestFolder::Write(dir / "edited", "[OPTION]\r\nrecord.path=/home/lee\r\n");
    fs::rename(dir / "edited", path);

    // A writer killed with its new file whole.
    Writers killedWriters(logs);
    ProgramChild& killed = killedWriters.Add(path, "OPTION", "killed", 1, "written");
    killedWriters.Start();
    ASSERT_TRUE(killed.WaitStopped(20s));
    killed.Signal(SIGKILL);
    killed.Wait(20s);
    std::set<fs::path> left = TemporaryFilesOf(path);
    left.erase(liveFile);
    ASSERT_EQ(left.size(), 1u);
    const fs::path killedFile = *left.begin();
    EXPECT_TRUE(fs::exists(liveFile)) << "a writer keeps the file another one is writing";

    EXPECT_EQ(WritePrivateProfileStringW(L"OPTION", L"k", L"v", file.c_str()), TRUE);
    EXPECT_FALSE(fs::exists(killedFile)) << "what a killed writer left is removed";
    EXPECT_TRUE(fs::exists(liveFile)) << "what a live writer writes stays";
    EXPECT_EQ(ReadProfileString(file, L"OPTION", L"record.path"), L"/home/lee");
    EXPECT_EQ(ReadProfileString(file, L"OPTION", L"k"), L"v");
    EXPECT_EQ(WritePrivateProfileStringW(L"UPLOAD", L"k", L"v", W(dir / "handins.ini").c_str()), TRUE);

    // Killed too, the stopped writer's file goes with the next write.
    live.Signal(SIGKILL);
    live.Wait(20s);
    EXPECT_EQ(WritePrivateProfileStringW(L"OPTION", L"k", L"w", file.c_str()), TRUE);
    EXPECT_TRUE(TemporaryFilesOf(path).empty());
    for (const char* name : others)
        EXPECT_EQ(TestFolder::Read(dir / name), "[KEEP]\r\n") << name;
    EXPECT_TRUE(fs::is_directory(dir / ".client.yol.profile-write-Qw12Er"));

    // The other program's save goes through after all those writes.
    EXPECT_EQ(::fsync(foreignFd), 0);
    EXPECT_EQ(::close(foreignFd), 0);
    EXPECT_EQ(::rename(foreign.c_str(), path.c_str()), 0) << std::strerror(errno);
    EXPECT_EQ(ReadProfileString(file, L"OPTION", L"record.path"), L"/home/park");
    EXPECT_EQ(Entries(dir.Path()), std::size(others) + 3);
}

namespace {

// Another program writing a value of the settings file in place (same size, so only
// the file's times tell the change), each time a read of this process has the file's
// bytes and has yet to take the file's identity again: the moment a read goes stale.
// Each write is followed by a tick of the clock files are stamped from, so that the
// write looks settled by the time the read ends.
struct InPlaceWriter {
    int fd = -1;
    off_t at = 0;
    int writes = 0;  // how many reads get a write
    int written = 0;
    char value[8] = "0000";

    static inline InPlaceWriter* s_current = nullptr;

    static void AtStep(profile::FileStep step)
    {
        InPlaceWriter* w = s_current;
        if (step != profile::FileStep::Read || !w || w->written == w->writes)
            return;
        std::snprintf(w->value, sizeof w->value, "%04d", 5000 + w->written++);
        struct stat st {};
        if (::pwrite(w->fd, w->value, 4, w->at) != 4 || ::fstat(w->fd, &st) != 0)
            return;
        PollUntil(
            [&] {
                timespec now{};
                ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
                return now.tv_sec > st.st_ctim.tv_sec ||
                       (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec);
            },
            1s, 1ms);
    }
};

}  // namespace

TEST(ProfileFiles, AValueAnotherProgramWritesInPlaceIsNeverReadStale)
{
    const struct {
        const char* name;
        int writes;
    } cases[] = {
        {"one write during a read", 1},
        {"a write during each read of one call", 4},
        {"writes during the reads of two calls", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder dir;
        const fs::path path = dir / "state.ini";
        std::string text = "[INFO]\r\nstate=0000\r\n";
        InPlaceWriter writer;
        writer.at = static_cast<off_t>(text.find("0000"));
        writer.writes = c.writes;
        for (int i = 0; i < 16; ++i)
            text += ";" + std::string(1000, 'p') + "\r\n";
        TestFolder::Write(path, text);
        const std::wstring file = W(path);
        writer.fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer.fd, 0);

        InPlaceWriter::s_current = &writer;
        profile::FileSeams seams;
        seams.reached = InPlaceWriter::AtStep;
        {
            const ScopedFileSeams writing(seams);
            for (int call = 0; call < 2 * c.writes && writer.written < c.writes; ++call)
                ReadProfileString(file, L"INFO", L"state");  // what these read is the file at some time
        }
        InPlaceWriter::s_current = nullptr;
        ::close(writer.fd);
        ASSERT_EQ(writer.written, c.writes);
        EXPECT_EQ(ReadProfileString(file, L"INFO", L"state"), FromUtf8(writer.value))
            << "read a value that was no longer in the file";
    }
}

TEST(ProfileFiles, AFileCostsAFewTimesItsSizeWhateverItsLines)
{
    const struct {
        const char* name;
        std::string (*line)(int i);
    } kinds[] = {
        {"blank lines", [](int) { return std::string(" \r\n"); }},
        {"empty lines", [](int) { return std::string("\r\n"); }},
        {"comments", [](int) { return std::string("; a comment\r\n"); }},
        {"entries", [](int i) { return "k" + std::to_string(i) + "=v\r\n"; }},
        {"sections", [](int i) { return "[s" + std::to_string(i) + "]\r\n"; }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        TestFolder dir;
        const fs::path path = dir / "big.ini";
        std::string text = "[FIRST]\r\n";
        for (int i = 0; text.size() < 2'000'000; ++i)
            text += kind.line(i);
        text += "[LAST]\r\nkey=found\r\n";
        TestFolder::Write(path, text);
        const std::wstring file = W(path);

        // A key missing from the first section: one call that reads the file and builds
        // every index a lookup in it needs.
        const std::size_t before = HeapInUse();
        EXPECT_EQ(ReadProfileString(file, L"FIRST", L"missing", L"<none>"), L"<none>");
        const std::size_t grown = HeapInUse() - before;
        EXPECT_LT(grown, 5 * text.size()) << "held for a file of " << text.size() << " bytes";
        EXPECT_EQ(ReadProfileString(file, L"LAST", L"key"), L"found");
    }
}
