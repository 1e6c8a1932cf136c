// The progress dialogs, run in this process against the update test server, a local
// HTTP server and the product stand-in; every box is answered by the test. Screenshots
// of the dialog states are checked by sampled pixels (kept for a person to look at when
// SUITE_ARTIFACT_DIR names a folder).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <functional>

#include "freshet/AtlGdip.h"
#include "freshet/Base64.h"
#include "freshet/Freshet.h"
#include "freshet/ProgressDlg.h"
#include "freshet/StringTable.h"
#include "freshet/tests/FreshetFixture.h"
#include "freshet/tests/UpdatePeers.h"
#include "freshet/tests/ZipFixture.h"
#include "freshet/XmlFileList.h"
#include "platform/Format.h"
#include "platform/Locale.h"
#include "platform/ModuleLog.h"
#include "platform/ProgramLaunch.h"
#include "platform/ui/ModalService.h"
#include "testing/HttpServer.h"
#include "testing/ReviewPictures.h"
#include "testing/TestFolder.h"

namespace {

using ziptest::MakeZip;

struct Box {
    std::wstring text;
    std::wstring caption;
    UINT style;
    std::vector<std::wstring> buttons;
};

// The review folder when one is named (testing/ReviewPictures.h), else this test
// program's own temporary folder.
fs::path ArtifactDir()
{
    static const TestFolder own;
    return PictureFolder(own.Path());
}

bool Near(QRgb pixel, int r, int g, int b, int tolerance = 12)
{
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
           std::abs(qBlue(pixel) - b) <= tolerance;
}

// A dialog whose steps do not start by themselves, for pictures of its states.
class StillDialog : public CVarskUpdaterDlg {
public:
    using CVarskUpdaterDlg::CVarskUpdaterDlg;
    void Freeze() { KillStepTimer(100); }
};

class StillSetupDialog : public CVarskSetupDlg {
public:
    using CVarskSetupDlg::CVarskSetupDlg;
    void Freeze() { KillStepTimer(100); }
};

}  // namespace

class DialogRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetThreadUILanguage(0x0409);
        // The log lines on standard error, as the program writes them.
        using UseConsoleFn = void (*)(BOOL, short, short);
        if (const auto useConsole = reinterpret_cast<UseConsoleFn>(platform::LoggerExport("Logger_UseConsole")))
            useConsole(TRUE, 200, 5000);
        ASSERT_TRUE(web.Running()) << web.Error();
        server.Control("company ACME 10.1.2.3 1.0");
        FreshetInstall::Fill(param, server.LookupPort(), server.UpgradePort(), web.Port());
        CVarskProgressDlg::SetSecondStageProgram((FreshetInstall::BinDir() / "Freshet").wstring());
    }
    void TearDown() override { platform::SetThreadUILanguage(0); }

    // Runs the dialog modally; every box is recorded and answered by `answer`.
    int Run(CVarskProgressDlg& dialog, std::function<int(const Box&, platform::ModalRequest&)> answer = {})
    {
        platform::ScopedModalAnswerer answerer([&](platform::ModalRequest& r) {
            Box box{r.text, r.caption, r.style, {}};
            if (auto* mb = qobject_cast<QMessageBox*>(r.dialog)) {
                for (QAbstractButton* b : mb->buttons())
                    box.buttons.push_back(b->text().toStdWString());
            }
            boxes.push_back(box);
            if (onBox)
                onBox(dialog);
            return answer ? answer(box, r) : platform::CancelAnswer(r);
        });
        QTimer::singleShot(60000, &dialog, [&dialog] { dialog.done(99); });
        return dialog.DoModal(nullptr);
    }

    std::vector<std::string> Golden() const
    {
        return {"/LID:1042", "/PID:Prod", "/PTP:7", "/CAP:Demo", "/GRP:Varsk",
                "/MSP:" + std::to_string(server.LookupPort()), "/FSP:7085", "/UID:Kim", "/ALS:Kim Min", "/MAX:2",
                "/SIP:10.1.2.3", "/FOO:1"};
    }
    std::wstring Failure(const std::wstring& code, bool lineBreak = true) const
    {
        return FreshetString(210) + (lineBreak ? L"\n" : L"") + code;
    }

    FreshetInstall install;
    peers::UpdateServer server{install.folder.Path()};
    HttpServer web;
    CParam param;
    std::vector<Box> boxes;
    std::function<void(CVarskProgressDlg&)> onBox;
};

TEST_F(DialogRun, InstalledAndUpToDateStartsTheProductOrClosesQuietly)
{
    install.InstallProduct();
    server.Control("patch -");
    {
        CVarskUpdaterDlg dialog(&param);
        EXPECT_EQ(Run(dialog), 2);
        EXPECT_EQ(dialog.StatusTextId(), 209u);
        EXPECT_EQ(dialog.StatusText(), FreshetString(209));
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(install.ProductArgs(), Golden());
    EXPECT_EQ(server.Count(2001), 1);
    EXPECT_EQ(server.Count(2002), 1);
    EXPECT_EQ(CVarskProgressDlg::OpenDialogs(), 0);

    fs::remove(install.ArgsFile());
    CVarskJustUpdaterDlg quiet(&param);
    EXPECT_EQ(Run(quiet), 2);
    EXPECT_EQ(quiet.StatusTextId(), 209u);
    EXPECT_TRUE(install.ProductArgs(500).empty());
}

TEST_F(DialogRun, PatchIsAppliedBeforeTheProductStarts)
{
    install.InstallProduct("1.0", "4.0");
    TestFolder::Write(install.InstallDir() / "readme.txt", "old readme");
    MakeZip(web.Root() / "pkg" / "update.zip",
            {{"master_7.xml", FreshetInstall::ListXml("2.0", {{"master_7.xml", "config"}, {"readme.txt", ""}})},
             {"Prod.xml", FreshetInstall::ListXml("5.1", {{"Prod.xml", "config"}, {"new.txt", "bin"}})},
             {"readme.txt", "new readme"},
             {"new.txt", "new file"}});
    server.Control("patch /pkg/update.zip");
    CVarskUpdaterDlg dialog(&param);
    EXPECT_EQ(Run(dialog), 2);
    for (const Box& b : boxes)
        ADD_FAILURE() << "box: " << platform::ToUtf8(b.text);
    EXPECT_EQ(TestFolder::Read(install.InstallDir() / "readme.txt"), "new readme");
    EXPECT_EQ(TestFolder::Read(install.InstallDir() / "bin" / "new.txt"), "new file");
    EXPECT_EQ(ReadListVersion((install.InstallDir() / "config" / "Prod.xml").string()), L"5.1");
    EXPECT_EQ(ReadListVersion((install.InstallDir() / "config" / "master_7.xml").string()), L"2.0");
    EXPECT_EQ(web.RequestPaths(), (std::vector<std::string>{"/pkg/update%2Ezip"}));
    EXPECT_EQ(install.ProductArgs(), Golden());
}

// The web server asks for a login: the credentials dialog, owned by the progress
// dialog, takes it; the upgrade query runs again and the download is sent again with
// what was typed. Cancel in the dialog fails the download with code 8.
TEST_F(DialogRun, DownloadLoginIsAskedAndTheUpgradeQueryRunsAgain)
{
    install.InstallProduct("1.0", "4.0");
    MakeZip(web.Root() / "pkg" / "update.zip",
            {{"master_7.xml", FreshetInstall::ListXml("1.0", {{"master_7.xml", "config"}})},
             {"Prod.xml", FreshetInstall::ListXml("5.2", {{"Prod.xml", "config"}, {"readme.txt", ""}})},
             {"readme.txt", "readme behind a login"}});
    server.Control("patch /auth401/pkg/update.zip");
    const std::wstring prompt = L"The web server 127.0.0.1 asks for a user name and password.";
    {
        CVarskUpdaterDlg dialog(&param);
        QWidget* owner = nullptr;
        EXPECT_EQ(Run(dialog,
                      [&](const Box& box, platform::ModalRequest& r) {
                          if (box.text != prompt)
                              return platform::CancelAnswer(r);
                          owner = r.dialog->parentWidget();
                          r.dialog->findChild<QLineEdit*>(QStringLiteral("user"))->setText(
                              QString::fromStdString(web.Settings().user));
                          r.dialog->findChild<QLineEdit*>(QStringLiteral("password"))->setText(
                              QString::fromStdString(web.Settings().password));
                          return IDOK;
                      }),
                  2);
        EXPECT_EQ(owner, &dialog);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, prompt);
    EXPECT_EQ(server.Count(2003), 2);
    const std::vector<std::string> log = web.RequestLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front().find("\"authorization\""), std::string::npos);
    EXPECT_NE(log.back().find("\"authorization\": \"Basic "), std::string::npos);
    EXPECT_EQ(TestFolder::Read(install.InstallDir() / "readme.txt"), "readme behind a login");
    EXPECT_EQ(install.ProductArgs(), Golden());

    boxes.clear();
    fs::remove(install.ArgsFile());
    CVarskUpdaterDlg cancelled(&param);
    EXPECT_EQ(Run(cancelled), 2);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, prompt);
    EXPECT_EQ(boxes[1].text, Failure(L"  Canceled by the user./auth401/pkg/update%2Ezip (8)"));
    EXPECT_TRUE(install.ProductArgs(300).empty());
}

// The dialog of a launch request is owned by the window the user is working in.
TEST_F(DialogRun, LaunchRequestsDialogIsOwnedByTheActiveWindow)
{
    install.InstallProduct();
    server.Control("patch -");
    TestFolder::Write(install.ProgramDir() / "freshet_hosts.txt", "127.0.0.1\n");
    QWidget page;
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_EQ(QApplication::activeWindow(), &page);
    const std::string now = std::to_string(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    const std::string payload = "LID=18&PID=Prod&PTP=7&CAP=Demo&GRP=Varsk&FNM=product&DIP=127.0.0.1&UIP=127.0.0.1&MSP=" +
                                std::to_string(server.LookupPort()) + "&UPP=" + std::to_string(server.UpgradePort()) +
                                "&WSP=" + std::to_string(web.Port()) +
                                "&DID=ACME&UID=Kim&ALS=Kim Min&FOO=1&VER=1.0.2.9&RTP=0&LAT=" + now + "&SAT=" + now;
    QWidget* owner = nullptr;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (dynamic_cast<CVarskUpdaterDlg*>(widget))
                owner = widget->parentWidget();
    });
    watch.start(10);
    RunLaunchUri(L"\"lumoraplus://run?" + platform::FromUtf8(Base64Coder::EncodeText(payload)) + L"\"", L"");
    EXPECT_EQ(owner, &page);
    EXPECT_EQ(install.ProductArgs(), Golden());
}

TEST_F(DialogRun, FailuresShowString210WithTheirCode)
{
    const int closed = peers::FreePort();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool setup;
        std::wstring text;
    };
    // After the code, the server the run missed.
    const std::wstring lookup = L"\nthe classroom lookup server 127.0.0.1:";
    const std::wstring upgrade = L"the update server 127.0.0.1:" + std::to_wstring(server.UpgradePort());
    const std::wstring notInstalled =
        L"\nthe product is not installed (" + (install.InstallDir() / "product").wstring() + L" is not there), and ";
    const Case cases[] = {
        {"lookup server down", [&] { param.SetMSPort(static_cast<WORD>(closed)); }, false,
         Failure(L" (2)") + lookup + std::to_wstring(closed) + L" did not answer"},
        {"lookup server down, setup", [&] { param.SetMSPort(static_cast<WORD>(closed)); }, true,
         Failure(L" (2)") + lookup + std::to_wstring(closed) + L" did not answer"},
        {"no company server", [&] { param.SetDNSCode(L"NOBODY"); }, false,
         Failure(L" (1)") + lookup + std::to_wstring(server.LookupPort()) + L" gave no classroom server for NOBODY"},
        {"upgrade server down, not installed", [&] { param.SetUpPort(static_cast<WORD>(closed)); }, false,
         Failure(L" (5)") + L"\nthe update server 127.0.0.1:" + std::to_wstring(closed) + L" did not answer"},
        {"no installer", [&] { server.Control("setup -"); }, false,
         Failure(L" (4)") + notInstalled + upgrade + L" offers no installation of Prod"},
        {"no installer, setup", [&] { server.Control("setup -"); }, true,
         Failure(L" (4)", false) + notInstalled + upgrade + L" offers no installation of Prod"},
        {"update refused", [&] { install.InstallProduct(); server.Reply(2003, 3, ""); }, false,
         Failure(L" (3)") + L"\n" + upgrade + L" offers no update for the installed Prod"},
        {"installer missing on the web server", [&] { server.Control("setup /pkg/missing.exe"); }, false,
         Failure(L" Can't HttpQueryInfo /pkg/missing%2Eexe (8)")},
    };
    for (const Case& c : cases) {
        boxes.clear();
        server.Clear();
        server.Control("company ACME 10.1.2.3 1.0");
        std::error_code ec;
        fs::remove_all(install.InstallDir(), ec);
        FreshetInstall::Fill(param, server.LookupPort(), server.UpgradePort(), web.Port());
        c.arrange();
        std::unique_ptr<CVarskProgressDlg> dialog;
        if (c.setup)
            dialog = std::make_unique<CVarskSetupDlg>(&param);
        else
            dialog = std::make_unique<CVarskUpdaterDlg>(&param);
        EXPECT_EQ(Run(*dialog), 2) << c.what;
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].text, c.text) << c.what;
        EXPECT_EQ(boxes[0].caption, c.setup ? L"Demo Setup" : L"Demo Updater") << c.what;
        EXPECT_EQ(boxes[0].style & MB_TYPEMASK, MB_OK) << c.what;
        EXPECT_FALSE(fs::exists(install.ArgsFile())) << c.what;
    }
}

TEST_F(DialogRun, ProxyRetryBoxOffersTheProxySettings)
{
    const int closed = peers::FreePort();
    param.SetMSPort(static_cast<WORD>(closed));
    TestFolder::Write(install.ProgramDir() / "freshet.ini",
                      "[Programs]\nProxySettings=" + (FreshetInstall::BinDir() / "freshet_product_standin").string() + "\n");
    onBox = [](CVarskProgressDlg& dialog) {
        // The dialog as the failure box stands over it.
        const QImage shot = dialog.grab().toImage();
        shot.save(QString::fromStdString((ArtifactDir() / "freshet_failure.png").string()));
        EXPECT_EQ(shot.height(), 125);
    };
    CVarskUpdaterDlg dialog(&param);
    Run(dialog, [](const Box&, platform::ModalRequest&) { return IDRETRY; });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              Failure(L" (2)") + L"\nthe classroom lookup server 127.0.0.1:" + std::to_wstring(closed) + L" did not answer");
    EXPECT_EQ(boxes[0].style & MB_TYPEMASK, MB_RETRYCANCEL);
    EXPECT_EQ(boxes[0].buttons.at(0), FreshetString(218));
    // Retry started the settings program (the stand-in records its start).
    install.ProductArgs();
    EXPECT_TRUE(fs::exists(install.ArgsFile()));
}

TEST_F(DialogRun, UnreachableUpgradeServerAsksToTryAgainOrContinue)
{
    install.InstallProduct();
    param.SetUpPort(static_cast<WORD>(peers::FreePort()));
    int asked = 0;
    CVarskUpdaterDlg dialog(&param);
    EXPECT_EQ(Run(dialog, [&](const Box& box, platform::ModalRequest&) {
                  EXPECT_EQ(box.text, FreshetString(214));
                  EXPECT_EQ(box.style & MB_TYPEMASK, MB_CANCELTRYCONTINUE);
                  return ++asked == 1 ? IDTRYAGAIN : IDCONTINUE;
              }),
              2);
    EXPECT_EQ(asked, 2);
    // Try Again asked the upgrade server again, not the lookup server.
    EXPECT_EQ(server.Count(620), 1);
    EXPECT_EQ(install.ProductArgs(), Golden());

    // With the setup dialog an unreachable upgrade server starts the product at once.
    fs::remove(install.ArgsFile());
    boxes.clear();
    CVarskSetupDlg setup(&param);
    EXPECT_EQ(Run(setup), 2);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(setup.StatusTextId(), 216u);
    EXPECT_EQ(install.ProductArgs(), Golden());
}

TEST_F(DialogRun, ExtendedSetupAsksTheServerThenStartsTheProduct)
{
    install.InstallProduct();
    server.Control("setupex 4");  // nothing to install
    CVarskSetupExDlg dialog(&param);
    EXPECT_EQ(Run(dialog), 2);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(server.Count(2001), 1);
    EXPECT_EQ(server.Count(2002), 1);
    EXPECT_EQ(server.Count(2006), 1);
    EXPECT_EQ(server.Count(2004), 0);
    EXPECT_EQ(dialog.StatusTextId(), 216u);
    EXPECT_EQ(dialog.StatusText(), platform::FormatW(FreshetString(216).c_str(), L"Demo"));
    EXPECT_EQ(install.ProductArgs(), Golden());
}

TEST_F(DialogRun, MissingProductIsInstalledThenStarted)
{
    // The installer installs the product; the upgrade query then runs on the update road.
    const std::string installer = "#!/bin/sh\nset -e\nmkdir -p '" + (install.InstallDir() / "config").string() +
                                  "'\ncp '" + (FreshetInstall::BinDir() / "freshet_product_standin").string() + "' '" +
                                  (install.InstallDir() / "product").string() + "'\necho '<files_info ver=\"1\"/>' > '" +
                                  (install.InstallDir() / "config" / "master_7.xml").string() +
                                  "'\necho '<files_info ver=\"1\"/>' > '" +
                                  (install.InstallDir() / "config" / "Prod.xml").string() + "'\n";
    fs::create_directories(web.Root() / "pkg");
    TestFolder::Write(web.Root() / "pkg" / "setup.exe", installer);
    server.Control("setup /pkg/setup.exe");
    server.Control("patch -");
    CVarskUpdaterDlg dialog(&param);
    EXPECT_EQ(Run(dialog), 2);
    EXPECT_TRUE(boxes.empty()) << platform::ToUtf8(boxes.empty() ? L"" : boxes[0].text);
    EXPECT_EQ(server.Count(2004), 1);
    EXPECT_EQ(server.Count(2003), 1);
    EXPECT_EQ(install.ProductArgs(), Golden());
}

TEST_F(DialogRun, CancelDuringTheDownloadShowsNoBox)
{
    fs::create_directories(web.Root() / "pkg");
    TestFolder::Write(web.Root() / "pkg" / "big.exe", std::string(400000, 'x'));
    server.Control("setup /slow/pkg/big.exe");
    CVarskUpdaterDlg dialog(&param);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        if (dialog.StatusTextId() == 204) {
            poll.stop();
            const QImage shot = dialog.grab().toImage();
            shot.save(QString::fromStdString((ArtifactDir() / "freshet_download.png").string()));
            EXPECT_EQ(shot.height(), 155);
            dialog.CancelButton()->click();
        }
    });
    poll.start(20);
    EXPECT_EQ(Run(dialog), 2);
    EXPECT_TRUE(dialog.Cancelled());
    EXPECT_TRUE(boxes.empty());
}

// ---- skinned dialog: layout and pictures -------------------------------------------------

TEST(SkinnedDialog, LayoutTableAndAnchors)
{
    const RECT client185{0, 0, 400, 185};
    const RECT client125{0, 0, 400, 125};
    EXPECT_EQ(AnchorRect(*FreshetLayout(IDC_STATUS), client185), (RECT{20, 45, 380, 80}));
    EXPECT_EQ(AnchorRect(*FreshetLayout(IDC_BAR_DOWNLOAD), client185), (RECT{20, 85, 380, 105}));
    EXPECT_EQ(AnchorRect(*FreshetLayout(IDC_BAR_UNPACK), client185), (RECT{20, 115, 380, 135}));
    FreshetLayoutItem cancel = *FreshetLayout(IDC_CANCEL);
    cancel.width = 94;
    cancel.height = 26;
    EXPECT_EQ(AnchorRect(cancel, client185), (RECT{285, 145, 379, 171}));
    EXPECT_EQ(AnchorRect(cancel, client125), (RECT{285, 85, 379, 111}));
    EXPECT_EQ(FreshetLayout(IDC_DIALOG)->width, 400);
    EXPECT_EQ(FreshetLayout(IDC_DIALOG)->height, 185);
    EXPECT_EQ(FreshetLayout(4240), nullptr);
    EXPECT_TRUE(CAtlGdipDlg::IsDragPoint(32));
    EXPECT_FALSE(CAtlGdipDlg::IsDragPoint(33));
}

TEST(SkinnedDialog, ButtonImagesFollowItsState)
{
    QImage strip(376, 26, QImage::Format_ARGB32);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::gray};
    for (int i = 0; i < 4; ++i)
        for (int x = 0; x < 94; ++x)
            for (int y = 0; y < 26; ++y)
                strip.setPixelColor(i * 94 + x, y, colours[i]);
    CAtlGdipButton button;
    button.SetImageStrip(strip, 4);
    button.resize(94, 26);
    EXPECT_EQ(button.ImageSize(), QSize(94, 26));
    EXPECT_EQ(button.CurrentImage(), 0);
    button.setDown(true);
    EXPECT_EQ(button.CurrentImage(), 2);
    button.setDown(false);
    button.setEnabled(false);
    EXPECT_EQ(button.CurrentImage(), 3);
    EXPECT_EQ(button.grab().toImage().pixelColor(2, 2), QColor(Qt::gray));
    CAtlGdipButton single;
    single.SetImageStrip(strip.copy(0, 0, 94, 26), 1);
    single.setEnabled(false);
    EXPECT_EQ(single.CurrentImage(), 0);
}

TEST(SkinnedDialog, EveryStateIsDrawnFromTheSkin)
{
    FreshetInstall install;
    platform::SetThreadUILanguage(0x0409);
    FreshetSkinSetUp();
    ASSERT_FALSE(FreshetSkin(0).bitmap.isNull());
    ASSERT_EQ(FreshetSkin(0).bitmap.size(), QSize(400, 167));
    ASSERT_EQ(FreshetSkin(1).bitmap.size(), QSize(376, 26));
    CParam param;
    param.SetTitle(L"Demo");
    StillDialog dialog(&param);
    dialog.show();
    dialog.Freeze();
    struct State {
        UINT text;
        int height;
        bool bar1, bar2;
        const char* file;
    } states[] = {
        {201, 125, false, false, "freshet_checking.png"},
        {204, 155, true, false, "freshet_downloading.png"},
        {205, 185, true, true, "freshet_downloading_update.png"},
        {208, 185, true, true, "freshet_unpacking.png"},
        {209, 125, false, false, "freshet_finished.png"},
    };
    for (const State& s : states) {
        dialog.ShowStatus(s.text);
        dialog.Bar(IDC_PROGRESS1)->setValue(60);
        dialog.Bar(IDC_PROGRESS2)->setValue(30);
        const QImage shot = dialog.grab().toImage();
        shot.save(QString::fromStdString((ArtifactDir() / s.file).string()));
        ASSERT_EQ(shot.size(), QSize(400, s.height)) << s.file;
        EXPECT_EQ(dialog.Bar(IDC_PROGRESS1)->isVisible(), s.bar1) << s.file;
        EXPECT_EQ(dialog.Bar(IDC_PROGRESS2)->isVisible(), s.bar2) << s.file;
        // Title band of the skin beside the title, the status text's light grey, the
        // Cancel button's face 115 from the right and 40 from the bottom, the white body.
        EXPECT_TRUE(Near(shot.pixel(300, 20), 238, 243, 251)) << s.file << " band";
        EXPECT_TRUE(Near(shot.pixel(375, 77), 247, 247, 247)) << s.file << " status";
        EXPECT_TRUE(Near(shot.pixel(400 - 115 + 4, s.height - 40 + 13), 59, 115, 217)) << s.file << " button";
        EXPECT_TRUE(Near(shot.pixel(200, s.height - 8), 255, 255, 255)) << s.file << " body";
        // The title is drawn in dark grey from x 22.
        bool titleInk = false;
        for (int x = 22; x < 120 && !titleInk; ++x)
            for (int y = 10; y < 28 && !titleInk; ++y)
                titleInk = qRed(shot.pixel(x, y)) < 120;
        EXPECT_TRUE(titleInk) << s.file;
    }
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Demo Updater"));
    EXPECT_EQ(dialog.CancelButton()->text().toStdWString(), FreshetString(212));

    StillSetupDialog setup(&param);
    setup.show();
    setup.Freeze();
    EXPECT_EQ(setup.windowTitle(), QStringLiteral("Demo Setup"));
    EXPECT_EQ(setup.StatusTextId(), 202u);
    const QImage shot = setup.grab().toImage();
    shot.save(QString::fromStdString((ArtifactDir() / "freshet_setup.png").string()));
    EXPECT_TRUE(Near(shot.pixel(300, 20), 238, 243, 251));
    FreshetSkinRelease();
}
