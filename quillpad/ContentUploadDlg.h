#pragma once
// Submitting an essay: its pages as JPEG images go into the owner's submission folder
// on the file server ("\DocFiles\_WRITING_\<owner>\<name>(<local part>)_<id>\<title>_<id>"),
// whole or not at all: a hand-in replaces all the pages of an earlier one of the title.
// Paper essays bring their exported pages; an HWP essay is first turned into pages by
// the converter program Wordmill, which reports each page and then its result by
// copy-data blocks. Each page is uploaded as "<title>-<nnn>.<ext>_<user id>", one at
// a time in page order, while the popup shows what it does. The dialog ends with IDOK
// once every page is stored and with IDCANCEL on any failure: a refused or silent
// session, a missing, failing or silent converter, a page that cannot be copied or
// uploaded; and when the person ends it (its Cancel, or Esc) or its exchanges with the
// server pass their bound as a whole (SessionTimings::handInDeadlineMs). The box says
// what it waits for, its bound and what Cancel leaves.
#include <QPointer>
#include <QProcess>

#include <chrono>
#include <deque>
#include <optional>
#include <utility>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/filetransfer/FileTransferAgent.h"
#include "quillpad/HandInJournal.h"
#include "uikit/CommonPopup.h"
#include "uikit/StaticColorEx.h"

class QProgressBar;

// The part of a user id before its last '@' (the whole id without one).
std::wstring GetLocalPartOfUserId(const std::wstring& userId);
// The submission folder of an essay title for the current user and owner; empty when
// a part of it (owner, user name or id, title) is no plain name.
std::wstring EssaySubmissionFolder(const std::wstring& title);
// The server folder of the user's hand-ins, where each essay's submission folder is;
// empty when a part of it cannot be a folder name.
std::wstring EssayStudentFolder();

class CContentUploadDlg : public CCommonPopup, public CFileTransferAgent {
public:
    enum { IDD = 10003 };
    static constexpr UINT kProgressId = 1035;
    // Posted to itself: the percent done in lParam; the end (lParam 0 IDOK, 1 IDCANCEL).
    static constexpr UINT UM_UPLOAD_PROGRESS = WM_USER + 1011;
    static constexpr UINT UM_UPLOAD_FINISH = WM_USER + 1012;
    // How long a converter may take before its silence counts as a failure.
    static constexpr std::chrono::seconds kConversionTimeout{300};

    explicit CContentUploadDlg(QWidget* parent);
    ~CContentUploadDlg() override;

    std::wstring m_sTitle;         // the essay's file title: the pages are named after it
    std::wstring m_sRemoteFolder;  // where the pages go
    std::wstring m_sSourceFile;    // an HWP file to convert first; empty for paper essays
    std::deque<std::wstring> m_arrPageFiles;
    int m_nPageCounter = 0;

    int ProgressPos() const;
    QString StatusText() const;

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    // Cancel and Esc end the submission where it is.
    void OnCancel() override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTransferEvent(int dispId, const kits::FileClientArgs& args) override;

private:
    void StartWork();
    // Records the hand-in in its journal, then sends the pages.
    void BeginUploads();
    // Starts the converter; FALSE when it is missing or cannot start.
    BOOL StartHWPConversion();
    void ReceivedHWPPacket(int command, const std::wstring& text);
    void ConverterEnded();
    void UploadNextFile();
    void OnRenamed(std::int64_t code);
    void PutInPlace();
    // Ends as a failure after removing this hand-in's pages.
    void Abandon();
    void Finish(int result);
    void SetStatus(const wchar_t* text);
    // Ends the hand-in at once, by the person's Cancel or at its bound (see HandInEnded).
    void EndNow(bool byPerson);
    // The journal of this hand-in's swap (see HandInJournal in the source).
    void SettleAside();
    void Swap();
    // Removes what is under the earlier one's hidden name, under the name's lock and only
    // while the name holds a hand-in; false when the kit took no request.
    bool RemoveAside();
    void TryAgain();
    // The hand-in took its name: the user's hand-in folder is looked over for what cut
    // hand-ins of any computer left (see CutHandInRepair::LookOverAfterHandIn), then the
    // dialog ends in success.
    void Succeed();
    bool WriteJournal(const char* stage);
    void DropJournal();
    void CloseJournal();

    CStaticColorEx m_status;
    QProgressBar* m_progress = nullptr;
    std::unique_ptr<QProcess> m_converter;
    std::chrono::system_clock::time_point m_conversionStarted{};
    bool m_converting = false;
    // The hand-in's bound counts from the box's start, without the converter's time.
    std::chrono::steady_clock::time_point m_started{};
    std::chrono::steady_clock::duration m_convertedFor{};
    std::chrono::steady_clock::time_point m_convertingSince{};
    SessionWait m_sessionWait;
    bool m_finished = false;
    bool m_pastBound = false;  // the bound passed while a page was stored: it was asked to stop
    // The hand-in is whole or not there: its pages are stored in a hidden folder of its
    // own, which takes the submission folder's name once every page is in it; an
    // earlier hand-in of the name steps aside first and goes afterwards. Before that, an
    // earlier one that a cut swap (of any computer) left aside comes back, or, when the
    // name is held again, goes.
    enum class Step {
        kRecovering, kPages, kListing, kPuttingBack, kClearingAside, kSettingAside, kPuttingInPlace, kRestoring,
        kClearing, kLookingOver, kAbandoning
    };
    Step m_step = Step::kPages;
    std::wstring m_parentFolder;
    std::wstring m_leaf;
    std::wstring m_pagesFolder;
    std::wstring m_earlierFolder;
    bool m_earlierThere = false;
    bool m_asideSettled = false;  // what a cut swap left aside was put back or cleared
    int m_rounds = 0;             // how often the name was found taken while this one swapped
    // This hand-in's journal, held under flock while the dialog lives (-1: none).
    std::string m_journalPath;
    int m_journalFd = -1;
    bool m_swapOpen = false;  // the journal says "swap" and the earlier one is not back
    bool m_earlierAside = false;  // the earlier hand-in is under its hidden name now
    std::string m_lockToken;  // the token of this hand-in's name locks, in its journal
    std::int64_t m_lastPageTime = 0;  // the server's time of the last page stored, seconds since 1970
    // Before this hand-in starts, the cut hand-ins of this user and server are put right.
    CutHandInRepair m_repair{*this};
    // Its pages as its mark names them, the local folder the mark is written in, and
    // whether the mark was stored (after the last page).
    std::vector<MarkedPage> m_marked;
    std::wstring m_markFolder;
    bool m_markStored = false;
    // The check that what is aside goes only for a later hand-in in its own form.
    HandInCheck m_check{*this};
};

// Submits an HWP essay: a copy in the work folder is converted into pages, which are
// uploaded. The dialog's result.
int UploadEssayFile(QWidget* parent, const std::wstring& path);
// Submits the exported pages of a paper essay. The dialog's result.
int UploadEssayPages(QWidget* parent, const std::wstring& essayPath, const std::vector<std::wstring>& pages);
// How the last hand-in ended when it did not end by itself: the person's Cancel or its
// bound, and whether it had already asked the server to put its pages in place (then it
// may be in: the next look shows).
struct HandInEnded {
    bool byPerson = false;
    bool pastBound = false;
    bool mayBeIn = false;
};
std::optional<HandInEnded> LastHandInEnded();
// The file server kit's own words for what failed the last hand-in (empty: none).
std::wstring LastHandInWhy();
// After a failed hand-in that had set its earlier hand-in aside (the server gone right
// after): the earlier one's hidden folder and the submission folder it comes back to.
std::optional<std::pair<std::wstring, std::wstring>> LastHandInLeftEarlierAside();
