// The kit's in-house client against the FTP test server through the real kit.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/filetransfer/FileTransferAgent.h"
#include "platform/TextCodec.h"
#include "testing/FileServerAccount.h"
#include "testing/FtpServer.h"
#include "testing/PumpEvents.h"
#include "testing/ScopedTimeZone.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;
using namespace kits;

namespace {

std::wstring W(const fs::path& path) { return platform::FromUtf8(path.string()); }

// A dialog's part: records each event and keeps the base behaviour.
class TestAgent : public CFileTransferAgent {
public:
    void OnTransferEvent(int dispId, const FileClientArgs& args) override
    {
        events.emplace_back(dispId, ArgNumber(args, 0));
        CFileTransferAgent::OnTransferEvent(dispId, args);
    }
    int Count(int id) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.first == id;
        return n;
    }
    std::vector<std::pair<int, std::int64_t>> events;
};

class FileTransferAgentTest : public ::testing::Test {
protected:
    FileTransferAgentTest() : account(server) {}
    void SetUp() override { ASSERT_TRUE(server.Running()) << server.Error(); }

    void Open(TestAgent& agent)
    {
        ASSERT_TRUE(agent.CreateClient());
        EXPECT_EQ(agent.OpenSession(L"127.0.0.1", server.Port()), 1);
        ASSERT_TRUE(PumpUntil([&] { return agent.IsConnected() != 0; }));
        EXPECT_EQ(agent.Dispatch()->SecurityMode(), 0);
    }

    FtpServer server;
    FileServerAccount account;
    TestFolder local;
};

TEST_F(FileTransferAgentTest, TransfersRunOneAtATimeUnderTheBusyFlag)
{
    TestFolder::Write(server.Root() / "a.txt", std::string(300000, 'a'));
    TestFolder::Write(server.Root() / "b.txt", "b");
    TestAgent agent;
    // Nothing is sent before the session is open.
    ASSERT_TRUE(agent.CreateClient());
    EXPECT_FALSE(agent.Download(L"\\a.txt", W(local.Path())));
    EXPECT_FALSE(agent.CreateFolder(L"\\x"));
    agent.ReleaseClient();
    Open(agent);

    ASSERT_TRUE(agent.Download(L"\\a.txt", W(local.Path())));
    EXPECT_TRUE(agent.IsBusy());
    // A second transfer, or any other operation, waits until the first is done.
    EXPECT_FALSE(agent.Download(L"\\b.txt", W(local.Path())));
    EXPECT_FALSE(agent.Upload(W(local / "a.txt"), L"\\"));
    EXPECT_FALSE(agent.CreateFolder(L"\\x"));
    ASSERT_TRUE(PumpUntil([&] { return agent.Count(fcevent::OnDownloadDone) == 1; }));
    EXPECT_FALSE(agent.IsBusy());
    EXPECT_EQ(TestFolder::Read(local / "a.txt"), std::string(300000, 'a'));

    // Folder and file operations leave the busy flag alone.
    ASSERT_TRUE(agent.CreateFolder(L"\\DocFiles"));
    EXPECT_FALSE(agent.IsBusy());
    ASSERT_TRUE(agent.Upload(W(local / "a.txt"), L"\\DocFiles"));
    EXPECT_TRUE(agent.IsBusy());
    ASSERT_TRUE(PumpUntil([&] { return agent.Count(fcevent::OnUploadDone) == 1; }));
    EXPECT_FALSE(agent.IsBusy());
    // The kit answers in order: the refused download never reached it.
    EXPECT_EQ(agent.Count(fcevent::OnDownloadDone), 1);
    EXPECT_FALSE(fs::exists(local / "b.txt"));
    EXPECT_TRUE(agent.RenameFile(L"\\DocFiles\\a.txt", L"\\DocFiles\\c.txt"));
    EXPECT_TRUE(agent.RenameFolder(L"\\DocFiles", L"\\Docs"));
    EXPECT_TRUE(agent.DeleteFile(L"\\Docs\\c.txt"));
    EXPECT_TRUE(agent.DeleteFolder(L"\\Docs"));
    ASSERT_TRUE(PumpUntil([&] { return agent.Count(fcevent::OnDeleteFolderDone) == 1; }));
    EXPECT_FALSE(fs::exists(server.Root() / "Docs"));
    for (const auto& [id, code] : agent.events) {
        if (id != fcevent::OnDownloadProgress && id != fcevent::OnUploadProgress) {
            EXPECT_EQ(code, 0) << id;
        }
    }

    // Released while connected: the session is closed and nothing reaches the agent any more.
    agent.ReleaseClient();
    EXPECT_FALSE(agent.IsConnected());
    // The kit's worker has ended with the release: one pass delivers what it posted.
    const std::size_t seen = agent.events.size();
    PumpUntil([] { return true; });
    EXPECT_EQ(agent.events.size(), seen);
}

TEST_F(FileTransferAgentTest, ARejectedSessionLeavesTheAgentNotConnectedUntilANewOneOpens)
{
    account.Set(server.User(), "wrong");
    TestAgent agent;
    ASSERT_TRUE(agent.CreateClient());
    agent.OpenSession(L"127.0.0.1", server.Port());
    ASSERT_TRUE(PumpUntil([&] { return agent.Count(fcevent::OnSessionRejected) == 1; }));
    EXPECT_EQ(agent.events.back().second, fcerror::AccessDenied);
    EXPECT_FALSE(agent.IsConnected());
    EXPECT_FALSE(agent.CreateFolder(L"\\x"));

    account.Set(server.User(), server.Password());
    agent.OpenSession(L"127.0.0.1", server.Port());
    ASSERT_TRUE(PumpUntil([&] { return agent.IsConnected() != 0; }));
    EXPECT_TRUE(agent.CreateFolder(L"\\x"));
    ASSERT_TRUE(PumpUntil([&] { return agent.Count(fcevent::OnCreateFolderDone) == 1; }));
    EXPECT_TRUE(fs::is_directory(server.Root() / "x"));

    // A lost server closes the session in the agent's flags.
    server.Stop();
    EXPECT_TRUE(agent.DeleteFolder(L"\\x"));
    ASSERT_TRUE(PumpUntil([&] { return agent.Count(fcevent::OnSessionClosed) == 1; }));
    EXPECT_FALSE(agent.IsConnected());
}

TEST_F(FileTransferAgentTest, ReleasingAnAgentThatNeverConnectedIsQuiet)
{
    TestAgent agent;
    ASSERT_TRUE(agent.CreateClient());
    agent.ReleaseClient();
    PumpUntil([] { return true; });  // the worker has ended: what it posted is delivered now
    EXPECT_TRUE(agent.events.empty());
    EXPECT_EQ(agent.Dispatch(), nullptr);
    agent.ReleaseClient();  // twice is harmless
}

// A listed time in the zones a classroom may run in: the zone's offset at that moment,
// summer time included, whole seconds.
TEST(LocalFileTimeTest, ListedTimesReadInTheLocalZone)
{
    ScopedTimeZone zone("UTC");
    struct Row {
        const char* zone;
        std::int64_t unixSeconds;
        std::int64_t extraSteps;  // 100 ns steps past the second
        const wchar_t* text;
    };
    const Row table[] = {
        {"UTC", 0, 0, L"1970-01-01 00:00:00"},
        {"Asia/Seoul", 1797246123, 0, L"2026-12-14 20:02:03"},
        {"Asia/Seoul", 1797246123, 9999999, L"2026-12-14 20:02:03"},
        {"America/New_York", 1710053999, 0, L"2024-03-10 01:59:59"},  // the last second of winter time
        {"America/New_York", 1710054000, 0, L"2024-03-10 03:00:00"},
        {"Europe/Berlin", 4118122800, 0, L"2100-07-01 13:00:00"},
        {"Australia/Lord_Howe", 1712415599, 0, L"2024-04-07 01:59:59"},  // half an hour back at 02:00
        {"Australia/Lord_Howe", 1712415600, 0, L"2024-04-07 01:30:00"},
    };
    constexpr std::int64_t kEpochSeconds = 11644473600LL;
    for (const Row& row : table) {
        zone.Set(row.zone);
        const std::int64_t fileTime = (row.unixSeconds + kEpochSeconds) * 10000000LL + row.extraSteps;
        EXPECT_EQ(LocalFileTimeText(fileTime), row.text) << row.zone << " " << row.unixSeconds;
        EXPECT_EQ(LocalFileTimes().Text(fileTime), row.text) << row.zone << " " << row.unixSeconds;
    }
}

TEST(FileClientErrorTextTest, CodesHaveTheirTexts)
{
    const std::pair<int, const wchar_t*> table[] = {
        {0, L""},
        {2, L"Illegal operation"},
        {3, L"Not connected"},
        {100, L"Wrong CRC"},
        {101, L"Broken connection"},
        {200, L"User break (client)"},
        {205, L"Operation is already in progress (client)"},
        {216, L"Cannot rename temporary file (client)"},
        {301, L"Cannot start server"},
        {302, L"Access denied"},
        {314, L"Cannot open file (server)"},
        {318, L"Cannot rename temporary file (server)"},
        {1, L"Unknown error"},
        {217, L"Unknown error"},
        {300, L"Unknown error"},
        {-1, L"Unknown error"},
    };
    for (const auto& [code, text] : table)
        EXPECT_EQ(GetFileClientErrorText(code), text) << code;
}

}  // namespace
