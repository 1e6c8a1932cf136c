// The records on this computer of what a store may leave on the server: a part file or a
// lock is taken back only when its record says its store ended.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "kits/ftpclient/FtpClient.h"
#include "kits/ftpclient/tests/FtpStoreFixture.h"
#include "platform/TextCodec.h"
#include "testing/FtpServer.h"
#include "testing/PollUntil.h"
#include "testing/TestFolder.h"

namespace store_test {

// A store records its part file on this computer before it sends a byte, under a lock
// held while it runs. A store cut short by a kill or a stopped server leaves the part
// file and its record; the next session's sweep removes that part file and its record,
// and nothing else: not a part file no record names (another client's, perhaps on its
// way now), not one whose store still runs (its record locked), not one recorded for
// another account. A store that ends normally leaves no record.
TEST(FtpStoreRecordsTest, APartFileIsSweptOnlyWhenItsRecordSaysItsStoreEnded)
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
// read files back, which cannot read the mark: the record says the lock was made here;
// for one killed while it wrote its mark (8 bytes there), told by the holder's file that
// carries its token; and for an account that may not enter folders (no CWD is needed).
TEST(FtpStoreRecordsTest, ALockOfAKilledStoreIsTakenBackAtTheNextSession)
{
    const struct {
        const char* what;
        std::string perm;
        bool rename;
        bool beforeItsMark;  // killed between the lock folder's MKD and the mark's STOR
        bool insideItsMark = false;  // killed while it wrote its mark: 8 bytes of it there
    } cases[] = {
        {"a store", "elradfmwMT", false, false},
        {"a rename", "elradfmwMT", true, false},
        {"a store killed before its mark", "elradfmwMT", false, true},
        {"a store killed inside its mark", "elradfmwMT", false, false, true},
        {"a store of an account that may not read", "eladfmwMT", false, false},
        {"a rename of an account that may not read, killed before its mark", "eladfmwMT", true, true},
        {"a store of an account that may not enter folders", "lradfmwMT", false, false},
        {"a store of an account that may not enter folders, killed before its mark", "lradfmwMT", false, true},
        {"a store of an account that may not enter folders, killed inside its mark", "lradfmwMT", false, false, true},
    };
    const std::string token = "00112233445566ff";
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
        } else if (each.insideItsMark) {
            // The mark's STOR, after the holder's file, is held for good.
            options.holdAfter = "STOR /" + lock + "/holder-" + token;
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
            own.SetLockTokens(token, {});
            Connect(own, late);
            if (each.rename)
                own.RenameRemoteFile(L"/a.bin", target);
            else
                own.PutFile(W(local / "page.bin"), target);
            ::_exit(0);
        }
        const bool locked = PollUntil(
            [&] {
                return each.beforeItsMark || each.insideItsMark ? late.CommandsSeen("HELD ") > 0
                                                                : late.CommandsSeen("RNFR") > 0;
            },
            std::chrono::seconds(30), std::chrono::milliseconds(5));
        if (each.insideItsMark)
            TestFolder::Write(late.Root() / lock / "mark", token.substr(0, 8));  // what the cut write left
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

// A record appears under its name whole and locked: it is written before it has a name,
// so that a sweep of another program never finds one empty (and removes it as a store's
// that ended before it wrote a word) nor takes its lock while its store still writes.
// Watched from the records folder: no write ever lands on a record's name.
TEST(FtpStoreRecordsTest, ARecordIsNamedOnlyOnceItIsWrittenAndLocked)
{
    FtpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    TestFolder local, records;
    TestFolder::Write(local / "page.bin", Bytes(3000, 4));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, records.Path().c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO), 0);
    kits::FtpClient own;
    own.SetPartRecords(records.Path().string());
    ASSERT_TRUE(Connect(own, server));
    ASSERT_EQ(own.PutFile(W(local / "page.bin"), L"/page.bin"), FtpStore::Stored) << Error(own);

    std::set<std::string> named, written;
    alignas(inotify_event) char events[64 * 1024];
    for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;) {
        for (char* at = events; at < events + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            const std::string name = event->len ? event->name : "";
            if (name.ends_with("-record")) {
                if (event->mask & (IN_CREATE | IN_MOVED_TO))
                    named.insert(name);
                if (event->mask & IN_MODIFY)
                    written.insert(name);
            }
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_TRUE(std::any_of(named.begin(), named.end(), [](const std::string& n) { return n.ends_with(".part-record"); }))
        << "the store made no record of its part file";
    EXPECT_TRUE(written.empty()) << "written under its name: " << ::testing::PrintToString(written);
    EXPECT_TRUE(NamesIn(records.Path()).empty()) << ::testing::PrintToString(NamesIn(records.Path()));
}

}  // namespace store_test
