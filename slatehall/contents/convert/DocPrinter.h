#pragma once
// The board's side of the virtual image printer: a hidden child window of the
// conversion dialog that makes sure the printer is installed (running its installer
// when not), writes the printer's output settings and makes it the default printer for
// one conversion, giving the user's default printer back afterwards. The spooler and
// the printer are our stand-ins (PrintSpooler.h).
#include <QWidget>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "platform/ui/Window.h"

class CDocPrinter : public QWidget, public platform::MessageWindow {
public:
    // `dialog`: the conversion dialog, which shows the printer's message boxes.
    CDocPrinter(QWidget* parent, HWND dialog);
    ~CDocPrinter() override;

    // On the conversion worker: makes the printer ready and the default printer.
    // `title` gets the target title the settings held before. `cancelled` ends the
    // wait for the installer (the dialog is gone).
    BOOL PrintToImages(std::wstring& title, const std::function<bool()>& cancelled = {});
    // 0 ready, 1 installer started, -1 failure.
    int EnsureInstalled();
    BOOL RunInstaller(const std::wstring& installer);
    BOOL PrepareOutput();
    BOOL ReadSettings(std::wstring& title, std::wstring& outputFolder);
    // The printer's output settings: its target title and output folder (any thread).
    static BOOL WriteSettings();
    BOOL RestoreDefaultPrinter(const std::wstring& printer);

    // The default printer saved at the swap ("" when none happened); taken once.
    std::wstring TakeSavedDefaultPrinter();
    int InstallState() const { return m_installState; }

    // The install marker: "<all-users data>/VarskActMask/BoardConfig.ini".
    static std::wstring InstallMarker();
    // The installer: "<program folder>/files/imgprt".
    static std::wstring InstallerPath();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id);

private:
    HWND m_dialog;
    std::atomic<int> m_installState{0};
    std::atomic<pid_t> m_installer{-1};
    std::mutex m_mutex;
    std::wstring m_savedDefault;
    std::wstring m_savedTitle;
};

// The output folder the settings name by default: "<all-users data>/LumoraPlusTemp".
std::wstring DefaultPrinterOutputFolder();
