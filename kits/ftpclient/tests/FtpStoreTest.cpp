// Stores and renames on a real FTP server never take a name that something holds,
// and a store cut short leaves nothing under a real name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "kits/ftpclient/FtpClient.h"
#include "platform/TextCodec.h"
#include "testing/FtpServer.h"
#include "testing/PollUntil.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;
using kits::FtpStore;

namespace store_test {

std::string Bytes(std::size_t count, int seed)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 256) & 0xFF);
    return bytes;
}

std::wstring W(const fs::path& path) { return platform::FromUtf8(path.string()); }

std::vector<std::string> NamesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The size of the store's file on its way to its name, once there is one.
std::optional<std::uintmax_t> PartSize(const fs::path& folder)
{
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(".~part-", 0) == 0)
            return e.file_size();
    return std::nullopt;
}

bool Connect(kits::FtpClient& client, const FtpServer& server)
{
    client.SetTimeouts(std::chrono::seconds(10), std::chrono::seconds(10), std::chrono::seconds(10));
    return client.Connect(server.HostW(), server.Port(), server.UserW(), server.PasswordW());
}

std::string Error(const kits::FtpClient& client) { return platform::ToUtf8(client.LastError()); }

// The name of the lock the store takes for `name`.
std::string LockOf(const std::string& name) { return platform::ToUtf8(kits::FtpLockName(platform::FromUtf8(name))); }

// A lock of `name` as another store holds it, saying it may go `boundMs` unrenewed.
void HoldLock(const fs::path& folder, const std::string& name, int boundMs)
{
    fs::create_directory(folder / LockOf(name));
    TestFolder::Write(folder / LockOf(name) / "mark", "0123456789abcdef " + std::to_string(boundMs) + " 1\n");
}

// A store in a process of its own, so that the test can hold it (SIGSTOP) or kill it:
// its result is the exit code, its error text goes to `errorFile`.
pid_t StoreInChild(const FtpServer& server, std::chrono::milliseconds reply, const fs::path& local,
                   const std::wstring& remote, const fs::path& errorFile)
{
    const pid_t child = ::fork();
    if (child == 0) {
        kits::FtpClient own;
        own.SetTimeouts(std::chrono::seconds(10), reply, std::chrono::seconds(10));
        if (!own.Connect(server.HostW(), server.Port(), server.UserW(), server.PasswordW()))
            ::_exit(9);
        const FtpStore stored = own.PutFile(W(local), remote);
        TestFolder::Write(errorFile, Error(own));
        ::_exit(static_cast<int>(stored));
    }
    return child;
}

// The exit code of a child, or -1 when it did not exit.
int ExitCode(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A taken name, whether the folder was listed before the name was taken or not, and
// whether the server lists its folders or refuses to: the earlier file keeps every
// byte, the store and the rename say NameTaken, and nothing of theirs stays behind.
TEST(FtpStoreTest, AStoreOrARenameTakesOnlyAFreeName)
{
    for (const char* refuse : {"", "LIST,MLSD"}) {
        SCOPED_TRACE(std::string("refused: ") + refuse);
        FtpServer::Options options;
        options.refuse = refuse;
        FtpServer server(options);
        ASSERT_TRUE(server.Running()) << server.Error();
        const fs::path kim = server.Root() / "kim";
        fs::create_directories(kim);
        const std::string teachers = Bytes(5000, 1);
        TestFolder::Write(kim / "a.avi", teachers);
        TestFolder local;
        const std::string mine = Bytes(7000, 2);
        TestFolder::Write(local / "a.avi", mine);
        kits::FtpClient client;
        ASSERT_TRUE(Connect(client, server)) << Error(client);

        // There before the store.
        EXPECT_EQ(client.PutFile(W(local / "a.avi"), L"/kim/a.avi"), FtpStore::NameTaken) << Error(client);
        EXPECT_NE(Error(client).find("/kim/a.avi"), std::string::npos) << Error(client);
        // Put there after the folder was listed (the caller took the name as free).
        if (!*refuse)
            EXPECT_EQ(client.List(L"/kim")->size(), 1u);
        TestFolder::Write(kim / "b.avi", "listed after");
        EXPECT_EQ(client.PutFile(W(local / "a.avi"), L"/kim/b.avi"), FtpStore::NameTaken) << Error(client);
        // A rename onto a taken name.
        EXPECT_EQ(client.PutFile(W(local / "a.avi"), L"/kim/c.avi"), FtpStore::Stored) << Error(client);
        EXPECT_EQ(client.RenameRemoteFile(L"/kim/c.avi", L"/kim/a.avi"), FtpStore::NameTaken);
        EXPECT_EQ(client.RenameRemoteFile(L"/kim/c.avi", L"/kim/d.avi"), FtpStore::Stored) << Error(client);

        EXPECT_EQ(TestFolder::Read(kim / "a.avi"), teachers);
        EXPECT_EQ(TestFolder::Read(kim / "b.avi"), "listed after");
        EXPECT_EQ(TestFolder::Read(kim / "d.avi"), mine);
        EXPECT_EQ(NamesIn(kim), (std::vector<std::string>{"a.avi", "b.avi", "d.avi"}));
        // A folder of the name is no free name either.
        fs::create_directories(kim / "e.avi");
        EXPECT_NE(client.PutFile(W(local / "a.avi"), L"/kim/e.avi"), FtpStore::Stored);
        EXPECT_TRUE(fs::is_directory(kim / "e.avi"));
        EXPECT_TRUE(fs::is_empty(kim / "e.avi"));
        EXPECT_EQ(NamesIn(kim), (std::vector<std::string>{"a.avi", "b.avi", "d.avi", "e.avi"}));
    }
}

// Two stores of one name with files of the same size, one of them held up while it
// holds the name's lock and has looked the name up: stopped (SIGSTOP), or storing
// through a server that answers each command a second late with a reply time-out of
// 30 s while the other waits on replies for only 800 ms. The other store waits while
// the lock is renewed and never takes it over: the held one takes the name, the other
// is told it is taken, and no file is replaced. Only the lock can settle this: the
// sizes are alike and the held store has looked the name up before the other starts.
TEST(FtpStoreTest, TwoStoresOfOneNameWithOneHeldUpNeverBothStore)
{
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "held by SIGSTOP" : "through a late server");
        TestFolder logs;
        FtpServer::Options fastOptions;
        fastOptions.commandLog = logs / "fast.log";
        FtpServer fast(fastOptions);
        ASSERT_TRUE(fast.Running()) << fast.Error();
        FtpServer::Options lateOptions;
        lateOptions.commandLog = logs / "late.log";
        lateOptions.root = fast.Root();
        lateOptions.replyDelayMs = stopped ? 1500 : 1000;
        lateOptions.slowCommands = stopped ? "LIST" : "";
        FtpServer late(lateOptions);
        ASSERT_TRUE(late.Running()) << late.Error();
        TestFolder local;
        const std::string held = Bytes(4000, 1), other = Bytes(4000, 2);
        TestFolder::Write(local / "held.bin", held);
        TestFolder::Write(local / "other.bin", other);
        const std::string lock = LockOf("x.bin");

        const pid_t child = StoreInChild(late, std::chrono::seconds(30), local / "held.bin", L"/x.bin", logs / "held.txt");
        ASSERT_GT(child, 0);
        // The held store holds the lock and has asked for the name's listing under it.
        const bool lookedUp = PollUntil(
            [&] { return late.CommandsSeen("MKD /" + lock) >= 1 && late.CommandsSeen("LIST") >= 2; },
            std::chrono::seconds(60));
        if (stopped && lookedUp)
            ::kill(child, SIGSTOP);
        ASSERT_TRUE(lookedUp) << TestFolder::Read(logs / "late.log");
        kits::FtpClient quick;
        quick.SetTimeouts(std::chrono::seconds(10), std::chrono::milliseconds(800), std::chrono::seconds(10));
        ASSERT_TRUE(quick.Connect(fast.HostW(), fast.Port(), fast.UserW(), fast.PasswordW())) << Error(quick);
        auto second = std::async(std::launch::async, [&] { return quick.PutFile(W(local / "other.bin"), L"/x.bin"); });
        if (stopped) {
            // Held well past the other's reply time-out: it has looked at the lock ten times.
            PollUntil([&] {
                return second.wait_for(std::chrono::seconds(0)) == std::future_status::ready ||
                       fast.CommandsSeen("RETR /" + lock + "/mark") >= 10;
            }, std::chrono::seconds(60));
            ::kill(child, SIGCONT);
        }
        const FtpStore quickResult = second.get();
        const int heldResult = ExitCode(child);
        EXPECT_EQ(heldResult, static_cast<int>(FtpStore::Stored)) << TestFolder::Read(logs / "held.txt");
        EXPECT_EQ(quickResult, FtpStore::NameTaken) << Error(quick);
        EXPECT_EQ(TestFolder::Read(fast.Root() / "x.bin"), held);
        EXPECT_EQ(NamesIn(fast.Root()), std::vector<std::string>{"x.bin"});
    }
}

// Another store took the lock over while this one was held up after looking the name
// up: this one reads that the lock is no longer its own right before it would rename,
// stores nothing under the name and says so, for a new file and for a rename alike;
// the other's lock stays as it is.
TEST(FtpStoreTest, AStoreWhoseLockWasTakenOverStoresNothing)
{
    FtpServer::Options options;
    options.takeOverLocks = true;
    FtpServer server(options);
    ASSERT_TRUE(server.Running()) << server.Error();
    TestFolder local;
    TestFolder::Write(local / "mine.bin", Bytes(4000, 5));
    TestFolder::Write(server.Root() / "a.bin", "a file to rename");
    kits::FtpClient client;
    ASSERT_TRUE(Connect(client, server));
    EXPECT_EQ(client.PutFile(W(local / "mine.bin"), L"/x.bin"), FtpStore::Failed);
    EXPECT_NE(Error(client).find("taken over by another store"), std::string::npos) << Error(client);
    EXPECT_EQ(client.RenameRemoteFile(L"/a.bin", L"/y.bin"), FtpStore::Failed);
    EXPECT_NE(Error(client).find("taken over by another store"), std::string::npos) << Error(client);
    std::vector<std::string> left{LockOf("x.bin"), LockOf("y.bin"), "a.bin"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(NamesIn(server.Root()), left);
}

// While another store holds a name's lock and keeps it marked, a store waits and
// renames nothing; once the other has taken the name, the waiting store finds it taken.
// A lock whose mark went unrenewed for longer than its holder's bound was left by a
// store that broke off: it is taken over.
TEST(FtpStoreTest, AStoreWaitsForTheLockOfItsName)
{
    TestFolder logs;
    FtpServer::Options options;
    options.commandLog = logs / "commands.log";
    FtpServer server(options);
    ASSERT_TRUE(server.Running()) << server.Error();
    TestFolder local;
    TestFolder::Write(local / "mine.bin", Bytes(4000, 5));
    HoldLock(server.Root(), "b.bin", 600000);
    kits::FtpClient client;
    ASSERT_TRUE(Connect(client, server));
    auto store = std::async(std::launch::async, [&] { return client.PutFile(W(local / "mine.bin"), L"/b.bin"); });
    ASSERT_TRUE(PollUntil([&] { return server.CommandsSeen("MKD /" + LockOf("b.bin")) >= 2; }, std::chrono::seconds(20)))
        << "the store never waited on the lock";
    EXPECT_EQ(server.CommandsSeen("RNTO"), 0);
    EXPECT_FALSE(fs::exists(server.Root() / "b.bin"));
    // The holder takes the name and lets go of the lock.
    TestFolder::Write(server.Root() / "b.bin", "the other's");
    fs::remove_all(server.Root() / LockOf("b.bin"));
    EXPECT_EQ(store.get(), FtpStore::NameTaken) << Error(client);
    EXPECT_EQ(TestFolder::Read(server.Root() / "b.bin"), "the other's");
    EXPECT_EQ(NamesIn(server.Root()), std::vector<std::string>{"b.bin"});

    // A lock left behind by a store that broke off, which said it would renew within a second.
    HoldLock(server.Root(), "c.bin", 1000);
    EXPECT_EQ(client.PutFile(W(local / "mine.bin"), L"/c.bin"), FtpStore::Stored) << Error(client);
    EXPECT_EQ(TestFolder::Read(server.Root() / "c.bin"), Bytes(4000, 5));
    EXPECT_EQ(NamesIn(server.Root()), (std::vector<std::string>{"b.bin", "c.bin"}));
}

// The lock of `name` as a store that took it over holds it now.
void TakeOverLock(const fs::path& folder, const std::string& name)
{
    fs::remove_all(folder / LockOf(name));
    HoldLock(folder, name, 600000);
    TestFolder::Write(folder / LockOf(name) / "mark", "fedcba9876543210 600000 1\n");
}

// A store held up while it holds its name's lock, for longer than its bound: in the
// middle of a listing that moves slowly (a request that times out on no reply), another
// store takes the lock over, stores its own file and lets go, and a third holds the
// lock now. Let go on, the held store finds the mark another's before it would renew
// it (never writing its own over it), stores nothing and says so. Held in its last request instead (the file read back
// after the rename) while its lock was taken over, it leaves the taker's lock as it is
// when it ends. The taker's file and lock stay untouched.
TEST(FtpStoreTest, AHolderHeldPastItsBoundLeavesTheTakersFileAndLock)
{
    TestFolder logs;
    TestFolder local;
    const std::string held = Bytes(4000, 1), other = Bytes(4000, 2);
    TestFolder::Write(local / "held.bin", held);
    TestFolder::Write(local / "other.bin", other);
    {
        SCOPED_TRACE("held past its bound in a listing");
        FtpServer::Options fastOptions;
        fastOptions.commandLog = logs / "fast.log";
        FtpServer fast(fastOptions);
        ASSERT_TRUE(fast.Running()) << fast.Error();
        // Listings of the root that take seconds to arrive.
        for (int i = 0; i < 300; ++i)
            TestFolder::Write(fast.Root() / ("listed-file-" + std::to_string(i) + ".txt"), "x");
        FtpServer::Options slowOptions;
        slowOptions.commandLog = logs / "slow.log";
        slowOptions.root = fast.Root();
        slowOptions.rateBytesPerSecond = 8 * 1024;
        FtpServer slow(slowOptions);
        ASSERT_TRUE(slow.Running()) << slow.Error();
        // A reply time-out of a second: the store declares a bound of 10 s in its mark.
        const pid_t child = StoreInChild(slow, std::chrono::seconds(1), local / "held.bin", L"/h.bin", logs / "held.txt");
        ASSERT_GT(child, 0);
        const bool listing = PollUntil(
            [&] { return slow.CommandsSeen("MKD /" + LockOf("h.bin")) >= 1 && slow.CommandsSeen("LIST") >= 2; },
            std::chrono::seconds(60), std::chrono::milliseconds(2));
        if (listing)
            ::kill(child, SIGSTOP);
        ASSERT_TRUE(listing) << TestFolder::Read(logs / "slow.log");
        kits::FtpClient taker;
        ASSERT_TRUE(Connect(taker, fast));
        EXPECT_EQ(taker.PutFile(W(local / "other.bin"), L"/h.bin"), FtpStore::Stored) << Error(taker);
        TakeOverLock(fast.Root(), "h.bin");
        ::kill(child, SIGCONT);
        // Whether it finds its lock lost or the name taken first, it says which.
        const int result = ExitCode(child);
        const std::string words = TestFolder::Read(logs / "held.txt");
        EXPECT_TRUE(result == static_cast<int>(FtpStore::Failed) || result == static_cast<int>(FtpStore::NameTaken))
            << result;
        EXPECT_TRUE(words.find("taken over by another store") != std::string::npos ||
                    words.find("the name is taken: /h.bin") != std::string::npos)
            << words;
        EXPECT_TRUE(TestFolder::Read(fast.Root() / "h.bin") == other) << "the taker's file was replaced";
        EXPECT_EQ(TestFolder::Read(fast.Root() / LockOf("h.bin") / "mark"), "fedcba9876543210 600000 1\n");
    }
    {
        SCOPED_TRACE("held in its last request");
        FtpServer::Options lateOptions;
        lateOptions.commandLog = logs / "late.log";
        lateOptions.replyDelayMs = 1000;
        lateOptions.slowCommands = "RETR";
        FtpServer late(lateOptions);
        ASSERT_TRUE(late.Running()) << late.Error();
        const pid_t child = StoreInChild(late, std::chrono::seconds(30), local / "held.bin", L"/r.bin", logs / "r.txt");
        ASSERT_GT(child, 0);
        const bool readingBack = PollUntil([&] { return late.CommandsSeen("RETR /r.bin") >= 1; },
                                           std::chrono::seconds(60), std::chrono::milliseconds(2));
        if (readingBack)
            ::kill(child, SIGSTOP);
        ASSERT_TRUE(readingBack) << TestFolder::Read(logs / "late.log");
        TakeOverLock(late.Root(), "r.bin");
        ::kill(child, SIGCONT);
        EXPECT_EQ(ExitCode(child), static_cast<int>(FtpStore::Stored)) << TestFolder::Read(logs / "r.txt");
        EXPECT_TRUE(TestFolder::Read(late.Root() / "r.bin") == held);
        EXPECT_EQ(TestFolder::Read(late.Root() / LockOf("r.bin") / "mark"), "fedcba9876543210 600000 1\n");
    }
}

// An account that may not read files back holds a name's lock and is held up right
// after it wrote its mark, past its bound: another store took the lock over meanwhile,
// stored its file and holds the lock now with a mark of the same size as the held one's.
// The held store cannot read either mark; it tells its own lock only by the file that
// carries its token, so it finds the lock another's: it stores nothing, and the taker's
// lock and file stay as they are.
TEST(FtpStoreTest, AHolderThatMayNotReadNeverTakesAnothersLockOfTheSameSizeForItsOwn)
{
    TestFolder logs, local;
    TestFolder::Write(local / "held.bin", Bytes(4000, 1));
    const std::string lock = LockOf("h.bin");
    FtpServer::Options options;
    options.perm = "eladfmwMT";
    options.commandLog = logs / "commands.log";
    options.holdAfter = "STOR /" + lock + "/mark";
    options.holdUntil = logs / "go";
    FtpServer server(options);
    ASSERT_TRUE(server.Running()) << server.Error();
    const pid_t child = StoreInChild(server, std::chrono::seconds(10), local / "held.bin", L"/h.bin", logs / "held.txt");
    ASSERT_GT(child, 0);
    const bool held = PollUntil([&] { return server.CommandsSeen("HELD ") > 0; }, std::chrono::seconds(60),
                                std::chrono::milliseconds(2));
    if (!held)
        ::kill(child, SIGKILL);
    ASSERT_TRUE(held) << TestFolder::Read(logs / "commands.log");
    // The taker: the lock is made anew, with its own mark of the held one's size.
    const std::size_t size = fs::file_size(server.Root() / lock / "mark");
    fs::remove_all(server.Root() / lock);
    const std::string other = "the taker's file";
    TestFolder::Write(server.Root() / "h.bin", other);
    fs::create_directory(server.Root() / lock);
    ASSERT_GT(size, 20u);
    const std::string mark = "fedcba9876543210 " + std::string(size - 20, '6') + " 1\n";
    ASSERT_EQ(mark.size(), size);
    TestFolder::Write(server.Root() / lock / "mark", mark);
    TestFolder::Write(server.Root() / lock / "holder-fedcba9876543210", "fedcba9876543210\n");
    TestFolder::Write(logs / "go", "");
    const int result = ExitCode(child);
    EXPECT_NE(result, static_cast<int>(FtpStore::Stored)) << TestFolder::Read(logs / "held.txt");
    EXPECT_EQ(TestFolder::Read(server.Root() / "h.bin"), other) << "the taker's file was replaced";
    EXPECT_EQ(TestFolder::Read(server.Root() / lock / "mark"), mark) << "the taker's lock was touched";
    EXPECT_TRUE(fs::exists(server.Root() / lock / "holder-fedcba9876543210"));
}

// A caller that recorded the token of its locks knows a lock left by a cut step of its
// own: a store takes such a lock back at once, however long its bound, and the lock
// alone can be removed. A lock of any other token, or without a mark, is another's:
// a store waits on it, and it is not removed.
TEST(FtpStoreTest, ALockOfAHolderThatEndedIsTakenBackAtOnceAndAnothersStays)
{
    TestFolder logs;
    FtpServer::Options options;
    options.commandLog = logs / "commands.log";
    FtpServer server(options);
    ASSERT_TRUE(server.Running()) << server.Error();
    TestFolder local;
    TestFolder::Write(local / "mine.bin", Bytes(4000, 5));
    kits::FtpClient client;
    ASSERT_TRUE(Connect(client, server));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    client.SetCancelCheck([&] { return std::chrono::steady_clock::now() > giveUp; });
    client.SetLockTokens(kits::NewFtpLockToken(), {"0123456789abcdef"});

    // Left by a holder that ended, which said it may go ten minutes unrenewed.
    HoldLock(server.Root(), "d.bin", 600000);
    EXPECT_EQ(client.PutFile(W(local / "mine.bin"), L"/d.bin"), FtpStore::Stored) << Error(client);
    EXPECT_EQ(NamesIn(server.Root()), std::vector<std::string>{"d.bin"});
    HoldLock(server.Root(), "e.bin", 600000);
    EXPECT_EQ(client.RenameRemoteFile(L"/d.bin", L"/e.bin"), FtpStore::Stored) << Error(client);
    EXPECT_EQ(NamesIn(server.Root()), std::vector<std::string>{"e.bin"});

    // Another's lock: waited on until its holder lets go.
    client.SetLockTokens(kits::NewFtpLockToken(), {"fedcba9876543210"});
    HoldLock(server.Root(), "f.bin", 600000);
    auto store = std::async(std::launch::async, [&] { return client.PutFile(W(local / "mine.bin"), L"/f.bin"); });
    ASSERT_TRUE(PollUntil([&] { return server.CommandsSeen("MKD /" + LockOf("f.bin")) >= 3; }, std::chrono::seconds(20)))
        << "the store never waited on the lock";
    EXPECT_EQ(server.CommandsSeen("RNTO /f.bin"), 0);
    fs::remove_all(server.Root() / LockOf("f.bin"));
    EXPECT_EQ(store.get(), FtpStore::Stored) << Error(client);

    // The lock alone: removed only when an ended token marks it.
    client.SetLockTokens({}, {"0123456789abcdef"});
    HoldLock(server.Root(), "ended.bin", 600000);
    HoldLock(server.Root(), "others.bin", 600000);
    TestFolder::Write(server.Root() / LockOf("others.bin") / "mark", "fedcba9876543210 600000 1\n");
    fs::create_directory(server.Root() / LockOf("unmarked.bin"));
    const struct {
        const char* name;
        FtpStore result;
        bool stays;
    } cases[] = {
        {"ended.bin", FtpStore::Stored, false},
        {"others.bin", FtpStore::NameTaken, true},
        {"unmarked.bin", FtpStore::NameTaken, true},
        {"none.bin", FtpStore::Stored, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(client.ClearEndedLock(platform::FromUtf8(std::string("/") + each.name)), each.result) << Error(client);
        EXPECT_EQ(fs::exists(server.Root() / LockOf(each.name)), each.stays);
    }
    EXPECT_EQ(TestFolder::Read(server.Root() / LockOf("others.bin") / "mark"), "fedcba9876543210 600000 1\n");
}

// The holder of a name's lock lets go right after the server refused this store's MKD,
// before the store looks for the lock: the store asks again and takes the lock, for a
// new file and for a rename alike.
TEST(FtpStoreTest, ALockLetGoRightAfterARefusalIsTakenNext)
{
    FtpServer::Options options;
    options.letGoAfterRefusedMkd = true;
    FtpServer server(options);
    ASSERT_TRUE(server.Running()) << server.Error();
    TestFolder local;
    TestFolder::Write(local / "mine.bin", Bytes(4000, 5));
    kits::FtpClient client;
    ASSERT_TRUE(Connect(client, server));
    fs::create_directory(server.Root() / LockOf("b.bin"));
    EXPECT_EQ(client.PutFile(W(local / "mine.bin"), L"/b.bin"), FtpStore::Stored) << Error(client);
    EXPECT_EQ(TestFolder::Read(server.Root() / "b.bin"), Bytes(4000, 5));
    fs::create_directory(server.Root() / LockOf("c.bin"));
    EXPECT_EQ(client.RenameRemoteFile(L"/b.bin", L"/c.bin"), FtpStore::Stored) << Error(client);
    EXPECT_EQ(NamesIn(server.Root()), std::vector<std::string>{"c.bin"});
}

// A writer that takes no lock stores under the name right after the rename gave it to
// this store, a file of another size or of the same size: the store finds the name
// holding another file and says NameTaken, so that its caller takes another name; the
// other file stays.
TEST(FtpStoreTest, ANameTakenRightAfterTheRenameIsFound)
{
    for (const std::size_t size : {std::size_t{3000}, std::size_t{31}}) {
        SCOPED_TRACE(size);
        FtpServer::Options options;
        options.writeAfterRename = "a file stored by another writer";
        FtpServer server(options);
        ASSERT_TRUE(server.Running()) << server.Error();
        TestFolder local;
        TestFolder::Write(local / "a.bin", Bytes(size, 8));
        kits::FtpClient client;
        ASSERT_TRUE(Connect(client, server));
        EXPECT_EQ(client.PutFile(W(local / "a.bin"), L"/a.bin"), FtpStore::NameTaken) << Error(client);
        EXPECT_EQ(TestFolder::Read(server.Root() / "a.bin"), "a file stored by another writer");
        EXPECT_EQ(NamesIn(server.Root()), std::vector<std::string>{"a.bin"});
    }
}

// Names the server takes, up to 255 bytes, in ASCII and in Hangul: each is stored,
// refused when taken, replaced, fetched and renamed, and the store's own names (part
// files, locks, the download's temporary file) never make them too long.
TEST(FtpStoreTest, EveryNameOfUpTo255BytesIsStored)
{
    const auto name = [](const std::string& unit, std::size_t bytes) {
        std::string text;
        while (text.size() + unit.size() <= bytes)
            text += unit;
        return text;
    };
    const std::vector<std::string> names = {name("a", 248), name("b", 249), name("c", 255), name("가", 249),
                                            name("나", 252), name("다", 255)};
    FtpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    TestFolder local;
    TestFolder::Write(local / "page.bin", Bytes(5000, 9));
    TestFolder::Write(local / "marked.bin", Bytes(5000, 10));
    kits::FtpClient client;
    ASSERT_TRUE(Connect(client, server));
    for (const std::string& n : names) {
        SCOPED_TRACE(std::to_string(n.size()) + " bytes");
        const std::wstring remote = L"/" + platform::FromUtf8(n);
        EXPECT_EQ(client.PutFile(W(local / "page.bin"), remote), FtpStore::Stored) << Error(client);
        EXPECT_EQ(client.PutFile(W(local / "page.bin"), remote), FtpStore::NameTaken) << Error(client);
        const TestFolder fetched;
        ASSERT_TRUE(client.GetFile(remote, W(fetched / n))) << Error(client);
        EXPECT_EQ(TestFolder::Read(fetched / n), Bytes(5000, 9));
        EXPECT_EQ(NamesIn(fetched.Path()), std::vector<std::string>{n});
        const std::optional<kits::FtpStamp> seen = client.FileStamp(remote);
        ASSERT_TRUE(seen) << Error(client);
        EXPECT_EQ(client.ReplaceFile(W(local / "marked.bin"), remote, *seen), FtpStore::Stored) << Error(client);
        // Renamed to a name of the same length.
        std::string renamed = n;
        renamed[0] = 'z';
        renamed[1] = 'z';
        renamed[2] = 'z';
        EXPECT_EQ(client.RenameRemoteFile(remote, L"/" + platform::FromUtf8(renamed)), FtpStore::Stored) << Error(client);
        EXPECT_EQ(TestFolder::Read(server.Root() / renamed), Bytes(5000, 10));
        EXPECT_EQ(NamesIn(server.Root()), std::vector<std::string>{renamed});
        fs::remove(server.Root() / renamed);
    }
}

// A person's files whose names start as the store's own entries do are files like any
// other: listed, stored, and no lock; only the store's own forms are hidden.
TEST(FtpStoreTest, APersonsFilesAreNeitherHiddenNorALock)
{
    FtpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    TestFolder local;
    TestFolder::Write(local / "notes.txt", "notes");
    TestFolder::Write(server.Root() / ".~lock-notes.txt", "a student's file");
    TestFolder::Write(server.Root() / ".~part-essay.rtf", "an essay");
    // What the store itself leaves while it works: a part file and a lock of its forms.
    const std::string part = platform::ToUtf8(kits::NewFtpPartName());
    TestFolder::Write(server.Root() / part, "on its way");
    fs::create_directory(server.Root() / LockOf("other.txt"));
    kits::FtpClient client;
    ASSERT_TRUE(Connect(client, server));
    EXPECT_EQ(client.PutFile(W(local / "notes.txt"), L"/notes.txt"), FtpStore::Stored) << Error(client);
    EXPECT_EQ(client.PutFile(W(local / "notes.txt"), L"/.~lock-new.txt"), FtpStore::Stored) << Error(client);
    EXPECT_EQ(client.PutFile(W(local / "notes.txt"), L"/.~part-new.rtf"), FtpStore::Stored) << Error(client);
    const auto listed = client.List(L"/");
    ASSERT_TRUE(listed) << Error(client);
    std::vector<std::string> names;
    for (const kits::FtpEntry& entry : *listed)
        names.push_back(platform::ToUtf8(entry.name));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".~lock-new.txt", ".~lock-notes.txt", ".~part-essay.rtf",
                                               ".~part-new.rtf", "notes.txt"}));
    EXPECT_TRUE(kits::IsFtpStoreEntryName(platform::FromUtf8(part)));
    EXPECT_EQ(part.size(), 39u);
    // One digit changed is no longer the store's.
    std::string near = part;
    near[10] = near[10] == '0' ? '1' : '0';
    EXPECT_FALSE(kits::IsFtpStoreEntryName(platform::FromUtf8(near)));
    // The store's own entries listed alone are its part file and its lock.
    const auto own = client.ListStoreEntries(L"/");
    ASSERT_TRUE(own) << Error(client);
    names.clear();
    for (const kits::FtpEntry& entry : *own)
        names.push_back(platform::ToUtf8(entry.name));
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected{part, LockOf("other.txt")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    // Nor is a person's file ever taken for a hidden name to set aside to or remove.
    EXPECT_EQ(client.RemoveAside(L"/notes.txt", L"/.~part-essay.rtf", [](const auto&) { return true; }),
              FtpStore::Failed);
    EXPECT_EQ(client.SetAside(L"/notes.txt", L"/.~part-aside"), FtpStore::Failed);
    EXPECT_EQ(TestFolder::Read(server.Root() / ".~part-essay.rtf"), "an essay");
    EXPECT_EQ(TestFolder::Read(server.Root() / "notes.txt"), "notes");
    EXPECT_FALSE(fs::exists(server.Root() / ".~part-aside"));
}

// A folder set aside moves and goes only as its name says: what is aside goes only while
// the name holds a later copy in the caller's form (here: files named "page-<n>.jpg") and
// what is aside is of that form too. A plain file under the name, a folder of other
// files, or what is aside holding a stray file leaves it where it is, in words.
TEST(FtpStoreTest, WhatIsSetAsideMovesAndGoesOnlyAsItsNameSays)
{
    FtpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    const std::string aside = platform::ToUtf8(kits::FtpSetAsideName(L"essay"));
    fs::create_directories(server.Root() / "essay");
    TestFolder::Write(server.Root() / "essay" / "page-1.jpg", "earlier");
    kits::FtpClient client;
    ASSERT_TRUE(Connect(client, server));
    const kits::FtpFilesForm pages = [](const std::vector<std::wstring>& names) {
        return std::all_of(names.begin(), names.end(), [](const std::wstring& n) { return n.rfind(L"page-", 0) == 0; });
    };
    const std::wstring name = L"/essay";
    const std::wstring hidden = platform::FromUtf8("/" + aside);
    EXPECT_EQ(client.SetAside(name, hidden), FtpStore::Stored) << Error(client);
    EXPECT_EQ(TestFolder::Read(server.Root() / aside / "page-1.jpg"), "earlier");
    // The name holds nothing: what is aside is its only copy and stays.
    EXPECT_EQ(client.RemoveAside(name, hidden, pages), FtpStore::NameTaken) << Error(client);
    EXPECT_EQ(TestFolder::Read(server.Root() / aside / "page-1.jpg"), "earlier");
    // The name holds no later copy: a plain file, a folder of other files, an empty folder.
    const struct {
        const char* what;
        std::function<void()> make;
        const char* words;
    } noLaterCopy[] = {
        {"a plain file", [&] { TestFolder::Write(server.Root() / "essay", "a person's own file"); }, "no folder"},
        {"a folder of other files",
         [&] {
             fs::create_directories(server.Root() / "essay");
             TestFolder::Write(server.Root() / "essay" / "notes.txt", "x");
         },
         "a file of another form"},
        {"an empty folder", [&] { fs::create_directories(server.Root() / "essay"); }, "holds nothing"},
        {"a later copy beside a stray folder",
         [&] {
             fs::create_directories(server.Root() / "essay" / "page-2.jpg");
             TestFolder::Write(server.Root() / "essay" / "page-1.jpg", "later");
         },
         "holds the folder page-2.jpg"},
    };
    for (const auto& each : noLaterCopy) {
        SCOPED_TRACE(each.what);
        each.make();
        EXPECT_EQ(client.RemoveAside(name, hidden, pages), FtpStore::Failed);
        EXPECT_NE(Error(client).find(each.words), std::string::npos) << Error(client);
        EXPECT_EQ(TestFolder::Read(server.Root() / aside / "page-1.jpg"), "earlier");
        fs::remove_all(server.Root() / "essay");
    }
    // A later one takes the name, but what is aside holds a stray file: it stays.
    fs::create_directories(server.Root() / "essay");
    TestFolder::Write(server.Root() / "essay" / "page-1.jpg", "later");
    TestFolder::Write(server.Root() / aside / "another-essay.jpg", "not a page of it");
    EXPECT_EQ(client.RemoveAside(name, hidden, pages), FtpStore::Failed);
    EXPECT_NE(Error(client).find("another-essay.jpg"), std::string::npos) << Error(client);
    EXPECT_EQ(TestFolder::Read(server.Root() / aside / "another-essay.jpg"), "not a page of it");
    fs::remove(server.Root() / aside / "another-essay.jpg");
    // The later one alone: the one aside was replaced, and goes.
    EXPECT_EQ(client.SetAside(name, hidden), FtpStore::NameTaken) << "set aside over another";
    EXPECT_EQ(client.RemoveAside(name, hidden, pages), FtpStore::Stored) << Error(client);
    EXPECT_FALSE(fs::exists(server.Root() / aside));
    EXPECT_EQ(TestFolder::Read(server.Root() / "essay" / "page-1.jpg"), "later");
    EXPECT_EQ(NamesIn(server.Root()), std::vector<std::string>{"essay"}) << "a lock stayed";
}

// Every command a store sends, refused for the account (550, as a missing right) or not
// on offer at the server (502), and accounts without some of the server's rights: the
// store ends as the table in FtpStore.cpp says, in words that say what could not be
// guarded or confirmed; a stored file is whole and a second store of the name is
// refused at once; no lock stays, and a part file stays only where the account may not
// remove it. An account that may not look names up (no `l`, or `w` alone) cannot tell a
// free name from a taken one: it stores nothing and says why, leaving nothing behind. A
// refused CWD is sent when the name's lock is held by another (a folder MKD cannot
// make), and the store fails in words that say the lock could not be looked into.
TEST(FtpStoreTest, EachRefusedCommandOrMissingRightEndsAsItsRowSays)
{
    const struct {
        std::string perm;    // the account's rights
        std::string refuse;  // commands the server refuses ("RETR=550")
        FtpStore result;
        const char* words;              // in the notes of a stored file, in the error otherwise; "": no note
        std::vector<std::string> left;  // beside the file, what the account could not remove
        bool lockedByAnother = false;   // the name's lock is held by another store, live
    } rows[] = {
        {"eradfmwMT", "", FtpStore::Failed, "this account may not look names up", {}},  // no l
        {"w", "", FtpStore::Failed, "this account may not look names up", {}},          // w alone: a drop box
        {"elradfmMT", "", FtpStore::Failed, "STOR", {}},                                // no w
        {"elr", "", FtpStore::Failed, "STOR", {}},                                      // read-only
        {"elradfwMT", "", FtpStore::Stored, "no lock could be taken", {}},                 // no m: no folders
        {"elradmwMT", "", FtpStore::Stored, "could not be given its name by a rename", {}},  // no f: no renames
        {"elrafwMT", "", FtpStore::Stored, "no lock was taken", {}},                       // no m, no d
        {"elramwMT", "", FtpStore::Stored, "stays on the server", {"part"}},              // no d, no f: the part stays
        // no r: a drop box; its lock told its own by the holder's file, with RETR's own reply
        {"eladfmwMT", "", FtpStore::Stored, "carries its token: this account may not read files back (RETR answered 550",
         {}},
        {"elradfmwMT", "SIZE=550", FtpStore::Stored, "", {}},
        {"elradfmwMT", "SIZE", FtpStore::Stored, "", {}},
        {"elradfmwMT", "MDTM=550", FtpStore::Stored, "", {}},
        {"elradfmwMT", "MDTM", FtpStore::Stored, "", {}},
        {"elradfmwMT", "LIST=550", FtpStore::Stored, "", {}},
        {"elradfmwMT", "LIST", FtpStore::Stored, "", {}},
        {"elradfmwMT", "MLSD=550", FtpStore::Stored, "", {}},
        {"elradfmwMT", "MLSD", FtpStore::Stored, "", {}},
        {"elradfmwMT", "CWD=550", FtpStore::Stored, "", {}},
        {"elradfmwMT", "CWD", FtpStore::Stored, "", {}},
        {"elradfmwMT", "CWD=550", FtpStore::Failed, "may not look into the lock folder (CWD answered 550", {}, true},
        {"elradfmwMT", "CWD", FtpStore::Failed, "may not look into the lock folder (CWD answered 502", {}, true},
        {"elradfmwMT", "RETR=550", FtpStore::Stored, "may not read files back", {}},
        {"elradfmwMT", "RETR", FtpStore::Stored, "may not read files back", {}},
        {"elradfmwMT", "STOR=550", FtpStore::Failed, "STOR", {}},
        {"elradfmwMT", "STOR", FtpStore::Failed, "STOR", {}},
        {"elradfmwMT", "MKD=550", FtpStore::Stored, "no lock could be taken", {}},
        {"elradfmwMT", "MKD", FtpStore::Stored, "no lock could be taken", {}},
        {"elradfmwMT", "DELE=550", FtpStore::Stored, "no lock was taken", {}},
        {"elradfmwMT", "DELE", FtpStore::Stored, "no lock was taken", {}},
        {"elradfmwMT", "RMD=550", FtpStore::Stored, "no lock was taken", {}},
        {"elradfmwMT", "RMD", FtpStore::Stored, "no lock was taken", {}},
        {"elradfmwMT", "RNFR=550", FtpStore::Stored, "could not be given its name by a rename", {}},
        {"elradfmwMT", "RNFR", FtpStore::Stored, "could not be given its name by a rename", {}},
        {"elradfmwMT", "RNTO=550", FtpStore::Stored, "could not be given its name by a rename", {}},
        {"elradfmwMT", "RNTO", FtpStore::Stored, "could not be given its name by a rename", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.perm + " refusing " + row.refuse + (row.lockedByAnother ? ", the lock held" : ""));
        TestFolder logs;
        FtpServer::Options options;
        options.perm = row.perm;
        options.refuse = row.refuse;
        options.commandLog = logs / "commands.log";
        FtpServer server(options);
        ASSERT_TRUE(server.Running()) << server.Error();
        TestFolder local;
        TestFolder::Write(local / "essay.rtf", Bytes(6000, 11));
        if (row.lockedByAnother)
            HoldLock(server.Root(), "essay.rtf", 600000);
        kits::FtpClient client;
        ASSERT_TRUE(Connect(client, server));
        ASSERT_EQ(client.PutFile(W(local / "essay.rtf"), L"/essay.rtf"), row.result) << Error(client);
        std::string notes;
        for (const std::wstring& note : client.StoreNotes())
            notes += platform::ToUtf8(note) + "\n";
        if (row.lockedByAnother)
            EXPECT_GE(server.CommandsSeen("CWD /" + LockOf("essay.rtf")), 1) << "the held lock was never looked into";
        if (row.result != FtpStore::Stored) {
            EXPECT_NE(Error(client).find(row.words), std::string::npos) << Error(client);
            EXPECT_EQ(NamesIn(server.Root()),
                      row.lockedByAnother ? std::vector<std::string>{LockOf("essay.rtf")} : std::vector<std::string>{});
            // Nothing is said to stay that was never made.
            EXPECT_EQ(notes.find("part file"), std::string::npos) << notes;
            EXPECT_EQ(Error(client).find("kept nothing"), std::string::npos) << Error(client);
            continue;
        }
        if (*row.words)
            EXPECT_NE(notes.find(row.words), std::string::npos) << notes;
        else
            EXPECT_EQ(notes, "");
        EXPECT_EQ(notes.find("taken over"), std::string::npos) << notes;
        EXPECT_EQ(notes.find("answered )"), std::string::npos) << "a reply of another request\n" << notes;
        EXPECT_EQ(TestFolder::Read(server.Root() / "essay.rtf"), Bytes(6000, 11));
        std::size_t parts = 0;
        for (const std::string& n : NamesIn(server.Root()))
            parts += kits::IsFtpStoreEntryName(platform::FromUtf8(n)) ? 1 : 0;
        EXPECT_EQ(parts, row.left.size()) << ::testing::PrintToString(NamesIn(server.Root()));
        EXPECT_EQ(NamesIn(server.Root()).size(), 1 + row.left.size());
        // Refused at once: no lock of the first store is waited on.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.PutFile(W(local / "essay.rtf"), L"/essay.rtf"), FtpStore::NameTaken) << Error(client);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

// An account that may not list (pyftpdlib's rights less `l`): SIZE, MDTM and the
// listings are refused for its rights, which is no "no such file". A rename onto a taken
// name and a store over it say that the name cannot be looked up; the file under the
// name and the one to rename stay whole, and no part file stays.
TEST(FtpStoreTest, ANameThisAccountCannotLookUpIsNeitherStoredNorRenamedOver)
{
    // Without `l`; and without `r` too, which could not read a lock's mark to tell it its own.
    for (const char* perm : {"eradfmwMT", "eadfmwMT"}) {
        SCOPED_TRACE(perm);
        FtpServer::Options options;
        options.perm = perm;
        FtpServer server(options);
        ASSERT_TRUE(server.Running()) << server.Error();
        TestFolder local;
        TestFolder::Write(local / "new.bin", Bytes(3000, 3));
        TestFolder::Write(server.Root() / "a.bin", "to be renamed");
        TestFolder::Write(server.Root() / "old.bin", "the file that holds the name");
        kits::FtpClient client;
        ASSERT_TRUE(Connect(client, server));
        EXPECT_EQ(client.RenameRemoteFile(L"/a.bin", L"/old.bin"), FtpStore::Failed);
        EXPECT_NE(Error(client).find("cannot tell whether /old.bin is there: this account may not look names up"),
                  std::string::npos)
            << Error(client);
        EXPECT_EQ(client.PutFile(W(local / "new.bin"), L"/old.bin"), FtpStore::Failed);
        EXPECT_NE(Error(client).find("may not look names up"), std::string::npos) << Error(client);
        EXPECT_EQ(TestFolder::Read(server.Root() / "old.bin"), "the file that holds the name");
        EXPECT_EQ(TestFolder::Read(server.Root() / "a.bin"), "to be renamed");
        EXPECT_EQ(NamesIn(server.Root()), (std::vector<std::string>{"a.bin", "old.bin"})) << "a lock or a part stayed";
    }
}

// A server that keeps nothing or part of a file it said it stored, and one whose disk
// fills past 2,000 bytes: the store fails at once, in words a person reads, and leaves no
// file under the name.
TEST(FtpStoreTest, AServerThatKeepsNothingOrHasNoRoomIsSaid)
{
    const struct {
        int keepBytes;
        int quotaBytes;
        const char* words;
    } cases[] = {{0, -1, "the server kept nothing of /z.bin"},
                 {1000, -1, "the server kept only 1000 of 6000 bytes of /z.bin"},
                 {-1, 2000, "the server stopped taking /z.bin after 0 of 6000 bytes"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        FtpServer::Options options;
        options.keepBytes = c.keepBytes;
        options.quotaBytes = c.quotaBytes;
        FtpServer server(options);
        ASSERT_TRUE(server.Running()) << server.Error();
        TestFolder local;
        TestFolder::Write(local / "z.bin", Bytes(6000, 12));
        kits::FtpClient client;
        client.SetTimeouts(std::chrono::seconds(10), std::chrono::seconds(60), std::chrono::seconds(60));
        ASSERT_TRUE(client.Connect(server.HostW(), server.Port(), server.UserW(), server.PasswordW()));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.PutFile(W(local / "z.bin"), L"/z.bin"), FtpStore::Failed);
        // Told long before a reply time-out would have passed.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_NE(Error(client).find(c.words), std::string::npos) << Error(client);
        EXPECT_FALSE(fs::exists(server.Root() / "z.bin"));
    }
}

// A store that breaks off half-way, at a slowed server: given up by the caller, the
// server gone, or the storing program killed (kill -9). A new name stays free and
// a replaced file stays whole as it was; the file on its way is not listed.
TEST(FtpStoreTest, AStoreCutShortLeavesNoFileUnderItsName)
{
    enum class Cut { GiveUp, ServerStops, Kill };
    const std::string earlier = Bytes(2000, 6);
    const std::string page = Bytes(256 * 1024, 7);
    for (const Cut cut : {Cut::GiveUp, Cut::ServerStops, Cut::Kill}) {
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(cut)) + (replace ? " replace" : " new"));
            FtpServer::Options options;
            options.rateBytesPerSecond = 32 * 1024;
            FtpServer server(options);
            ASSERT_TRUE(server.Running()) << server.Error();
            TestFolder local;
            TestFolder::Write(local / "page.jpg", page);
            const fs::path target = server.Root() / "page.jpg";
            if (replace)
                TestFolder::Write(target, earlier);
            kits::FtpClient client;
            ASSERT_TRUE(Connect(client, server));
            std::optional<kits::FtpStamp> seen;
            if (replace) {
                seen = client.FileStamp(L"/page.jpg");
                ASSERT_TRUE(seen) << Error(client);
                EXPECT_EQ(seen->size, 2000);
            }
            const auto store = [&](kits::FtpClient& c, const kits::FtpProgress& progress) {
                return replace ? c.ReplaceFile(W(local / "page.jpg"), L"/page.jpg", *seen, progress)
                               : c.PutFile(W(local / "page.jpg"), L"/page.jpg", progress);
            };
            const auto halfWay = [&] { return PartSize(server.Root()).value_or(0) > 0; };
            if (cut == Cut::GiveUp) {
                EXPECT_EQ(store(client, [&](std::int64_t, std::int64_t) { return !halfWay(); }), FtpStore::Failed);
            } else if (cut == Cut::ServerStops) {
                auto running = std::async(std::launch::async, [&] { return store(client, {}); });
                ASSERT_TRUE(PollUntil(halfWay, std::chrono::seconds(20)));
                server.Stop();
                EXPECT_EQ(running.get(), FtpStore::Failed);
            } else {
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    kits::FtpClient own;
                    Connect(own, server);
                    store(own, {});
                    ::_exit(0);
                }
                const bool reached = PollUntil(halfWay, std::chrono::seconds(20));
                ::kill(child, SIGKILL);
                int status = 0;
                ::waitpid(child, &status, 0);
                ASSERT_TRUE(reached);
                ASSERT_TRUE(WIFSIGNALED(status));
            }
            if (replace)
                EXPECT_EQ(TestFolder::Read(target), earlier);
            else
                EXPECT_FALSE(fs::exists(target));
            if (cut != Cut::ServerStops) {
                kits::FtpClient lister;
                ASSERT_TRUE(Connect(lister, server));
                const auto listed = lister.List(L"/");
                ASSERT_TRUE(listed) << Error(lister);
                EXPECT_EQ(listed->size(), replace ? 1u : 0u);
            }
        }
    }
}

// A store records its part file on this computer before it sends a byte, under a lock
// held while it runs. A store cut short by a kill or a stopped server leaves the part
// file and its record; the next session's sweep removes that part file and its record,
// and nothing else: not a part file no record names (another client's, perhaps on its
// way now), not one whose store still runs (its record locked), not one recorded for
// another account. A store that ends normally leaves no record.
TEST(FtpStoreTest, APartFileIsSweptOnlyWhenItsRecordSaysItsStoreEnded)
{
    enum class Cut { Kill, ServerStops };
    const std::string page = Bytes(256 * 1024, 7);
    for (const Cut cut : {Cut::Kill, Cut::ServerStops}) {
        SCOPED_TRACE(static_cast<int>(cut));
        FtpServer::Options options;
        options.rateBytesPerSecond = 32 * 1024;
        FtpServer server(options);
        ASSERT_TRUE(server.Running()) << server.Error();
        TestFolder local, records;
        TestFolder::Write(local / "page.jpg", page);
        const auto part = [&]() -> std::optional<std::string> {
            for (const auto& e : fs::directory_iterator(server.Root()))
                if (e.path().filename().string().rfind(".~part-", 0) == 0 && e.file_size() > 0)
                    return e.path().filename().string();
            return std::nullopt;
        };
        // Named before the fork: a forked child draws the names its parent would draw next.
        const auto newPart = [] { return platform::ToUtf8(kits::NewFtpPartName()); };
        const std::string anothers = newPart(), running = newPart(), otherAccount = newPart();
        if (cut == Cut::Kill) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                kits::FtpClient own;
                own.SetPartRecords(records.Path().string());
                Connect(own, server);
                own.PutFile(W(local / "page.jpg"), L"/page.jpg");
                ::_exit(0);
            }
            const bool reached = PollUntil([&] { return part().has_value(); }, std::chrono::seconds(20));
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            ASSERT_TRUE(reached);
        } else {
            kits::FtpClient client;
            client.SetPartRecords(records.Path().string());
            ASSERT_TRUE(Connect(client, server));
            auto running = std::async(std::launch::async, [&] { return client.PutFile(W(local / "page.jpg"), L"/page.jpg"); });
            ASSERT_TRUE(PollUntil([&] { return part().has_value(); }, std::chrono::seconds(20)));
            server.Stop();
            EXPECT_EQ(running.get(), FtpStore::Failed);
            ASSERT_TRUE(server.Restart()) << server.Error();
        }
        const std::string cutPart = part().value_or("");
        const std::vector<std::string> recorded = NamesIn(records.Path());
        ASSERT_EQ(recorded.size(), 1u);
        const std::string record = TestFolder::Read(records / recorded[0]);
        ASSERT_NE(record.find("\npart /" + cutPart + "\n"), std::string::npos) << record;

        // Another client's part file, a running store's and another account's, each with its bytes.
        for (const std::string& name : {anothers, running, otherAccount})
            TestFolder::Write(server.Root() / name, "on its way");
        const auto recordOf = [&](const std::string& name, const std::string& user) {
            std::string text = record;
            text.replace(text.find(cutPart), cutPart.size(), name);
            text.replace(text.find("\nuser teacher\n"), 14, "\nuser " + user + "\n");
            return text;
        };
        TestFolder::Write(records / "running.part-record", recordOf(running, "teacher"));
        TestFolder::Write(records / "other.part-record", recordOf(otherAccount, "someone"));
        const int held = ::open((records / "running.part-record").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);

        kits::FtpClient next;
        next.SetPartRecords(records.Path().string());
        ASSERT_TRUE(Connect(next, server));
        EXPECT_EQ(next.SweepPartRecords(), 1) << Error(next);
        ::close(held);
        std::vector<std::string> left{anothers, running, otherAccount};
        std::sort(left.begin(), left.end());
        EXPECT_EQ(NamesIn(server.Root()), left);
        EXPECT_EQ(NamesIn(records.Path()), (std::vector<std::string>{"other.part-record", "running.part-record"}));

        // A store that ends normally leaves no record behind.
        TestFolder::Write(local / "small.jpg", Bytes(1000, 8));
        EXPECT_EQ(next.PutFile(W(local / "small.jpg"), L"/whole.jpg"), FtpStore::Stored) << Error(next);
        EXPECT_EQ(NamesIn(records.Path()), (std::vector<std::string>{"other.part-record", "running.part-record"}));
    }
}

// A store and a rename killed (kill -9) while they hold their name's lock, on a server
// whose replies may take 10 s (a bound of 82 s): the next session of the same account on
// this computer finds the locks on record as its own ended holders', removes them, and
// the same store and rename go through within seconds; no lock stays. So too for a store
// killed right after its lock folder was made, before its mark was written (a lock
// without a mark, which another's bound keeps for 120 s), and for an account that may not
// read files back, which cannot read the mark: the record says the lock was made here.
TEST(FtpStoreTest, ALockOfAKilledStoreIsTakenBackAtTheNextSession)
{
    const struct {
        const char* what;
        std::string perm;
        bool rename;
        bool beforeItsMark;  // killed between the lock folder's MKD and the mark's STOR
    } cases[] = {
        {"a store", "elradfmwMT", false, false},
        {"a rename", "elradfmwMT", true, false},
        {"a store killed before its mark", "elradfmwMT", false, true},
        {"a store of an account that may not read", "eladfmwMT", false, false},
        {"a rename of an account that may not read, killed before its mark", "eladfmwMT", true, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        TestFolder logs, local, records;
        const std::wstring target = each.rename ? L"/b.bin" : L"/page.bin";
        const std::string lock = LockOf(platform::ToUtf8(target.substr(1)));
        FtpServer::Options options;
        options.perm = each.perm;
        options.commandLog = logs / "commands.log";
        if (each.beforeItsMark) {
            // The command after the lock's MKD (the first write into the lock) is held for good.
            options.holdAfter = "MKD /" + lock;
            options.holdUntil = logs / "never";
        } else {
            options.replyDelayMs = 1500;
            options.slowCommands = "RNFR";
        }
        FtpServer late(options);
        ASSERT_TRUE(late.Running()) << late.Error();
        TestFolder::Write(local / "page.bin", Bytes(3000, 4));
        TestFolder::Write(late.Root() / "a.bin", "a file to rename");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            kits::FtpClient own;
            own.SetPartRecords(records.Path().string());
            Connect(own, late);
            if (each.rename)
                own.RenameRemoteFile(L"/a.bin", target);
            else
                own.PutFile(W(local / "page.bin"), target);
            ::_exit(0);
        }
        const bool locked = PollUntil(
            [&] { return each.beforeItsMark ? late.CommandsSeen("HELD ") > 0 : late.CommandsSeen("RNFR") > 0; },
            std::chrono::seconds(30), std::chrono::milliseconds(5));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ASSERT_TRUE(locked) << TestFolder::Read(logs / "commands.log");
        ASSERT_TRUE(fs::exists(late.Root() / lock));
        if (each.beforeItsMark)
            ASSERT_TRUE(fs::is_empty(late.Root() / lock));

        kits::FtpClient next;
        next.SetPartRecords(records.Path().string());
        ASSERT_TRUE(Connect(next, late));
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        next.SetCancelCheck([&] { return std::chrono::steady_clock::now() > giveUp; });
        next.SweepPartRecords();
        EXPECT_FALSE(fs::exists(late.Root() / lock));
        const auto start = std::chrono::steady_clock::now();
        const FtpStore result =
            each.rename ? next.RenameRemoteFile(L"/a.bin", target) : next.PutFile(W(local / "page.bin"), target);
        EXPECT_EQ(result, FtpStore::Stored) << Error(next);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_TRUE(NamesIn(records.Path()).empty()) << ::testing::PrintToString(NamesIn(records.Path()));
        const std::vector<std::string> after =
            each.rename ? std::vector<std::string>{"b.bin"} : std::vector<std::string>{"a.bin", "page.bin"};
        EXPECT_EQ(NamesIn(late.Root()), after);
    }
}

// A file written back replaces the one the caller fetched, whole, and only while
// the server still holds that one: not another of the same size stored within the
// same second either.
TEST(FtpStoreTest, AReplacedFileIsTheOneTheCallerSaw)
{
    FtpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    TestFolder local;
    TestFolder::Write(local / "page.png", "marked page");
    TestFolder::Write(server.Root() / "page.png", "downloaded");
    kits::FtpClient client;
    ASSERT_TRUE(Connect(client, server));

    const std::optional<kits::FtpStamp> seen = client.FileStamp(L"/page.png");
    ASSERT_TRUE(seen) << Error(client);
    EXPECT_EQ(client.ReplaceFile(W(local / "page.png"), L"/page.png", *seen), FtpStore::Stored) << Error(client);
    EXPECT_EQ(TestFolder::Read(server.Root() / "page.png"), "marked page");

    // Someone stored another page since it was fetched, or removed it.
    const std::optional<kits::FtpStamp> now = client.FileStamp(L"/page.png");
    ASSERT_TRUE(now);
    TestFolder::Write(server.Root() / "page.png", "another person's page");
    EXPECT_EQ(client.ReplaceFile(W(local / "page.png"), L"/page.png", *now), FtpStore::NameTaken);
    EXPECT_EQ(TestFolder::Read(server.Root() / "page.png"), "another person's page");
    // ...a page of the same size within the same second.
    const std::optional<kits::FtpStamp> again = client.FileStamp(L"/page.png");
    ASSERT_TRUE(again);
    const auto when = fs::last_write_time(server.Root() / "page.png");
    TestFolder::Write(server.Root() / "page.png", "another person's pagf");
    fs::last_write_time(server.Root() / "page.png", when);
    EXPECT_EQ(client.ReplaceFile(W(local / "page.png"), L"/page.png", *again), FtpStore::NameTaken);
    EXPECT_EQ(TestFolder::Read(server.Root() / "page.png"), "another person's pagf");
    fs::remove(server.Root() / "page.png");
    EXPECT_EQ(client.ReplaceFile(W(local / "page.png"), L"/page.png", *now), FtpStore::NameTaken);
    EXPECT_TRUE(NamesIn(server.Root()).empty());
}

}  // namespace store_test
