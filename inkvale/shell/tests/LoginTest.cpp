// The login against the classroom test server: the login dialog's checks and what it
// keeps, the kept password in a secret service on a private session bus, and the login
// roads of the main program (tutor, student with the instructor selection, no account).
#include <gtest/gtest.h>

// GLib names a field "signals", which Qt (already in the precompiled header) defines.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "inkvale/record/RecordUploads.h"
#include "inkvale/shell/BoardSideWnds.h"
#include "inkvale/shell/BoardViewWnd.h"
#include "inkvale/shell/ConfigFile.h"
#include "inkvale/shell/DocShareToolWnd.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/ShellText.h"
#include "inkvale/shell/DlgLogin.h"
#include "inkvale/shell/DlgSelectUser.h"
#include "inkvale/shell/RoadMessageBox.h"
#include "inkvale/shell/SchoolUser.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/ShellMenus.h"
#include "inkvale/shell/ShellMessageBox.h"
#include "inkvale/shell/tests/InkvaleRun.h"
#include "inkvale/shell/tests/LoginConfig.h"
#include "inkvale/shell/tests/SecretServiceSession.h"
#include "inkvale/shell/tests/shim/BoardCallLog.h"
#include "net/portreeve/Portreeve.h"
#include "platform/ui/ModalService.h"
#include "testing/ChildProcess.h"
#include "testing/ReviewPictures.h"
#include "uikit/Language.h"

namespace fs = std::filesystem;

namespace {

ClassroomServer& Server() { return ClassroomServer::Shared(); }

// The answer an answerer gives to a dialog that is still open after its actions.
constexpr int kStayed = 99;

// A login as the user types it.
struct LoginInput {
    std::wstring id;
    std::wstring password;
    bool noAccount = false;
    // Where Enter is pressed instead of clicking the login button (none: the button).
    enum class Enter { No, InId, InPassword } enter = Enter::No;
};

// What one run of the login dialog showed and gave.
struct LoginOutcome {
    int result = 0;
    std::vector<std::wstring> boxes;  // the texts of the message boxes, in order
    bool focusOnId = false;
    bool focusOnPassword = false;
    QString shownId;        // what the dialog showed when it opened
    QString shownPassword;
    std::optional<bool> kept;  // whether the secret service took the password, once answered
};

std::string Utf16Bytes(const std::wstring& text)
{
    std::string bytes;
    for (wchar_t ch : text) {
        bytes.push_back(static_cast<char>(ch & 0xFF));
        bytes.push_back(static_cast<char>((ch >> 8) & 0xFF));
    }
    return bytes;
}

// Whether `text` holds `secret` as UTF-8 or as UTF-16.
bool Holds(const std::string& text, const std::wstring& secret)
{
    return text.find(platform::ToUtf8(secret)) != std::string::npos ||
           text.find(Utf16Bytes(secret)) != std::string::npos;
}

// The last call of a board export that the main program made (the start-up sets the
// board up before the login, the login road after it).
std::string LastBoardCall(const std::string& name)
{
    const std::vector<std::string> calls = BoardCallsStartingWith(name);
    return calls.empty() ? std::string() : calls.back();
}

void SaveArtifact(QWidget& window, const char* name)
{
    EXPECT_TRUE(SaveForReview(window.grab(), name));
}

// Types `input` into the login dialog of the request and presses its login button.
void DriveLogin(CLoginDlg& dlg, const LoginInput& input, LoginOutcome& out)
{
    // The kept password arrives from the secret service after the dialog shows.
    EXPECT_TRUE(inktest::WaitFor([&] { return !dlg.KeptPasswordPending(); }, 30000));
    out.shownId = dlg.IdCombo().currentText();
    out.shownPassword = dlg.PasswordEdit().text();
    if (input.noAccount) {
        if (!dlg.NoAccountCheck().isChecked())
            dlg.NoAccountCheck().click();
    } else {
        dlg.IdCombo().setEditText(QString::fromStdWString(input.id));
        dlg.PasswordEdit().setText(QString::fromStdWString(input.password));
    }
    switch (input.enter) {
    case LoginInput::Enter::No: dlg.Button(CLoginDlg::kOkButton).click(); break;
    case LoginInput::Enter::InId: QTest::keyClick(dlg.IdCombo().lineEdit(), Qt::Key_Return); break;
    case LoginInput::Enter::InPassword: QTest::keyClick(&dlg.PasswordEdit(), Qt::Key_Return); break;
    }
    out.focusOnId = dlg.focusWidget() == dlg.IdCombo().lineEdit() || dlg.focusWidget() == &dlg.IdCombo();
    out.focusOnPassword = dlg.focusWidget() == &dlg.PasswordEdit();
}

// Answers the login dialog with `input`, message boxes with OK (noting their texts) and
// hands any other dialog to `other`.
platform::ModalAnswerer LoginAnswerer(const LoginInput& input, LoginOutcome& out,
                                      std::function<int(platform::ModalRequest&)> other = {})
{
    return [&input, &out, other](platform::ModalRequest& request) {
        if (request.kind == platform::ModalRequest::Kind::MessageBox) {
            out.boxes.push_back(request.text);
            return IDOK;
        }
        if (auto* login = dynamic_cast<CLoginDlg*>(request.dialog)) {
            DriveLogin(*login, input, out);
            return kStayed;
        }
        return other ? other(request) : IDCANCEL;
    };
}

class LoginDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { inktest::LoadInkvaleSkin(1033); }
    void SetUp() override
    {
        Server().Clear();
        Portreeve_SetServerInfo(L"127.0.0.1", static_cast<int>(Server().Port()), L"VELQUOR");
        g_schoolUser.m_user = {};
    }

    // With `waitForStore`, waits after the login until the secret service has answered
    // the store of the password (the outcome's `kept`).
    LoginOutcome RunLogin(CClientConfig& config, const LoginInput& input, bool waitForStore = false)
    {
        LoginOutcome out;
        auto kept = std::make_shared<std::optional<bool>>();
        platform::ScopedModalAnswerer answer(LoginAnswerer(input, out));
        CLoginDlg dlg(config, nullptr);
        dlg.SetPasswordKeptHandler([kept](bool taken) { *kept = taken; });
        out.result = dlg.DoModal();
        if (waitForStore)
            EXPECT_TRUE(inktest::WaitFor([&] { return kept->has_value(); }, 60000)) << "the store was not answered";
        out.kept = *kept;
        return out;
    }

    std::string ConfigFileText(const CClientConfig& config) { return TestFolder::Read(config.m_szConfigFile.str()); }

    PrivateFolders folders;
};

TEST_F(LoginDialogTest, ChecksTheIdAndPasswordAgainstTheServer)
{
    struct Case {
        const char* name;
        LoginInput input;
        int result;
        std::vector<std::wstring> boxes;
        int gateCalls;
        bool serverFails = false;  // the server answers the query with a failure
    } cases[] = {
        {"empty id", {L"", L"student-pass"}, kStayed, {LangText(368)}, 0},
        {"empty password", {L"hanbit-s01", L""}, kStayed, {LangText(264)}, 0},
        {"wrong password", {L"hanbit-s01", L"wrong"}, kStayed, {LangText(520)}, 1},
        {"quotes in the password", {L"hanbit-s01", L"' OR '1'='1"}, kStayed, {LangText(520)}, 1},
        {"quotes in the id", {L"' OR '1'='1' -- ", L"x"}, kStayed, {LangText(520)}, 1},
        // The server did not check the password: the box names it, not the password.
        {"the query fails", {L"hanbit-s01", L"student-pass"}, kStayed,
         {FillText(LangText(1928), {L"127.0.0.1:" + std::to_wstring(Server().Port())})}, 1, true},
        {"right password", {L"hanbit-s01", L"student-pass"}, IDOK, {}, 1},
        // Enter in a field logs in once, as the button does.
        {"wrong password, Enter", {L"hanbit-s01", L"wrong", false, LoginInput::Enter::InPassword}, kStayed,
         {LangText(520)}, 1},
        {"right password, Enter in the password",
         {L"hanbit-s01", L"student-pass", false, LoginInput::Enter::InPassword}, IDOK, {}, 1},
        {"right password, Enter in the id", {L"hanbit-s01", L"student-pass", false, LoginInput::Enter::InId}, IDOK,
         {}, 1},
        // Last: the ticked box is saved, and the next start would begin with it.
        {"no account", {L"", L"", true}, IDOK, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server().Clear();
        if (c.serverFails)
            Server().FailNth("620", 1);
        LoadedConfig loaded;
        CClientConfig& config = loaded.config;
        config.m_szServerAddr = L"127.0.0.1";
        config.m_nServerPort = static_cast<int>(Server().Port());
        const LoginOutcome out = RunLogin(config, c.input);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.boxes, c.boxes);
        EXPECT_EQ(Server().Count("620"), c.gateCalls);
        EXPECT_FALSE(c.boxes.empty() == false && c.boxes.front().empty());
    }
    EXPECT_EQ(LoadedConfig().config.m_bAutoLogin, TRUE);

    // The focus goes to the field that is missing.
    LoadedConfig loaded;
    loaded.config.m_bAutoLogin = FALSE;
    EXPECT_TRUE(RunLogin(loaded.config, {L"", L"x"}).focusOnId);
    EXPECT_TRUE(RunLogin(loaded.config, {L"hanbit-s01", L""}).focusOnPassword);
}

TEST_F(LoginDialogTest, ASuccessfulLoginKeepsTheUserUpperCasedAndTheIdAsTyped)
{
    LoadedConfig loaded;
    CClientConfig& config = loaded.config;
    ASSERT_EQ(RunLogin(config, {L"hanbit-s01", L"student-pass"}).result, IDOK);
    EXPECT_NE(Server().Last("620").find("'HANBIT-S01'"), std::string::npos) << Server().Last("620");
    EXPECT_EQ(config.m_szUserId.str(), L"HANBIT-S01");
    EXPECT_EQ(config.m_szUserName.str(), L"[2학년 1반]이민준");
    EXPECT_EQ(config.m_loginIds, std::vector<std::wstring>{L"hanbit-s01"});
    EXPECT_EQ(g_schoolUser.m_user.school, L"hanbit");
    EXPECT_FALSE(Holds(ConfigFileText(config), L"student-pass"));

}

TEST_F(LoginDialogTest, FieldsTakeWhatTheSettingsHold)
{
    LoadedConfig loaded;
    LoginOutcome out;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        auto* dlg = dynamic_cast<CLoginDlg*>(request.dialog);
        if (!dlg)
            return IDCANCEL;
        QTest::keyClicks(dlg->IdCombo().lineEdit(), QString(50, QLatin1Char('i')));
        QTest::keyClicks(&dlg->PasswordEdit(), QString(70, QLatin1Char('p')));
        EXPECT_EQ(dlg->IdCombo().currentText().size(), CLoginDlg::kMaxIdChars);
        EXPECT_EQ(dlg->PasswordEdit().text().size(), CLoginDlg::kMaxPasswordChars);
        EXPECT_EQ(dlg->size(), QSize(337, 271));
        // Without a web login address there is no web login button.
        EXPECT_FALSE(dlg->Button(CLoginDlg::kWebLoginButton).IsWindowCreated());
        SaveArtifact(*dlg, "inkvale-login.png");
        dlg->Button(CLoginDlg::kCloseButton).click();
        return kStayed;
    });
    CLoginDlg dlg(loaded.config, nullptr);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// The kept password: in the secret service when the session has one, nowhere without.
TEST_F(LoginDialogTest, TheNextStartShowsTheLastIdAndTheKeptPassword)
{
    SecretServiceSession session;
    ASSERT_TRUE(session.StartBus()) << session.Error();
    {
        // A seventh id drops the oldest; without a keyring nothing is kept.
        LoadedConfig loaded;
        loaded.config.m_loginIds = {L"a1", L"a2", L"a3", L"a4", L"a5", L"a6"};
        StderrCapture log;
        const LoginOutcome out = RunLogin(loaded.config, {L"hanbit-s01", L"student-pass"}, true);
        EXPECT_EQ(out.result, IDOK);
        EXPECT_EQ(out.kept, false);
        EXPECT_NE(log.Stop().find("the password was not kept"), std::string::npos);
        EXPECT_EQ(loaded.config.m_loginIds,
                  (std::vector<std::wstring>{L"hanbit-s01", L"a1", L"a2", L"a3", L"a4", L"a5"}));
    }
    {
        LoadedConfig next;
        const LoginOutcome out = RunLogin(next.config, {L"hanbit-t01", L"tutor-pass"}, true);
        EXPECT_EQ(out.shownId, QStringLiteral("hanbit-s01"));
        EXPECT_EQ(out.shownPassword, QString());
    }
    ASSERT_TRUE(session.StartKeyring()) << session.Error();
    {
        // The keyring restarts only once the password has reached it.
        LoadedConfig loaded;
        const LoginOutcome out = RunLogin(loaded.config, {L"hanbit-s02", L"student-pass"}, true);
        ASSERT_EQ(out.result, IDOK);
        EXPECT_EQ(out.kept, true);
        EXPECT_FALSE(Holds(ConfigFileText(loaded.config), L"student-pass"));
    }
    // The keyring starts again, as at the next login of the desktop session.
    ASSERT_TRUE(session.RestartKeyring()) << session.Error();
    LoadedConfig next;
    const LoginOutcome out = RunLogin(next.config, {L"", L"", true});
    EXPECT_EQ(out.shownId, QStringLiteral("hanbit-s02"));
    EXPECT_EQ(out.shownPassword, QStringLiteral("student-pass"));
}

// A session without a bus has no secret service: the login neither asks it for a kept
// password nor keeps the typed one there, and says nothing about either (GLib, asked,
// would try to start a bus through dbus-launch and fail).
TEST_F(LoginDialogTest, WithoutASessionBusTheSecretServiceIsNotAskedAndNothingIsSaid)
{
    SecretServiceSession session;  // gives the bus address back at the end
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtimeBefore = std::getenv("XDG_RUNTIME_DIR");
    const std::string runtime = runtimeBefore ? runtimeBefore : "";
    TestFolder noBus;
    ::setenv("XDG_RUNTIME_DIR", noBus.Path().c_str(), 1);
    LoadedConfig loaded;
    loaded.config.m_loginIds = {L"hanbit-s01"};
    StderrCapture log;
    const LoginOutcome out = RunLogin(loaded.config, {L"hanbit-s01", L"student-pass"}, true);
    const std::string said = log.Stop();
    if (runtimeBefore)
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(out.result, IDOK);
    EXPECT_EQ(out.kept, false);
    EXPECT_EQ(out.shownPassword, QString());
    EXPECT_EQ(said.find("LoginSecrets"), std::string::npos) << said;
}

// A secret service that does not answer (its unlock prompt waits for the user) leaves
// the dialog usable: it opens at once, takes the typed login and logs in.
TEST_F(LoginDialogTest, ASecretServiceThatDoesNotAnswerLeavesTheDialogUsable)
{
    SecretServiceSession session;
    ASSERT_TRUE(session.StartBus()) << session.Error();
    // A service that owns the secret service's name and answers nothing.
    const char* script =
        "import gi\n"
        "from gi.repository import Gio, GLib\n"
        "bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)\n"
        // Every call that comes in is dropped unanswered (callers reach it by its unique name).
        "bus.add_filter(lambda c, m, incoming, *rest: None if incoming and "
        "m.get_message_type() == Gio.DBusMessageType.METHOD_CALL else m)\n"
        "def owned(*args):\n"
        "    print('READY', flush=True)\n"
        "Gio.bus_own_name_on_connection(bus, 'org.freedesktop.secrets', 0, owned, None)\n"
        "GLib.MainLoop().run()\n";
    ChildProcess silent({"/usr/bin/python3", "-c", script});
    ASSERT_EQ(silent.ReadLine(std::chrono::seconds(30)), "READY");

    LoadedConfig loaded;
    loaded.config.m_loginIds = {L"hanbit-s01"};
    LoginOutcome out;
    bool pendingWhileTyped = false;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        auto* login = dynamic_cast<CLoginDlg*>(request.dialog);
        if (!login)
            return IDOK;
        pendingWhileTyped = login->KeptPasswordPending();
        login->PasswordEdit().setText(QStringLiteral("student-pass"));
        login->Button(CLoginDlg::kOkButton).click();
        return kStayed;
    });
    auto kept = std::make_shared<std::optional<bool>>();
    CLoginDlg dlg(loaded.config, nullptr);
    dlg.SetPasswordKeptHandler([kept](bool taken) { *kept = taken; });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(pendingWhileTyped) << "the dialog opened only after the secret service gave up";
    EXPECT_EQ(loaded.config.m_szUserId.str(), L"HANBIT-S01");
    // The login ended while the password still waits for the secret service, and the
    // program goes on answering meanwhile.
    EXPECT_FALSE(kept->has_value()) << "the login waited for the secret service to take the password";
    bool answered = false;
    QTimer::singleShot(0, [&] { answered = true; });
    EXPECT_TRUE(inktest::WaitFor([&] { return answered; }, 30000));
    EXPECT_FALSE(kept->has_value());
    // The service goes away without answering: the store still ends, and says so.
    StderrCapture log;
    silent.Stop();
    EXPECT_TRUE(inktest::WaitFor([&] { return kept->has_value(); }, 60000)) << "the store never ended";
    EXPECT_EQ(*kept, false);
    EXPECT_NE(log.Stop().find("the password was not kept"), std::string::npos);
}

// What an earlier version of the program kept: a password for every login id, in the
// secret service beside the others.
const SecretSchema& EarlierLoginSchema()
{
    static const SecretSchema schema = {
        "org.varsk.Inkvale.Login",
        SECRET_SCHEMA_NONE,
        {{"product", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"user", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return schema;
}
// Runs `call` on a thread of its own, as the program asks the secret service (off the
// UI thread).
template <typename Call>
auto OffTheMainThread(Call call)
{
    decltype(call()) result{};
    std::thread([&] { result = call(); }).join();
    return result;
}

bool KeepAsAnEarlierVersionDidHere(const std::string& loginId, const std::string& password)
{
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(&EarlierLoginSchema(), SECRET_COLLECTION_DEFAULT, "earlier",
                                                       password.c_str(), nullptr, &error, "product", "VELQUOR", "user",
                                                       loginId.c_str(), nullptr);
    secret_service_disconnect();
    if (error)
        g_error_free(error);
    return stored != FALSE && !error;
}
bool KeepAsAnEarlierVersionDid(const std::string& loginId, const std::string& password)
{
    return OffTheMainThread([&] { return KeepAsAnEarlierVersionDidHere(loginId, password); });
}
// Whether the secret service still holds a password of `loginId` as an earlier version kept it.
bool EarlierVersionKeeps(const std::string& loginId)
{
    return OffTheMainThread([&] {
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(&EarlierLoginSchema(), nullptr, &error, "product", "VELQUOR",
                                                   "user", loginId.c_str(), nullptr);
        secret_service_disconnect();
        const bool kept = found != nullptr || error != nullptr;  // a failed question proves nothing gone
        if (found)
            secret_password_free(found);
        if (error)
            g_error_free(error);
        return kept;
    });
}

// One password is kept, the last one entered, and it shows with its id alone. After a
// teacher and then a student logged in on one computer account, the next start shows the
// student's id and password; the teacher's id picked from the list fills no password
// (Log in then asks for one), and the student's picked again fills the student's. Also
// when the secret service still holds the passwords an earlier version kept for every id:
// those are never read, and a login removes them, so that only the last password stays.
TEST_F(LoginDialogTest, OnlyTheLastPasswordIsKeptAndShownWithItsId)
{
    SecretServiceSession session;
    ASSERT_TRUE(session.StartBus()) << session.Error();
    ASSERT_TRUE(session.StartKeyring()) << session.Error();
    for (const bool earlierVersion : {false, true}) {
        SCOPED_TRACE(earlierVersion ? "an earlier version kept both passwords" : "both logged in");
        if (earlierVersion) {
            ASSERT_TRUE(KeepAsAnEarlierVersionDid("hanbit-t01", "tutor-pass"));
            ASSERT_TRUE(KeepAsAnEarlierVersionDid("hanbit-s01", "student-pass"));
        }
        for (const LoginInput& input : {LoginInput{L"hanbit-t01", L"tutor-pass"}, LoginInput{L"hanbit-s01", L"student-pass"}}) {
            LoadedConfig loaded;
            const LoginOutcome out = RunLogin(loaded.config, input, true);
            ASSERT_EQ(out.result, IDOK);
            ASSERT_EQ(out.kept, true);
        }
        EXPECT_EQ(OffTheMainThread([] { return KeptPassword(L"VELQUOR", L"hanbit-t01"); }), L"")
            << "the teacher's password is still kept";
        for (const char* id : {"hanbit-t01", "hanbit-s01"})
            EXPECT_FALSE(EarlierVersionKeeps(id)) << id << "'s password is still kept as an earlier version kept it";

        LoadedConfig next;
        QString shown;
        QString teacherPicked;
        QString studentPicked;
        std::vector<std::wstring> boxes;
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            if (request.kind == platform::ModalRequest::Kind::MessageBox) {
                boxes.push_back(request.text);
                return IDOK;
            }
            auto* login = dynamic_cast<CLoginDlg*>(request.dialog);
            if (!login)
                return IDCANCEL;
            const auto settled = [&] { return inktest::WaitFor([&] { return !login->KeptPasswordPending(); }, 30000); };
            EXPECT_TRUE(settled());
            shown = login->IdCombo().currentText() + QLatin1Char('/') + login->PasswordEdit().text();
            // Picked from the list as a person does: the list opened, the id clicked.
            const auto pick = [&](const QString& id) {
                QComboBox& combo = login->IdCombo();
                combo.showPopup();
                QAbstractItemView* list = combo.view();
                const int row = combo.findText(id);
                EXPECT_GE(row, 0) << id.toStdString();
                EXPECT_TRUE(inktest::WaitFor([&] { return list->isVisible(); }, 10000));
                const QRect item = list->visualRect(list->model()->index(row, 0));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
                EXPECT_TRUE(inktest::WaitFor([&] { return !list->isVisible(); }, 10000));
                // Another id's password is not even asked for (a locked keyring would
                // prompt for it).
                if (id != QStringLiteral("hanbit-s01"))
                    EXPECT_FALSE(login->KeptPasswordPending()) << "the secret service is asked for " << id.toStdString();
                EXPECT_TRUE(settled());
                return combo.currentText() + QLatin1Char('/') + login->PasswordEdit().text();
            };
            teacherPicked = pick(QStringLiteral("hanbit-t01"));
            login->Button(CLoginDlg::kOkButton).click();
            studentPicked = pick(QStringLiteral("hanbit-s01"));
            login->Button(CLoginDlg::kCancelButton).click();
            return kStayed;
        });
        CLoginDlg dlg(next.config, nullptr);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(shown, QStringLiteral("hanbit-s01/student-pass"));
        EXPECT_EQ(teacherPicked, QStringLiteral("hanbit-t01/"));
        EXPECT_EQ(boxes, std::vector<std::wstring>{LangText(264)}) << "Log in with the teacher's id does not ask for a password";
        EXPECT_EQ(studentPicked, QStringLiteral("hanbit-s01/student-pass"));
    }
}

// An instructor id longer than the owner id holds is refused, not cut into another id.
TEST_F(LoginDialogTest, AnInstructorIdTooLongForTheOwnerIsRefused)
{
    LoadedConfig loaded;
    loaded.config.m_szOwnerId = L"before";
    const std::wstring longId(40, L'x');
    stSCHOOL_USERtag tooLong;
    tooLong.identification = longId;
    tooLong.name = L"Long";
    stSCHOOL_USERtag fits;
    fits.identification = std::wstring(39, L'y');
    fits.name = L"Fits";
    g_schoolUser.m_tutors = {tooLong, fits};
    std::vector<std::wstring> boxes;
    bool stayed = false;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        if (request.kind == platform::ModalRequest::Kind::MessageBox) {
            boxes.push_back(request.text);
            return IDOK;
        }
        auto* select = dynamic_cast<CSelectUserDlg*>(request.dialog);
        if (!select)
            return IDCANCEL;
        select->List().setCurrentItem(select->List().topLevelItem(0));
        select->m_ok.click();
        stayed = select->isVisible();
        EXPECT_EQ(loaded.config.m_szOwnerId.str(), L"before");
        select->List().setCurrentItem(select->List().topLevelItem(1));
        select->m_ok.click();
        return kStayed;
    });
    CSelectUserDlg select(loaded.config, nullptr);
    EXPECT_EQ(select.DoModal(), IDOK);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(boxes, std::vector<std::wstring>{LangText(367)});
    EXPECT_EQ(loaded.config.m_szOwnerId.str(), std::wstring(39, L'y'));
    g_schoolUser.m_tutors.clear();
}

// The main program started without "/UID:" shows the login dialog; the road after it
// depends on who logged in.
class LoginRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Server().Clear();
        g_schoolUser = CSchoolUser();
    }

public:
    static std::vector<std::wstring> Switches()
    {
        return {L"Inkvale", L"/SIP:127.0.0.1", L"/MSP:" + std::to_wstring(Server().Port()), L"/PID:VELQUOR",
                L"/CAP:Inkvale", L"/LID:1033"};
    }
};

TEST_F(LoginRoadTest, ATutorOwnsTheClassAndTheBoardGetsTheStudents)
{
    const LoginInput input{L"hanbit-t01", L"tutor-pass"};
    LoginOutcome out;
    platform::ScopedModalAnswerer answer(LoginAnswerer(input, out));
    ClearBoardCallLog();
    StderrCapture log;
    InkvaleRun run(Switches());
    const std::string logged = log.Stop();
    ASSERT_NE(run.Dialog(), nullptr);
    EXPECT_TRUE(run.Running());
    const CClientConfig& config = run.Context().Config();
    EXPECT_EQ(config.m_szUserId.str(), L"HANBIT-T01");
    EXPECT_EQ(config.m_szOwnerId.str(), L"HANBIT-T01");
    EXPECT_TRUE(IsOwner(config));

    SchoolUserList expected;
    ASSERT_EQ(CSchoolUser::LoadStudentList(expected, -1, L"hanbit"), 1);
    // The board got the students one after the other, in the server's order, then the user.
    std::vector<std::string> handed;
    for (const auto& student : expected)
        handed.push_back("SLATEHALL_AddStudent " + platform::ToUtf8(student.identification));
    EXPECT_EQ(BoardCallsStartingWith("SLATEHALL_AddStudent"), handed);
    EXPECT_EQ(LastBoardCall("SLATEHALL_SetOwnerID"), "SLATEHALL_SetOwnerID HANBIT-T01");
    EXPECT_EQ(LastBoardCall("SLATEHALL_SetUserType"), "SLATEHALL_SetUserType 0");

    EXPECT_FALSE(Holds(TestFolder::Read(config.m_szConfigFile.str()), L"tutor-pass"));
    EXPECT_FALSE(Holds(logged, L"tutor-pass"));
}

TEST_F(LoginRoadTest, AStudentPicksTheInstructor)
{
    const LoginInput input{L"hanbit-s01", L"student-pass"};
    LoginOutcome out;
    int rows = 0;
    bool stayedWithoutSelection = false;
    platform::ScopedModalAnswerer answer(LoginAnswerer(input, out, [&](platform::ModalRequest& request) {
        auto* select = dynamic_cast<CSelectUserDlg*>(request.dialog);
        if (!select)
            return IDCANCEL;
        rows = select->List().topLevelItemCount();
        select->m_ok.click();
        stayedWithoutSelection = select->isVisible();
        select->List().setCurrentItem(select->List().topLevelItem(1));
        SaveArtifact(*select, "inkvale-instructor-list.png");
        select->m_ok.click();
        return kStayed;
    }));
    ClearBoardCallLog();
    StderrCapture log;
    InkvaleRun run(Switches());
    const std::string logged = log.Stop();
    ASSERT_NE(run.Dialog(), nullptr);
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(stayedWithoutSelection);
    const CClientConfig& config = run.Context().Config();
    EXPECT_EQ(config.m_szOwnerId.str(), L"HANBIT-T02");
    EXPECT_EQ(config.m_szUserId.str(), L"HANBIT-S01");
    EXPECT_FALSE(IsOwner(config));
    EXPECT_EQ(LastBoardCall("SLATEHALL_SetOwnerID"), "SLATEHALL_SetOwnerID HANBIT-T02");
    EXPECT_EQ(LastBoardCall("SLATEHALL_SetUserType"), "SLATEHALL_SetUserType 1");
    EXPECT_TRUE(BoardCallsStartingWith("SLATEHALL_AddStudent").empty());
    EXPECT_FALSE(Holds(TestFolder::Read(config.m_szConfigFile.str()), L"student-pass"));
    EXPECT_FALSE(Holds(logged, L"student-pass"));
}

TEST_F(LoginRoadTest, GivingUpEndsTheProgram)
{
    struct Case {
        const char* name;
        LoginInput input;
        UINT button;  // 0: the login dialog is cancelled
    } cases[] = {
        {"login cancelled", {L"", L"", false}, 0},
        {"instructor selection closed", {L"hanbit-s02", L"student-pass"}, CSelectUserDlg::kCloseButton},
        {"instructor selection cancelled", {L"hanbit-s02", L"student-pass"}, CSelectUserDlg::kCancelButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_schoolUser = CSchoolUser();
        LoginOutcome out;
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            if (auto* login = dynamic_cast<CLoginDlg*>(request.dialog)) {
                if (c.button == 0)
                    login->Button(CLoginDlg::kCancelButton).click();
                else
                    DriveLogin(*login, c.input, out);
                return kStayed;
            }
            if (auto* select = dynamic_cast<CSelectUserDlg*>(request.dialog)) {
                select->List().setCurrentItem(select->List().topLevelItem(0));
                (c.button == CSelectUserDlg::kCloseButton ? select->m_close : select->m_cancel).click();
                return kStayed;
            }
            return IDCANCEL;
        });
        InkvaleRun run(Switches());
        EXPECT_TRUE(inktest::WaitFor([&] { return !run.Running(); }));
        EXPECT_TRUE(run.Context().Config().m_szOwnerId.empty());
    }
}

TEST_F(LoginRoadTest, WithoutAnAccountTheDeviceIdIsUserAndOwner)
{
    LoginOutcome out;
    const LoginInput input{L"", L"", true};
    platform::ScopedModalAnswerer answer(LoginAnswerer(input, out));
    InkvaleRun run(Switches());
    ASSERT_NE(run.Dialog(), nullptr);
    const CClientConfig& config = run.Context().Config();
    EXPECT_FALSE(config.m_szUserId.empty());
    EXPECT_EQ(config.m_szOwnerId.str(), config.m_szUserId.str());
    EXPECT_EQ(Server().Count("620"), 0);
}

// Clicks the side window's local-files button and reads the menu it opens: for each
// entry inside its sub-menus, whether it can be chosen.
std::vector<std::pair<UINT, bool>> LocalFilesMenuAsShown(InkvaleRun& run)
{
    std::vector<std::pair<UINT, bool>> entries;
    CDocShareToolWnd* side = run.Dialog()->BoardView()->ContentPanel()->ToolWnd();
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        look.stop();
        for (QAction* action : menu->actions())
            if (action->menu())
                for (QAction* sub : action->menu()->actions())
                    entries.emplace_back(MenuCommandOf(sub), sub->isEnabled() && action->menu()->isEnabled());
        menu->close();
    });
    look.start();
    // The click runs inside the application's event loop, as in the running program (a
    // program ended earlier in this process leaves the loop ended, and the menu's own
    // loop would then return at once).
    QTimer::singleShot(0, side, [side] {
        side->Button(ID_SIDE_LOCAL_FILES).click();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    EXPECT_FALSE(look.isActive()) << "no menu opened";
    return entries;
}

// Logs in through the real login dialog; whether the local-files menu offers the
// server's folders and whether a recording is offered for upload afterwards.
void ExpectServerRoads(const LoginInput& input, bool offered)
{
    g_schoolUser = CSchoolUser();
    LoginOutcome out;
    platform::ScopedModalAnswerer answer(LoginAnswerer(input, out));
    InkvaleRun run(LoginRoadTest::Switches());
    ASSERT_NE(run.Dialog(), nullptr);
    const CClientConfig& config = run.Context().Config();
    ASSERT_FALSE(config.m_szUserId.empty());
    // The server's content and note folders, under "server" and "local copies".
    EXPECT_EQ(LocalFilesMenuAsShown(run), (std::vector<std::pair<UINT, bool>>{
                                              {32814, offered}, {32815, offered}, {32818, offered}, {32819, offered}}));
    EXPECT_EQ(AfterRecordingStops(config) != AfterRecording::Nothing, offered)
        << "a recording is offered for upload with an account only";
}

TEST_F(LoginRoadTest, WithoutAnAccountNothingIsOfferedOnTheServer)
{
    ExpectServerRoads({L"", L"", true}, false);
}

TEST_F(LoginRoadTest, WithAnAccountTheServerFoldersAreOffered)
{
    ExpectServerRoads({L"hanbit-t01", L"tutor-pass"}, true);
}

TEST_F(LoginRoadTest, AStudentListThatCannotBeReadEndsTheLogin)
{
    // The user query goes through; the student list query after it fails.
    const LoginInput input{L"hanbit-t01", L"tutor-pass"};
    LoginOutcome out;
    const platform::ModalAnswerer login = LoginAnswerer(input, out);
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        const int result = login(request);
        if (dynamic_cast<CLoginDlg*>(request.dialog))
            Server().FailNth("620", 1);
        return result;
    });
    InkvaleRun run(Switches());
    EXPECT_TRUE(inktest::WaitFor([&] { return !run.Running(); }));
    EXPECT_EQ(out.boxes, std::vector<std::wstring>{kStudentInfoFailedText});
}

}  // namespace
