#pragma once
// The document control over LibreOffice. LibreOffice cannot draw inside another
// program's window, so the document opens in LibreOffice's own window, which follows
// the host dialog's visibility and place; the control's window inside the dialog only
// names the document. It opens and saves what LibreOffice reads and writes (the older
// HWP format it reads but cannot write back).
//
// LibreOffice is driven over UNO by the helper "sheetwell-office.py" from the program
// folder (run by Debian's /usr/bin/python3 with python3-uno), started at the first open
// with a profile folder of its own. Without a display LibreOffice runs headless: the
// document is opened and saved, but no window appears. The program is "soffice" unless
// VARSK_SOFFICE names another one.
#include <QProcess>

#include <memory>
#include <set>

#include "hwp/sheetwell/IHwpDocControl.h"
#include "platform/HeldFolder.h"

class QLabel;

// Whether a person can see the documents the control opens: always without a display
// (nobody looks; they are opened and saved headless), at a display only where
// LibreOffice can open windows of its own.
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
    // Sends one command line and waits for its "1" or "0".
    bool Command(const QString& line, int timeoutMs);
    bool Allowed(const std::wstring& path, int access) const;

    QLabel* m_window = nullptr;
    FILEPATHCHECKPROC m_check = nullptr;
    QString m_soffice;
    QString m_helper;
    std::unique_ptr<QProcess> m_office;
    qint64 m_officeGroup = 0;
    std::unique_ptr<platform::HeldFolder> m_profile;
    std::wstring m_path;
    bool m_open = false;
    std::set<QString> m_toolbars;  // LibreOffice resource names shown with every document
};
