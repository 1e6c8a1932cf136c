#pragma once
// Puts right, in one file-server session of its own, the hand-ins of this user and server
// that were cut (a killed program, a dropped link), then what a swap cut on any computer
// left set aside in the user's hand-in folder: the start of the writing board runs it, so
// that a cut hand-in is never left hidden until the next list, draft or hand-in, nor, from
// another computer, until that essay is handed in again. A server that does not answer
// ends it at once; a record stays for the next session. The whole of it is bounded
// (SessionTimings::handInLookOverMs): a server that answers late cannot hold it longer.
#include <chrono>
#include <functional>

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

    // True when every cut hand-in was put right. The box shows at once, as a modal; its
    // close (Esc) ends the work where it is and leaves the rest on record for the next
    // session, as a server that does not answer does.
    bool Run();
    // The look over the user's hand-in folder alone, beside the start: for a start with
    // no cut hand-in on record here (one listing, and nothing to say; what fails is
    // logged). It returns at once and runs no loop of its own: the window stays hidden,
    // and the work ends by itself, at the latest at its bound, and its session with it.
    // `ended` (optional) is told how it ended, from the event loop. The owner keeps the
    // object on the heap; deleting it ends the work where it is (each step it asked
    // the server for is whole or not done, and the next start looks again).
    void StartUnseen(std::function<void(bool ok)> ended = {});
    // The object name of the hidden window while StartUnseen's work runs, and only then
    // (what a test host that sees only the board's exports looks for).
    static constexpr char kUnseenName[] = "handInLookOver";
    // Whether the work has ended (its session released).
    bool Ended() const { return m_ended && !IsWindowCreated(); }

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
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
    bool m_beside = false;  // StartUnseen: no loop waits for the end
    std::function<void(bool ok)> m_told;
    std::chrono::steady_clock::time_point m_started{};
    std::chrono::milliseconds m_bound{};
};
