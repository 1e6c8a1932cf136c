// The file-sharing kit against the FTP test server: every operation with its events,
// failures with their codes, cancel, a lost server; events on the creating thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kits/fileclient/FileClient.h"
#include "kits/ftpclient/FtpClient.h"
#include "platform/TextCodec.h"
#include "testing/FileServerAccount.h"
#include "testing/FtpServer.h"
#include "testing/OverdueWatch.h"
#include "testing/PollUntil.h"
#include "testing/PollUntil.h"
#include "testing/PumpEvents.h"
#include "testing/ThreadStates.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;
using namespace kits;

namespace {

std::string Bytes(std::size_t count)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

std::wstring W(const fs::path& path) { return platform::FromUtf8(path.string()); }

struct Event {
    int id;
    FileClientArgs args;
};

class Recorder : public IFileClientEvents {
public:
    void Invoke(int dispId, const FileClientArgs& args) override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++offThread;
        events.push_back({dispId, args});
    }
    int Count(int id) const
    {
        int n = 0;
        for (const Event& e : events)
            n += e.id == id;
        return n;
    }
    // The code of the only event `id`; -1 when there is not exactly one.
    std::int64_t OnlyCode(int id) const
    {
        if (Count(id) != 1)
            return -1;
        for (const Event& e : events)
            if (e.id == id)
                return ArgNumber(e.args, 0);
        return -1;
    }
    bool Has(int id) const { return Count(id) > 0; }

    std::vector<Event> events;
    int offThread = 0;
};

class FileClientTest : public ::testing::Test {
protected:
    explicit FileClientTest(FtpServer::Options options = {}) : server(std::move(options)), account(server) {}

    void SetUp() override
    {
        ASSERT_TRUE(server.Running()) << server.Error();
        const ThreadIds before = TaskIds();
        client = CreateFileClient(kFileClientProgId);
        ASSERT_TRUE(client);
        worker = NewTaskIds(before);
        sink = std::make_shared<Recorder>();
        cookie = client->Advise(sink);
        ASSERT_NE(cookie, 0u);
    }

    void Open()
    {
        client->SetSecurityMode(0);
        client->OpenSession(L"127.0.0.1", server.Port(), L"", L"");
        ASSERT_TRUE(PumpUntil([&] { return sink->Has(fcevent::OnSessionOpen) || sink->Has(fcevent::OnSessionRejected); }));
        ASSERT_EQ(sink->Count(fcevent::OnSessionOpen), 1) << sink->OnlyCode(fcevent::OnSessionRejected);
        sink->events.clear();
    }

    // Delivers every event the kit has posted by now: its worker posts an operation's
    // events before it takes the next one or goes to sleep, so once it sleeps (or is
    // gone with the kit) one pass of the event loop hands up all of them.
    void DeliverAllPosted()
    {
        EXPECT_TRUE(WaitWhileAsleep(worker, [] { return true; }, std::chrono::seconds(10)));
        PumpUntil([] { return true; });
    }

    // Waits for the done event `id` and everything posted with it, so that a second
    // one would show.
    std::int64_t Await(int id)
    {
        EXPECT_TRUE(PumpUntil([&] { return sink->Has(id); })) << "no event " << id;
        DeliverAllPosted();
        const std::int64_t code = sink->OnlyCode(id);
        words.clear();
        for (const Event& e : sink->events)
            if (e.id == id)
                words = ArgText(e.args, 1);
        sink->events.clear();
        return code;
    }
    std::wstring words;  // the kit's words the last awaited event carried after its code

    FtpServer server;
    FileServerAccount account;
    TestFolder local;
    std::shared_ptr<IFileClient> client;
    ThreadIds worker;  // the kit's worker thread
    std::shared_ptr<Recorder> sink;
    DWORD cookie = 0;
};

TEST_F(FileClientTest, EveryOperationEndsInOneDoneEventOnTheCreatingThread)
{
    fs::create_directories(server.Root() / "DocFiles");
    const std::string data = Bytes(700 * 1024 + 3);
    TestFolder::Write(local / "lesson.pdf", data);
    TestFolder::Write(local / "empty.txt", "");
    Open();

    ASSERT_TRUE(client->CreateFolder(L"\\DocFiles\\tch01"));
    EXPECT_EQ(Await(fcevent::OnCreateFolderDone), 0);
    EXPECT_TRUE(fs::is_directory(server.Root() / "DocFiles/tch01"));

    ASSERT_TRUE(client->Upload(W(local / "lesson.pdf"), L"\\DocFiles\\tch01", FALSE));
    ASSERT_TRUE(PumpUntil([&] { return sink->Has(fcevent::OnUploadDone); }));
    ASSERT_EQ(sink->OnlyCode(fcevent::OnUploadDone), 0);
    // Progress comes before the done event, and its last report is the whole file.
    ASSERT_GE(sink->Count(fcevent::OnUploadProgress), 1);
    EXPECT_EQ(sink->events.back().id, fcevent::OnUploadDone);
    const Event& lastUp = sink->events[sink->events.size() - 2];
    EXPECT_EQ(lastUp.id, fcevent::OnUploadProgress);
    EXPECT_EQ(lastUp.args, (FileClientArgs{std::int64_t(data.size()), std::int64_t{0}, std::int64_t(data.size()),
                                           std::int64_t{0}}));
    sink->events.clear();
    EXPECT_EQ(TestFolder::Read(server.Root() / "DocFiles/tch01/lesson.pdf"), data);

    // A file of 0 bytes reports 0 of 0.
    ASSERT_TRUE(client->Upload(W(local / "empty.txt"), L"/DocFiles/tch01/", FALSE));
    ASSERT_TRUE(PumpUntil([&] { return sink->Has(fcevent::OnUploadDone); }));
    EXPECT_EQ(sink->OnlyCode(fcevent::OnUploadDone), 0);
    ASSERT_EQ(sink->Count(fcevent::OnUploadProgress), 1);
    EXPECT_EQ(sink->events[0].args, (FileClientArgs{std::int64_t{0}, std::int64_t{0}, std::int64_t{0}, std::int64_t{0}}));
    sink->events.clear();

    // Into folders that do not exist yet: the upload makes them.
    ASSERT_TRUE(client->Upload(W(local / "empty.txt"), L"\\DocFiles\\_WRITING_\\t01\\Kim(kim)_kim", FALSE));
    EXPECT_EQ(Await(fcevent::OnUploadDone), 0);
    EXPECT_TRUE(fs::is_regular_file(server.Root() / "DocFiles/_WRITING_/t01/Kim(kim)_kim/empty.txt"));

    fs::create_directories(server.Root() / "DocFiles/tch01/notes_st02");
    ASSERT_TRUE(client->ListFolder(L"\\DocFiles\\tch01"));
    EXPECT_EQ(Await(fcevent::OnListFolderDone), 0);
    // (Await cleared the events; list again to look at the items.)
    ASSERT_TRUE(client->ListFolder(L"\\DocFiles\\tch01"));
    ASSERT_TRUE(PumpUntil([&] { return sink->Has(fcevent::OnListFolderDone); }));
    std::map<std::wstring, FileClientArgs> items;
    for (const Event& e : sink->events)
        if (e.id == fcevent::OnHaveListItem)
            items[ArgText(e.args, 0)] = e.args;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(sink->events.back().id, fcevent::OnListFolderDone);
    EXPECT_EQ(ArgNumber(items[L"notes_st02"], 1), 1);
    EXPECT_EQ(ArgNumber(items[L"lesson.pdf"], 1), 0);
    EXPECT_EQ(ArgNumber(items[L"lesson.pdf"], 2), std::int64_t(data.size()));
    EXPECT_EQ(ArgNumber(items[L"lesson.pdf"], 3), 0);
    // The time is a file time (100 ns since 1601): after 2020 and before 2100.
    const std::int64_t fileTime = (ArgNumber(items[L"lesson.pdf"], 5) << 32) | ArgNumber(items[L"lesson.pdf"], 4);
    EXPECT_GT(fileTime, (1577836800LL + 11644473600LL) * 10000000LL);
    EXPECT_LT(fileTime, (4102444800LL + 11644473600LL) * 10000000LL);
    sink->events.clear();

    fs::create_directories(local / "down");
    ASSERT_TRUE(client->Download(L"\\DocFiles\\tch01\\lesson.pdf", W(local / "down"), FALSE));
    ASSERT_TRUE(PumpUntil([&] { return sink->Has(fcevent::OnDownloadDone); }));
    EXPECT_EQ(sink->OnlyCode(fcevent::OnDownloadDone), 0);
    ASSERT_GE(sink->Count(fcevent::OnDownloadProgress), 1);
    EXPECT_EQ(ArgNumber(sink->events[sink->events.size() - 2].args, 2), std::int64_t(data.size()));
    sink->events.clear();
    EXPECT_EQ(TestFolder::Read(local / "down/lesson.pdf"), data);

    ASSERT_TRUE(client->RenameFile(L"\\DocFiles\\tch01\\lesson.pdf", L"\\DocFiles\\tch01\\tch01-lesson.pdf"));
    EXPECT_EQ(Await(fcevent::OnRenameFileDone), 0);
    EXPECT_TRUE(fs::exists(server.Root() / "DocFiles/tch01/tch01-lesson.pdf"));
    ASSERT_TRUE(client->RenameFolder(L"\\DocFiles\\tch01\\notes_st02", L"\\DocFiles\\tch01\\notes_st03"));
    EXPECT_EQ(Await(fcevent::OnRenameFolderDone), 0);
    EXPECT_TRUE(fs::is_directory(server.Root() / "DocFiles/tch01/notes_st03"));
    ASSERT_TRUE(client->DeleteFile(L"\\DocFiles\\tch01\\tch01-lesson.pdf"));
    EXPECT_EQ(Await(fcevent::OnDeleteFileDone), 0);
    EXPECT_FALSE(fs::exists(server.Root() / "DocFiles/tch01/tch01-lesson.pdf"));
    // A folder goes with what it holds.
    ASSERT_TRUE(client->DeleteFolder(L"\\DocFiles\\tch01"));
    EXPECT_EQ(Await(fcevent::OnDeleteFolderDone), 0);
    EXPECT_FALSE(fs::exists(server.Root() / "DocFiles/tch01"));

    EXPECT_EQ(sink->offThread, 0);
}

TEST_F(FileClientTest, FailuresEndWithTheirCodesAndBadRequestsAreRefused)
{
    fs::create_directories(server.Root() / "DocFiles/have");
    TestFolder::Write(server.Root() / "DocFiles/a.txt", "a");
    TestFolder::Write(server.Root() / "DocFiles/b.txt", "b");
    TestFolder::Write(local / "a.txt", "mine");
    // Folders set aside by a swap: one beside a name that holds a folder, one beside a
    // name that holds nothing.
    const auto aside = [](const wchar_t* name) { return L"\\DocFiles\\" + FtpSetAsideName(name); };
    const auto anyFiles = [](const std::vector<std::wstring>&) { return true; };
    fs::create_directories(server.Root() / ("DocFiles/" + platform::ToUtf8(FtpSetAsideName(L"have"))));
    fs::create_directories(server.Root() / ("DocFiles/" + platform::ToUtf8(FtpSetAsideName(L"gone"))));
    // Refused before a session is open.
    EXPECT_FALSE(client->ListFolder(L"\\DocFiles"));
    Open();

    struct Case {
        const char* what;
        std::function<BOOL()> start;
        int event;
        int code;
        // The kit's words after the code: 1 some, 0 none (a failure found before the kit
        // was asked carries no words of an earlier one), -1 not looked at.
        int words = -1;
    };
    const std::wstring localFolder = W(local.Path());
    const std::vector<Case> cases = {
        {"list a missing folder", [&] { return client->ListFolder(L"\\DocFiles\\none"); }, fcevent::OnListFolderDone,
         fcerror::CannotGetServerFileInfo},
        {"create an existing folder", [&] { return client->CreateFolder(L"\\DocFiles\\have"); },
         fcevent::OnCreateFolderDone, fcerror::CannotCreateServerFolder, 1},
        {"delete a missing file", [&] { return client->DeleteFile(L"\\DocFiles\\none.txt"); },
         fcevent::OnDeleteFileDone, fcerror::CannotDeleteServerFile},
        // A folder its parent does not list is "not there"; one whose parent cannot be
        // listed is not known to be gone and stays a failure.
        {"delete a missing folder", [&] { return client->DeleteFolder(L"\\DocFiles\\none"); },
         fcevent::OnDeleteFolderDone, fcerror::ServerNotThere},
        {"delete a folder in a missing folder", [&] { return client->DeleteFolder(L"\\DocFiles\\none\\x"); },
         fcevent::OnDeleteFolderDone, fcerror::CannotDeleteServerFolder},
        {"rename a missing file", [&] { return client->RenameFile(L"\\DocFiles\\none.txt", L"\\DocFiles\\c.txt"); },
         fcevent::OnRenameFileDone, fcerror::CannotRenameServerFile},
        {"rename a missing folder", [&] { return client->RenameFolder(L"\\DocFiles\\none", L"\\DocFiles\\c"); },
         fcevent::OnRenameFolderDone, fcerror::ServerNotThere},
        {"rename a folder in a missing folder",
         [&] { return client->RenameFolder(L"\\DocFiles\\none\\x", L"\\DocFiles\\c"); },
         fcevent::OnRenameFolderDone, fcerror::CannotRenameServerFolder},
        {"download a missing file", [&] { return client->Download(L"\\DocFiles\\none.txt", localFolder, FALSE); },
         fcevent::OnDownloadDone, fcerror::CannotOpenServerFile, 1},
        {"download into a missing folder",
         [&] { return client->Download(L"\\DocFiles\\a.txt", W(local / "no/such"), FALSE); }, fcevent::OnDownloadDone,
         fcerror::CannotCreateClientFile},
        {"upload a missing file", [&] { return client->Upload(W(local / "none.txt"), L"\\DocFiles", FALSE); },
         fcevent::OnUploadDone, fcerror::CannotOpenClientFile, 0},
        // Taken names: another's file keeps every byte.
        {"upload under a taken name", [&] { return client->Upload(W(local / "a.txt"), L"\\DocFiles", FALSE); },
         fcevent::OnUploadDone, fcerror::ServerNameTaken},
        {"rename onto a taken name",
         [&] { return client->RenameFile(L"\\DocFiles\\b.txt", L"\\DocFiles\\a.txt"); }, fcevent::OnRenameFileDone,
         fcerror::ServerNameTaken},
        {"rename a folder onto a taken name",
         [&] { return client->RenameFolder(L"\\DocFiles\\have", L"\\DocFiles\\a.txt"); },
         fcevent::OnRenameFolderDone, fcerror::ServerNameTaken},
        // The steps of a swap, each as its name says at that moment.
        {"set aside a missing folder", [&] { return client->SetAsideFolder(L"\\DocFiles\\none", aside(L"none")); },
         fcevent::OnRenameFolderDone, fcerror::ServerNotThere},
        {"set aside onto a taken hidden name",
         [&] { return client->SetAsideFolder(L"\\DocFiles\\have", aside(L"have")); }, fcevent::OnRenameFolderDone,
         fcerror::ServerNameTaken},
        {"remove what is aside while its name holds nothing",
         [&] { return client->RemoveAsideFolder(L"\\DocFiles\\gone", aside(L"gone"), anyFiles); }, fcevent::OnDeleteFolderDone,
         fcerror::ServerNameFree},
        {"remove what is aside when nothing is",
         [&] { return client->RemoveAsideFolder(L"\\DocFiles\\a.txt", aside(L"a.txt"), anyFiles); },
         fcevent::OnDeleteFolderDone, fcerror::ServerNotThere},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.start()) << c.what;
        EXPECT_EQ(Await(c.event), c.code) << c.what;
        if (c.words >= 0)
            EXPECT_EQ(!words.empty(), c.words == 1) << c.what << ": " << platform::ToUtf8(words);
    }
    EXPECT_FALSE(fs::exists(local / "none.txt"));
    // Both hidden folders stay, and a listing of hidden entries names them alone.
    ASSERT_TRUE(client->ListHiddenEntries(L"\\DocFiles"));
    ASSERT_TRUE(PumpUntil([&] { return sink->Has(fcevent::OnListFolderDone); }));
    DeliverAllPosted();
    std::vector<std::wstring> hidden;
    for (const Event& e : sink->events)
        if (e.id == fcevent::OnHaveListItem)
            hidden.push_back(ArgText(e.args, 0));
    EXPECT_EQ(sink->OnlyCode(fcevent::OnListFolderDone), 0);
    sink->events.clear();
    std::sort(hidden.begin(), hidden.end());
    std::vector<std::wstring> asides{FtpSetAsideName(L"gone"), FtpSetAsideName(L"have")};
    std::sort(asides.begin(), asides.end());
    EXPECT_EQ(hidden, asides);

    // Requests that cannot be carried out are refused and give no event.
    EXPECT_FALSE(client->ListFolder(L""));
    EXPECT_FALSE(client->CreateFolder(L"\\DocFiles\\bad\nDELE a.txt"));
    EXPECT_FALSE(client->Download(L"\\DocFiles\\..", localFolder, FALSE));
    EXPECT_FALSE(client->Download(L"\\DocFiles\\a.txt", L"", FALSE));
    EXPECT_FALSE(client->Upload(W(local.Path()) + L"/..", L"\\DocFiles", FALSE));
    EXPECT_FALSE(client->RenameFile(L"\\DocFiles\\a.txt", L""));
    // A second session request while one is open.
    client->OpenSession(L"127.0.0.1", server.Port(), L"", L"");
    DeliverAllPosted();
    EXPECT_EQ(sink->OnlyCode(fcevent::OnSessionRejected), fcerror::InProgress);
    EXPECT_EQ(sink->events.size(), 1u);
    sink->events.clear();
    // The open session goes on.
    ASSERT_TRUE(client->ListFolder(L"\\DocFiles"));
    EXPECT_EQ(Await(fcevent::OnListFolderDone), 0);
    EXPECT_EQ(TestFolder::Read(server.Root() / "DocFiles/a.txt"), "a");
    EXPECT_EQ(TestFolder::Read(server.Root() / "DocFiles/b.txt"), "b");
    EXPECT_TRUE(fs::is_directory(server.Root() / "DocFiles/have"));
}

TEST_F(FileClientTest, SessionsAreRejectedForAWrongPasswordAndAClosedPort)
{
    account.Set(server.User(), "wrong secret");
    client->OpenSession(L"127.0.0.1", server.Port(), L"", L"");
    EXPECT_EQ(Await(fcevent::OnSessionRejected), fcerror::AccessDenied);
    EXPECT_FALSE(client->ListFolder(L"\\"));

    // The caller's account is used when it names one.
    client->OpenSession(L"127.0.0.1", server.Port(), server.UserW(), server.PasswordW());
    ASSERT_TRUE(PumpUntil([&] { return sink->Has(fcevent::OnSessionOpen); }));
    client->CloseSession();
    EXPECT_EQ(Await(fcevent::OnSessionClosed), 0);

    FtpServer other;
    const int closedPort = other.Port();
    other.Stop();
    client->OpenSession(L"127.0.0.1", closedPort, server.UserW(), server.PasswordW());
    EXPECT_EQ(Await(fcevent::OnSessionRejected), fcerror::BrokenConnection);
    client->OpenSession(L"127.0.0.1", 0, L"", L"");
    EXPECT_EQ(Await(fcevent::OnSessionRejected), fcerror::IllegalOperation);
}

TEST_F(FileClientTest, CancelEndsRunningAndQueuedTransfersOnce)
{
    const std::string big = Bytes(48 << 20);
    TestFolder::Write(server.Root() / "big.bin", big);
    TestFolder::Write(server.Root() / "small.bin", "small");
    TestFolder::Write(local / "big.bin", big);
    fs::create_directories(local / "down");
    Open();

    ASSERT_TRUE(client->Download(L"/big.bin", W(local / "down"), FALSE));
    ASSERT_TRUE(client->Download(L"/small.bin", W(local / "down"), FALSE));
    ASSERT_TRUE(client->ListFolder(L"/"));
    // Cancel once the first transfer moves.
    ASSERT_TRUE(PumpUntil([&] { return sink->Has(fcevent::OnDownloadProgress); }));
    client->CancelDownload();
    ASSERT_TRUE(PumpUntil([&] { return sink->Has(fcevent::OnListFolderDone); }));
    DeliverAllPosted();
    EXPECT_EQ(sink->Count(fcevent::OnDownloadDone), 2);
    for (const Event& e : sink->events) {
        if (e.id == fcevent::OnDownloadDone) {
            EXPECT_EQ(ArgNumber(e.args, 0), fcerror::UserBreak);
        }
    }
    EXPECT_EQ(sink->OnlyCode(fcevent::OnListFolderDone), 0);  // not a download: not cancelled
    EXPECT_FALSE(fs::exists(local / "down/big.bin"));
    EXPECT_FALSE(fs::exists(local / "down/small.bin"));
    sink->events.clear();

    ASSERT_TRUE(client->Upload(W(local / "big.bin"), L"/up", FALSE));
    ASSERT_TRUE(PumpUntil([&] { return sink->Has(fcevent::OnUploadProgress); }));
    client->CancelUpload();
    EXPECT_EQ(Await(fcevent::OnUploadDone), fcerror::UserBreak);

    // The session goes on.
    ASSERT_TRUE(client->Download(L"/small.bin", W(local / "down"), FALSE));
    EXPECT_EQ(Await(fcevent::OnDownloadDone), 0);
    EXPECT_EQ(TestFolder::Read(local / "down/small.bin"), "small");

    // Closing the session ends what is queued, then reports the close.
    ASSERT_TRUE(client->Download(L"/big.bin", W(local / "down"), FALSE));
    ASSERT_TRUE(client->DeleteFile(L"/small.bin"));
    client->CloseSession();
    ASSERT_TRUE(PumpUntil([&] { return sink->Has(fcevent::OnSessionClosed); }));
    DeliverAllPosted();
    EXPECT_EQ(sink->OnlyCode(fcevent::OnDownloadDone), fcerror::UserBreak);
    EXPECT_EQ(sink->OnlyCode(fcevent::OnDeleteFileDone), fcerror::UserBreak);
    EXPECT_EQ(sink->OnlyCode(fcevent::OnSessionClosed), 0);
    EXPECT_EQ(sink->events.back().id, fcevent::OnSessionClosed);
    EXPECT_TRUE(fs::exists(server.Root() / "small.bin"));
    EXPECT_FALSE(client->ListFolder(L"/"));
}

TEST_F(FileClientTest, AServerThatGoesAwayEndsTheOperationAndTheSession)
{
    Open();
    server.Stop();
    ASSERT_TRUE(client->ListFolder(L"/"));
    ASSERT_TRUE(client->CreateFolder(L"/later"));
    ASSERT_TRUE(PumpUntil([&] { return sink->Has(fcevent::OnCreateFolderDone); }));
    DeliverAllPosted();
    EXPECT_EQ(sink->OnlyCode(fcevent::OnListFolderDone), fcerror::BrokenConnection);
    EXPECT_EQ(sink->OnlyCode(fcevent::OnSessionClosed), fcerror::BrokenConnection);
    EXPECT_EQ(sink->OnlyCode(fcevent::OnCreateFolderDone), fcerror::NotConnected);
    EXPECT_FALSE(client->ListFolder(L"/"));
}

TEST_F(FileClientTest, UnadvisedSinksHearNothingAndAKitWithWorkInHandEndsAtOnce)
{
    Open();
    client->Unadvise(cookie);
    // A second sink sees the listing end; the unadvised one hears nothing of it.
    auto witness = std::make_shared<Recorder>();
    const DWORD witnessCookie = client->Advise(witness);
    ASSERT_TRUE(client->ListFolder(L"/"));
    ASSERT_TRUE(PumpUntil([&] { return witness->Has(fcevent::OnListFolderDone); }));
    EXPECT_TRUE(sink->events.empty());
    client->Unadvise(witnessCookie);

    // Releasing the kit with a transfer in hand stops it instead of waiting for it.
    cookie = client->Advise(sink);
    TestFolder::Write(server.Root() / "x.bin", Bytes(48 << 20));
    ASSERT_TRUE(client->Download(L"/x.bin", W(local.Path()), FALSE));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([&] { return sink->Has(fcevent::OnDownloadProgress); }));
    client.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    DeliverAllPosted();
    EXPECT_FALSE(sink->Has(fcevent::OnDownloadDone));
    EXPECT_FALSE(fs::exists(local / "x.bin"));
}

// A sink that releases the kit from inside an event, as a dialog that closes does.
class Releaser : public IFileClientEvents {
public:
    explicit Releaser(std::shared_ptr<IFileClient>& client) : m_client(client) {}
    void Invoke(int dispId, const FileClientArgs&) override
    {
        ++events;
        if (dispId == fcevent::OnHaveListItem)
            m_client.reset();
    }
    int events = 0;

private:
    std::shared_ptr<IFileClient>& m_client;
};

TEST_F(FileClientTest, AKitReleasedFromInsideItsOwnEventDeliversNothingMore)
{
    TestFolder::Write(server.Root() / "one.txt", "1");
    TestFolder::Write(server.Root() / "two.txt", "2");
    Open();
    client->Unadvise(cookie);
    auto releaser = std::make_shared<Releaser>(client);
    client->Advise(releaser);
    ASSERT_TRUE(client->ListFolder(L"/"));
    ASSERT_TRUE(PumpUntil([&] { return !client; }));
    DeliverAllPosted();
    EXPECT_EQ(releaser->events, 1);  // the first item; the second and the done event are dropped
}

// A sink that runs a nested event loop inside the first entry of a listing, as a dialog
// that shows a message box there would: the events queued meanwhile arrive inside it.
class NestingRecorder : public Recorder {
public:
    void Invoke(int dispId, const FileClientArgs& args) override
    {
        Recorder::Invoke(dispId, args);
        if (dispId == fcevent::OnHaveListItem && nest) {
            const std::function<void()> loop = std::move(nest);
            nest = nullptr;
            loop();
        }
    }
    std::function<void()> nest;
};

TEST_F(FileClientTest, AListingOfManyEntriesArrivesInOrderAlsoThroughANestedEventLoop)
{
    constexpr int kFiles = 700;
    for (int i = 0; i < kFiles; ++i)
        TestFolder::Write(server.Root() / ("f" + std::to_string(i) + ".txt"), "");
    Open();
    const auto listed = [&](const Recorder& recorder) {
        std::vector<std::wstring> names;
        for (const Event& e : recorder.events)
            names.push_back(e.id == fcevent::OnHaveListItem ? ArgText(e.args, 0) : L"<" + std::to_wstring(e.id) + L">");
        return names;
    };
    ASSERT_TRUE(client->ListFolder(L"/"));
    ASSERT_TRUE(PumpUntil([&] { return sink->Has(fcevent::OnListFolderDone); }));
    DeliverAllPosted();
    const std::vector<std::wstring> plain = listed(*sink);
    ASSERT_EQ(plain.size(), static_cast<std::size_t>(kFiles + 1));
    EXPECT_EQ(plain.back(), L"<" + std::to_wstring(fcevent::OnListFolderDone) + L">");
    sink->events.clear();

    auto nesting = std::make_shared<NestingRecorder>();
    bool nested = false;
    nesting->nest = [&] {
        nested = true;
        DeliverAllPosted();
    };
    client->Advise(nesting);
    ASSERT_TRUE(client->ListFolder(L"/"));
    ASSERT_TRUE(PumpUntil([&] { return nesting->Has(fcevent::OnListFolderDone); }));
    DeliverAllPosted();
    EXPECT_TRUE(nested);
    EXPECT_EQ(listed(*nesting), plain);
    EXPECT_EQ(listed(*sink), plain) << "the sink advised first sees the same order";
}

// An operation whose command the server answers an hour late (its reply, or the 150
// before its data) ends as soon as the kit is released, the session closed or the
// transfer cancelled: nothing waits for the server's answer nor for the client's own
// reply time-out (60 s, past the watch's bound). After a cancel the next command goes
// through on a server that answers it.
TEST(FileClientSlowServerTest, ReleaseCloseAndCancelEndAnOperationWaitingForTheServersReply)
{
    enum class End { Release, CloseSession, CloseThenRelease, CancelDownload };
    struct Case {
        const char* name;
        const char* slow;  // the command the server answers late
        std::function<BOOL(IFileClient&)> start;  // none: the kit is idle
        End end;
        int doneEvent;
    };
    TestFolder downloads;
    const Case cases[] = {
        {"a listing released", "LIST", [](IFileClient& c) { return c.ListFolder(L"/"); }, End::Release, 0},
        {"a listing by MLSD released", "MLSD", [](IFileClient& c) { return c.ListHiddenEntries(L"/"); }, End::Release,
         0},
        // Idle, its last command answered: the release says no QUIT to wait on.
        {"an idle kit released", "QUIT", nullptr, End::Release, 0},
        // Released while its session's close waits for the reply to QUIT.
        {"a closing kit released", "QUIT", nullptr, End::CloseThenRelease, 0},
        {"a listing whose session closes", "LIST", [](IFileClient& c) { return c.ListFolder(L"/"); },
         End::CloseSession, fcevent::OnListFolderDone},
        {"a download cancelled", "RETR",
         [&](IFileClient& c) { return c.Download(L"/page.txt", W(downloads.Path()), FALSE); },
         End::CancelDownload, fcevent::OnDownloadDone},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        TestFolder flags;
        FtpServer::Options options;
        options.commandLog = flags.Path() / "commands.log";
        options.replyDelayMs = 3600 * 1000;
        options.slowCommands = each.slow;
        FtpServer server(options);
        ASSERT_TRUE(server.Running()) << server.Error();
        FileServerAccount account(server);
        TestFolder::Write(server.Root() / "page.txt", "page");
        std::shared_ptr<IFileClient> client = CreateFileClient(kFileClientProgId);
        ASSERT_TRUE(client);
        auto sink = std::make_shared<Recorder>();
        client->Advise(sink);
        client->OpenSession(L"127.0.0.1", server.Port(), L"", L"");
        ASSERT_TRUE(PumpUntil([&] { return sink->Has(fcevent::OnSessionOpen) || sink->Has(fcevent::OnSessionRejected); }));
        ASSERT_TRUE(sink->Has(fcevent::OnSessionOpen));
        sink->events.clear();

        if (each.start) {
            ASSERT_TRUE(each.start(*client));
            ASSERT_TRUE(PollUntil([&] { return server.CommandsSeen(each.slow) == 1; }, std::chrono::seconds(20)));
        }
        OverdueWatch watch(std::chrono::seconds(30));
        switch (each.end) {
        case End::Release:
            client.reset();
            watch.Done();
            break;
        case End::CloseThenRelease:
            client->CloseSession();
            EXPECT_TRUE(PollUntil([&] { return server.CommandsSeen("QUIT") == 1; }, std::chrono::seconds(20)));
            client.reset();
            watch.Done();
            break;
        case End::CloseSession:
            client->CloseSession();
            EXPECT_TRUE(PumpUntil([&] { return sink->Has(fcevent::OnSessionClosed) || watch.Overdue(); },
                                  std::chrono::minutes(2)));
            watch.Done();
            EXPECT_EQ(sink->OnlyCode(fcevent::OnSessionClosed), 0);
            break;
        case End::CancelDownload:
            client->CancelDownload();
            EXPECT_TRUE(PumpUntil([&] { return sink->Has(each.doneEvent) || watch.Overdue(); },
                                  std::chrono::minutes(2)));
            watch.Done();
            break;
        }
        EXPECT_FALSE(watch.Overdue()) << "the kit waited for the server's answer";
        if (each.doneEvent)
            EXPECT_EQ(sink->OnlyCode(each.doneEvent), fcerror::UserBreak);
        if (each.end == End::CancelDownload) {
            // The session goes on: the next command logs on again and is answered.
            sink->events.clear();
            ASSERT_TRUE(client->CreateFolder(L"/after"));
            EXPECT_TRUE(PumpUntil([&] { return sink->Has(fcevent::OnCreateFolderDone); }));
            EXPECT_EQ(sink->OnlyCode(fcevent::OnCreateFolderDone), 0);
            EXPECT_TRUE(fs::is_directory(server.Root() / "after"));
        }
        client.reset();
        PumpUntil([] { return true; });
    }
}

TEST(FileClientCreateTest, OnlyTheKitsNameCreatesIt)
{
    EXPECT_TRUE(CreateFileClient(L"bsFileClientSDK.FileClient"));
    EXPECT_TRUE(CreateFileClient(L"BSFILECLIENTSDK.FILECLIENT"));
    EXPECT_FALSE(CreateFileClient(L"Other.FileClient"));
    EXPECT_FALSE(CreateFileClient(L""));
}

}  // namespace

// A program of this account killed while its store held the name's lock on a server whose
// replies may take a minute (a bound of 482 s): the kit's next session finds the lock on
// record in the account's own data folder as an ended holder's and takes it back, so the
// same upload (a draft, a page written back) goes through within seconds.
TEST(FileClientRecordsTest, ALockAKilledProgramLeftIsTakenBackWhenTheNextSessionOpens)
{
    TestFolder appData, local, logs;
    ::setenv("VARSK_LOCAL_APPDATA", appData.Path().c_str(), 1);
    FtpServer::Options options;
    options.commandLog = logs / "commands.log";
    options.replyDelayMs = 1500;
    options.slowCommands = "RNFR";
    FtpServer server(options);
    ASSERT_TRUE(server.Running()) << server.Error();
    FileServerAccount account(server);
    fs::create_directories(server.Root() / "docs");
    TestFolder::Write(local / "page.png", Bytes(3000));
    // Forked before any kit thread runs in this process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        kits::FtpClient own;
        own.SetTimeouts(std::chrono::seconds(10), std::chrono::seconds(60), std::chrono::seconds(60));
        if (own.Connect(server.HostW(), server.Port(), server.UserW(), server.PasswordW()) &&
            own.KeepRecordsInAccountFolder())
            own.PutFile(W(local / "page.png"), L"/docs/page.png");
        ::_exit(0);
    }
    const bool locked = PollUntil([&] { return server.CommandsSeen("RNFR") > 0; }, std::chrono::seconds(30),
                                  std::chrono::milliseconds(5));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(locked);
    const fs::path lock = server.Root() / "docs" / platform::ToUtf8(FtpLockName(L"page.png"));
    ASSERT_TRUE(fs::exists(lock));

    std::shared_ptr<IFileClient> client = CreateFileClient(kFileClientProgId);
    ASSERT_TRUE(client);
    auto sink = std::make_shared<Recorder>();
    ASSERT_NE(client->Advise(sink), 0u);
    client->SetSecurityMode(0);
    client->OpenSession(L"127.0.0.1", server.Port(), L"", L"");
    ASSERT_TRUE(PumpUntil([&] { return sink->Has(fcevent::OnSessionOpen) || sink->Has(fcevent::OnSessionRejected); }));
    ASSERT_EQ(sink->Count(fcevent::OnSessionOpen), 1);
    EXPECT_FALSE(fs::exists(lock));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(client->Upload(W(local / "page.png"), L"/docs", FALSE));
    ASSERT_TRUE(PumpUntil([&] { return sink->Has(fcevent::OnUploadDone); }, std::chrono::seconds(30)));
    EXPECT_EQ(sink->OnlyCode(fcevent::OnUploadDone), fcerror::Success);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(TestFolder::Read(server.Root() / "docs" / "page.png"), Bytes(3000));
    client.reset();
    ::unsetenv("VARSK_LOCAL_APPDATA");
}
