#pragma once
// The loader object on the user's session bus: bus name "Freshet.VarskLoader", object
// "/Freshet/VarskLoader", interface "Freshet.IVarskLoader" with the setters, GetCurVer,
// RunEx and the signal OnFinalUpdater. A page (or its helper) sets the launch values one
// by one and calls RunEx, which runs one of five run modes, showing a progress dialog
// without owner inside this process. Every run mode goes through the install gate of
// Freshet.h first (an update cut short finished, one under way waited for, nothing run
// over an install that is not whole), after the call is answered: a run with a dialog
// in its dialog, the start-only run beside the bus. Calls from another user are refused.
#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

#include "freshet/Freshet.h"

#include "freshet/Param.h"
#include "freshet/ProgressDlg.h"

inline constexpr const char* kLoaderService = "Freshet.VarskLoader";
inline constexpr const char* kLoaderPath = "/Freshet/VarskLoader";
inline constexpr const char* kLoaderInterface = "Freshet.IVarskLoader";

class CVarskLoader : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Freshet.IVarskLoader")

public:
    explicit CVarskLoader(QObject* parent = nullptr);
    ~CVarskLoader() override;

    CParam& Param() { return m_param; }
    // A dialog is open, or a start waits for an update under way.
    bool Busy() const;
    // The version of the updater as one number: major << 24 | minor << 16 | build << 8 | revision.
    static uint VersionValue();

public Q_SLOTS:
    void GetValidObject();
    void SetPrimaryLangID(short primary);
    void SetTitle(const QString& title);
    void SetGroup(const QString& group);
    void SetCompanyCode(const QString& company);
    void SetProductID(const QString& product);
    void SetFileName(const QString& filename);
    void SetRegistURL(const QString& url);
    void SetUpgradeHost(const QString& host);
    void SetDNSHost(const QString& host);
    void SetDNSCode(const QString& code);
    void SetMSPort(ushort port);
    void SetFSPort(ushort port);
    void SetWSPort(ushort port);
    void SetUpPort(ushort port);
    void SetUserID(const QString& id);
    void SetAlias(const QString& alias);
    void SetMeeterID(const QString& id);
    void SetRoomName(const QString& name);
    void SetMaxUser(ushort max);
    void SetUserType(ushort type);
    void SetProductType(ushort type);
    void SetTimeOut(uint time);
    uint GetCurVer();
    int RunEx(const QString& option);
    void SetRunType(uint type);
    void SetQueryType(uint type);

Q_SIGNALS:
    void OnFinalUpdater();

private:
    enum DialogKind { UPDATE = 0, SETUP = 1, SETUP_EX = 2, JUST_UPDATE = 3 };
    bool CallerAllowed();
    bool ProductRunning();
    int RunDialog(const wchar_t* name, DialogKind kind);
    // No progress dialog is open, and this object's dialog of `kind` has ended.
    bool DialogFree(DialogKind kind) const;
    // Creates the dialog of `kind` without owner and shows it; 0. With `gate` it waits
    // for the install gate first.
    int OpenDialog(DialogKind kind, std::optional<DamagedInstall> gate = std::nullopt);
    int Only_Run();
    // The start-only run once the gate has answered.
    void StartChecked(InstallCheck check);
    // Box 'text' with the stop icon, once the call that asks for it is answered.
    void ShowBox(const std::wstring& text);
    // Boxes asked for and not yet answered by the person.
    int m_boxes = 0;
    int Box(const std::wstring& text, UINT style);

    CParam m_param;
    QPointer<CVarskProgressDlg> m_dialogs[4];
    // A start-only run that has answered its call and not yet started (the gate's wait,
    // the lookup).
    QTimer* m_startWait = nullptr;
};

// Registers the object on the session bus and runs until it has been idle (no dialog
// and no call) for the settings' LoaderIdleMs. The process exit code.
int RunLoaderService();
