// Stores and renames on a real FTP server never take a name that something holds,
// and a store cut short leaves nothing under a real name.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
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

// Two people store one name at once, their files on the wire together: one file
// takes the name whole, the other store is told the name is taken.
TEST(FtpStoreTest, TwoStoresOfOneNameAtOnceKeepOneWholeAndRefuseTheOther)
{
    FtpServer::Options options;
    options.rateBytesPerSecond = 256 * 1024;
    FtpServer server(options);
    ASSERT_TRUE(server.Running()) << server.Error();
    TestFolder local;
    const std::string first = Bytes(300 * 1024, 3), second = Bytes(300 * 1024 + 9, 4);
    TestFolder::Write(local / "1.avi", first);
    TestFolder::Write(local / "2.avi", second);
    kits::FtpClient one, two;
    ASSERT_TRUE(Connect(one, server));
    ASSERT_TRUE(Connect(two, server));
    auto a = std::async(std::launch::async, [&] { return one.PutFile(W(local / "1.avi"), L"/b.avi"); });
    auto b = std::async(std::launch::async, [&] { return two.PutFile(W(local / "2.avi"), L"/b.avi"); });
    const FtpStore ra = a.get(), rb = b.get();
    ASSERT_TRUE((ra == FtpStore::Stored && rb == FtpStore::NameTaken) ||
                (ra == FtpStore::NameTaken && rb == FtpStore::Stored))
        << static_cast<int>(ra) << " " << static_cast<int>(rb) << " " << Error(one) << " / " << Error(two);
    EXPECT_EQ(TestFolder::Read(server.Root() / "b.avi"), ra == FtpStore::Stored ? first : second);
    EXPECT_EQ(NamesIn(server.Root()), std::vector<std::string>{"b.avi"});
}

// While another store holds a name's lock, a store waits and renames nothing; once
// the other has taken the name, the waiting store finds it taken. A lock that nobody
// releases is taken over after the reply time-out.
TEST(FtpStoreTest, AStoreWaitsForTheLockOfItsName)
{
    TestFolder logs;
    FtpServer::Options options;
    options.commandLog = logs / "commands.log";
    FtpServer server(options);
    ASSERT_TRUE(server.Running()) << server.Error();
    TestFolder local;
    TestFolder::Write(local / "mine.bin", Bytes(4000, 5));
    fs::create_directory(server.Root() / ".~lock-b.bin");
    kits::FtpClient client;
    ASSERT_TRUE(Connect(client, server));
    auto store = std::async(std::launch::async, [&] { return client.PutFile(W(local / "mine.bin"), L"/b.bin"); });
    ASSERT_TRUE(PollUntil([&] { return server.CommandsSeen("MKD /.~lock-b.bin") >= 2; }, std::chrono::seconds(20)))
        << "the store never waited on the lock";
    EXPECT_EQ(server.CommandsSeen("RNTO"), 0);
    EXPECT_FALSE(fs::exists(server.Root() / "b.bin"));
    // The holder takes the name and lets go of the lock.
    TestFolder::Write(server.Root() / "b.bin", "the other's");
    fs::remove(server.Root() / ".~lock-b.bin");
    EXPECT_EQ(store.get(), FtpStore::NameTaken) << Error(client);
    EXPECT_EQ(TestFolder::Read(server.Root() / "b.bin"), "the other's");
    EXPECT_EQ(NamesIn(server.Root()), std::vector<std::string>{"b.bin"});

    // A lock left behind by a store that broke off.
    fs::create_directory(server.Root() / ".~lock-c.bin");
    client.SetTimeouts(std::chrono::seconds(10), std::chrono::seconds(1), std::chrono::seconds(10));
    EXPECT_EQ(client.PutFile(W(local / "mine.bin"), L"/c.bin"), FtpStore::Stored) << Error(client);
    EXPECT_EQ(TestFolder::Read(server.Root() / "c.bin"), Bytes(4000, 5));
    EXPECT_EQ(NamesIn(server.Root()), (std::vector<std::string>{"b.bin", "c.bin"}));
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
    fs::create_directory(server.Root() / ".~lock-b.bin");
    EXPECT_EQ(client.PutFile(W(local / "mine.bin"), L"/b.bin"), FtpStore::Stored) << Error(client);
    EXPECT_EQ(TestFolder::Read(server.Root() / "b.bin"), Bytes(4000, 5));
    fs::create_directory(server.Root() / ".~lock-c.bin");
    EXPECT_EQ(client.RenameRemoteFile(L"/b.bin", L"/c.bin"), FtpStore::Stored) << Error(client);
    EXPECT_EQ(NamesIn(server.Root()), std::vector<std::string>{"c.bin"});
}

// A writer that takes no lock stores under the name right after the rename gave it to
// this store: the store finds the name holding another file and says NameTaken, so
// that its caller takes another name; the other file stays.
TEST(FtpStoreTest, ANameTakenRightAfterTheRenameIsFound)
{
    FtpServer::Options options;
    options.writeAfterRename = "a file stored by another writer";
    FtpServer server(options);
    ASSERT_TRUE(server.Running()) << server.Error();
    TestFolder local;
    TestFolder::Write(local / "a.bin", Bytes(3000, 8));
    kits::FtpClient client;
    ASSERT_TRUE(Connect(client, server));
    EXPECT_EQ(client.PutFile(W(local / "a.bin"), L"/a.bin"), FtpStore::NameTaken) << Error(client);
    EXPECT_TRUE(TestFolder::Read(server.Root() / "a.bin") == "a file stored by another writer");
    EXPECT_EQ(NamesIn(server.Root()), std::vector<std::string>{"a.bin"});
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

// A file written back replaces the one the caller fetched, whole, and only while
// the server still holds that one.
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
    fs::remove(server.Root() / "page.png");
    EXPECT_EQ(client.ReplaceFile(W(local / "page.png"), L"/page.png", *now), FtpStore::NameTaken);
    EXPECT_TRUE(NamesIn(server.Root()).empty());
}

}  // namespace store_test
