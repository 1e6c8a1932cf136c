#pragma once
// Puts right, in one file-server session of its own, the hand-ins of this user and server
// that were cut (a killed program, a dropped link), then what a swap cut on any computer
// left set aside in the user's hand-in folder: the start of the writing board runs it, so
// that a cut hand-in is never left hidden until the next list, draft or hand-in, nor, from
// another computer, until that essay is handed in again. A server that does not answer
// ends it at once; a record stays for the next session.
#include <QEventLoop>

#include "common/filetransfer/DlgFileTransfer.h"
#include "common/filetransfer/FileTransferAgent.h"
#include "quillpad/HandInJournal.h"
#include "uikit/CommonPopup.h"
#include "uikit/StaticColorEx.h"

class CHandInRepairDlg : public CCommonPopup, public CFileTransferAgent {
public:
    enum { IDD = 1071 };

    CHandInRepairDlg(QWidget* parent, TransferServer server, TransferLayout layout);
    ~CHandInRepairDlg() override;

    // True when every cut hand-in was put right.
    bool Run();
    // The same work without a window to be seen: for a start with no cut hand-in on
    // record here, where only the look over the user's hand-in folder is left to do (one
    // listing, and nothing to say; what fails is logged). The box shows only when the
    // server is slow to answer (past a second). Returns when it ends, as Run does, so
    // that the board starts on a folder put right.
    bool RunUnseen();

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTransferEvent(int dispId, const kits::FileClientArgs& args) override;

private:
    void Finish(bool ok);

    TransferServer m_server;
    TransferLayout m_layout;
    CStaticColorEx m_message;
    SessionWait m_sessionWait;
    CutHandInRepair m_repair{*this};
    bool m_ended = false;
    bool m_ok = false;
    QEventLoop* m_unseen = nullptr;  // the loop of RunUnseen while it runs
};
