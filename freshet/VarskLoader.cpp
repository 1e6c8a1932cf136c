#include "freshet/VarskLoader.h"

#include <unistd.h>

#include <cwchar>
#include <memory>
#include <optional>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusReply>
#include <QElapsedTimer>

#include "freshet/Freshet.h"
#include "freshet/ProgressDlg.h"
#include "freshet/StringTable.h"
#include "freshet/Timing.h"
#include "platform/Format.h"
#include "platform/Locale.h"
#include "platform/ModuleLog.h"
#include "platform/NamedMutex.h"
#include "platform/ui/ModalService.h"

namespace {

std::wstring W(const QString& text) { return text.toStdWString(); }

// Time of the last call, for the idle end of the service.
QElapsedTimer* g_lastCall = nullptr;

void Touch()
{
    if (g_lastCall)
        g_lastCall->restart();
}

}  // namespace

CVarskLoader::CVarskLoader(QObject* parent) : QObject(parent)
{
    platform::LogWriteln(FALSE, L"FinalConstruct");
    CVarskProgressDlg::ResetOpenDialogs();
    m_param.SetTitle(L"LumoraPlus Updater");
}

CVarskLoader::~CVarskLoader()
{
    for (auto& dialog : m_dialogs)
        delete dialog.data();
    platform::LogWriteln(FALSE, L"FinalRelease");
}

uint CVarskLoader::VersionValue()
{
    unsigned parts[4] = {};
    std::swscanf(kFreshetVersion, L"%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
    return (parts[0] & 0xFF) << 24 | (parts[1] & 0xFF) << 16 | (parts[2] & 0xFF) << 8 | (parts[3] & 0xFF);
}

bool CVarskLoader::CallerAllowed()
{
    Touch();
    if (!calledFromDBus())
        return true;
    const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
    if (uid.isValid() && uid.value() == ::getuid())
        return true;
    platform::LogWriteln(TRUE, L"CVarskLoader : call from another user refused");
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("calls are accepted from the same user only"));
    return false;
}

#define FRESHET_CALLER_CHECK() \
    if (!CallerAllowed())      \
    return

void CVarskLoader::GetValidObject() { FRESHET_CALLER_CHECK(); }

void CVarskLoader::SetPrimaryLangID(short primary)
{
    FRESHET_CALLER_CHECK();
    m_param.SetLangID(static_cast<WORD>(primary));
    const LANGID set = platform::SetThreadUILanguage(m_param.GetLangID());
    if (set != m_param.GetLangID())
        platform::SetThreadLocale(set);
    platform::LogWriteln(FALSE, L"SetPrimaryLangID : primary=%d", static_cast<int>(primary));
}

void CVarskLoader::SetTitle(const QString& title)
{
    FRESHET_CALLER_CHECK();
    m_param.SetTitle(W(title));
    platform::LogWriteln(FALSE, L"SetTitle : title=%s", W(title).c_str());
}

#define FRESHET_TEXT_SETTER(Method, Log)                                   \
    void CVarskLoader::Method(const QString& value)                        \
    {                                                                      \
        FRESHET_CALLER_CHECK();                                            \
        m_param.Method(W(value));                                          \
        platform::LogWriteln(FALSE, Log, W(value).c_str());                \
    }
#define FRESHET_NUMBER_SETTER(Method, Type, CType, Log)                    \
    void CVarskLoader::Method(Type value)                                  \
    {                                                                      \
        FRESHET_CALLER_CHECK();                                            \
        m_param.Method(static_cast<CType>(value));                         \
        platform::LogWriteln(FALSE, Log, static_cast<int>(value));         \
    }

FRESHET_TEXT_SETTER(SetGroup, L"SetGroup : group=%s")
FRESHET_TEXT_SETTER(SetCompanyCode, L"SetCompanyCode : company=%s")
FRESHET_TEXT_SETTER(SetProductID, L"SetProductID : product=%s")
FRESHET_TEXT_SETTER(SetFileName, L"SetFileName : filename=%s")
FRESHET_TEXT_SETTER(SetRegistURL, L"SetRegistURL : url=%s")
FRESHET_TEXT_SETTER(SetUpgradeHost, L"SetUpgradeHost : host=%s")
FRESHET_TEXT_SETTER(SetDNSHost, L"SetDNSHost : host=%s")
FRESHET_TEXT_SETTER(SetDNSCode, L"SetDNSCode : code=%s")
FRESHET_TEXT_SETTER(SetUserID, L"SetUserID : id=%s")
FRESHET_TEXT_SETTER(SetAlias, L"SetAlias : alias=%s")
FRESHET_TEXT_SETTER(SetMeeterID, L"SetMeeterID : id=%s")
FRESHET_TEXT_SETTER(SetRoomName, L"SetRoomName : name=%s")
FRESHET_NUMBER_SETTER(SetMSPort, ushort, WORD, L"SetMSPort : port=%d")
FRESHET_NUMBER_SETTER(SetFSPort, ushort, WORD, L"SetFSPort : port=%d")
FRESHET_NUMBER_SETTER(SetWSPort, ushort, WORD, L"SetWSPort : port=%d")
FRESHET_NUMBER_SETTER(SetUpPort, ushort, WORD, L"SetUpPort : port=%d")
FRESHET_NUMBER_SETTER(SetMaxUser, ushort, WORD, L"SetMaxUser : max=%d")
FRESHET_NUMBER_SETTER(SetUserType, ushort, WORD, L"SetUserType : type=%d")
FRESHET_NUMBER_SETTER(SetProductType, ushort, WORD, L"SetProductType : type=%d")
FRESHET_NUMBER_SETTER(SetTimeOut, uint, DWORD, L"SetTimeOut : time=%d")
FRESHET_NUMBER_SETTER(SetRunType, uint, DWORD, L"SetRunType : type=%d")
FRESHET_NUMBER_SETTER(SetQueryType, uint, DWORD, L"SetQueryType : type=%d")

uint CVarskLoader::GetCurVer()
{
    if (!CallerAllowed())
        return 0;
    Q_EMIT OnFinalUpdater();
    return VersionValue();
}

void CVarskLoader::ShowBox(const std::wstring& text)
{
    // Shown after the call is answered: a box waits for its person, the caller does not.
    // The service stays while it is open.
    ++m_boxes;
    QTimer::singleShot(0, this, [this, text] {
        Box(text, MB_ICONSTOP);
        --m_boxes;
        Touch();
    });
}

int CVarskLoader::Box(const std::wstring& text, UINT style)
{
    return platform::MessageBox(nullptr, text, m_param.GetWindowTitle(), style);
}

bool CVarskLoader::ProductRunning()
{
    // Without the folder of the locks no lock can be seen: "not running" would be a guess,
    // and an update could replace the files of a product that runs. Said, and not run.
    if (const std::wstring why = platform::NamedMutexFolderProblem(); !why.empty()) {
        platform::LogWriteln(FALSE, L"CVarskLoader::ProductRunning => no lock can be seen: %s", why.c_str());
        ShowBox(L"Whether the program is running cannot be seen, so nothing is started. " + why);
        return true;
    }
    // The product's own lock and the lock the main program takes at its start.
    if (!platform::NamedMutexExists(kProductMutexName) && !platform::NamedMutexExists(kMainProgramMutexName))
        return false;
    ShowBox(platform::FormatW(FreshetString(213).c_str(), m_param.GetTitle()));
    return true;
}

int CVarskLoader::RunDialog(const wchar_t* name, DialogKind kind)
{
    platform::LogWriteln(FALSE, L">>>>>> RunEx : %s", name);
    if (ProductRunning())
        return 1;
    if (!DialogFree(kind)) {
        ShowBox(FreshetString(211));
        return 1;
    }
    // The run's dialog opens at once and goes through the gate first: an update cut short
    // is finished before the run starts, one under way is waited for beside the dialog
    // (it says so, and can be cancelled), and over a damaged install the update runs
    // (asked first for a setup). Its boxes belong to the dialog, and the call is answered
    // at once, within the caller's time-out.
    return OpenDialog(kind, kind == UPDATE || kind == JUST_UPDATE ? DamagedInstall::GoForward : DamagedInstall::Ask);
}

bool CVarskLoader::DialogFree(DialogKind kind) const
{
    return !m_startWait && CVarskProgressDlg::OpenDialogs() == 0 && (!m_dialogs[kind] || m_dialogs[kind]->Ended());
}

bool CVarskLoader::Busy() const { return m_startWait || m_boxes > 0 || CVarskProgressDlg::OpenDialogs() != 0; }

int CVarskLoader::OpenDialog(DialogKind kind, std::optional<DamagedInstall> gate)
{
    if (kind == SETUP || kind == SETUP_EX)
        platform::LogWriteln(FALSE, L"CreateSetupDlg");
    CVarskProgressDlg* dialog = nullptr;
    switch (kind) {
    case UPDATE: dialog = new CVarskUpdaterDlg(&m_param); break;
    case SETUP: dialog = new CVarskSetupDlg(&m_param); break;
    case SETUP_EX: dialog = new CVarskSetupExDlg(&m_param); break;
    case JUST_UPDATE: dialog = new CVarskJustUpdaterDlg(&m_param); break;
    }
    m_dialogs[kind] = dialog;
    if (gate)
        dialog->GateFirst(*gate);
    dialog->CreateModeless();
    return 0;
}

int CVarskLoader::Only_Run()
{
    platform::LogWriteln(FALSE, L"CVarskLoader::Only_Run");
    if (ProductRunning())
        return 1;
    if (m_startWait || !DialogFree(UPDATE)) {
        ShowBox(FreshetString(211));
        return 1;
    }
    // The same gate as every start: the product never starts during an update or over
    // an install that is not whole; over a damaged one the person may start the update.
    // The call is answered first, within the caller's time-out; the gate (its boxes) and
    // the start's round trip follow beside the bus, and while an update of the install is
    // under way a dialog says so, with its cancel button, until that update has ended.
    m_startWait = new QTimer(this);
    m_startWait->setSingleShot(true);
    QObject::connect(m_startWait, &QTimer::timeout, this, [this] {
        m_startWait->deleteLater();
        m_startWait = nullptr;
        Touch();
        std::optional<InstallCheck> check = TryGateInstall(
            m_param, DamagedInstall::Ask, [this](const std::wstring& text, UINT style) { return Box(text, style); }, true);
        if (check) {
            StartChecked(std::move(*check));
            return;
        }
        auto* wait = new CVarskUpdaterDlg(&m_param);
        m_dialogs[UPDATE] = wait;
        wait->GateOnly(DamagedInstall::Ask, [this](InstallCheck answer) {
            // After the dialog has ended: the update dialog may open then.
            auto held = std::make_shared<InstallCheck>(std::move(answer));
            QTimer::singleShot(0, this, [this, held] { StartChecked(std::move(*held)); });
        });
        wait->CreateModeless();
    });
    m_startWait->start(0);
    return 0;
}

void CVarskLoader::StartChecked(InstallCheck check)
{
    if (check.gate == InstallGate::Stop)
        return;
    if (check.gate == InstallGate::Update) {
        check.lock.reset();
        if (!DialogFree(UPDATE)) {
            ShowBox(FreshetString(211));
            return;
        }
        OpenDialog(UPDATE);
        return;
    }
    // The lock is held until the product has started.
    std::string why;
    const bool started = RunProduct(nullptr, m_param, check.lock.get(), why);
    check.lock.reset();
    if (!started)
        TellNotStarted([this](const std::wstring& text, UINT style) { return Box(text, style); }, L"CVarskLoader", why);
}

int CVarskLoader::RunEx(const QString& option)
{
    if (!CallerAllowed())
        return 1;
    m_param.SetOption(W(option));
    platform::LogWriteln(FALSE, L">>>>>> RunEx : option=%s", W(option).c_str());
    bool enabled = false;
    WORD type = 0, port = 0;
    std::wstring host, user, password;
    const int result = CComeExeWareUtil::GetProxySettings(enabled, type, host, port, user, password) ? 0 : 1;
    if (result == 0)
        m_param.SetProxy(enabled ? TRUE : FALSE, type, host, port, user, password);
    switch (m_param.GetRunType()) {
    case 0: return RunDialog(L"Setup_Update_Run", UPDATE);
    case 1: return RunDialog(L"Once_Setup_Run", SETUP);
    case 2: return Only_Run();
    case 3: return RunDialog(L"Setup_Ex_Run", SETUP_EX);
    case 4: return RunDialog(L"Just_Update", JUST_UPDATE);
    default: return result;
    }
}

int RunLoaderService()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        platform::LogWriteln(TRUE, L"RunLoaderService : no session bus");
        return 1;
    }
    CVarskLoader loader;
    if (!bus.registerObject(QString::fromLatin1(kLoaderPath), &loader,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService(QString::fromLatin1(kLoaderService))) {
        platform::LogWriteln(TRUE, L"RunLoaderService : %s", bus.lastError().message().toStdWString().c_str());
        return 1;
    }
    // The service ends after it has been idle: no dialog open and no call for a while.
    QElapsedTimer lastCall;
    lastCall.start();
    g_lastCall = &lastCall;
    QTimer idle;
    const qint64 idleMs = GetFreshetTiming().loaderIdleMs;
    QObject::connect(&idle, &QTimer::timeout, [&] {
        if (!loader.Busy() && lastCall.elapsed() >= idleMs)
            QCoreApplication::quit();
    });
    idle.start(1000);
    const int code = QCoreApplication::exec();
    g_lastCall = nullptr;
    bus.unregisterService(QString::fromLatin1(kLoaderService));
    return code;
}
