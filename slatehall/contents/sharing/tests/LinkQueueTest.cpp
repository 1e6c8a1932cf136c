// Queue rules and program reports of a link, driven by a peer window in this process
// that stands where the program's window would be (the program's process is a stand-in
// that only waits, so every block is this test's).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "slatehall/contents/sharing/MngrFileSharing.h"
#include "testing/PumpEvents.h"

namespace {

using namespace std::chrono_literals;

struct Block {
    int command;
    std::wstring text;
};

class PeerWindow : public QWidget, public platform::MessageWindow {
public:
    PeerWindow() : MessageWindow(this) {}
    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override
    {
        const stFSHARING_BLOCK* block =
            message == WM_COPYDATA ? FSharingBlockOf(reinterpret_cast<const COPYDATASTRUCT*>(lParam)) : nullptr;
        if (!block)
            return 0;
        // The link's queue must be free while it sends: a probe on another thread takes
        // its lock while this handler holds the send. A link that sends under the lock
        // keeps it until this handler has returned, so its probe cannot end before; the
        // wait for it is bounded only so that such a link fails instead of hanging.
        if (link) {
            auto took = std::make_shared<std::promise<void>>();
            std::future<void> done = took->get_future();
            probes.emplace_back([link = link, took] {
                link->QueueSnapshot();
                took->set_value();
            });
            if (done.wait_for(30s) != std::future_status::ready)
                ++sentUnderLock;
        }
        blocks.push_back({block->command, FSharingBlockText(*block)});
        return 1;
    }
    // Ends the probes; each ends once the link lets its lock go.
    void JoinProbes()
    {
        for (std::thread& probe : probes)
            probe.join();
        probes.clear();
    }
    std::vector<int> Commands() const
    {
        std::vector<int> out;
        for (const Block& b : blocks)
            out.push_back(b.command);
        return out;
    }
    CMngrFileSharing* link = nullptr;
    std::vector<Block> blocks;
    // Blocks whose probe could not take the queue's lock while the link sent them.
    int sentUnderLock = 0;
    std::vector<std::thread> probes;
};

class RecordingOwner : public QWidget, public platform::MessageWindow, public IFileSharingOwner {
public:
    RecordingOwner() : MessageWindow(this) {}
    unsigned RoomId() const override { return 7; }
    std::wstring FileServerHost() const override { return L"127.0.0.1"; }
    int FileServerPort() const override { return 21; }
    int ProjectId() const override { return 0; }
    std::wstring MovableProgramFolder() const override { return folder; }
    void DocShareFileInsert(const std::wstring& c, const std::wstring& n, const std::wstring& f) override
    {
        Record(L"insert " + c + L" " + n + L" " + f);
    }
    void DocShareFileSelect(const std::wstring& f) override { Record(L"select " + f); }
    void SendContentPacket(const std::wstring& text) override { Record(L"packet " + text); }
    void UpdateTransferCount(int kind, int delta, int) override { counts[kind] += delta; }
    void SetProgress(int, const std::wstring& name, int position) override
    {
        Record(L"progress " + name + L" " + std::to_wstring(position));
    }
    void TransferFailing(int, const std::wstring& file) override { Record(L"failing " + file); }
    std::vector<std::wstring> Calls()
    {
        std::lock_guard lock(m_mutex);
        return calls;
    }
    void Record(const std::wstring& call)
    {
        std::lock_guard lock(m_mutex);
        calls.push_back(call);
    }
    std::wstring folder;
    std::atomic<int> counts[2] = {0, 0};

private:
    std::mutex m_mutex;
    std::vector<std::wstring> calls;
};

std::unique_ptr<stTRANSFILE_LIST> Entry(const std::wstring& name, const std::wstring& file, int show)
{
    auto entry = std::make_unique<stTRANSFILE_LIST>();
    SetTransFileField(entry->content, L"lesson.pdf");
    SetTransFileField(entry->name, name.c_str());
    SetTransFileField(entry->file, file.c_str());
    entry->show = show;
    return entry;
}

class LinkQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string program = dir.filePath("VarskFSharing").toStdString();
        std::ofstream(program) << "#!/bin/sh\nexec sleep 60\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        owner.folder = dir.path().toStdWString() + L"/";
    }
    // The link goes before the peer: what it sends as it goes is taken without a probe.
    void TearDown() override
    {
        peer.JoinProbes();
        peer.link = nullptr;
    }
    void Start(int role)
    {
        ASSERT_TRUE(link.Create(&owner, owner.GetSafeHwnd(), role, &owner));
        ASSERT_EQ(link.StartFileSharing(), 1);
        peer.link = &link;
    }
    void Report(int command, const std::wstring& text, int value = 0)
    {
        SendFSharingBlock(link.GetSafeHwnd(), peer.GetSafeHwnd(), MakeFSharingBlock(command, text, value), 1000);
    }
    void Connect() { Report(fscmd::Connect, L"123," + std::to_wstring(peer.GetSafeHwnd().Value())); }
    std::vector<std::wstring> Files()
    {
        std::vector<std::wstring> out;
        for (const stTRANSFILE_LIST& e : link.QueueSnapshot())
            out.push_back(std::wstring(e.file) + (e.show ? L"*" : L"") + L":" + std::to_wstring(e.state));
        return out;
    }

    QTemporaryDir dir;
    RecordingOwner owner;
    PeerWindow peer;
    CMngrFileSharing link;
};

}  // namespace

TEST_F(LinkQueue, ConnectionNeedsBothHandlesAndOtherTagsPassUntouched)
{
    Start(CMngrFileSharing::kRoleUpload);
    Report(fscmd::Connect, L"123");
    Report(fscmd::Connect, L"123,");
    EXPECT_FALSE(link.IsRunning());
    Connect();
    EXPECT_TRUE(link.IsRunning());
    EXPECT_EQ(CMngrFileSharing::ProgramWindow(1).Value(), 123);
    // A check is answered with a check.
    Report(fscmd::Check, L"");
    EXPECT_EQ(peer.Commands(), std::vector<int>{3});
    stFSHARING_BLOCK block = MakeFSharingBlock(fscmd::UploadEnd, L"x");
    COPYDATASTRUCT other{420000002, sizeof block, &block};
    EXPECT_EQ(platform::SendMessage(link.GetSafeHwnd(), WM_COPYDATA, peer.GetSafeHwnd().ToWParam(),
                                    reinterpret_cast<LPARAM>(&other)),
              0);
}

TEST_F(LinkQueue, UploadsGoOneAtATimeAndOnlyTheLastEndSendsCommandSix)
{
    Start(CMngrFileSharing::kRoleUpload);
    Connect();
    auto a = Entry(L"Page 001", L"/b/a.jpg", 0);
    auto b = Entry(L"Page 002", L"/b/b.jpg", 0);
    ASSERT_EQ(link.AddTransfer(a), 1);
    ASSERT_EQ(link.AddTransfer(b), 1);
    ASSERT_TRUE(PumpUntil([&] { return peer.blocks.size() == 1; }, 5s));
    PumpFor(100ms);
    ASSERT_EQ(peer.blocks.size(), 1u) << "one transfer at a time";
    EXPECT_EQ(peer.blocks[0].command, 17);
    EXPECT_EQ(peer.blocks[0].text, L"/b/a.jpg,/b/a.jpg,\\DocFiles\\sharedata\\7\\Temp1\\,1,");
    EXPECT_EQ(peer.sentUnderLock, 0) << "the block was sent while the queue was locked";
    Report(fscmd::UploadStart, L"/b/a.jpg");
    Report(fscmd::UploadProgress, L"/b/a.jpg", 40);
    EXPECT_EQ(Files(), (std::vector<std::wstring>{L"/b/a.jpg:2", L"/b/b.jpg:0"}));
    Report(fscmd::UploadEnd, L"/b/a.jpg");
    EXPECT_EQ(peer.Commands(), std::vector<int>{17}) << "no command 6 while another waits";
    ASSERT_TRUE(PumpUntil([&] { return peer.blocks.size() == 2; }, 5s));
    EXPECT_EQ(peer.blocks[1].text, L"/b/b.jpg,/b/b.jpg,\\DocFiles\\sharedata\\7\\Temp1\\,1,");
    Report(fscmd::UploadEnd, L"/b/b.jpg");
    EXPECT_EQ(peer.Commands(), (std::vector<int>{17, 17, 6}));
    ASSERT_TRUE(PumpUntil([&] { return owner.Calls().size() >= 5; }, 5s));
    EXPECT_EQ(owner.Calls(), (std::vector<std::wstring>{
                                 L"progress Page 001 40",
                                 L"insert lesson.pdf Page 001 a.jpg",
                                 L"packet 0\x01lesson.pdf\x01Page 001\x01" L"a.jpg",
                                 L"insert lesson.pdf Page 002 b.jpg",
                                 L"packet 0\x01lesson.pdf\x01Page 002\x01" L"b.jpg",
                             }));
}

TEST_F(LinkQueue, PromotedUploadGoesSecondBehindTheOneInHand)
{
    Start(CMngrFileSharing::kRoleUpload);
    Connect();
    for (const wchar_t* f : {L"/b/a.jpg", L"/b/b.jpg", L"/b/c.jpg"}) {
        auto e = Entry(L"p", f, 0);
        link.AddTransfer(e);
    }
    ASSERT_TRUE(PumpUntil([&] { return peer.blocks.size() == 1; }, 5s));
    auto shown = Entry(L"p", L"/b/d.jpg", 1);
    ASSERT_EQ(link.AddTransfer(shown), 1);
    EXPECT_EQ(Files(), (std::vector<std::wstring>{L"/b/a.jpg:1", L"/b/d.jpg*:0", L"/b/b.jpg:0", L"/b/c.jpg:0"}));
    EXPECT_EQ(link.PromoteTransfer(L"/b/c.jpg"), 0);
    EXPECT_EQ(Files(), (std::vector<std::wstring>{L"/b/a.jpg:1", L"/b/c.jpg*:0", L"/b/d.jpg:0", L"/b/b.jpg:0"}));
    EXPECT_EQ(owner.counts[0], 1);
    // Promoting the entry in hand only moves the mark.
    EXPECT_EQ(link.PromoteTransfer(L"/b/a.jpg"), 0);
    EXPECT_EQ(Files(), (std::vector<std::wstring>{L"/b/a.jpg*:1", L"/b/c.jpg:0", L"/b/d.jpg:0", L"/b/b.jpg:0"}));
    EXPECT_EQ(link.PromoteTransfer(L"/b/none.jpg"), 1);
    EXPECT_EQ(link.CancelTransfer(L"lesson.pdf"), 1);
    EXPECT_TRUE(link.QueueSnapshot().empty());
    EXPECT_EQ(owner.counts[0], 0);
}

TEST_F(LinkQueue, DownloadsShownGoSecondAndDuplicatesAreMerged)
{
    Start(CMngrFileSharing::kRoleDownload);
    Connect();
    auto x = Entry(L"x.jpg", L"/d/x.jpg", 0);
    ASSERT_EQ(link.AddDownload(x), 1);
    ASSERT_TRUE(PumpUntil([&] { return peer.blocks.size() == 1; }, 5s));
    EXPECT_EQ(peer.blocks[0].command, 49);
    EXPECT_EQ(peer.blocks[0].text, L"0,\\DocFiles\\sharedata\\7\\Temp1\\x.jpg,/d/,0,");
    auto y = Entry(L"y.jpg", L"/d/y.jpg", 1);
    auto z = Entry(L"z.jpg", L"/d/z.jpg", 0);
    ASSERT_EQ(link.AddDownload(y), 1);
    ASSERT_EQ(link.AddDownload(z), 1);
    EXPECT_EQ(Files(), (std::vector<std::wstring>{L"/d/x.jpg:1", L"/d/y.jpg*:0", L"/d/z.jpg:0"}));
    // A second request of a queued file without the show flag is not queued.
    auto again = Entry(L"z2", L"z.jpg", 0);
    EXPECT_EQ(link.AddDownload(again), 0);
    EXPECT_NE(again, nullptr);
    // With the show flag the one beyond the second place moves up as the shown one.
    auto shownAgain = Entry(L"z.jpg", L"z.jpg", 1);
    EXPECT_EQ(link.AddDownload(shownAgain), 1);
    EXPECT_EQ(Files(), (std::vector<std::wstring>{L"/d/x.jpg:1", L"z.jpg*:0", L"/d/y.jpg:0"}));
    // Counted: x, the first download of an empty queue, and the shown z.
    EXPECT_EQ(owner.counts[1], 2);
    // A failed download is asked for again.
    Report(fscmd::DownloadError, L"/d/x.jpg");
    EXPECT_EQ(link.FailureCount(L"/d/x.jpg"), 1);
    ASSERT_TRUE(PumpUntil([&] { return peer.blocks.size() == 2; }, 5s));
    EXPECT_EQ(peer.blocks[1].command, 49);
    // Its end counts it out again, and the shown z, now first, is asked for next
    // (the transfer worker may start it as soon as x leaves the queue).
    Report(fscmd::DownloadEnd, L"/d/x.jpg");
    ASSERT_TRUE(PumpUntil([&] { return owner.counts[1] == 1 && peer.blocks.size() == 3; }, 5s));
    EXPECT_EQ(peer.blocks[2].command, 49);
    EXPECT_NE(peer.blocks[2].text.find(L"z.jpg"), std::wstring::npos);
    EXPECT_EQ(Files(), (std::vector<std::wstring>{L"z.jpg*:1", L"/d/y.jpg:0"}));
}
