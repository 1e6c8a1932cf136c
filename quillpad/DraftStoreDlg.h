#pragma once
// Stores an essay's draft on the file server in one session, never over a draft it did
// not know: the user's draft folder is listed; a draft of the same name is fetched and
// compared with the digest of the draft the essay was last in step with, and only that
// one is replaced, while the server still names the size and time it had when fetched
// (a first draft takes a free name only), so a draft stored by another board meanwhile
// is never replaced either. A draft that is
// not the known one ends the dialog with kChanged: the caller asks the person. The box
// says what it does, ends as a whole at its bound, and a person may end it with Cancel.
#include <QProgressBar>

#include <chrono>
#include <set>
#include <string>

#include "common/filetransfer/DlgFileTransfer.h"
#include "common/filetransfer/FileTransferAgent.h"
#include "quillpad/HandInJournal.h"
#include "uikit/CommonPopup.h"
#include "uikit/StaticColorEx.h"

class CDraftStoreDlg : public CCommonPopup, public CFileTransferAgent {
public:
    enum { IDD = 1071 };
    // kCancelled: the person pressed Cancel (or Esc); kTimedOut: the whole took longer
    // than its bound (SessionTimings::draftStoreDeadlineMs). Either way nothing more is
    // asked of the server, and the essay stays as it was on this computer.
    enum Result { kRunning = -1, kStored = 0, kChanged = 1, kFailed = 2, kCancelled = 3, kTimedOut = 4 };

    // `copy`: the local file to store (its name is the draft's); `folder`: the draft
    // folder; `knownDigest`: the draft the essay was last in step with (empty: none).
    CDraftStoreDlg(QWidget* parent, std::wstring copy, std::wstring folder, std::string knownDigest,
                   std::wstring privateFolder, TransferServer server, TransferLayout layout);
    ~CDraftStoreDlg() override;

    Result Run();
    // After kChanged: the digest of the server's draft (empty when it was stored
    // meanwhile and not fetched), and the names the listing showed.
    const std::string& ServerDigest() const { return m_serverDigest; }
    const std::set<std::wstring>& ListedNames() const { return m_listed; }
    // After kFailed: the file server kit's own words for what failed (a server's reply, a
    // lock another store holds and when it is taken over); empty when it gave none.
    const std::wstring& Why() const { return m_why; }

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    // Cancel and Esc end the store where it is.
    void OnCancel() override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTransferEvent(int dispId, const kits::FileClientArgs& args) override;

private:
    enum class Step { kOpening, kListing, kFetching, kDeleting, kStoring };
    void Finish(Result result);
    std::wstring DraftName() const;
    void Store();

    std::wstring m_copy;
    std::wstring m_folder;
    std::string m_knownDigest;
    std::wstring m_privateFolder;
    TransferServer m_server;
    TransferLayout m_layout;
    CStaticColorEx m_message;
    QProgressBar* m_progress = nullptr;
    SessionWait m_sessionWait;
    // The first file-server session of the board's run puts right the hand-ins that
    // were cut, before the draft is stored.
    CutHandInRepair m_repair{*this};
    Step m_step = Step::kOpening;
    std::chrono::steady_clock::time_point m_started{};
    Result m_result = kRunning;
    std::string m_serverDigest;
    std::set<std::wstring> m_listed;
    std::wstring m_why;
    bool m_pastBound = false;  // the bound passed while the store ran: it was asked to stop
};
