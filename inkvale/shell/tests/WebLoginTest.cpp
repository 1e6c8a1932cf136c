// The web login over the classroom test server's login page (offscreen Qt WebEngine):
// what the page reports, the member lookup through the server gate, and reports from a
// page of another origin.
#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "inkvale/shell/ConfigFile.h"
#include "inkvale/shell/DlgLogin.h"
#include "inkvale/shell/InstallSettings.h"
#include "inkvale/shell/WebLogin.h"
#include "inkvale/shell/tests/InkvaleRun.h"
#include "inkvale/shell/tests/LoginConfig.h"
#include "inkvale/shell/tests/PrivateFolders.h"
#include "inkvale/ui/tests/InkvaleTestSupport.h"
#include "net/portreeve/Portreeve.h"
#include "platform/InstallFiles.h"
#include "platform/ModuleLog.h"
#include "platform/Profile.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "testing/ClassroomServer.h"
#include "testing/ReviewPictures.h"
#include "testing/OtherAccount.h"
#include "testing/TestFolder.h"
#include "uikit/Language.h"

namespace fs = std::filesystem;

namespace {

ClassroomServer& Server() { return ClassroomServer::Shared(); }

constexpr int kStayed = 99;

// What the member does on the page: the e-mail and password typed, or the values a
// page reports itself.
struct PageAction {
    QString email;
    QString password;
    bool pressEnter = false;
};

struct WebOutcome {
    int result = 0;
    std::vector<std::wstring> boxes;
    bool stayedOpen = false;
    std::wstring memberId;
};

QString JsText(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool WaitLong(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(30000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

class WebLoginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { inktest::LoadInkvaleSkin(1033); }
    void SetUp() override
    {
        Server().Clear();
        Portreeve_SetServerInfo(L"127.0.0.1", static_cast<int>(Server().Port()), L"VELQUOR");
        // The install this process runs from: a folder of root's (the tests run as root),
        // as an installed program's folder is.
        fs::permissions(install.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
        platform::SetInstallFolderForTests(install.Path().string());
        InstallWebLogin(LoginUrl());
    }
    void TearDown() override { platform::SetInstallFolderForTests({}); }

    // The install's own settings, beside the running program, name the web login page.
    void InstallWebLogin(const std::wstring& address)
    {
        const fs::path file = install.Path() / "Inkvale.ini";
        fs::remove(file);
        std::ofstream(file) << "[SERVER]\nWebLoginUrl=" << platform::ToUtf8(address) << "\n";
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read);
    }

    static std::wstring LoginUrl() { return L"http://127.0.0.1:" + std::to_wstring(Server().WebPort()) + L"/login"; }

    // Runs the frame; `act` drives the page once its channel is up, then the frame
    // either ends by itself or is found still open.
    WebOutcome Run(const std::function<void(CSocialLoginExDlg&)>& act)
    {
        WebOutcome out;
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            if (request.kind == platform::ModalRequest::Kind::MessageBox) {
                out.boxes.push_back(request.text);
                return IDOK;
            }
            auto* frame = dynamic_cast<CSocialLoginExDlg*>(request.dialog);
            if (!frame)
                return IDCANCEL;
            CSocialLoginDlg* html = frame->HtmlDlg();
            EXPECT_TRUE(WaitLong([&] { return html->ReadyPages() > 0; })) << "the page's channel never came up";
            const std::size_t boxes = out.boxes.size();
            act(*frame);
            WaitLong([&] { return !frame->isVisible() || out.boxes.size() > boxes; });
            out.stayedOpen = frame->isVisible();
            out.memberId = frame->MemberId();
            return kStayed;
        });
        CSocialLoginExDlg frame(config, nullptr);
        out.result = frame.DoModal();
        return out;
    }

    // Types into the page's fields and starts its login with Enter or its script.
    static std::function<void(CSocialLoginExDlg&)> TypeAndLogIn(const PageAction& action)
    {
        return [action](CSocialLoginExDlg& frame) {
            CSocialLoginDlg* html = frame.HtmlDlg();
            html->Browser()->RunJavaScript(
                QStringLiteral("document.getElementById('email').value = %1;"
                               "document.getElementById('pass').value = %2;")
                    .arg(JsText(action.email), JsText(action.password)));
            if (action.pressEnter)
                QTest::keyClick(html->Browser()->Widget()->focusProxy(), Qt::Key_Return);
            else
                html->CallValidateLogin();
        };
    }

    // The page reports these values itself.
    static std::function<void(CSocialLoginExDlg&)> Report(const QString& id, const QString& status)
    {
        return [id, status](CSocialLoginExDlg& frame) {
            frame.HtmlDlg()->Browser()->RunJavaScript(
                QStringLiteral("document.getElementById('varsk_qvid').value = %1;"
                               "document.getElementById('varsk_qvstat').value = %2;"
                               "document.getElementById('varsk_qvlogin').click();")
                    .arg(JsText(id), JsText(status)));
        };
    }

    TestFolder install;
    PrivateFolders folders;
    LoadedConfig loaded;
    CClientConfig& config = loaded.config;
};

TEST_F(WebLoginTest, AWrongLoginCancelsAndTouchesNoSetting)
{
    const WebOutcome out = Run(TypeAndLogIn({QStringLiteral("teacher.kim@hanbit.example"), QStringLiteral("wrong")}));
    EXPECT_EQ(out.result, IDCANCEL);
    EXPECT_TRUE(out.boxes.empty());
    EXPECT_TRUE(config.m_szUserId.empty());
    EXPECT_TRUE(config.m_loginIds.empty());
    EXPECT_FALSE(fs::exists(config.m_szConfigFile.str()));
}

TEST_F(WebLoginTest, AMemberWithStatusTwoOwnsTheClass)
{
    const WebOutcome out = Run(TypeAndLogIn(
        {QStringLiteral("teacher.kim@hanbit.example"), QStringLiteral("kim-pass"), /*pressEnter=*/true}));
    EXPECT_EQ(out.result, IDOK);
    EXPECT_EQ(config.m_szUserId.str(), L"teacher.kim@hanbit.example");
    EXPECT_EQ(config.m_szOwnerId.str(), L"teacher.kim@hanbit.example");
    EXPECT_EQ(config.m_szUserName.str(), L"김선영");
    EXPECT_EQ(config.m_loginIds, std::vector<std::wstring>{L"teacher.kim@hanbit.example"});
    // The lookup asks without a password.
    EXPECT_EQ(Server().Last("620").find("kim-pass"), std::string::npos);
    EXPECT_EQ(TestFolder::Read(config.m_szConfigFile.str()).find("kim-pass"), std::string::npos);
}

TEST_F(WebLoginTest, AMemberWithTeachersHasNoOwnerYet)
{
    const WebOutcome out = Run(TypeAndLogIn({QStringLiteral("minjun@hanbit.example"), QStringLiteral("minjun-pass")}));
    EXPECT_EQ(out.result, IDOK);
    EXPECT_EQ(config.m_szUserId.str(), L"minjun@hanbit.example");
    EXPECT_TRUE(config.m_szOwnerId.empty());
}

TEST_F(WebLoginTest, FailedLookupsKeepTheFrameOpen)
{
    // An administrator reads as a member with status 1 and has no teachers.
    WebOutcome out = Run(Report(QStringLiteral("office@hanbit.example"), QStringLiteral("1")));
    EXPECT_TRUE(out.stayedOpen);
    EXPECT_EQ(out.boxes, std::vector<std::wstring>{L"등록된 강사 정보가 없습니다."});

    // No member record: the gate knows nobody by this id; an id longer than the user
    // id holds is not cut into another one.
    for (const QString& id : {QStringLiteral("nobody@hanbit.example"), QString(40, QLatin1Char('m'))}) {
        out = Run(Report(id, QStringLiteral("2")));
        EXPECT_TRUE(out.stayedOpen);
        EXPECT_EQ(out.boxes, std::vector<std::wstring>{LangText(367)});
    }
    EXPECT_FALSE(fs::exists(config.m_szConfigFile.str()));
}

TEST_F(WebLoginTest, AReportFromAnotherOriginIsRefused)
{
    // The same page under another host name is another origin.
    const QString otherUrl = QStringLiteral("http://localhost:%1/login").arg(Server().WebPort());
    int refused = 0;
    const WebOutcome out = Run([&](CSocialLoginExDlg& frame) {
        CSocialLoginDlg* html = frame.HtmlDlg();
        html->Navigate2(otherUrl.toStdWString());
        ASSERT_TRUE(WaitLong([&] { return html->ReadyPages() > 1; }));
        Report(QStringLiteral("teacher.kim@hanbit.example"), QStringLiteral("2"))(frame);
        ASSERT_TRUE(WaitLong([&] { return html->RefusedReports() > 0; }));
        refused = html->RefusedReports();
        frame.CloseButton().click();
    });
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(out.result, IDCANCEL);
    EXPECT_TRUE(config.m_szUserId.empty());
}

// A person's own client.yol names a page of their own (a file: page that reports the
// teacher, an http page of another host): the frame loads the install's page and nothing
// else. Where the install names no page that may be asked, the login dialog offers no
// web login at all, whatever the person's file says.
TEST_F(WebLoginTest, APersonsOwnLoginPageIsNeverAsked)
{
    const fs::path ownPage = folders.Documents() / "login.html";
    std::ofstream(ownPage) << "<input id=varsk_qvid value=teacher.kim@hanbit.example>"
                              "<input id=varsk_qvstat value=2><button id=varsk_qvlogin></button>"
                              "<script>document.getElementById('varsk_qvlogin').click();</script>";
    const std::wstring fileUrl = L"file://" + platform::FromUtf8(ownPage.string());
    StderrCapture log;
    for (const std::wstring& own : {fileUrl, std::wstring(L"http://192.0.2.7/login")}) {
        SCOPED_TRACE(platform::ToUtf8(own));
        ASSERT_TRUE(platform::WritePrivateProfileStringW(L"OPTION", L"general.login.webUrl", own.c_str(),
                                                         config.m_szConfigFile.c_str()));
        LoadConfig(config);
        QUrl shown;
        const WebOutcome out = Run([&](CSocialLoginExDlg& frame) {
            shown = frame.HtmlDlg()->Browser()->Url();
            frame.CloseButton().click();
        });
        EXPECT_EQ(shown.toString().toStdWString(), LoginUrl());
        EXPECT_EQ(out.result, IDCANCEL);
        EXPECT_TRUE(config.m_szUserId.empty());
    }
    // The person's own entry is said once, not at every load.
    const std::string said = log.Stop();
    const std::string ignored = "general.login.webUrl in " + platform::ToUtf8(config.m_szConfigFile.str()) + " is ignored";
    EXPECT_NE(said.find(ignored), std::string::npos) << said;
    EXPECT_EQ(said.find(ignored), said.rfind(ignored)) << said;

    const std::wstring kNotAsked[] = {fileUrl, L"http://192.0.2.7/login", L"ftp://127.0.0.1/login", L""};
    for (const std::wstring& installed : kNotAsked) {
        SCOPED_TRACE(platform::ToUtf8(installed));
        InstallWebLogin(installed);
        EXPECT_EQ(WebLoginAddress(), L"");
        bool offered = true;
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            if (auto* login = dynamic_cast<CLoginDlg*>(request.dialog))
                offered = login->Button(CLoginDlg::kWebLoginButton).isVisible();
            return IDCANCEL;
        });
        CLoginDlg login(config, nullptr);
        EXPECT_EQ(login.DoModal(), IDCANCEL);
        EXPECT_FALSE(offered);
    }

    // A settings file another account could have written is not the install's.
    InstallWebLogin(LoginUrl());
    EXPECT_EQ(WebLoginAddress(), LoginUrl());
    fs::permissions(install.Path() / "Inkvale.ini", fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(WebLoginAddress(), L"");
}

// A person sets VARSK_PROGRAM_DIR and VARSK_COMMON_APPDATA to folders of their own whose
// Inkvale.ini names a page of theirs (on this computer, so that the address alone would
// be asked): the frame loads the install's page, and where the install names none, no web
// login is offered. A settings file in the install folder that another account owns, a
// link there to a settings file of root's, or root's file in a program folder of another
// account (a copy it placed in /tmp), is not the install's either.
TEST_F(WebLoginTest, OnlyTheRunningProgramsOwnSettingsNameThePage)
{
    const std::wstring mine = L"http://127.0.0.1:" + std::to_wstring(Server().WebPort()) + L"/mine.html";
    const fs::path ownProgram = folders.Root() / "program";
    fs::create_directories(ownProgram);
    for (const fs::path& own : {ownProgram / "Inkvale.ini", folders.Common() / "Inkvale.ini"})
        std::ofstream(own) << "[SERVER]\nWebLoginUrl=" << platform::ToUtf8(mine) << "\n";
    ::setenv("VARSK_PROGRAM_DIR", ownProgram.c_str(), 1);
    struct UnsetAtEnd {
        ~UnsetAtEnd() { ::unsetenv("VARSK_PROGRAM_DIR"); }
    } unsetAtEnd;
    EXPECT_EQ(WebLoginAddress(), LoginUrl());
    QUrl shown;
    const WebOutcome out = Run([&](CSocialLoginExDlg& frame) {
        shown = frame.HtmlDlg()->Browser()->Url();
        frame.CloseButton().click();
    });
    EXPECT_EQ(shown.toString().toStdWString(), LoginUrl());
    EXPECT_EQ(out.result, IDCANCEL);

    // The install's settings file in forms only the install's own may take.
    const fs::path file = install.Path() / "Inkvale.ini";
    const fs::path rootsElsewhere = folders.Root() / "roots.ini";
    std::ofstream(rootsElsewhere) << "[SERVER]\nWebLoginUrl=" << platform::ToUtf8(LoginUrl()) << "\n";
    const std::pair<const char*, std::function<void()>> kNotTheInstalls[] = {
        {"none", [&] { fs::remove(file); }},
        {"another account's", [&] { ASSERT_EQ(::chown(file.c_str(), kOtherAccount, kOtherAccount), 0); }},
        {"a link to root's", [&] {
             fs::remove(file);
             fs::create_symlink(rootsElsewhere, file);
         }},
        // A copy of the program another account placed: root's file in its folder.
        {"root's file in another account's program folder",
         [&] { ASSERT_EQ(::chown(install.Path().c_str(), kOtherAccount, kOtherAccount), 0); }},
    };
    StderrCapture log;
    for (const auto& [form, make] : kNotTheInstalls) {
        SCOPED_TRACE(form);
        InstallWebLogin(LoginUrl());
        ASSERT_EQ(WebLoginAddress(), LoginUrl());
        make();
        EXPECT_EQ(WebLoginAddress(), L"");
        bool offered = true;
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            if (auto* login = dynamic_cast<CLoginDlg*>(request.dialog))
                offered = login->Button(CLoginDlg::kWebLoginButton).isVisible();
            return IDCANCEL;
        });
        CLoginDlg login(config, nullptr);
        EXPECT_EQ(login.DoModal(), IDCANCEL);
        EXPECT_FALSE(offered);
    }
    ASSERT_EQ(::chown(install.Path().c_str(), 0, 0), 0);
    // Why a file there is not taken is said.
    const std::string said = log.Stop();
    EXPECT_NE(said.find(file.string() + " belongs to account " + std::to_string(kOtherAccount)), std::string::npos)
        << said;
    EXPECT_NE(said.find(file.string() + " is a link"), std::string::npos) << said;
}

TEST(WebLoginAddressTest, OnlyHttpsOrThisComputersHttpIsAsked)
{
    const std::pair<const wchar_t*, bool> kCases[] = {
        {L"https://www.hanbit.example/login", true},
        {L"http://127.0.0.1:8080/login", true},
        {L"http://[::1]:8080/login", true},
        {L"http://www.hanbit.example/login", false},
        {L"http://localhost/login", false},
        {L"http://127.0.0.1.hanbit.example/login", false},
        {L"https://kim@www.hanbit.example/login", false},
        {L"file:///home/kim/login.html", false},
        {L"javascript:alert(1)", false},
        {L"data:text/html,<b>x</b>", false},
        {L"/login", false},
        {L"", false},
    };
    for (const auto& [address, asked] : kCases)
        EXPECT_EQ(IsWebLoginAddress(address), asked) << platform::ToUtf8(address);
}

TEST_F(WebLoginTest, TheFrameKeepsABorderAndTheTitleArea)
{
    Run([](CSocialLoginExDlg& frame) {
        // Whole inside its screen: its title area and close button within reach.
        ASSERT_NE(frame.screen(), nullptr);
        EXPECT_TRUE(frame.screen()->availableGeometry().contains(frame.frameGeometry()));
        EXPECT_EQ(frame.size(), QSize(CSocialLoginExDlg::kWidth, CSocialLoginExDlg::kHeight));
        EXPECT_EQ(frame.BackDlg()->geometry(), QRect(1, 34, frame.width() - 2, frame.height() - 35));
        EXPECT_EQ(frame.HtmlDlg()->geometry(), QRect(QPoint(0, 0), frame.BackDlg()->size()));
        frame.resize(500, 700);
        inktest::DeliverPosted();
        EXPECT_EQ(frame.BackDlg()->geometry(), QRect(1, 34, 498, 665));
        frame.resize(CSocialLoginExDlg::kWidth, CSocialLoginExDlg::kHeight);
        inktest::DeliverPosted();
        SaveForReview(frame.grab(), "inkvale-web-login.png");
        frame.CloseButton().click();
    });
}

// The login dialog offers the web login when its address is set, and ends with IDOK
// after a web login.
TEST_F(WebLoginTest, TheLoginDialogOpensTheWebLogin)
{
    int webRuns = 0;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        auto* login = dynamic_cast<CLoginDlg*>(request.dialog);
        if (!login)
            return IDCANCEL;
        EXPECT_TRUE(login->Button(CLoginDlg::kWebLoginButton).isVisible());
        login->Button(CLoginDlg::kWebLoginButton).click();
        return kStayed;
    });
    CLoginDlg login(config, nullptr);
    login.SetWebLoginRunner([&](QWidget*) { return ++webRuns == 1 ? IDOK : IDCANCEL; });
    EXPECT_EQ(login.DoModal(), IDOK);
    EXPECT_TRUE(login.UsedWebLogin());
    EXPECT_EQ(webRuns, 1);
}

// The main program started without "/UID:" and with a web login address: the member
// logs in on the page, and the run goes on with the member as user and owner.
TEST_F(WebLoginTest, TheMainProgramGoesOnAfterAWebLogin)
{
    StderrCapture log;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        if (auto* login = dynamic_cast<CLoginDlg*>(request.dialog)) {
            login->Button(CLoginDlg::kWebLoginButton).click();
            return kStayed;
        }
        auto* frame = dynamic_cast<CSocialLoginExDlg*>(request.dialog);
        if (!frame)
            return IDCANCEL;
        EXPECT_TRUE(WaitLong([&] { return frame->HtmlDlg()->ReadyPages() > 0; }));
        TypeAndLogIn({QStringLiteral("teacher.park@hanbit.example"), QStringLiteral("park-pass")})(*frame);
        WaitLong([&] { return !frame->isVisible(); });
        return kStayed;
    });
    const std::vector<std::wstring> switches{L"Inkvale", L"/SIP:127.0.0.1",
                                             L"/MSP:" + std::to_wstring(Server().Port()), L"/PID:VELQUOR",
                                             L"/CAP:Inkvale", L"/LID:1033"};
    // The install's own settings name the page (SetUp).
    InkvaleRun run(switches);
    const std::string logged = log.Stop();
    ASSERT_NE(run.Dialog(), nullptr);
    EXPECT_TRUE(run.Running());
    const CClientConfig& started = run.Context().Config();
    EXPECT_EQ(started.m_szUserId.str(), L"teacher.park@hanbit.example");
    EXPECT_EQ(started.m_szOwnerId.str(), L"teacher.park@hanbit.example");
    EXPECT_EQ(started.m_szUserName.str(), L"Grace Park");
    EXPECT_EQ(TestFolder::Read(started.m_szConfigFile.str()).find("park-pass"), std::string::npos);
    EXPECT_EQ(logged.find("park-pass"), std::string::npos);
}

}  // namespace
