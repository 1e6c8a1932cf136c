#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <fstream>
#include <functional>

#include "kits/ftpclient/FtpClient.h"
#include "platform/TextCodec.h"
#include "testing/FileSizeLimit.h"
#include "testing/FtpServer.h"
#include "testing/TestFolder.h"
#include "testing/LoopbackPeer.h"
#include "testing/OverdueWatch.h"
#include "testing/PollUntil.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(std::size_t count)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
    return bytes;
}

std::wstring W(const fs::path& path) { return platform::FromUtf8(path.string()); }

std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FtpClientTest : public ::testing::Test {
protected:
    explicit FtpClientTest(FtpServer::Options options = {}) : server(std::move(options)) {}
    void SetUp() override
    {
        ASSERT_TRUE(server.Running()) << server.Error();
        client.SetTimeouts(std::chrono::seconds(5), std::chrono::seconds(5), std::chrono::seconds(5));
    }
    void Connect() { ASSERT_TRUE(client.Connect(server.HostW(), server.Port(), server.UserW(), server.PasswordW())) << platform::ToUtf8(client.LastError()); }
    std::string Error() const { return platform::ToUtf8(client.LastError()); }

    FtpServer server;
    TestFolder local;
    kits::FtpClient client;
};

TEST_F(FtpClientTest, LogOnFailuresAreReportedWithoutThePassword)
{
    EXPECT_FALSE(client.Connect(server.HostW(), server.Port(), server.UserW(), L"wrong secret"));
    EXPECT_FALSE(client.IsConnected());
    EXPECT_NE(Error().find("530"), std::string::npos) << Error();
    EXPECT_EQ(Error().find("wrong secret"), std::string::npos) << Error();

    FtpServer other;  // started and stopped: its port is free and refuses connections
    const int closedPort = other.Port();
    other.Stop();
    EXPECT_FALSE(client.Connect(server.HostW(), closedPort, server.UserW(), server.PasswordW()));
    EXPECT_FALSE(Error().empty());

    for (int port : {0, -1, 70000})
        EXPECT_FALSE(client.Connect(server.HostW(), port, server.UserW(), server.PasswordW())) << port;
    EXPECT_FALSE(client.Connect(L"", server.Port(), server.UserW(), server.PasswordW()));
    EXPECT_FALSE(client.Connect(L"127.0.0.1/x", server.Port(), server.UserW(), server.PasswordW()));
    EXPECT_FALSE(client.IsConnected());

    // Nothing works before a log-on.
    EXPECT_FALSE(client.ChangeRemoteDir(L"/"));
    EXPECT_EQ(Error(), "not connected");
    EXPECT_FALSE(client.List());
}

// Everything a module does with a file server, in passive and in active mode; the
// server refuses the other kind of data connection.
class FtpClientModeTest : public FtpClientTest, public ::testing::WithParamInterface<bool> {
protected:
    FtpClientModeTest() : FtpClientTest(OnlyMode(GetParam())) {}
    static FtpServer::Options OnlyMode(bool passive)
    {
        FtpServer::Options options;
        options.dataMode = passive ? "passive" : "active";
        return options;
    }
};

TEST_P(FtpClientModeTest, FoldersAndFilesMakeTheRoundTrip)
{
    client.SetPassive(!GetParam());
    Connect();
    EXPECT_FALSE(client.List(L"/"));  // the data connection the server refuses
    client.SetPassive(GetParam());
    EXPECT_EQ(client.Passive(), GetParam());
    Connect();
    EXPECT_TRUE(client.IsConnected());
    EXPECT_EQ(client.RemoteDir(), L"/");

    const std::string data = Bytes(300 * 1024 + 7);
    TestFolder::Write(local / "source.bin", data);
    EXPECT_TRUE(client.CreateRemoteDir(L"/수업 자료"));
    EXPECT_TRUE(client.CreateRemoteDir(L"/수업 자료/week #1"));
    EXPECT_TRUE(client.ChangeRemoteDir(L"수업 자료"));
    EXPECT_EQ(client.RemoteDir(), L"/수업 자료");
    ASSERT_EQ(client.PutFile(W(local / "source.bin"), L"week #1/page 1%.bin"), kits::FtpStore::Stored) << Error();
    EXPECT_EQ(TestFolder::Read(server.Root() / "수업 자료" / "week #1" / "page 1%.bin"), data);

    const auto entries = client.List(L"/수업 자료/week #1");
    ASSERT_TRUE(entries) << Error();
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].name, L"page 1%.bin");
    EXPECT_EQ((*entries)[0].size, static_cast<std::int64_t>(data.size()));
    EXPECT_FALSE((*entries)[0].isFolder);
    const auto top = client.List(L"/");
    ASSERT_TRUE(top);
    ASSERT_EQ(top->size(), 1u);
    EXPECT_TRUE((*top)[0].isFolder);
    EXPECT_EQ((*top)[0].attributes.substr(0, 1), L"d");

    ASSERT_TRUE(client.GetFile(L"week #1/page 1%.bin", W(local / "copy.bin"))) << Error();
    EXPECT_EQ(TestFolder::Read(local / "copy.bin"), data);

    EXPECT_EQ(client.RenameRemoteFile(L"week #1/page 1%.bin", L"/수업 자료/moved.bin"), kits::FtpStore::Stored) << Error();
    EXPECT_TRUE(fs::exists(server.Root() / "수업 자료" / "moved.bin"));
    EXPECT_TRUE(client.DeleteRemoteFile(L"moved.bin")) << Error();
    EXPECT_FALSE(fs::exists(server.Root() / "수업 자료" / "moved.bin"));
    EXPECT_TRUE(client.RemoveRemoteDir(L"week #1")) << Error();
    EXPECT_FALSE(fs::exists(server.Root() / "수업 자료" / "week #1"));

    // A name that is taken stays with the file that has it.
    TestFolder::Write(local / "small.txt", "first");
    EXPECT_EQ(client.PutFile(W(local / "small.txt"), L"/수업 자료/x.txt"), kits::FtpStore::Stored) << Error();
    TestFolder::Write(local / "small.txt", "second");
    EXPECT_EQ(client.PutFile(W(local / "small.txt"), L"/수업 자료/x.txt"), kits::FtpStore::NameTaken);
    EXPECT_EQ(TestFolder::Read(server.Root() / "수업 자료" / "x.txt"), "first");
    EXPECT_EQ(FilesIn(server.Root() / "수업 자료"), std::vector<std::string>{"x.txt"});

    client.Disconnect();
    EXPECT_FALSE(client.IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Modes, FtpClientModeTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Passive" : "Active"; });

TEST_F(FtpClientTest, PathsResolveFromTheCurrentFolderAndRefuseControlCharacters)
{
    fs::create_directories(server.Root() / "a" / "b");
    TestFolder::Write(server.Root() / "a" / "b" / "f.txt", "f");
    TestFolder::Write(server.Root() / "keep.txt", "keep");
    Connect();

    EXPECT_TRUE(client.ChangeRemoteDir(L"a//b/./"));
    EXPECT_EQ(client.RemoteDir(), L"/a/b");
    EXPECT_TRUE(client.ChangeRemoteDir(L".."));
    EXPECT_EQ(client.RemoteDir(), L"/a");
    EXPECT_TRUE(client.ChangeRemoteDir(L"../../.."));  // never above the root
    EXPECT_EQ(client.RemoteDir(), L"/");

    EXPECT_FALSE(client.ChangeRemoteDir(L"/a/missing"));
    EXPECT_NE(Error().find("550"), std::string::npos) << Error();
    EXPECT_EQ(client.RemoteDir(), L"/");
    EXPECT_FALSE(client.ChangeRemoteDir(L"a/b/f.txt"));  // a file is no folder

    // A line break inside a name would smuggle in a second command.
    for (const std::wstring& bad : {std::wstring(L"x\r\nDELE /keep.txt"), std::wstring(L"x\nDELE /keep.txt"),
                                    std::wstring(L"x\0y", 3)}) {
        EXPECT_FALSE(client.CreateRemoteDir(bad));
        EXPECT_FALSE(client.ChangeRemoteDir(bad));
        EXPECT_FALSE(client.DeleteRemoteFile(bad));
    }
    EXPECT_NE(Error().find("invalid character"), std::string::npos) << Error();
    EXPECT_EQ(TestFolder::Read(server.Root() / "keep.txt"), "keep");

    // The root is no file and cannot be removed, created or renamed.
    EXPECT_FALSE(client.RemoveRemoteDir(L"/"));
    EXPECT_FALSE(client.RemoveRemoteDir(L"a/.."));
    EXPECT_FALSE(client.CreateRemoteDir(L"/"));
    EXPECT_FALSE(client.DeleteRemoteFile(L"/"));
    EXPECT_EQ(client.RenameRemoteFile(L"/", L"/x"), kits::FtpStore::Failed);
    EXPECT_FALSE(client.GetFile(L"/", W(local / "root")));
    for (const wchar_t* folder : {L"/a/b/", L"/a/b/.", L"/a/b/..", L"a/b/f.txt/.."}) {
        EXPECT_FALSE(client.GetFile(folder, W(local / "x"))) << folder;
        EXPECT_EQ(client.PutFile(W(server.Root() / "keep.txt"), folder), kits::FtpStore::Failed) << folder;
        EXPECT_FALSE(client.DeleteRemoteFile(folder)) << folder;
        EXPECT_EQ(Error(), "not a file path");
    }
    EXPECT_TRUE(fs::exists(server.Root() / "a" / "b" / "f.txt"));

    // Refused commands leave the connection usable.
    EXPECT_FALSE(client.CreateRemoteDir(L"a"));
    EXPECT_EQ(client.RenameRemoteFile(L"nothing", L"else"), kits::FtpStore::Failed);
    EXPECT_TRUE(client.IsConnected());
    EXPECT_TRUE(client.GetFile(L"/a/b/f.txt", W(local / "f.txt"))) << Error();
}

TEST_F(FtpClientTest, FailedDownloadsLeaveLocalFilesAlone)
{
    TestFolder::Write(server.Root() / "big.bin", Bytes(512 * 1024));
    TestFolder::Write(local / "old.txt", "old contents");
    Connect();

    // A missing remote file: the existing local file keeps its contents, no new file appears.
    EXPECT_FALSE(client.GetFile(L"/missing.txt", W(local / "old.txt")));
    EXPECT_NE(Error().find("550"), std::string::npos) << Error();
    EXPECT_FALSE(client.GetFile(L"/missing.txt", W(local / "new.txt")));
    EXPECT_EQ(FilesIn(local.Path()), std::vector<std::string>{"old.txt"});
    EXPECT_EQ(TestFolder::Read(local / "old.txt"), "old contents");

    // A local folder that does not exist, or that cannot hold files.
    EXPECT_FALSE(client.GetFile(L"/big.bin", W(local / "no-such-folder" / "x.bin")));
    EXPECT_NE(Error().find("cannot create"), std::string::npos) << Error();
    EXPECT_FALSE(client.GetFile(L"/big.bin", L"/proc/self/x.bin"));
    EXPECT_FALSE(client.GetFile(L"/big.bin", L""));
    EXPECT_EQ(Error(), "no local file named");

    // A full disk: writing stops after 64 KiB.
    {
        FileSizeLimit full(64 * 1024);
        EXPECT_FALSE(client.GetFile(L"/big.bin", W(local / "old.txt")));
    }
    EXPECT_NE(Error().find("cannot write"), std::string::npos) << Error();
    EXPECT_EQ(FilesIn(local.Path()), std::vector<std::string>{"old.txt"});
    EXPECT_EQ(TestFolder::Read(local / "old.txt"), "old contents");

    // After all that the connection still works and replaces the file whole.
    EXPECT_TRUE(client.GetFile(L"/big.bin", W(local / "old.txt"))) << Error();
    EXPECT_EQ(TestFolder::Read(local / "old.txt"), Bytes(512 * 1024));
}

TEST_F(FtpClientTest, FailedUploadsAreReported)
{
    Connect();
    TestFolder::Write(local / "f.txt", "x");
    EXPECT_EQ(client.PutFile(W(local / "absent.txt"), L"/f.txt"), kits::FtpStore::Failed);
    EXPECT_NE(Error().find("cannot open"), std::string::npos) << Error();
    EXPECT_EQ(client.PutFile(L"", L"/f.txt"), kits::FtpStore::Failed);
    EXPECT_EQ(client.PutFile(W(local.Path()), L"/f.txt"), kits::FtpStore::Failed);
    EXPECT_NE(Error().find("not a file"), std::string::npos) << Error();
    EXPECT_EQ(client.PutFile(W(local / "f.txt"), L"/no/such/folder/f.txt"), kits::FtpStore::Failed);
    EXPECT_EQ(client.PutFile(W(local / "f.txt"), L"/"), kits::FtpStore::Failed);
    EXPECT_TRUE(FilesIn(server.Root()).empty());
    EXPECT_EQ(client.PutFile(W(local / "f.txt"), L"/f.txt"), kits::FtpStore::Stored) << Error();
}

TEST_F(FtpClientTest, ProgressReportsTheTotalAndCanStopATransfer)
{
    const std::string data = Bytes(2 * 1024 * 1024);
    TestFolder::Write(server.Root() / "video.bin", data);
    Connect();

    // The largest values reported, for each direction.
    struct Seen {
        std::int64_t done = 0, total = 0;
        kits::FtpProgress Recorder()
        {
            return [this](std::int64_t d, std::int64_t t) {
                done = std::max(done, d);
                total = std::max(total, t);
                return true;
            };
        }
    } down, up;
    ASSERT_TRUE(client.GetFile(L"/video.bin", W(local / "video.bin"), down.Recorder())) << Error();
    ASSERT_EQ(client.PutFile(W(local / "video.bin"), L"/up.bin", up.Recorder()), kits::FtpStore::Stored) << Error();
    for (const Seen& seen : {down, up}) {
        EXPECT_EQ(seen.done, static_cast<std::int64_t>(data.size()));
        EXPECT_EQ(seen.total, static_cast<std::int64_t>(data.size()));
    }

    EXPECT_FALSE(client.GetFile(L"/video.bin", W(local / "stopped.bin"),
                                [](std::int64_t done, std::int64_t) { return done == 0; }));
    EXPECT_FALSE(fs::exists(local / "stopped.bin"));
    EXPECT_EQ(FilesIn(local.Path()), std::vector<std::string>{"video.bin"});
    // The stopped transfer cost the connection; the client logs on again by itself.
    EXPECT_TRUE(client.IsConnected());
    EXPECT_TRUE(client.GetFile(L"/video.bin", W(local / "again.bin"))) << Error();
}

TEST_F(FtpClientTest, DeleteTreeEmptiesAFolderWithoutFollowingLinks)
{
    const fs::path top = server.Root() / "exam";
    fs::create_directories(top / "p1" / "deep" / "deeper");
    fs::create_directories(top / "p2");
    fs::create_directories(server.Root() / "elsewhere");
    TestFolder::Write(top / "a.jpg", "a");
    TestFolder::Write(top / "p1" / "b.jpg", "b");
    TestFolder::Write(top / "p1" / "deep" / "deeper" / "c name.jpg", "c");
    TestFolder::Write(server.Root() / "elsewhere" / "kept.txt", "kept");
    fs::create_directory_symlink(server.Root() / "elsewhere", top / "link");
    Connect();

    EXPECT_TRUE(client.ChangeRemoteDir(L"/exam"));
    EXPECT_TRUE(client.DeleteTree()) << Error();
    EXPECT_TRUE(fs::is_directory(top));
    EXPECT_TRUE(fs::is_empty(top));
    EXPECT_EQ(TestFolder::Read(server.Root() / "elsewhere" / "kept.txt"), "kept");
    EXPECT_TRUE(client.RemoveRemoteDir(L"/exam"));
    EXPECT_FALSE(fs::exists(top));

    EXPECT_FALSE(client.DeleteTree(L"/missing"));
}

TEST_F(FtpClientTest, AConnectionTheServerDroppedIsNotConnected)
{
    Connect();
    EXPECT_TRUE(client.IsConnected());
    server.Stop();
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.ChangeRemoteDir(L"/"));
    EXPECT_EQ(Error(), "not connected");
    client.Disconnect();  // harmless after the drop
}

TEST(FtpClientIdleTest, AnIdleConnectionClosedByTheServerIsNotConnected)
{
    FtpServer::Options options;
    options.idleTimeoutSeconds = 1;
    FtpServer server(options);
    ASSERT_TRUE(server.Running()) << server.Error();
    kits::FtpClient client;
    ASSERT_TRUE(client.Connect(server.HostW(), server.Port(), server.UserW(), server.PasswordW()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (client.IsConnected() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(client.IsConnected());
}

TEST_F(FtpClientTest, ResumedDownloadsContinueWhereTheyStopped)
{
    const std::string data = Bytes(300 * 1024);
    const std::size_t half = 100 * 1024 + 7;
    TestFolder::Write(server.Root() / "whole.bin", data);
    TestFolder::Write(server.Root() / "part.bin", data.substr(0, half));
    TestFolder::Write(local / "part.bin", data.substr(0, half));
    TestFolder::Write(local / "whole.bin", data);
    Connect();

    EXPECT_EQ(client.RemoteFileSize(L"/whole.bin"), std::optional<std::int64_t>(data.size()));
    EXPECT_EQ(client.RemoteFileSize(L"/part.bin"), std::optional<std::int64_t>(half));
    EXPECT_EQ(client.RemoteFileSize(L"/missing.bin"), std::nullopt);

    // Download: the local part is continued, not replaced.
    ASSERT_TRUE(client.GetFileFrom(L"/whole.bin", W(local / "part.bin"), half)) << Error();
    EXPECT_EQ(TestFolder::Read(local / "part.bin"), data);
    // Nothing is left to fetch once the sizes agree.
    EXPECT_TRUE(client.GetFileFrom(L"/whole.bin", W(local / "part.bin"), data.size())) << Error();
    EXPECT_EQ(TestFolder::Read(local / "part.bin"), data);
    // An offset that is not the local size would leave a gap or overlap: refused.
    EXPECT_FALSE(client.GetFileFrom(L"/whole.bin", W(local / "part.bin"), 10));
    EXPECT_EQ(TestFolder::Read(local / "part.bin"), data);
    // A missing local file is started at offset 0.
    ASSERT_TRUE(client.GetFileFrom(L"/whole.bin", W(local / "fresh.bin"), 0)) << Error();
    EXPECT_EQ(TestFolder::Read(local / "fresh.bin"), data);
}

TEST_F(FtpClientTest, RequestsOnAKeptConnectionDoNotIdle)
{
    // libcurl could wait a whole second before opening the data connection of a request
    // on a reused connection; 50 small downloads took over 12 s that way, 2 s without.
    TestFolder::Write(server.Root() / "small.txt", "small");
    Connect();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(client.GetFile(L"/small.txt", W(local / "small.txt"))) << Error();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
}

// The size of a stored file, from servers that answer SIZE and from servers that only
// list their files: the size comes from the listing, never from what was sent, so an
// upload the server kept only in part is told apart. Each server keeps 100 bytes of an
// upload of 4000 and confirms it whole: the store sees that before the file takes its
// name, and leaves nothing under the name. A server that names no size at all gives
// the file no name either: nothing can tell whether it holds all of it.
TEST(FtpClientStoredSizeTest, TheSizeComesFromSizeOrFromAListing)
{
    struct Case {
        const char* refuse;
        std::optional<std::int64_t> size;  // what the client learns of a stored file of 100 bytes
    } cases[] = {
        {"", 100},                       // SIZE
        {"SIZE", 100},                   // LIST in the Unix form
        {"SIZE,LIST", 100},              // MLSD facts
        {"SIZE,LIST,MLSD", std::nullopt},  // nothing names a size: not confirmed
    };
    TestFolder local;
    TestFolder::Write(local / "page.jpg", Bytes(4000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refuse);
        FtpServer::Options options;
        options.refuse = c.refuse;
        options.keepBytes = 100;
        FtpServer server(options);
        ASSERT_TRUE(server.Running()) << server.Error();
        fs::create_directories(server.Root() / "sub");
        TestFolder::Write(server.Root() / "sub" / "other.bin", Bytes(7));
        TestFolder::Write(server.Root() / "sub" / "kept.jpg", Bytes(100));
        kits::FtpClient client;
        client.SetTimeouts(std::chrono::seconds(5), std::chrono::seconds(5), std::chrono::seconds(5));
        ASSERT_TRUE(client.Connect(server.HostW(), server.Port(), server.UserW(), server.PasswordW()));
        EXPECT_EQ(client.StoredFileSize(L"/sub/kept.jpg"), c.size);
        EXPECT_EQ(client.StoredFileSize(L"/sub/missing.jpg"), std::nullopt);
        EXPECT_EQ(client.StoredFileSize(L"/sub"), std::nullopt);
        EXPECT_EQ(client.StoredFileSize(L"/sub/other.bin"), c.size ? std::optional<std::int64_t>(7) : std::nullopt);

        const kits::FtpStore stored = client.PutFile(W(local / "page.jpg"), L"/sub/page.jpg");
        if (c.size) {
            EXPECT_EQ(stored, kits::FtpStore::Failed);
            EXPECT_NE(platform::ToUtf8(client.LastError()).find("100 of 4000"), std::string::npos)
                << platform::ToUtf8(client.LastError());
        } else {
            EXPECT_EQ(stored, kits::FtpStore::Failed);
            EXPECT_NE(platform::ToUtf8(client.LastError()).find("does not say how much of /sub/page.jpg it holds"),
                      std::string::npos)
                << platform::ToUtf8(client.LastError());
        }
        EXPECT_EQ(FilesIn(server.Root() / "sub"), (std::vector<std::string>{"kept.jpg", "other.bin"}));
    }
}

TEST(FtpClientCancelTest, ACancelCheckEndsAWaitOnASilentServer)
{
    // A listener that never answers: the connection is made, the greeting never comes;
    // the kernel completes the connection, nobody accepts it.
    LoopbackPeer silent;

    kits::FtpClient client;
    std::atomic<bool> stop{false};
    client.SetCancelCheck([&] { return stop.load(); });
    // Cancelled once the client waits for the greeting: its connection is at the peer.
    std::chrono::steady_clock::time_point cancelled;
    std::thread stopper([&] {
        EXPECT_TRUE(silent.Accept(std::chrono::seconds(10)));
        cancelled = std::chrono::steady_clock::now();
        stop = true;
    });
    EXPECT_FALSE(client.Connect(L"127.0.0.1", silent.Port(), L"u", L"p"));
    const auto ended = std::chrono::steady_clock::now();
    stopper.join();
    EXPECT_LT(ended - cancelled, std::chrono::seconds(5));
}

// A command that waits for its reply (the server sits on it) ends at once on a cancel,
// whatever the reply time-out, and so does a close asked while a cancel stands: no QUIT
// reply is waited on. A plain close still says QUIT, and the next call logs on again.
TEST(FtpClientCancelTest, ACancelEndsACommandWaitingForItsReplyAndACloseSaysNoQuit)
{
    struct Case {
        const char* held;  // the command the server sits on ("" for the close: none is sent)
        std::function<bool(kits::FtpClient&)> call;
    };
    const Case cases[] = {
        {"LIST", [](kits::FtpClient& c) { return c.List(L"/").has_value(); }},
        {"MLSD", [](kits::FtpClient& c) { return c.ListStoreEntries(L"/").has_value(); }},
        {"MKD", [](kits::FtpClient& c) { return c.CreateRemoteDir(L"/made"); }},
        {"QUIT", [](kits::FtpClient& c) { c.Disconnect(); return false; }},  // cancelled during the close
        {"", [](kits::FtpClient& c) { c.Disconnect(); return false; }},      // cancelled before it
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.held[0] ? each.held : "a close after the cancel");
        TestFolder flags;
        FtpServer::Options options;
        options.commandLog = flags.Path() / "commands.log";
        options.holdAfter = "PWD";  // the log-on's last command: the next one waits
        options.holdUntil = flags.Path() / "answer";
        FtpServer server(options);
        ASSERT_TRUE(server.Running()) << server.Error();
        kits::FtpClient client;
        // No reply time-out ends the wait in the cancel's stead.
        client.SetTimeouts(std::chrono::seconds(5), std::chrono::hours(1), std::chrono::hours(1));
        std::atomic<bool> stop{false};
        client.SetCancelCheck([&] { return stop.load(); });
        ASSERT_TRUE(client.Connect(server.HostW(), server.Port(), server.UserW(), server.PasswordW()));

        // The server answers the held command only once the watch finds the call overdue.
        OverdueWatch watch(std::chrono::seconds(30), [&] { TestFolder::Write(options.holdUntil, ""); });
        std::thread stopper([&] {
            if (each.held[0])
                EXPECT_TRUE(PollUntil([&] { return server.CommandsSeen("HELD ") == 1; }, std::chrono::seconds(20)));
            stop = true;
        });
        if (!each.held[0])
            stopper.join();
        EXPECT_FALSE(each.call(client));
        watch.Done();
        if (stopper.joinable())
            stopper.join();
        EXPECT_FALSE(watch.Overdue()) << "the call waited for the server's answer";
        EXPECT_EQ(server.CommandsSeen(std::string("HELD ") + each.held), each.held[0] ? 1 : 0);

        stop = false;
        TestFolder::Write(options.holdUntil, "");
        if (!client.IsConnected())
            ASSERT_TRUE(client.Connect(server.HostW(), server.Port(), server.UserW(), server.PasswordW()));
        EXPECT_TRUE(client.List(L"/").has_value()) << platform::ToUtf8(client.LastError());
        const int quits = server.CommandsSeen("QUIT");
        client.Disconnect();
        EXPECT_EQ(server.CommandsSeen("QUIT"), quits + 1);
    }
}

// A close after the server went away and came back says QUIT on the connection it had
// and nowhere else: it opens no connection and logs on nowhere only to say goodbye.
TEST(FtpClientCloseTest, ACloseOnAConnectionTheServerDroppedOpensNoOther)
{
    TestFolder flags;
    FtpServer::Options options;
    options.commandLog = flags.Path() / "commands.log";
    FtpServer server(options);
    ASSERT_TRUE(server.Running()) << server.Error();
    kits::FtpClient client;
    ASSERT_TRUE(client.Connect(server.HostW(), server.Port(), server.UserW(), server.PasswordW()));
    ASSERT_TRUE(server.Restart()) << server.Error();
    const int logOns = server.CommandsSeen("USER");
    client.Disconnect();
    EXPECT_EQ(server.CommandsSeen("USER"), logOns);
    EXPECT_EQ(server.CommandsSeen("QUIT"), 0);
}

}  // namespace
