// The batch exports: the progress dialog run modally on the calling thread.
#include <QApplication>

#include "ftp/ferrylink/FTPClientDlg.h"
#include "ftp/ferrylink/Ferrylink.h"
#include "platform/ui/Window.h"

namespace {

std::wstring Text(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

int RunBatch(int kind, const wchar_t* host, int port, const CStringArray& files, const wchar_t* folder,
             const wchar_t* caption, const wchar_t* label, HWND parent)
{
    // The dialog needs the widget application of the calling thread.
    if (!host || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 0;
    CFTPClientDlg dialog(host, port, kind, Text(caption), Text(label), platform::FromHandle(parent));
    dialog.m_files.assign(files.begin(), files.end());
    dialog.m_strFolder = Text(folder);
    return dialog.DoModal() == IDCANCEL ? 0 : 1;
}

}  // namespace

int Ferrylink_DownloadEx(const wchar_t* host, int port, CStringArray& files, const wchar_t* localFolder,
                         const wchar_t* caption, const wchar_t* label, HWND parent)
{
    return RunBatch(CFTPClientDlg::kDownload, host, port, files, localFolder, caption, label, parent);
}

int Ferrylink_UploadEx(const wchar_t* host, int port, CStringArray& files, const wchar_t* serverFolder,
                       const wchar_t* caption, const wchar_t* label, HWND parent)
{
    return RunBatch(CFTPClientDlg::kUpload, host, port, files, serverFolder, caption, label, parent);
}
