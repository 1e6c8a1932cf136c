#pragma once
// Puts right, in one file-server session of its own, the hand-ins of this user and server
// that were cut (a killed program, a dropped link): the start of the writing board runs it
// when such a hand-in is on record, so that a cut hand-in is never left hidden until the
// next list, draft or hand-in. A server that does not answer ends it at once; the record
// stays for the next session.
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
};
