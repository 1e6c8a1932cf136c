#include "slatehall/contents/convert/DocPrinter.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "slatehall/contents/convert/ConvObj.h"
#include "slatehall/contents/convert/PrintSpooler.h"

namespace {

namespace fs = std::filesystem;

constexpr UINT_PTR kInstallTimer = 1;
// Sent by the worker: start the installer's timer on the window's own thread.
constexpr UINT kStartInstallTimer = 0x0400 + 1952;

bool CreateFolders(const std::wstring& folder)
{
    std::error_code ec;
    platform::CreateFolderChain(platform::ToUtf8(folder));
    return fs::is_directory(fs::path(platform::ToUtf8(folder)), ec);
}

// An installer that never ends would keep the dialog in its install state for good:
// it is given this long (VARSK_PRINTER_INSTALL_TIMEOUT_MS, default 2 minutes).
std::chrono::milliseconds InstallTimeout()
{
    if (const char* v = std::getenv("VARSK_PRINTER_INSTALL_TIMEOUT_MS"); v && std::atoll(v) > 0)
        return std::chrono::milliseconds(std::atoll(v));
    return std::chrono::minutes(2);
}

}  // namespace

std::wstring DefaultPrinterOutputFolder()
{
    return platform::FormatW(L"%s/LumoraPlusTemp", platform::SpecialFolderW(platform::Folder::CommonAppData).c_str());
}

CDocPrinter::CDocPrinter(QWidget* parent, HWND dialog) : QWidget(parent), MessageWindow(this), m_dialog(dialog)
{
    hide();
}

CDocPrinter::~CDocPrinter()
{
    const pid_t installer = m_installer.exchange(-1);
    ReapProgram(installer);
}

std::wstring CDocPrinter::InstallMarker()
{
    return platform::FormatW(L"%s/VarskActMask/%s", platform::SpecialFolderW(platform::Folder::CommonAppData).c_str(),
                             L"BoardConfig.ini");
}

std::wstring CDocPrinter::InstallerPath()
{
    return platform::FormatW(L"%s%s", (platform::SpecialFolderW(platform::Folder::Program) + L"/").c_str(),
                             L"files/imgprt");
}

BOOL CDocPrinter::PrintToImages(std::wstring& title, const std::function<bool()>& cancelled)
{
    m_installState = 1;
    const int installed = EnsureInstalled();
    if (installed == -1)
        return FALSE;
    if (installed == 1) {
        const auto deadline = std::chrono::steady_clock::now() + InstallTimeout();
        while (m_installState == 1) {
            if (std::chrono::steady_clock::now() >= deadline || (cancelled && cancelled())) {
                const pid_t installer = m_installer.exchange(-1);
                if (installer > 0) {
                    kill(installer, SIGKILL);
                    ReapProgram(installer);
                }
                m_installState = -1;  // the timer stops itself once the installer is gone
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (m_installState == -1)
            return FALSE;
    }
    if (!PrepareOutput())
        return FALSE;
    {
        std::lock_guard lock(m_mutex);
        title = m_savedTitle;
    }
    const std::wstring previous = printstandin::GetDefaultPrinter();
    if (printstandin::SetDefaultPrinter(printstandin::kVirtualPrinter)) {
        std::lock_guard lock(m_mutex);
        m_savedDefault = previous.substr(0, 259);
        return TRUE;
    }
    ShowWorkerMessage(m_dialog, 1024, 0x40040);
    return FALSE;
}

int CDocPrinter::EnsureInstalled()
{
    const int marker = static_cast<int>(platform::GetPrivateProfileIntW(L"VirtualPrint", L"Installed", 0,
                                                                          InstallMarker().c_str()));
    if (printstandin::PrinterExists(printstandin::kVirtualPrinter) && marker == 1) {
        m_installState = 0;
        return 0;
    }
    if (!RunInstaller(InstallerPath())) {
        m_installState = -1;
        return -1;
    }
    SendFromWorker(GetSafeHwnd(), kStartInstallTimer, 1, 0);
    return 1;
}

BOOL CDocPrinter::RunInstaller(const std::wstring& installer)
{
    pid_t pid = -1;
    if (!RunHidden(installer, L"/VERYSILENT /DISABLEPOPS", &pid))
        return FALSE;
    m_installer = pid;
    return TRUE;
}

void CDocPrinter::OnTimer(UINT_PTR id)
{
    if (id != kInstallTimer)
        return;
    const pid_t installer = m_installer;
    if (installer <= 0) {
        platform::KillTimer(GetSafeHwnd(), kInstallTimer);
        return;
    }
    int status = 0;
    const pid_t r = waitpid(installer, &status, WNOHANG);
    if (r == 0)
        return;  // still running
    m_installer = -1;
    platform::KillTimer(GetSafeHwnd(), kInstallTimer);
    // Any end of the installer ends the wait; what counts is whether the printer is
    // there now (an installer that failed leaves none).
    if (printstandin::PrinterExists(printstandin::kVirtualPrinter)) {
        CreateFolders(platform::SpecialFolderW(platform::Folder::CommonAppData) + L"/VarskActMask");
        platform::WritePrivateProfileStringW(L"VirtualPrint", L"Installed", L"1", InstallMarker().c_str());
        m_installState = 0;
    } else {
        m_installState = -1;
    }
}

LRESULT CDocPrinter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER: OnTimer(wParam); return 0;
    case kStartInstallTimer:
        if (wParam)
            platform::SetTimer(GetSafeHwnd(), kInstallTimer, 1000);
        else
            platform::KillTimer(GetSafeHwnd(), kInstallTimer);
        return 1;
    default: return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

BOOL CDocPrinter::ReadSettings(std::wstring& title, std::wstring& outputFolder)
{
    const auto key = platform::RegistryKey::Open(platform::RegistryHive::LocalMachine, printstandin::kPrinterSettingsKey);
    if (!key)
        return FALSE;
    const auto savedTitle = key->ReadString(L"TagWndTitle");
    if (!savedTitle)
        return FALSE;
    title = *savedTitle;
    {
        std::lock_guard lock(m_mutex);
        m_savedTitle = title;
    }
    const auto transMode = key->ReadString(L"TransMode");
    if (!transMode || *transMode != L"1")
        return FALSE;
    const auto folder = key->ReadString(L"OutputFolder");
    if (!folder)
        return FALSE;
    outputFolder = *folder;
    CreateFolders(outputFolder);
    return TRUE;
}

BOOL CDocPrinter::WriteSettings()
{
    // The settings store has one view, so the table is written once (the 32-bit and
    // 64-bit registry views of the original are the same place here).
    const std::wstring folder = DefaultPrinterOutputFolder();
    CreateFolders(folder);
    const std::pair<const wchar_t*, std::wstring> values[] = {
        {L"JPEGQuality", L"70"},   {L"OutputFolder", folder}, {L"OutputFormat", L"JPG"},
        {L"ResizingMode", L"0"},   {L"ResizingRate", L"33"},  {L"RunTimes", L"9"},
        {L"TagWndMsgID", L"32768"}, {L"TagWndTitle", kConverterTitle}, {L"TransMode", L"1"},
    };
    for (const auto& [name, value] : values)
        if (!platform::RegistryKey::WriteString(platform::RegistryHive::LocalMachine, printstandin::kPrinterSettingsKey,
                                                name, value))
            return FALSE;
    return TRUE;
}

BOOL CDocPrinter::PrepareOutput()
{
    std::wstring title;
    std::wstring folder;
    const BOOL read = ReadSettings(title, folder);
    WriteSettings();
    CreateFolders(read ? folder : DefaultPrinterOutputFolder());
    return TRUE;
}

BOOL CDocPrinter::RestoreDefaultPrinter(const std::wstring& printer)
{
    if (printer.empty())
        return FALSE;
    return printstandin::SetDefaultPrinter(printer) ? TRUE : FALSE;
}

std::wstring CDocPrinter::TakeSavedDefaultPrinter()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_savedDefault, std::wstring());
}
