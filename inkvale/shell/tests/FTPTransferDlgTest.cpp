// The FTP transfer popup against the FTP test server: the file kinds on the partner
// site's and the brand site's accounts (from Inkvale.ini), a missing remote file, a
// server that never answers, the keys that must not end it, and the submitted pages
// of an exam task through the real answer-sheet library.
#include <gtest/gtest.h>

#include <QTest>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/FTPTransferDlg.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/tests/PrivateFolders.h"
#include "inkvale/ui/tests/InkvaleTestSupport.h"
#include "markscan/Markscan.h"
#include "markscan/tests/DemoEstimates.h"
#include "platform/SessionTimings.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "testing/ClassroomServer.h"
#include "testing/FtpServer.h"
#include "testing/LoopbackPeer.h"
#include "testing/ReviewPictures.h"
#include "testing/ShortSessionPauses.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

// Client connections to `port` that are still established (from /proc/net/tcp).
int EstablishedTo(int port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    int count = 0;
    while (std::getline(table, line)) {
        unsigned local = 0, remote = 0, state = 0;
        char la[64], ra[64];
        if (std::sscanf(line.c_str(), "%*d: %63[0-9A-Fa-f]:%x %63[0-9A-Fa-f]:%x %x", la, &local, ra, &remote, &state) == 5 &&
            static_cast<int>(remote) == port && state == 1)
            ++count;
    }
    return count;
}

class FtpTransferTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { inktest::LoadInkvaleSkin(1042); }

    void SetUp() override
    {
        ASSERT_TRUE(ftp.Running()) << ftp.Error();
        config.m_szSiteFtpHost = ftp.HostW();
        config.m_nSiteFtpPort = ftp.Port();
        // This installation's accounts: both on the test server.
        std::ofstream ini(folders.Common() / "Inkvale.ini");
        ini << "[FTP]\nSiteUser=" << ftp.User() << "\nSitePassword=" << ftp.Password() << "\nBrandHost=127.0.0.1\nBrandPort="
            << ftp.Port() << "\nBrandUser=" << ftp.User() << "\nBrandPassword=" << ftp.Password() << "\n";
    }

    // Runs the popup until it ends by itself; its result, and what it showed.
    int Run(CFTPTransferDlg& dlg, QString* text = nullptr)
    {
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
            if (text)
                *text = dlg.GetMessageText();
            EXPECT_TRUE(inktest::WaitFor([&] { return !r.dialog->isVisible(); }, inktest::kRoadWaitMs)) << "the popup did not end";
            return -1;
        });
        return dlg.DoModal();
    }

    PrivateFolders folders;
    FtpServer ftp;
    CClientConfig config;
    ShellContext context{config};
    TestFolder local;
};

TEST_F(FtpTransferTest, FileKindsOnBothAccounts)
{
    fs::create_directories(ftp.Root() / "q");
    TestFolder::Write(ftp.Root() / "q/a.png", "question image");
    TestFolder::Write(local / "answer.mp4", "recorded answer");

    QString text;
    CFTPTransferDlg download(kFtpSiteDownload, (local / "a.png").wstring(), L"/q/a.png");
    EXPECT_EQ(Run(download, &text), IDOK);
    EXPECT_EQ(text, LangQString(1648));
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(TestFolder::Read(local / "a.png"), "question image");

    CFTPTransferDlg upload(kFtpSiteUpload, (local / "answer.mp4").wstring(), L"/new/folder/answer.mp4");
    EXPECT_EQ(Run(upload, &text), IDOK);
    EXPECT_EQ(text, LangQString(1713));
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(TestFolder::Read(ftp.Root() / "new/folder/answer.mp4"), "recorded answer");

    CFTPTransferDlg brand(kFtpBrandDownload, (local / "b.png").wstring(), L"/q/a.png");
    EXPECT_EQ(Run(brand, &text), IDOK);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(TestFolder::Read(local / "b.png"), "question image");

    CFTPTransferDlg brandUp(kFtpBrandUpload, (local / "answer.mp4").wstring(), L"/brand/answer.mp4");
    EXPECT_EQ(Run(brandUp, &text), IDOK);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(fs::exists(ftp.Root() / "brand/answer.mp4"));
    EXPECT_EQ(download.GetFileCount(), -1);
}

TEST_F(FtpTransferTest, MissingFileOrWrongAccountCancelsAndLeavesNoSession)
{
    CFTPTransferDlg missing(kFtpSiteDownload, (local / "none.png").wstring(), L"/q/none.png");
    EXPECT_EQ(Run(missing), IDCANCEL);
    EXPECT_FALSE(fs::exists(local / "none.png"));
    EXPECT_TRUE(inktest::WaitFor([&] { return EstablishedTo(ftp.Port()) == 0; }, inktest::kRoadWaitMs));

    std::ofstream(folders.Common() / "Inkvale.ini") << "[FTP]\nSiteUser=nobody\nSitePassword=wrong\n";
    CFTPTransferDlg refused(kFtpSiteDownload, (local / "a.png").wstring(), L"/q/a.png");
    EXPECT_EQ(Run(refused), IDCANCEL);
    EXPECT_TRUE(inktest::WaitFor([&] { return EstablishedTo(ftp.Port()) == 0; }, inktest::kRoadWaitMs));
}

TEST_F(FtpTransferTest, KeysDoNotEndItAndASilentServerFailsWithinTheLimits)
{
    platform::SessionTimings timings = platform::GetSessionTimings();
    const platform::SessionTimings saved = timings;
    timings.ftpConnectMs = 1000;
    timings.ftpReplyMs = 1500;
    timings.ftpStalledMs = 1500;
    platform::SetSessionTimings(timings);

    LoopbackPeer silent;  // takes the connection and never greets
    config.m_nSiteFtpPort = silent.Port();
    CFTPTransferDlg dlg(kFtpSiteDownload, (local / "a.png").wstring(), L"/q/a.png");
    bool visibleAfterKeys = false;
    const auto start = std::chrono::steady_clock::now();
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
        QTest::keyClick(r.dialog, Qt::Key_Escape);
        QTest::keyClick(r.dialog, Qt::Key_Return);
        inktest::DeliverPosted();
        visibleAfterKeys = r.dialog->isVisible();
        EXPECT_TRUE(inktest::WaitFor([&] { return !r.dialog->isVisible(); }, inktest::kRoadWaitMs));
        return -1;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(visibleAfterKeys);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    platform::SetSessionTimings(saved);
}

TEST_F(FtpTransferTest, SubmittedPagesOfATask)
{
    ClassroomServer& server = ClassroomServer::Shared();
    server.Clear();
    demo::PutFiles(ftp.Root());
    Markscan_SetServerInfo(L"127.0.0.1", static_cast<int>(server.Port()));
    Markscan_SetSite(demo::kSiteKey, ftp.HostW().c_str(), ftp.Port(), demo::kSiteWebRoot);
    std::ofstream(folders.Common() / "Markscan.ini") << "[FTP]\nSiteUser=" << ftp.User()
                                                     << "\nSitePassword=" << ftp.Password() << "\n";
    ASSERT_TRUE(Markscan_GetEstimate(L"HANBIT-S01", L"이민준", 5, demo::kSiteEstimate, 1, 0));

    CFTPTransferDlg pages(1, nullptr);
    QString text;
    EXPECT_EQ(Run(pages, &text), IDOK);
    EXPECT_EQ(text, LangQString(1680));
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(pages.GetFileCount(), 2);
    ASSERT_NE(Markscan_GetSubmittedContentFilePath(1), nullptr);
    EXPECT_EQ(TestFolder::Read(platform::ToUtf8(Markscan_GetSubmittedContentFilePath(1))), "task 1 page 2");

    CFTPTransferDlg none(3, nullptr);  // task 3 was never submitted
    EXPECT_EQ(Run(none), IDCANCEL);
    EXPECT_EQ(none.GetFileCount(), 0);

    if (!ReviewFolder().empty()) {
        CFTPTransferDlg shown(kFtpSiteDownload, (local / "x.png").wstring(), L"/none");
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
            SaveForReview(r.dialog->grab(), "inkvale-ftp-transfer.png");
            EXPECT_TRUE(inktest::WaitFor([&] { return !r.dialog->isVisible(); }, inktest::kRoadWaitMs));
            return -1;
        });
        shown.DoModal();
    }
}

}  // namespace
