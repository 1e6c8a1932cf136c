#pragma once
// The document control over LibreOffice. LibreOffice cannot draw inside another
// program's window, so the document opens in LibreOffice's own window, which follows
// the host dialog's visibility and place; the control's window inside the dialog only
// names the document. It opens and saves what LibreOffice reads and writes (the older
// HWP format it reads but cannot write back).
//
// LibreOffice is driven over UNO by the helper "sheetwell-office.py" from the program
// folder (run by Debian's /usr/bin/python3 with python3-uno), started at the first open
// with a folder of its own (its profile, the copies of the documents it works on). The
// helper and LibreOffice run in LibreOffice's box (kits/docrender/OfficeBox.h): they read
// only that folder and the system's, reach no network and no display, and end with the
// caller's process however it ends. LibreOffice runs headless: the document is opened
// and saved (its copy, put back in its place), but no window appears. The program is
// "soffice" unless VARSK_SOFFICE names another one.
#include <QByteArray>

#include <filesystem>
#include <memory>
#include <set>

#include "hwp/sheetwell/IHwpDocControl.h"
#include "kits/docrender/BoundedRun.h"
#include "platform/HeldFolder.h"

class QLabel;

// Whether a person can see the documents the control opens: without a display (nobody
// looks; they are opened and saved headless), never at one (the boxed LibreOffice has no
// window there).
bool LibreOfficeShowsDocuments();

class LibreOfficeHwpControl : public IHwpDocControl {
public:
    LibreOfficeHwpControl();
    ~LibreOfficeHwpControl() override;

    bool Create(QWidget* host, const QString& windowName) override;
    QWidget* Window() override;
    void RegisterFilePathCheck(const wchar_t* name, FILEPATHCHECKPROC proc) override;
    void ShowToolBar(int show) override;
    bool Open(const std::wstring& path, const std::wstring& format, const std::wstring& options) override;
    bool Save(int mode) override;
    void Clear(int mode) override;
    void SetToolBar(int id, const std::wstring& name) override;
    void HostVisible(bool visible) override;
    void HostMoved(const QRect& screen) override;

private:
    bool StartOffice();
    void StopOffice();
    // The helper's next line (without its end), waited for up to `timeoutMs`; empty when
    // none came.
    QByteArray ReadLine(int timeoutMs);
    // Sends one command line and waits for its "1" or "0".
    bool Command(const QString& line, int timeoutMs);
    bool Allowed(const std::wstring& path, int access) const;

    QLabel* m_window = nullptr;
    FILEPATHCHECKPROC m_check = nullptr;
    QString m_soffice;
    QString m_helper;
    docrender::KeptProgram m_office;  // the helper's group in its box
    QByteArray m_read;                 // what the helper wrote that is not a line yet
    std::unique_ptr<platform::HeldFolder> m_folder;
    std::filesystem::path m_copy;  // the copy of the open document LibreOffice works on
    std::wstring m_path;
    bool m_open = false;
    std::set<QString> m_toolbars;  // LibreOffice resource names shown with every document
};
