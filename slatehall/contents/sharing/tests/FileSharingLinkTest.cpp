// The file-sharing link with our VarskFSharing program, the FTP test server as the file
// server and the classroom test server as the room.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <filesystem>
#include <fstream>
#include <set>

#include "net/hallgate/Hallgate.h"
#include "slatehall/BoardSessionPort.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "slatehall/contents/sharing/MngrFileSharing.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/packets/BoardPacketEnvelope.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/packets/DocShareRequests.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "testing/ClassroomServer.h"
#include "testing/FileServerAccount.h"
#include "testing/FtpServer.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"

namespace {

using namespace std::chrono_literals;

// The file server manager's part that a link reaches, with the room's real requests.
class TestOwner : public QWidget, public platform::MessageWindow, public IFileSharingOwner {
public:
    TestOwner(const FtpServer& ftp, unsigned room) : MessageWindow(this), m_ftp(ftp), m_room(room), m_share(room, L"T1") {}

    unsigned RoomId() const override { return m_room; }
    std::wstring FileServerHost() const override { return m_ftp.HostW(); }
    int FileServerPort() const override { return port ? port : m_ftp.Port(); }
    int ProjectId() const override { return 0; }
    std::wstring MovableProgramFolder() const override { return QCoreApplication::applicationDirPath().toStdWString() + L"/"; }
    void DocShareFileInsert(const std::wstring& content, const std::wstring& name, const std::wstring& file) override
    {
        m_share.DocShareFileInsert(file, name, content);
    }
    void DocShareFileSelect(const std::wstring& file) override { m_share.DocShareFileSelect(file); }
    void SendContentPacket(const std::wstring& text) override { SendTcpPacket(text.c_str(), DRAW_CONTENT); }
    void UpdateTransferCount(int kind, int delta, int) override { counts[kind] += delta; }
    void SetProgress(int, const std::wstring& name, int position) override
    {
        std::lock_guard lock(m_mutex);
        progress.emplace_back(name, position);
    }
    void TransferFailing(int role, const std::wstring& file) override
    {
        std::lock_guard lock(m_mutex);
        failed.emplace_back(role, file);
    }
    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override
    {
        if (message == WM_FSHARING_DOWNLOADED) {
            std::lock_guard lock(m_mutex);
            downloaded.push_back(*reinterpret_cast<const stTRANSFILE_LIST*>(lParam));
        }
        return 0;
    }
    std::vector<stTRANSFILE_LIST> Downloaded()
    {
        std::lock_guard lock(m_mutex);
        return downloaded;
    }
    std::size_t Failed()
    {
        std::lock_guard lock(m_mutex);
        return failed.size();
    }

    std::atomic<int> counts[2] = {0, 0};
    int port = 0;
    std::vector<std::pair<std::wstring, int>> progress;
    std::vector<std::pair<int, std::wstring>> failed;
    std::vector<stTRANSFILE_LIST> downloaded;

private:
    const FtpServer& m_ftp;
    unsigned m_room;
    CDocShareRequests m_share;
    std::mutex m_mutex;
};

std::unique_ptr<stTRANSFILE_LIST> Entry(const std::wstring& content, const std::wstring& name,
                                        const std::wstring& file, int show)
{
    auto entry = std::make_unique<stTRANSFILE_LIST>();
    SetTransFileField(entry->content, content.c_str());
    SetTransFileField(entry->name, name.c_str());
    SetTransFileField(entry->file, file.c_str());
    entry->show = show;
    return entry;
}

class FileSharingLink : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WireBoardToSession();
        ASSERT_EQ(Hallgate_ConnectToServer(L"127.0.0.1", ClassroomServer::Shared().Port()), 1);
    }
    static void TearDownTestSuite()
    {
        Hallgate_DisconnectFromServer();
        SetBoardWirePort(nullptr);
    }
    void SetUp() override
    {
        ASSERT_TRUE(ftp.Running()) << ftp.Error();
        room.Clear();
        SetBoardPacketHost({[] { return true; }, [] { return std::wstring(L"T1"); }, [] { return std::wstring(); }});
        std::filesystem::create_directories(ftp.Root() / "DocFiles/sharedata/7/Temp1");
    }
    void TearDown() override
    {
        SetBoardPacketHost({});
        SetRetryClock({});
    }
    // A started link whose program has connected.
    std::unique_ptr<CMngrFileSharing> StartLink(int role)
    {
        auto link = std::make_unique<CMngrFileSharing>();
        EXPECT_TRUE(link->Create(&owner, owner.GetSafeHwnd(), role, &owner));
        EXPECT_EQ(link->StartFileSharing(), 1);
        EXPECT_TRUE(PumpUntil([&] { return link->IsRunning(); }, 15s)) << "the program never connected";
        return link;
    }

    FtpServer ftp;
    FileServerAccount account{ftp};
    ClassroomServer& room = ClassroomServer::Shared();
    // The board's folder, where downloads go: "<base>/Slatehall/7".
    struct BoardFolder {
        TestFolder base;
        std::filesystem::path Path() const
        {
            std::filesystem::create_directories(base.Path() / "Slatehall/7");
            return base.Path() / "Slatehall/7";
        }
    } local;
    TestOwner owner{ftp, 7};
};

}  // namespace

TEST(FSharingBlock, LayoutIsTheProgramsByteForByte)
{
    const stFSHARING_BLOCK block = MakeFSharingBlock(fscmd::Upload, L"a,\xD55C", 34);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&block);
    EXPECT_EQ(sizeof block, 1036u);
    EXPECT_EQ(bytes[0], 17);
    EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
    EXPECT_EQ(bytes[4], 34);
    EXPECT_EQ(bytes[8], 3);  // characters
    EXPECT_EQ(bytes[10], 'a');
    EXPECT_EQ(bytes[14], 0x5C);
    EXPECT_EQ(bytes[15], 0xD5);
    EXPECT_EQ(FSharingBlockText(block), L"a,\xD55C");
    // Texts are cut to 512 characters and keep their terminator.
    const stFSHARING_BLOCK longBlock = MakeFSharingBlock(1, std::wstring(600, L'x'));
    EXPECT_EQ(longBlock.length, 512);
    EXPECT_EQ(longBlock.text[512], 0);
    COPYDATASTRUCT other{420000002, sizeof block, const_cast<stFSHARING_BLOCK*>(&block)};
    EXPECT_EQ(FSharingBlockOf(&other), nullptr);
    COPYDATASTRUCT shortOne{FSHARING_COPYDATA_ID, 1000, const_cast<stFSHARING_BLOCK*>(&block)};
    EXPECT_EQ(FSharingBlockOf(&shortOne), nullptr);
}

TEST(RetryPolicy, FirstAfterTenMillisecondsThenDoublingToTheLimit)
{
    const RetryPolicy policy;
    const std::pair<int, int> table[] = {{1, 10}, {2, 20}, {3, 40}, {8, 1280}, {10, 5000}, {40, 5000}};
    for (const auto& [failures, ms] : table)
        EXPECT_EQ(policy.DelayAfter(failures), std::chrono::milliseconds(ms)) << failures;
}

TEST_F(FileSharingLink, UploadIsRegisteredAndAnnouncedToTheRoom)
{
    auto link = StartLink(CMngrFileSharing::kRoleUpload);
    ASSERT_TRUE(link->IsRunning());
    EXPECT_GT(CMngrFileSharing::ProgramProcess(1), 0);
    const std::string file = local.Path() / "page_1.jpg";
    TestFolder::Write(file, std::string(70000, 'j'));
    auto entry = Entry(L"lesson.pdf", L"Page 001", platform::FromUtf8(file), 1);
    ASSERT_EQ(link->AddTransfer(entry), 1);
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(owner.counts[0], 1);
    ASSERT_TRUE(PumpUntil([&] { return room.Count("224") == 1; }, 20s));
    EXPECT_EQ(room.Last("224"), "T1\x01" "19\x01" "1\x01lesson.pdf\x01Page 001\x01page_1.jpg");
    EXPECT_EQ(room.Last("218"), "7\x01lesson.pdf\x01Page 001\x01page_1.jpg\x01T1\x02");
    EXPECT_EQ(room.Last("223"), "7\x01T1\x01page_1.jpg\x01" "1\x02");
    EXPECT_EQ(std::filesystem::file_size(ftp.Root() / "DocFiles/sharedata/7/Temp1/page_1.jpg"), 70000u);
    EXPECT_TRUE(PumpUntil([&] { return owner.counts[0] == 0 && link->QueueSnapshot().empty(); }, 5s));

    // The same page shared again (the document opened another day) takes its place whole.
    TestFolder::Write(file, std::string(50000, 'k'));
    auto again = Entry(L"lesson.pdf", L"Page 001", platform::FromUtf8(file), 1);
    ASSERT_EQ(link->AddTransfer(again), 1);
    ASSERT_TRUE(PumpUntil([&] { return room.Count("224") == 2; }, 20s));
    EXPECT_EQ(TestFolder::Read(ftp.Root() / "DocFiles/sharedata/7/Temp1/page_1.jpg"), std::string(50000, 'k'));
    EXPECT_TRUE(PumpUntil([&] { return owner.counts[0] == 0 && link->QueueSnapshot().empty(); }, 5s));

    // The program ends with its link.
    const pid_t pid = link->ProcessId();
    link.reset();
    EXPECT_NE(::kill(pid, 0), 0);
    EXPECT_EQ(CMngrFileSharing::ProgramProcess(1), 0);
}

TEST_F(FileSharingLink, DownloadReachesTheOwnerAs1174)
{
    TestFolder::Write(ftp.Root() / "DocFiles/sharedata/7/Temp1/shared_2.jpg", "picture bytes");
    auto link = StartLink(CMngrFileSharing::kRoleDownload);
    const std::wstring target = (local.Path() / "shared_2.jpg").wstring();
    auto entry = Entry(L"Image", L"shared_2.jpg", target, 1);
    ASSERT_EQ(link->AddDownload(entry), 1);
    ASSERT_TRUE(PumpUntil([&] { return !owner.Downloaded().empty(); }, 20s));
    const stTRANSFILE_LIST got = owner.Downloaded().front();
    EXPECT_EQ(std::wstring(got.file), target);
    EXPECT_EQ(got.state, 3);
    EXPECT_EQ(std::wstring(got.transfer),
              L"\\DocFiles\\sharedata\\7\\Temp1\\shared_2.jpg," + local.Path().wstring() + L"/,");
    EXPECT_EQ(TestFolder::Read(local.Path() / "shared_2.jpg"), "picture bytes");
    EXPECT_EQ(owner.counts[1], 0);
}

// The program takes a transfer only as a line of its own form and writes only into a
// board's folder: a name that became two fields, a folder relative to where the program
// runs or outside the boards' folders are refused, and nothing is written anywhere.
TEST_F(FileSharingLink, TheProgramTakesOnlyALineOfItsFormIntoABoardsFolder)
{
    const std::filesystem::path shared = ftp.Root() / "DocFiles/sharedata/7/Temp1";
    for (const char* name : {"note.txt", "note.txt,target", "page.txt", ".profile"})
        TestFolder::Write(shared / name, "the room's file");
    auto link = StartLink(CMngrFileSharing::kRoleDownload);
    const HWND program = CMngrFileSharing::ProgramWindow(CMngrFileSharing::kRoleDownload);
    ASSERT_TRUE(program);
    TestFolder home;
    TestFolder::Write(home / ".profile", "the student's own");
    const std::wstring server = L"\\DocFiles\\sharedata\\7\\Temp1\\";
    const std::wstring board = local.Path().wstring() + L"/";
    const std::wstring elsewhere = home.Path().wstring() + L"/";
    const std::wstring refused[] = {
        L"0," + server + L"note.txt,target," + board + L",0,",
        L"0," + server + L"note.txt,target,0,",
        L"0," + server + L"page.txt,.,0,",
        L"0," + server + L".profile," + elsewhere + L",0,",
        L"0," + server + L"note.txt,Desktop,0,",
        L"0," + server + L"note.txt," + board + L"../../,0,",
        L"0," + server + L"note.txt," + board + L",0,extra,",
        L"0," + server + L"note.txt," + board + L",0",
        L"0," + server + L"..," + board + L",0,",
    };
    for (const std::wstring& line : refused)
        EXPECT_EQ(SendFSharingBlock(program, owner.GetSafeHwnd(), MakeFSharingBlock(fscmd::Download, line), 10000), 0)
            << platform::ToUtf8(line);
    // The line of its form is taken: the program was listening all along.
    const std::wstring honest = L"0," + server + L"note.txt," + board + L",0,";
    EXPECT_EQ(SendFSharingBlock(program, owner.GetSafeHwnd(), MakeFSharingBlock(fscmd::Download, honest), 10000), 1);
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(local.Path() / "note.txt"); }, 20s));
    EXPECT_EQ(TestFolder::Read(home / ".profile"), "the student's own");
    std::set<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(local.base.Path()))
        written.insert(std::filesystem::relative(entry.path(), local.base.Path()).string());
    EXPECT_EQ(written, (std::set<std::string>{"Slatehall", "Slatehall/7", "Slatehall/7/note.txt"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.Path()), {}), 1);
    for (const char* outside : {"target", "page.txt", "Desktop", "note.txt"})
        EXPECT_FALSE(std::filesystem::exists(outside)) << outside << " was written where the program runs";

    // An upload line with a field more is refused as well.
    auto uploads = StartLink(CMngrFileSharing::kRoleUpload);
    const HWND uploader = CMngrFileSharing::ProgramWindow(CMngrFileSharing::kRoleUpload);
    const std::wstring file = board + L"note.txt";
    EXPECT_EQ(SendFSharingBlock(uploader, owner.GetSafeHwnd(),
                                MakeFSharingBlock(fscmd::Upload, file + L",x," + file + L"," + server + L",1,"), 10000),
              0);
    EXPECT_EQ(SendFSharingBlock(uploader, owner.GetSafeHwnd(),
                                MakeFSharingBlock(fscmd::Upload, L"note.txt,note.txt," + server + L",1,"), 10000),
              0);
}

// A file whose path holds a comma cannot be named to the program: the link refuses it
// rather than hand the program a line whose fields mean something else.
TEST_F(FileSharingLink, AFileWhosePathHoldsACommaIsRefusedByTheLink)
{
    auto downloads = StartLink(CMngrFileSharing::kRoleDownload);
    auto entry = Entry(L"Image", L"note.txt,target", (local.Path() / "note.txt,target").wstring(), 1);
    EXPECT_EQ(downloads->AddDownload(entry), 0);
    EXPECT_TRUE(downloads->QueueSnapshot().empty());
    auto uploads = StartLink(CMngrFileSharing::kRoleUpload);
    TestFolder::Write(local.Path() / "map,europe.jpg", "picture");
    auto upload = Entry(L"Image", L"map,europe.jpg", (local.Path() / "map,europe.jpg").wstring(), 0);
    EXPECT_EQ(uploads->AddTransfer(upload), 0);
    std::vector<std::unique_ptr<stTRANSFILE_LIST>> several;
    several.push_back(Entry(L"Image", L"map,europe.jpg", (local.Path() / "map,europe.jpg").wstring(), 0));
    EXPECT_EQ(uploads->AddTransfers(several), 1);
    EXPECT_TRUE(uploads->QueueSnapshot().empty());
}

// A transfer that keeps failing is asked for again with growing delays on the retry
// clock, instead of every 10 ms; it stays queued until it succeeds, and the owner is told
// once that it keeps failing.
TEST_F(FileSharingLink, FailingUploadStaysQueuedRetriedWithGrowingDelaysAndToldOnce)
{
    std::atomic<std::int64_t> nowMs{0};
    SetRetryClock([&] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(nowMs.load())); });
    auto link = StartLink(CMngrFileSharing::kRoleUpload);
    RetryPolicy policy;
    policy.failuresBeforeNotice = 3;
    link->SetRetryPolicy(policy);
    const std::filesystem::path later = local.Path() / "later.jpg";
    const std::wstring missing = later.wstring();
    auto entry = Entry(L"Image", L"later.jpg", missing, 0);
    ASSERT_EQ(link->AddTransfer(entry), 1);

    const auto failures = [&] { return link->FailureCount(missing); };
    // First failure: back in the queue, not asked for again before 10 ms have passed.
    ASSERT_TRUE(PumpUntil([&] { return failures() == 1; }, 10s));
    PumpFor(300ms);
    EXPECT_EQ(failures(), 1) << "asked again before its delay";
    nowMs = 10;
    // Second failure: now waiting 20 ms.
    ASSERT_TRUE(PumpUntil([&] { return failures() == 2; }, 10s));
    nowMs = 29;
    PumpFor(300ms);
    EXPECT_EQ(failures(), 2);
    // Third and fourth failures: the owner is told once; the entry stays.
    nowMs = 30;
    ASSERT_TRUE(PumpUntil([&] { return failures() == 3 && owner.Failed() == 1; }, 10s));
    nowMs = 70;
    ASSERT_TRUE(PumpUntil([&] { return failures() == 4; }, 10s));
    PumpFor(100ms);
    EXPECT_EQ(owner.Failed(), 1u);
    EXPECT_EQ(owner.failed.front(), std::make_pair(1, missing));
    EXPECT_EQ(link->QueueSnapshot().size(), 1u);
    EXPECT_EQ(room.Count("224"), 0);

    // The file turns up: the next attempt takes it to the room.
    TestFolder::Write(later, "picture");
    nowMs = 1000000;
    ASSERT_TRUE(PumpUntil([&] { return room.Count("224") == 1; }, 20s));
    EXPECT_TRUE(PumpUntil([&] { return link->QueueSnapshot().empty(); }, 5s));
    EXPECT_EQ(owner.Failed(), 1u);
}

// A download whose file is not on the file server yet fails again and again: it stays
// queued, asked for after each growing delay for as long as it fails, the owner is told
// once, and once the file is there it reaches the owner.
TEST_F(FileSharingLink, FailingDownloadStaysQueuedUntilTheFileIsThere)
{
    std::atomic<std::int64_t> nowMs{0};
    SetRetryClock([&] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(nowMs.load())); });
    auto link = StartLink(CMngrFileSharing::kRoleDownload);
    RetryPolicy policy;
    policy.failuresBeforeNotice = 3;
    link->SetRetryPolicy(policy);
    const std::wstring target = (local.Path() / "late_3.jpg").wstring();
    auto entry = Entry(L"Image", L"late_3.jpg", target, 1);
    ASSERT_EQ(link->AddDownload(entry), 1);

    const auto failures = [&] { return link->FailureCount(target); };
    // Well past the notice and past the longest delay.
    constexpr int kFailures = 12;
    for (int n = 1; n <= kFailures; ++n) {
        ASSERT_TRUE(PumpUntil([&] { return failures() == n; }, 10s)) << "failure " << n << " never came";
        nowMs += policy.DelayAfter(n).count() - 1;
        PumpFor(50ms);
        ASSERT_EQ(failures(), n) << "asked again before its delay";
        nowMs += 1;
    }
    EXPECT_EQ(owner.Failed(), 1u);
    EXPECT_EQ(owner.failed.front(), std::make_pair(0, target));
    ASSERT_EQ(link->QueueSnapshot().size(), 1u);
    EXPECT_TRUE(owner.Downloaded().empty());

    TestFolder::Write(ftp.Root() / "DocFiles/sharedata/7/Temp1/late_3.jpg", "late picture");
    ASSERT_TRUE(PumpUntil([&] { return !owner.Downloaded().empty(); }, 20s)) << "the download never came";
    EXPECT_EQ(std::wstring(owner.Downloaded().front().file), target);
    EXPECT_EQ(TestFolder::Read(local.Path() / "late_3.jpg"), "late picture");
    EXPECT_TRUE(PumpUntil([&] { return link->QueueSnapshot().empty(); }, 5s));
    EXPECT_EQ(owner.Failed(), 1u);
}

TEST_F(FileSharingLink, UnreachableFileServerIsToldOnceInABox)
{
    owner.port = 1;  // nothing listens there
    std::atomic<int> boxes{0};
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        EXPECT_EQ(request.text, L"FileServer Connection Fail");
        EXPECT_EQ(request.caption, L"Sharing");
        ++boxes;
        return IDOK;
    });
    auto link = std::make_unique<CMngrFileSharing>();
    ASSERT_TRUE(link->Create(&owner, owner.GetSafeHwnd(), CMngrFileSharing::kRoleUpload, &owner));
    ASSERT_EQ(link->StartFileSharing(), 1);
    ASSERT_TRUE(PumpUntil([&] { return boxes.load() == 1; }, 15s));
    EXPECT_TRUE(link->IsRunning());
}

// The host's start runs the event loop inside a wait (its window shows once that wait has
// returned): the program's report that the file server is out of reach, arriving then,
// opens its box only after the wait, never on top of the start.
TEST_F(FileSharingLink, UnreachableFileServerIsToldAfterAWaitThatRunsTheLoop)
{
    owner.port = 1;  // nothing listens there
    std::atomic<int> boxes{0};
    std::atomic<int> boxesInTheWait{0};
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        EXPECT_EQ(request.text, L"FileServer Connection Fail");
        ++boxes;
        if (platform::NestedWaitRuns())
            ++boxesInTheWait;
        return IDOK;
    });
    auto link = std::make_unique<CMngrFileSharing>();
    ASSERT_TRUE(link->Create(&owner, owner.GetSafeHwnd(), CMngrFileSharing::kRoleUpload, &owner));
    {
        const platform::NestedWaitScope waiting;
        ASSERT_EQ(link->StartFileSharing(), 1);
        // The program connects and says at once that the server cannot be reached; a
        // box opened under the wait is asked within this bound.
        ASSERT_TRUE(PumpUntil([&] { return link->IsRunning(); }, 15s)) << "the program never connected";
        PumpUntil([&] { return boxes.load() > 0; }, 3s);
        EXPECT_EQ(boxesInTheWait.load(), 0) << "the box opened inside the wait";
    }
    ASSERT_TRUE(PumpUntil([&] { return boxes.load() == 1; }, 15s)) << "the box never came after the wait";
    EXPECT_EQ(boxes.load(), 1);
    EXPECT_EQ(boxesInTheWait.load(), 0);
}

// A transfer that keeps failing is told to the owner (who opens a box) only once no wait
// runs the event loop with its work on the stack.
TEST_F(FileSharingLink, FailingTransferIsToldAfterAWaitThatRunsTheLoop)
{
    std::atomic<std::int64_t> nowMs{0};
    SetRetryClock([&] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(nowMs.load())); });
    auto link = StartLink(CMngrFileSharing::kRoleDownload);
    RetryPolicy policy;
    policy.failuresBeforeNotice = 1;
    link->SetRetryPolicy(policy);
    const std::wstring target = (local.Path() / "absent_4.jpg").wstring();
    {
        const platform::NestedWaitScope waiting;
        auto entry = Entry(L"Image", L"absent_4.jpg", target, 1);
        ASSERT_EQ(link->AddDownload(entry), 1);
        ASSERT_TRUE(PumpUntil([&] { return link->FailureCount(target) >= 1; }, 15s)) << "the download never failed";
        // The notice is posted as the failure is counted: told under the wait, it is
        // told within this bound.
        PumpUntil([&] { return owner.Failed() > 0; }, 2s);
        EXPECT_EQ(owner.Failed(), 0u) << "the owner was told inside the wait";
    }
    ASSERT_TRUE(PumpUntil([&] { return owner.Failed() == 1; }, 15s)) << "the owner was never told";
    EXPECT_EQ(owner.failed.front().second, target);
}

TEST(FileSharingLinkStart, MissingProgramRefusesEntries)
{
    struct NoProgram : TestOwner {
        using TestOwner::TestOwner;
        std::wstring MovableProgramFolder() const override { return L"/nonexistent/"; }
    };
    FtpServer ftp;
    NoProgram owner(ftp, 7);
    CMngrFileSharing link;
    ASSERT_TRUE(link.Create(&owner, owner.GetSafeHwnd(), CMngrFileSharing::kRoleUpload, &owner));
    EXPECT_EQ(link.StartFileSharing(), 0);
    auto entry = Entry(L"Image", L"a.jpg", L"/tmp/a.jpg", 1);
    EXPECT_EQ(link.AddTransfer(entry), 0);
    EXPECT_NE(entry, nullptr);
}
