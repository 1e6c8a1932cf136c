// The lock of a name on a real FTP server: a store waits while another holds it and
// renews it, takes it over only once it went unrenewed past its bound, never takes
// another's for its own, and takes a lock of a holder that ended back at once.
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
#include "kits/ftpclient/tests/FtpStoreFixture.h"
#include "platform/TextCodec.h"
#include "testing/FtpServer.h"
#include "testing/PollUntil.h"
#include "testing/TestFolder.h"

namespace store_test {

// Two stores of one name with files of the same size, one of them held up while it
// holds the name's lock and has looked the name up: stopped (SIGSTOP), or storing
// through a server that answers each command a second late with a reply time-out of
// 30 s while the other waits on replies for only 800 ms. The other store waits while
// the lock is renewed and never takes it over: the held one takes the name, the other
// is told it is taken, and no file is replaced. Only the lock can settle this: the
// sizes are alike and the held store has looked the name up before the other starts.
TEST(FtpNameLockTest, TwoStoresOfOneNameWithOneHeldUpNeverBothStore)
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
        lateOptions.refuse = "MLST";  // the name is looked up by its folder's listing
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
TEST(FtpNameLockTest, AStoreWhoseLockWasTakenOverStoresNothing)
{
    FtpServer::Options options;
    options.takeOverLocks = true;
    options.refuse = "MLST";  // the name is looked up by its folder's listing, after which the lock is taken over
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
TEST(FtpNameLockTest, AStoreWaitsForTheLockOfItsName)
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
TEST(FtpNameLockTest, AHolderHeldPastItsBoundLeavesTheTakersFileAndLock)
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
        slowOptions.refuse = "MLST";  // the name is looked up by its folder's listing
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
TEST(FtpNameLockTest, AHolderThatMayNotReadNeverTakesAnothersLockOfTheSameSizeForItsOwn)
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
TEST(FtpNameLockTest, ALockOfAHolderThatEndedIsTakenBackAtOnceAndAnothersStays)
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
TEST(FtpNameLockTest, ALockLetGoRightAfterARefusalIsTakenNext)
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

// A lock that a store on another computer left when it broke off (its mark never
// renewed, a bound of 6 s), and stores of the name on this computer that their caller
// gives up on after 2.5 s each, as a person's Save is given up: each says which lock holds
// the name and when it is taken over, and leaves no part file; the bound is counted from
// the first store's sight of the lock, kept in the records, so that a third store,
// given 3 s, takes the lock over and stores, where its own count would need 6 s.
TEST(FtpNameLockTest, ALockLeftOnAnotherComputerIsTakenOverOnceItsBoundHasPassedAcrossTries)
{
    FtpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    TestFolder local, records;
    TestFolder::Write(local / "essay.bin", Bytes(3000, 9));
    HoldLock(server.Root(), "essay.bin", 6000);
    const auto tryStore = [&](std::chrono::milliseconds given, std::string& words) {
        kits::FtpClient client;
        client.SetPartRecords(records.Path().string());
        if (!Connect(client, server))
            return FtpStore::Failed;
        const auto giveUp = std::chrono::steady_clock::now() + given;
        client.SetCancelCheck([&] { return std::chrono::steady_clock::now() > giveUp; });
        const FtpStore result = client.PutFile(W(local / "essay.bin"), L"/essay.bin");
        words = Error(client);
        return result;
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE("given up, try " + std::to_string(attempt + 1));
        std::string words;
        EXPECT_EQ(tryStore(std::chrono::milliseconds(2500), words), FtpStore::Failed);
        EXPECT_NE(words.find("the name /essay.bin is locked by another store: its lock /" + LockOf("essay.bin")),
                  std::string::npos)
            << words;
        EXPECT_NE(words.find("it is taken over at "), std::string::npos) << words;
        EXPECT_EQ(NamesIn(server.Root()), std::vector<std::string>{LockOf("essay.bin")}) << "a part file stayed";
    }
    std::string words;
    EXPECT_EQ(tryStore(std::chrono::seconds(3), words), FtpStore::Stored) << words;
    EXPECT_EQ(TestFolder::Read(server.Root() / "essay.bin"), Bytes(3000, 9));
    EXPECT_EQ(NamesIn(server.Root()), std::vector<std::string>{"essay.bin"});
}

}  // namespace store_test
