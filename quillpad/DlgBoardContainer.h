#pragma once
// The writing board's one window in the host's writing area. It holds the two writing
// surfaces, the HWP document window of Sheetwell (HWP mode) or the manuscript paper
// (paper mode, and whenever HWP cannot run), places the contents list in the host's
// list area, keeps the open documents and runs the writing commands.
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/Rect.h"
#include "quillpad/DlgContentsList.h"
#include "quillpad/KeptEssays.h"
#include "quillpad/WritingTools.h"

class CDFVCtrl;
class CPaperViewer;
class CPaperBack;


class CHandInRepairDlg;

class CDlgBoardContainer : public QWidget {
public:
    static constexpr int kTemplateId = 10000;
    static constexpr int kDocHostId = 30002;

    explicit CDlgBoardContainer(QWidget* parent);
    ~CDlgBoardContainer() override;

    // Whether the start's look over the hand-in folder still runs beside the board.
    bool LookOverRuns() const;

    // Makes the views (falling back to the paper when HWP cannot run) and hides the
    // HWP window. FALSE when the window cannot be made.
    BOOL Create();

    void SetBoardArea(QWidget* parent, const RECT* rect);
    void SetListArea(QWidget* parent, const RECT* rect);
    // HWP mode: the HWP window over this window's screen rectangle (and shown).
    void MoveHwpWindow();
    void ShowHwpWindow();
    RECT ScreenRect() const;

    // Runs a writing command; other values do nothing. 1, or 0 (after a box saying so)
    // for a save or a submission that stored or handed in nothing.
    int DoDocControlCommand(int command);
    // Whether an essay (a document in HWP mode) is open on the board.
    bool EssayOpen() const;
    // Lists and opens a document (0 board essay, 1 local document).
    void AddEssayDocument(const std::wstring& path, int documentType);
    // A double click in the contents list: opens the listed document of that file name.
    void OpenListedDocument(const std::wstring& fileName);

    CPaperViewer* PaperViewer() const { return m_viewer; }
    CPaperBack* Paper() const;
    CDlgContentsList* ContentsList() const { return m_list.data(); }
    CDFVCtrl* DocHost() const { return m_docHost; }

    // The commands.
    void CreateNewEssay();
    void OpenEssayFromServer();
    // Writes the open essay and uploads a copy of it as the user's draft (HWP documents
    // of the user's own disk are only saved); an essay the server does not have is sent
    // even without new changes. False (after a box saying where the text is) when the
    // text was not stored on the server; true when it was, or when nothing is to send.
    bool SaveCurrentEssay();
    void NewLocalDocument();
    void OpenLocalEssay();
    // Each false (after a box) when nothing was handed in.
    bool SubmitEssay();
    bool SubmitAllEssays();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateViews();
    struct LocalSave {
        enum State { kNothing, kToSend, kFailed } state;
        std::wstring path;
    };
    // Writes the open essay when it has new changes (listed as unsent first). kToSend:
    // the server does not have it; kNothing: nothing open or nothing to send; kFailed:
    // its file could not be written.
    LocalSave SaveEssayLocally();
    // kCancelled: the person chose to store nothing when asked; kStopped: the person
    // ended the store's box; kTimedOut: the store passed its bound.
    enum class DraftStore { kStored, kFailed, kCancelled, kStopped, kTimedOut };
    // Uploads "<path>_<user id>" into the user's draft folder, replacing only the draft
    // the essay was last in step with; another draft there is the person's to decide
    // (keep both, replace, or store nothing: kCancelled).
    DraftStore UploadEssayDraft(const std::wstring& path);
    // "<title>-<n>_<paper>.<ext>" beside `path`, free here and among `serverNames`.
    std::wstring FreeEssayName(const std::wstring& path, const std::set<std::wstring>& serverNames) const;
    // The essay is unsent: marked, and put on the kept list (or kept apart when the list
    // cannot take it). With `say`, what was not listed is said (SayWhereKept).
    KeptWhere NoteUnsent(const std::wstring& path, bool say = true);
    // The box for an essay the list could not take: which program holds the list, that
    // the essay is kept apart and listed at the next start (once a run), or that it could
    // not be written down at all.
    void SayWhereKept(const std::wstring& path, KeptWhere where);
    std::wstring KeptListHeldText(const std::wstring& path) const;
    // The last board on the work folder clears it: an essay file goes only when it is
    // known spent (in step with what the server stored, or empty) and no entry of the
    // list names it, both looked at again under the list's lock right before it goes; an
    // essay not on the list and not known spent is put on it. Copies and temporary files
    // go, but the folders of another running process's own.
    void ClearWorkFolder(const std::wstring& work);
    // Whether an essay file is known spent: it holds what the server stored of it, as
    // far as this board knows, or nothing.
    bool EssaySpent(const std::wstring& path) const;
    // The server stored the essay's bytes with this digest.
    void NoteStored(const std::wstring& path, const std::string& digest);
    std::string ServerDigest(const std::wstring& path) const;
    // The work folder, entered as this board's (see BoardPresence); empty without one.
    std::wstring WorkFolder();
    // The paper's text is what the last upload of its essay sent.
    bool PaperInStep() const;
    // Writes the open document to its file before anything else is opened over it or
    // replaces it: an essay with changes not yet stored on the server is marked so that
    // its file is kept when the work folder goes. False when the document could not be
    // written and the user chose to keep it open.
    bool SaveOpenDocumentFirst();
    void NoteUnsentChanges();
    // Lists (without opening) the user's essays kept unsent by earlier runs; once per
    // user.
    void ListKeptEssays();
    // Puts right the hand-ins this user cut on this computer, once a run, when the server answers.
    void RepairCutHandIns();
    // Ends the start's look over the hand-in folder where it is, when it still runs.
    void EndLookOver();
    // Adds the document's row and record; false (after a message unless `quiet`) when
    // it is listed already or cannot be added.
    bool ListDocument(const std::wstring& path, int documentType, bool quiet);
    void SubmissionFailed();
    void OpenDocument(const std::wstring& path, int documentType);
    std::wstring NewEssayPath(const std::wstring& title, int paperType) const;

    QPointer<QWidget> m_boardParent;
    RECT m_boardRect{};
    QPointer<QWidget> m_listParent;
    RECT m_listRect{};
    CDFVCtrl* m_docHost = nullptr;
    CPaperViewer* m_viewer = nullptr;
    QPointer<CDlgContentsList> m_list;
    // Essay files with changes the server does not have, with the user who wrote them:
    // they stay on this computer (and are listed at the next start) until sent.
    std::map<std::wstring, std::wstring> m_unsent;
    std::set<std::wstring> m_keptListedFor;  // users whose kept essays were listed
    std::pair<std::wstring, int> m_sent{{}, -1};  // the paper essay and text revision last uploaded
    // By essay file: the digest of the server draft its text was last in step with
    // (downloaded or uploaded); empty when the server is known to have none.
    std::map<std::wstring, std::string> m_serverDigest;
    BoardPresence m_presence;
    bool m_repairAsked = false;  // the start's repair of cut hand-ins was asked for
    std::wstring m_keptListHeldBy;  // what held the kept list's lock past its bound at the last NoteUnsent
    bool m_keptApartSaid = false;   // an essay kept apart from the list was said
    bool m_saveEnded = false;       // the last save was ended by the person or by its bound
    std::wstring m_storeWhy;        // the file server kit's words for the last failed store (empty: none)
    // The start's look over the hand-in folder, while the board lives (it ends by itself).
    std::unique_ptr<CHandInRepairDlg> m_lookOver;
    std::wstring m_presenceRefusedIn;  // the work folder whose lock was held past its bound, said once
};

// The library's container (made by QUILLPAD_Initialize); null without one.
CDlgBoardContainer* TheBoardContainer();
