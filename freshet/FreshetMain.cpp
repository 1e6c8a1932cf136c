#include <QCoreApplication>
#include <QGuiApplication>

#include "freshet/AtlGdip.h"
#include "freshet/Freshet.h"
#include "freshet/MngrSocket.h"
#include "freshet/MoveJournal.h"
#include "freshet/ProgressDlg.h"
#include "freshet/SecondStage.h"
#include "freshet/InstallNotice.h"
#include "freshet/StringTable.h"
#include "freshet/Timing.h"
#include "freshet/UnzipMove.h"
#include "freshet/VarskLoader.h"
#include "platform/ModuleLog.h"
#include "platform/NamedMutex.h"
#include "platform/PathText.h"
#include "platform/ui/ModalService.h"

namespace {

using UseConsoleFn = void (*)(BOOL, short, short);

bool StartsWithNoCase(const std::wstring& text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() && platform::EqualNoCase(std::wstring_view(text).substr(0, prefix.size()), prefix);
}

// The switches with which an installation registers or removes the loader service.
bool IsRegistrationSwitch(const std::wstring& text)
{
    for (const wchar_t* name : {L"RegServer", L"UnregServer", L"RegServerPerUser", L"UnregServerPerUser"}) {
        for (const wchar_t* lead : {L"/", L"-"}) {
            if (platform::EqualNoCase(text, std::wstring(lead) + name))
                return true;
        }
    }
    return false;
}

}  // namespace

int FreshetMain(const std::wstring& commandLine, int /*showState*/)
{
    if (const auto useConsole = reinterpret_cast<UseConsoleFn>(platform::LoggerExport("Logger_UseConsole")))
        useConsole(TRUE, 200, 5000);
    // The skin is loaded where windows can be shown (not in the second stage).
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui)
        FreshetSkinSetUp();
    InitNetwork();

    int code = 0;
    const std::wstring& text = commandLine;
    // A run downloads, unpacks and starts programs from the person's own folders: where
    // there are none that no other account can change (no HOME, a HOME of another
    // account), it does not start, says why, and ends with exit code 1. The second stage
    // uses only what its first stage handed it.
    const bool ownFolders = text.empty() || StartsWithNoCase(text, L"/CopyFile") || IsRegistrationSwitch(text);
    if (const std::wstring problem = ownFolders ? std::wstring() : platform::OwnFoldersProblem(); !problem.empty()) {
        platform::LogWriteln(FALSE, L"FreshetMain => %s %s", FreshetString(231, kLogLanguage).c_str(),
                             problem.c_str());
        platform::MessageBox(nullptr, FreshetString(231) + L"\n" + problem, L"Freshet", MB_ICONSTOP);
        code = 1;
    } else if (text.empty()) {
        // nothing to do
    } else if (StartsWithNoCase(text, L"/Loader")) {
        code = RunLoader();
    } else if (StartsWithNoCase(text, L"/Proxy")) {
        CComeExeWareUtil component;
        if (component.Create())
            component.ShowProxySettings();
    } else if (StartsWithNoCase(text, L"/CopyFile")) {
        // The first stage waits for this run and reads its exit code, and the reason a run
        // that did not install gives.
        CMoveJournal::ArmStepSeam();
        CUnzipMove move;
        move.SetUpdateWait(GetFreshetTiming().updateWaitMs);
        code = move.ExitCode(move.Run(text.substr(9).c_str()));
        if (code != 0 && !move.Why().empty())
            SecondStageSays(move.Why());
        CMoveJournal::AtExitSeam();
    } else if (text.find(kLaunchScheme) != std::wstring::npos) {
        code = RunLaunchUri(text, L"");
    } else if (text.find(L".varsk") != std::wstring::npos) {
        const std::wstring uri = ReadLaunchFile(text);
        if (!uri.empty())
            code = RunLaunchUri(uri, text);
    } else if (IsRegistrationSwitch(text)) {
        // The session bus starts the service from its .service file, which the
        // installation puts in place: there is nothing to register here.
    } else {
        code = RunLoaderService();
    }

    ReleaseNetwork();
    if (gui)
        FreshetSkinRelease();
    return code;
}
