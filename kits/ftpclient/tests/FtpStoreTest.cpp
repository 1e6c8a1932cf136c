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
#include "kits/ftpclient/tests/FtpStoreFixture.h"
#include "platform/TextCodec.h"
#include "testing/FtpServer.h"
#include "testing/PollUntil.h"
#include "testing/TestFolder.h"

namespace store_test {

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
// files, or what is aside holding a stray file leaves it where it is, in words. So too for
// an account that may not enter folders: both are told by listings alone.
TEST(FtpStoreTest, WhatIsSetAsideMovesAndGoesOnlyAsItsNameSays)
{
    // An account that may enter folders and one that may not (no CWD is needed).
    for (const char* perm : {"elradfmwMT", "lradfmwMT"}) {
        SCOPED_TRACE(perm);
        FtpServer::Options options;
        options.perm = perm;
        FtpServer server(options);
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
            {"a plain file", [&] { TestFolder::Write(server.Root() / "essay", "a person's own file"); }, "as a file, not a folder"},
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

// The store's table of server behaviours: servers that refuse the look-up's commands in
// words of their own (another language too), list in the DOS form or in Unix lines
// without a date, or send MLSD lines no client reads. A name is free only on the
// server's word: where the server did not tell, a rename onto the name and a store over
// it or onto a free name fail in words that say so, before a byte is sent; where a
// listing was read whole or MLST answers, a taken name is NameTaken and a free one
// stored. The file under the name keeps every byte, and nothing of the store stays.
TEST(FtpStoreTest, EachServerBehaviourEndsAsItsRowSays)
{
    const std::string forbidden = "550 Forbidden.", korean = "550 권한이 없습니다.";
    const auto refusedIn = [](const std::string& words, const std::string& commands) {
        std::string refuse;
        for (std::size_t start = 0; start < commands.size();) {
            const std::size_t end = std::min(commands.find(',', start), commands.size());
            refuse += (refuse.empty() ? "" : ",") + commands.substr(start, end - start) + "=" + words;
            start = end + 1;
        }
        return refuse;
    };
    const struct {
        const char* what;
        std::string refuse;
        const char* listForm;
        const char* mlsdForm;
        bool tells;  // whether the server tells a taken name from a free one
    } rows[] = {
        {"every look-up refused in other words", refusedIn(forbidden, "SIZE,MDTM,LIST,MLSD,MLST"), "unix", "facts",
         false},
        {"every look-up refused in Korean", refusedIn(korean, "SIZE,MDTM,LIST,MLSD,MLST"), "unix", "facts", false},
        {"SIZE and MDTM refused in other words, MLST answers", refusedIn(forbidden, "SIZE,MDTM"), "unix", "facts",
         true},
        {"no SIZE, MDTM or MLST; DOS listing", "SIZE,MDTM,MLST", "dos", "unreadable", true},
        {"no SIZE, MDTM or MLST; Unix lines without a date, MLSD unreadable", "SIZE,MDTM,MLST", "undated",
         "unreadable", false},
        {"no SIZE, MDTM or MLST; Unix lines without a date, no MLSD", "SIZE,MDTM,MLST,MLSD", "undated", "facts",
         false},
        {"refused in other words; DOS listing", refusedIn(forbidden, "SIZE,MDTM,MLST"), "dos", "facts", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FtpServer::Options options;
        options.refuse = row.refuse;
        options.listForm = row.listForm;
        options.mlsdForm = row.mlsdForm;
        FtpServer server(options);
        ASSERT_TRUE(server.Running()) << server.Error();
        const std::string old = "the file that holds the name";
        TestFolder::Write(server.Root() / "old.bin", old);
        TestFolder::Write(server.Root() / "a.bin", "to be renamed");
        TestFolder local;
        const std::string mine = Bytes(4000, 5);
        TestFolder::Write(local / "new.bin", mine);
        kits::FtpClient client;
        ASSERT_TRUE(Connect(client, server));

        const FtpStore overTaken = row.tells ? FtpStore::NameTaken : FtpStore::Failed;
        EXPECT_EQ(client.RenameRemoteFile(L"/a.bin", L"/old.bin"), overTaken) << Error(client);
        if (!row.tells)
            EXPECT_NE(Error(client).find("cannot tell whether /old.bin is there"), std::string::npos) << Error(client);
        EXPECT_EQ(client.PutFile(W(local / "new.bin"), L"/old.bin"), overTaken) << Error(client);
        const FtpStore free = client.PutFile(W(local / "new.bin"), L"/new.bin");
        EXPECT_EQ(free, row.tells ? FtpStore::Stored : FtpStore::Failed) << Error(client);
        if (!row.tells) {
            EXPECT_NE(Error(client).find("cannot tell whether /new.bin is there"), std::string::npos) << Error(client);
            EXPECT_EQ(Error(client).find("kept nothing"), std::string::npos) << Error(client);
        }
        EXPECT_EQ(TestFolder::Read(server.Root() / "old.bin"), old);
        EXPECT_EQ(TestFolder::Read(server.Root() / "a.bin"), "to be renamed");
        if (row.tells)
            EXPECT_TRUE(TestFolder::Read(server.Root() / "new.bin") == mine);
        std::vector<std::string> expected = {"a.bin", "old.bin"};
        if (row.tells)
            expected.push_back("new.bin");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(NamesIn(server.Root()), expected) << "a lock or a part stayed";
    }
}

// Each step of the look-up of a name alone, the others refused as a server without them
// (502): SIZE or MDTM naming the name tells it is taken but never that it is free; MLST
// tells both (its refusal for the name counts only while it answers for the folder);
// LIST and MLSD tell both when every line was read. A rename onto the taken name is
// NameTaken, onto the free one it is done or fails in words that the name could not be
// looked up. With every step on offer, the name is looked up by itself, without reading
// its folder.
TEST(FtpStoreTest, EachStepOfTheLookUpTellsWhatItCan)
{
    const struct {
        const char* refuse;
        bool tellsFree;
    } rows[] = {
        {"MDTM,MLST,LIST,MLSD", false},  // SIZE alone
        {"SIZE,MLST,LIST,MLSD", false},  // MDTM alone
        {"SIZE,MDTM,LIST,MLSD", true},   // MLST alone
        {"SIZE,MDTM,MLST,MLSD", true},   // LIST alone
        {"SIZE,MDTM,MLST,LIST", true},   // MLSD alone
        {"SIZE,MDTM,MLST,LIST,MLSD", false},  // nothing tells
        {"", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("refused: ") + row.refuse);
        TestFolder logs;
        FtpServer::Options options;
        options.refuse = row.refuse;
        options.commandLog = logs / "commands.log";
        FtpServer server(options);
        ASSERT_TRUE(server.Running()) << server.Error();
        TestFolder::Write(server.Root() / "taken.bin", "taken");
        TestFolder::Write(server.Root() / "a.bin", "to be renamed");
        fs::create_directories(server.Root() / "folder");
        kits::FtpClient client;
        ASSERT_TRUE(Connect(client, server));

        const bool tellsNothing = std::string(row.refuse) == "SIZE,MDTM,MLST,LIST,MLSD";
        EXPECT_EQ(client.RenameRemoteFile(L"/a.bin", L"/taken.bin"),
                  tellsNothing ? FtpStore::Failed : FtpStore::NameTaken)
            << Error(client);
        // A folder under the name is never free, whatever SIZE says of it.
        EXPECT_NE(client.RenameRemoteFile(L"/a.bin", L"/folder"), FtpStore::Stored) << Error(client);
        const FtpStore free = client.RenameRemoteFile(L"/a.bin", L"/free.bin");
        EXPECT_EQ(free, row.tellsFree ? FtpStore::Stored : FtpStore::Failed) << Error(client);
        if (!row.tellsFree)
            EXPECT_NE(Error(client).find("cannot tell whether /free.bin is there"), std::string::npos) << Error(client);
        EXPECT_EQ(TestFolder::Read(server.Root() / "taken.bin"), "taken");
        EXPECT_TRUE(fs::is_empty(server.Root() / "folder"));
        EXPECT_EQ(TestFolder::Read(server.Root() / (row.tellsFree ? "free.bin" : "a.bin")), "to be renamed");
        if (!*row.refuse)
            EXPECT_EQ(server.CommandsSeen("LIST") + server.CommandsSeen("MLSD"), 0)
                << TestFolder::Read(logs / "commands.log");
    }
}

// Every exchange is bounded as a whole, and slow is not full: an upload that moves slowly
// for longer than the reply time-out is stored; a listing that trickles (2 bytes a
// second) ends a rename that must read it within the listing's bound, in words that say
// so; a full disk is said only where the server says so itself (452), and a store the
// server broke off otherwise is said without a guess at why.
TEST(FtpStoreTest, EachExchangeIsBoundedAsAWholeAndSlowIsNotFull)
{
    {
        SCOPED_TRACE("an upload slow but moving");
        FtpServer::Options options;
        options.rateBytesPerSecond = 4000;
        FtpServer server(options);
        ASSERT_TRUE(server.Running()) << server.Error();
        TestFolder local;
        TestFolder::Write(local / "slow.bin", Bytes(20000, 3));
        kits::FtpClient client;
        client.SetTimeouts(std::chrono::seconds(10), std::chrono::seconds(2), std::chrono::seconds(10));
        ASSERT_TRUE(client.Connect(server.HostW(), server.Port(), server.UserW(), server.PasswordW()));
        EXPECT_EQ(client.PutFile(W(local / "slow.bin"), L"/slow.bin"), FtpStore::Stored) << Error(client);
        EXPECT_TRUE(TestFolder::Read(server.Root() / "slow.bin") == Bytes(20000, 3));
    }
    {
        SCOPED_TRACE("a listing that trickles");
        FtpServer::Options options;
        options.rateBytesPerSecond = 2;
        options.refuse = "SIZE,MDTM,MLST,MLSD";  // the name is looked up by LIST alone
        FtpServer server(options);
        ASSERT_TRUE(server.Running()) << server.Error();
        TestFolder::Write(server.Root() / "a.bin", "to be renamed");
        kits::FtpClient client;
        // Silence of 3 s ends a transfer; a listing may take 12 s as a whole.
        client.SetTimeouts(std::chrono::seconds(10), std::chrono::seconds(3), std::chrono::seconds(3));
        ASSERT_TRUE(client.Connect(server.HostW(), server.Port(), server.UserW(), server.PasswordW()));
        // Only a guard against a test that would wait for good: the bound ends it first.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        client.SetCancelCheck([&] { return std::chrono::steady_clock::now() > guard; });
        EXPECT_EQ(client.RenameRemoteFile(L"/a.bin", L"/b.bin"), FtpStore::Failed);
        EXPECT_NE(Error(client).find("did not complete within"), std::string::npos) << Error(client);
        EXPECT_EQ(NamesIn(server.Root()), std::vector<std::string>{"a.bin"});
    }
    const struct {
        const char* fullReply;
        const char* words;
    } full[] = {
        {"452 Insufficient storage space.", "the server has no room for /z.bin: its disk or the account's space is full "
                                            "(452 Insufficient storage space.)"},
        {"", "the server stopped taking /z.bin after 0 of 6000 bytes ("},
    };
    for (const auto& row : full) {
        SCOPED_TRACE(std::string("a disk full after 2000 bytes, answered: ") + row.fullReply);
        FtpServer::Options options;
        options.quotaBytes = 2000;
        options.fullReply = row.fullReply;
        FtpServer server(options);
        ASSERT_TRUE(server.Running()) << server.Error();
        TestFolder local;
        TestFolder::Write(local / "z.bin", Bytes(6000, 12));
        kits::FtpClient client;
        ASSERT_TRUE(Connect(client, server));
        EXPECT_EQ(client.PutFile(W(local / "z.bin"), L"/z.bin"), FtpStore::Failed);
        EXPECT_NE(Error(client).find(row.words), std::string::npos) << Error(client);
        if (!*row.fullReply)
            EXPECT_EQ(Error(client).find("full"), std::string::npos) << Error(client);
        EXPECT_FALSE(fs::exists(server.Root() / "z.bin"));
    }
}

}  // namespace store_test
