// Ferrylink against the FTP test server: the plain FTP exports, and the batch dialog
// over the file-sharing kit (answered by the modal service).
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDialog>
#include <QProgressBar>

#include <filesystem>

#include "ftp/ferrylink/Ferrylink.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "testing/FileServerAccount.h"
#include "testing/FtpServer.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"
#include "testing/LoopbackPeer.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(std::size_t count, unsigned seed = 7)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 131 + seed + i / 253) & 0xFF);
    return bytes;
}

std::wstring W(const fs::path& path) { return platform::FromUtf8(path.string()); }

class FerrylinkTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Running()) << server.Error(); }
    void TearDown() override { Ferrylink_Logout(); }
    void Login()
    {
        ASSERT_EQ(Ferrylink_Login(server.HostW().c_str(), server.Port(), server.UserW().c_str(),
                                  server.PasswordW().c_str(), 0),
                  1);
    }

    FtpServer server;
    TestFolder local;
};

struct Entry {
    int ok = 0;
    std::wstring name;
    int isFolder = -1;
    long size = -1;
    std::int64_t time = -1;
};

Entry At(int index)
{
    Entry e;
    wchar_t name[MAX_PATH];
    e.ok = Ferrylink_GetAt(index, name, e.isFolder, e.size, e.time);
    if (e.ok)
        e.name = name;
    return e;
}

TEST_F(FerrylinkTest, ListingGivesFoldersAndFilesByTheirAttributes)
{
    fs::create_directories(server.Root() / "docs/sub");
    TestFolder::Write(server.Root() / "docs/a.txt", "12345");
    fs::create_directory_symlink(server.Root() / "docs/sub", server.Root() / "docs/link");

    // Not connected: no listing, and nothing to read.
    EXPECT_EQ(Ferrylink_GetList(L"/docs"), -1);
    EXPECT_EQ(At(0).ok, 0);
    Login();
    ASSERT_EQ(Ferrylink_GetList(L"/docs"), 3);
    std::map<std::wstring, Entry> byName;
    for (int i = 0; i < 3; ++i) {
        const Entry e = At(i);
        ASSERT_EQ(e.ok, 1);
        byName[e.name] = e;
    }
    EXPECT_EQ(byName[L"sub"].isFolder, 1);
    EXPECT_EQ(byName[L"a.txt"].isFolder, 0);
    EXPECT_EQ(byName[L"a.txt"].size, 5);
    EXPECT_GT(byName[L"a.txt"].time, 1577836800);  // after 2020
    EXPECT_EQ(byName[L"link"].isFolder, 0);         // a link is not a folder
    EXPECT_EQ(At(-1).ok, 0);
    EXPECT_EQ(At(3).ok, 0);

    // The caller's buffer size is kept: a name that does not fit is not written.
    wchar_t small[5] = {L'x', L'x', L'x', L'x', L'x'};
    int isFolder = -1;
    long size = -1;
    std::int64_t time = -1;
    int index = 0;
    while (At(index).name != L"a.txt")
        ++index;
    EXPECT_EQ(Ferrylink_GetAtEx(index, small, 5, isFolder, size, time), 0);
    EXPECT_EQ(small[0], L'x');
    EXPECT_EQ(isFolder, -1);
    wchar_t fits[6];
    EXPECT_EQ(Ferrylink_GetAtEx(index, fits, 6, isFolder, size, time), 1);
    EXPECT_STREQ(fits, L"a.txt");

    // A failed listing leaves the list empty.
    EXPECT_EQ(Ferrylink_GetList(L"/missing"), -1);
    EXPECT_EQ(At(0).ok, 0);
}

TEST_F(FerrylinkTest, CreateFolderMakesEachLevelAndIgnoresExistingOnes)
{
    EXPECT_EQ(Ferrylink_CreateFolder(L"a/b"), 0);  // not connected
    Login();
    EXPECT_EQ(Ferrylink_CreateFolder(L"a/b"), 1);
    EXPECT_TRUE(fs::is_directory(server.Root() / "a/b"));
    EXPECT_EQ(Ferrylink_CreateFolder(L"a/b"), 1);  // both exist: still 1
    EXPECT_EQ(Ferrylink_CreateFolder(L"a/c/d"), 1);
    EXPECT_TRUE(fs::is_directory(server.Root() / "a/c/d"));
    // A path that does not fit the folder text is refused rather than cut.
    EXPECT_EQ(Ferrylink_CreateFolder(std::wstring(260, L'x').c_str()), 0);
}

TEST_F(FerrylinkTest, TransfersMatchTheSourceByteForByteAndKeepTakenNames)
{
    const std::string data = Bytes(200 * 1024 + 11);
    const std::size_t part = 70 * 1024 + 3;
    TestFolder::Write(server.Root() / "whole.bin", data);
    TestFolder::Write(local / "part.bin", data.substr(0, part));
    TestFolder::Write(local / "whole.bin", data);
    TestFolder::Write(server.Root() / "up.bin", data.substr(0, part));

    EXPECT_EQ(Ferrylink_Download(L"/whole.bin", W(local / "x.bin").c_str()), 0);  // not connected
    Login();
    // Download: the local part is continued from its size.
    ASSERT_EQ(Ferrylink_Download(L"/whole.bin", W(local / "part.bin").c_str()), 1);
    EXPECT_EQ(TestFolder::Read(local / "part.bin"), data);
    ASSERT_EQ(Ferrylink_Download(L"/whole.bin", W(local / "new.bin").c_str()), 1);
    EXPECT_EQ(TestFolder::Read(local / "new.bin"), data);
    // Upload: a file of the name on the server is someone's, not a part to continue:
    // it keeps every byte and the upload says the name is taken. A free name gets the
    // whole file.
    EXPECT_EQ(Ferrylink_Upload(W(local / "whole.bin").c_str(), L"/up.bin"), 0);
    EXPECT_EQ(Ferrylink_NameTaken(), 1);
    EXPECT_EQ(TestFolder::Read(server.Root() / "up.bin"), data.substr(0, part));
    ASSERT_EQ(Ferrylink_Upload(W(local / "whole.bin").c_str(), L"/fresh.bin"), 1);
    EXPECT_EQ(Ferrylink_NameTaken(), 0);
    EXPECT_EQ(TestFolder::Read(server.Root() / "fresh.bin"), data);
    EXPECT_EQ(Ferrylink_Download(L"/missing.bin", W(local / "m.bin").c_str()), 0);
    EXPECT_EQ(Ferrylink_Upload(W(local / "missing.bin").c_str(), L"/m.bin"), 0);
}

TEST_F(FerrylinkTest, RenameDeleteAndLogOn)
{
    TestFolder::Write(server.Root() / "old.txt", "old");
    EXPECT_EQ(Ferrylink_Rename(L"/old.txt", L"/new.txt"), 0);  // not connected
    EXPECT_EQ(Ferrylink_Login(server.HostW().c_str(), server.Port(), server.UserW().c_str(), L"wrong", 0), 0);
    EXPECT_EQ(Ferrylink_GetList(L"/"), -1);
    Login();
    // A second log-on while connected is refused.
    EXPECT_EQ(Ferrylink_Login(server.HostW().c_str(), server.Port(), server.UserW().c_str(),
                              server.PasswordW().c_str(), 0),
              0);
    EXPECT_EQ(Ferrylink_Rename(L"/old.txt", L"/new.txt"), 1);
    EXPECT_TRUE(fs::exists(server.Root() / "new.txt"));
    EXPECT_EQ(Ferrylink_Rename(L"/old.txt", L"/other.txt"), 0);
    EXPECT_EQ(Ferrylink_NameTaken(), 0);
    // A rename onto a taken name leaves both files.
    TestFolder::Write(server.Root() / "taken.txt", "taken");
    EXPECT_EQ(Ferrylink_Rename(L"/new.txt", L"/taken.txt"), 0);
    EXPECT_EQ(Ferrylink_NameTaken(), 1);
    EXPECT_EQ(TestFolder::Read(server.Root() / "new.txt"), "old");
    EXPECT_EQ(TestFolder::Read(server.Root() / "taken.txt"), "taken");
    EXPECT_EQ(Ferrylink_Delete(L"/new.txt"), 1);
    EXPECT_FALSE(fs::exists(server.Root() / "new.txt"));
    EXPECT_EQ(Ferrylink_Delete(L"/new.txt"), 0);
    Ferrylink_Logout();
    EXPECT_EQ(Ferrylink_Delete(L"/x"), 0);
    Login();  // logged off: a new log-on works
}

// The batch dialog, run by the modal service: the answerer lets it work and watches
// its progress bar until it ends by itself.
class FerrylinkBatchTest : public ::testing::Test {
protected:
    FerrylinkBatchTest() : account(server) {}
    void SetUp() override { ASSERT_TRUE(server.Running()) << server.Error(); }

    template <typename Call>
    int RunBatch(Call call)
    {
        maxProgress = -1;
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
            QDialog* dialog = r.dialog;
            const auto* bar = qobject_cast<QProgressBar*>(platform::GetDlgItem(dialog, 1001));
            PumpUntil([&] {
                if (bar)
                    maxProgress = std::max(maxProgress, bar->value());
                return !dialog->isVisible();
            });
            return IDCANCEL;
        });
        return call();
    }

    FtpServer server;
    FileServerAccount account;
    TestFolder local;
    int maxProgress = -1;
};

TEST_F(FerrylinkBatchTest, AnEmptyListSucceedsOnceTheSessionOpensAndARejectedOneFails)
{
    CStringArray none;
    EXPECT_EQ(RunBatch([&] {
                  return Ferrylink_DownloadEx(L"127.0.0.1", server.Port(), none, W(local.Path()).c_str(), L"Files",
                                              L"Moving", HWND());
              }),
              1);
    account.Set(server.User(), "wrong");
    EXPECT_EQ(RunBatch([&] {
                  return Ferrylink_UploadEx(L"127.0.0.1", server.Port(), none, L"\\", L"Files", L"Moving", HWND());
              }),
              0);
}

TEST_F(FerrylinkBatchTest, FilesMoveInOrderAndTheFirstFailureEndsTheBatch)
{
    fs::create_directories(server.Root() / "DocFiles");
    const std::string big = Bytes(3 << 20, 1);
    TestFolder::Write(server.Root() / "DocFiles/a.bin", big);
    TestFolder::Write(server.Root() / "DocFiles/empty.txt", "");
    TestFolder::Write(server.Root() / "DocFiles/c.bin", "c");

    // Every file, including one of 0 bytes: success, and the bar went to 100.
    CStringArray all = {L"\\DocFiles\\empty.txt", L"\\DocFiles\\a.bin"};
    EXPECT_EQ(RunBatch([&] {
                  return Ferrylink_DownloadEx(L"127.0.0.1", server.Port(), all, W(local.Path()).c_str(), L"Files",
                                              L"Moving", HWND());
              }),
              1);
    EXPECT_EQ(TestFolder::Read(local / "a.bin"), big);
    EXPECT_TRUE(fs::exists(local / "empty.txt"));
    EXPECT_EQ(maxProgress, 100);

    // The second fails: the first moved, the third never tried.
    fs::remove(local / "a.bin");
    CStringArray down = {L"\\DocFiles\\a.bin", L"\\DocFiles\\missing.bin", L"\\DocFiles\\c.bin"};
    EXPECT_EQ(RunBatch([&] {
                  return Ferrylink_DownloadEx(L"127.0.0.1", server.Port(), down, W(local.Path()).c_str(), L"Files",
                                              L"Moving", HWND());
              }),
              0);
    EXPECT_EQ(TestFolder::Read(local / "a.bin"), big);
    EXPECT_FALSE(fs::exists(local / "c.bin"));

    TestFolder::Write(local / "u1.txt", "one");
    TestFolder::Write(local / "u3.txt", "three");
    CStringArray up = {W(local / "u1.txt"), W(local / "u2-missing.txt"), W(local / "u3.txt")};
    EXPECT_EQ(RunBatch([&] {
                  return Ferrylink_UploadEx(L"127.0.0.1", server.Port(), up, L"\\DocFiles", L"Files", L"Moving", HWND());
              }),
              0);
    EXPECT_EQ(TestFolder::Read(server.Root() / "DocFiles/u1.txt"), "one");
    EXPECT_FALSE(fs::exists(server.Root() / "DocFiles/u3.txt"));
}

TEST_F(FerrylinkBatchTest, ASessionThatNeverOpensEndsTheBatchAfterTheWait)
{
    // A server that takes the connection and never greets.
    LoopbackPeer silent;

    CStringArray files = {L"\\a.txt"};
    const auto start = std::chrono::steady_clock::now();
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
        QDialog* dialog = r.dialog;
        // The session has been asked for once its connection waits at the peer; from
        // then on the clock moves past the wait at every look until the dialog gives up.
        EXPECT_TRUE(PumpUntil([&] { return silent.Accept(std::chrono::milliseconds(0)); }, std::chrono::seconds(10)));
        std::chrono::seconds offset(0);
        EXPECT_TRUE(PumpUntil(
            [&] {
                offset += std::chrono::seconds(31);
                platform::SetClockOffset(offset);
                return !dialog->isVisible();
            },
            std::chrono::seconds(10)));
        return IDCANCEL;
    });
    const int result = Ferrylink_DownloadEx(L"127.0.0.1", silent.Port(), files, W(local.Path()).c_str(), L"Files",
                                            L"Moving", HWND());
    platform::SetClockOffset(std::chrono::milliseconds(0));
    EXPECT_EQ(result, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(FerrylinkBatchTest, ClosingTheDialogStopsTheTransferUnderWayAndLeavesNoFile)
{
    // A server that sends slowly (a megabyte takes 16 s), so that the download is
    // under way when the dialog is closed.
    FtpServer::Options options;
    options.rateBytesPerSecond = 64 * 1024;
    FtpServer slow(options);
    ASSERT_TRUE(slow.Running()) << slow.Error();
    fs::create_directories(slow.Root() / "DocFiles");
    TestFolder::Write(slow.Root() / "DocFiles/big.bin", Bytes(1 << 20, 5));

    int progressWhenClosed = -1;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
        const auto* bar = qobject_cast<QProgressBar*>(platform::GetDlgItem(r.dialog, 1001));
        EXPECT_TRUE(PumpUntil([&] { return bar && bar->value() > 0; }, std::chrono::seconds(10)));
        progressWhenClosed = bar ? bar->value() : -1;
        return IDCANCEL;  // the user closes the dialog (Esc)
    });
    CStringArray files = {L"\\DocFiles\\big.bin"};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Ferrylink_DownloadEx(L"127.0.0.1", slow.Port(), files, W(local.Path()).c_str(), L"Files", L"Moving",
                                   HWND()),
              0);
    EXPECT_GT(progressWhenClosed, 0);
    EXPECT_LT(progressWhenClosed, 100);
    // The transfer stopped with the dialog: neither the file nor a partial copy of it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(fs::is_empty(local.Path())) << "the download went on or left a partial file";
}

}  // namespace
