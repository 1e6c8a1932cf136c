#pragma once
// A small popup that performs one operation on a file server through the file-sharing
// kit and shows its progress: it opens a kit session, starts the operation, follows
// the progress events on a bar and ends itself when the kit reports the operation
// done. The board library and the writing board both use it, each with its own file
// server and its own layout rows (the popup's size and skin, the message's place).
// Modal use: DoModal gives IDOK on success, IDCANCEL on failure. Modeless use:
// Create, hide, and pump messages until m_nResult >= 0.
//
// The dialog always ends: a kit object that cannot be created, a session that does
// not open within kSessionTimeout (SessionWait), or an operation refused at its
// start end it as a failure.
#include <chrono>
#include <optional>
#include <string>

#include "common/filetransfer/FileTransferAgent.h"
#include "kits/ftpclient/FtpClient.h"
#include "uikit/CommonPopup.h"
#include "uikit/StaticColorEx.h"

class QProgressBar;

// Posted by the dialog to itself: the percent done in lParam; the end (lParam 0
// success, 1 failure).
constexpr UINT UM_TRANSFER_PROGRESS = WM_USER + 1011;
constexpr UINT UM_TRANSFER_DONE = WM_USER + 1012;

// The file server a dialog talks to.
struct TransferServer {
    std::wstring address;
    int port = 0;
};

// The caller's layout rows: the popup (size, background, caption colours) and the
// message text's place in it.
struct TransferLayout {
    int dialogRow;
    int messageRow;
};

// Lays out a transfer popup from the caller's layout rows: its size, caption colours
// and title, and the message line (left-aligned, wrapped, dark grey on light grey,
// skin font 0) with the control id 0xFFFF.
void LayOutTransferPopup(CCommonPopup& popup, CStaticColorEx& text, TransferLayout layout, const std::wstring& title,
                         const std::wstring& message);

class CDlgFileTransfer : public CCommonPopup, public CFileTransferAgent {
public:
    enum { IDD = 1070 };
    static constexpr UINT kProgressId = 1035;
    static constexpr std::chrono::seconds kSessionTimeout = SessionWait::kTimeout;

    // Operation kinds and their arguments.
    enum Operation : int {
        kUpload = 0,        // local file, server folder
        kDownload = 1,      // server file, local folder
        kDeleteFile = 2,    // server file
        kRenameFile = 3,    // old server path, new server path
        kCreateFolder = 4,  // server folder
        kDeleteFolder = 5,  // server folder
    };

    CDlgFileTransfer(QWidget* parent, int operation, const wchar_t* first, const wchar_t* second,
                     const wchar_t* caption, const wchar_t* message, TransferServer server, TransferLayout layout);
    ~CDlgFileTransfer() override;

    int m_nResult = -1;  // -1 running, 0 succeeded, 1 failed
    int m_nCode = -1;    // the kit's code of the operation's done event; -1 before one came
    // An upload that replaces the server file of its name fetched with this stamp
    // (the kit's UploadReplacing; a size of -1: whatever the server holds there when the
    // upload begins, for a file of the caller's own folder); set before the dialog runs. Without it an upload
    // takes only a free name.
    std::optional<kits::FtpStamp> m_replacing;
    // The stamp the server named for the file a download fetched or an upload stored.
    std::optional<kits::FtpStamp> m_stamp;
    int m_nOperation;
    std::wstring m_sArg1;
    std::wstring m_sArg2;
    std::wstring m_sCaption;
    std::wstring m_sMessage;

    int ProgressPos() const;

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTransferEvent(int dispId, const kits::FileClientArgs& args) override;

private:
    void StartOperation();
    void Finish(int result);

    TransferServer m_server;
    TransferLayout m_layout;
    CStaticColorEx m_staticMessage;
    QProgressBar* m_progress = nullptr;
    SessionWait m_sessionWait;
    bool m_finished = false;
};
