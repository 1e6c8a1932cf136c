#pragma once
// The geometry viewer: a skinned popup laid over the host's board area with its
// caption, the document selector, a few buttons and, filling the rest, the page host.
// It shows one document at a time: a document of the active user (normal mode) or,
// for the teacher in discussion mode, a document of any other user. It writes the
// page's state into the shown document when the user switches documents, makes new
// documents from templates, opens .ggb files from the disk or the file server, and
// captures the page into a picture that it hands to the host's whiteboard.
//
// The manager (CPlaniformMngr) makes one viewer, shows, hides and places it. UI
// thread only.
#include <QMenu>

#include <memory>
#include <string>

#include "planiform/GGBViewerControl.h"
#include "platform/WinTypes.h"
#include "uikit/CommonPopup.h"

class CGGBHtmlViewerDlg;
class CGgbShareStore;
struct stGGB_USER;

class CGGBViewerDlg : public CCommonPopup, public CGGBViewerControl {
public:
    static constexpr UINT kTemplateId = 129;
    static constexpr UINT kMenuId = 22002;
    // Menu 22002: popup 0 the capture menu, popup 1 the document menu.
    enum MenuCommand : UINT {
        kCmdCapturePaste = 32773,
        kCmdCaptureNew = 32774,
        kCmdNewDocument2D = 32775,
        kCmdOpenLocalFile = 32776,
        kCmdOpenServerFile = 32777,
        kCmdNewDocument3D = 32778,
    };
    enum MenuPopup : int { kCaptureMenu = 0, kDocumentMenu = 1 };
    // The page host lies at (1, 33), 112 pixels narrower and 73 lower than the client.
    static constexpr QPoint kPageHostOrigin{1, 33};
    static constexpr QSize kPageHostShrink{112, 73};
    // Until the page reports ready, it is asked once a second.
    static constexpr UINT kReadyTickMs = 1000;

    // `host` is the window that Planiform_Init got: the viewer's owner and the receiver
    // of its capture messages.
    explicit CGGBViewerDlg(QWidget* host);
    ~CGGBViewerDlg() override;

    // Loads a document of a user into the page and shows the viewer; TRUE in
    // discussion mode without doing anything; FALSE when the page is not ready or the
    // document cannot be read.
    BOOL SyncGGBFilesEx(const std::wstring& userId, const std::wstring& boardName, const std::wstring& title);
    // Loads the document chosen in the selector and marks it selected.
    BOOL OpenGGBFileEx(const std::wstring& userId, const std::wstring& boardName, const std::wstring& title);
    // Discussion mode: loads the document a selector text "<name> - <title>" names of
    // the user with `userId`; FALSE for a text without " - " or a missing user.
    BOOL OpenDiscussionGGBFile(const std::wstring& text, const std::wstring& userId);
    // Enters discussion mode: the page shows the empty document.
    void SetDiscussionMode();
    // Writes the page's state into the shown document (normal mode only).
    void SaveCurrentDocument();
    // The page holds a drawing that is no document of the list (drawn before any
    // document was shown, or on the stand-in shown after the page ended): it becomes a
    // document of `user` of its own (made under `boardId`, titled apart from the file
    // `coming`), shown and selected, so that a document opened next does not take it
    // away. FALSE when there was a drawing and it could not be kept.
    BOOL KeepUnstoredDrawing(stGGB_USER& user, const std::wstring& boardId, const std::wstring& coming);
    // Writes a base64 text into the shown document's content file once it is found to
    // be a document (checked and written off the interface thread).
    void StoreShareValue(const std::wstring& text);
    void FillBoardCombo();
    void UpdateTitle();
    void UpdateButtons();
    // Captures the page, runs the picture editor on it and, when the user confirms,
    // hides the viewer and tells the host: UM_GGB_VISIBILITY (0), then
    // UM_GGB_CAPTURE_READY (mode: 0 paste, 1 new document).
    void CaptureToHost(int mode);

    // A popup of menu 22002, its capture items greyed for a member who may not edit.
    std::unique_ptr<QMenu> MakeMenu(int popup);

    CGGBHtmlViewerDlg* PageHost() const { return m_pageHost; }
    // Checks and stores the documents the page shares.
    CGgbShareStore& Shares() const { return *m_shares; }
    // The user whose document is on the page (the discussion user in discussion mode).
    const std::wstring& ShownUserId() const;
    const std::wstring& ShownTitle() const;
    // The selector's index when it last changed; -1 for none.
    int RememberedSelection() const { return m_selection; }

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Loads a document of the (user id, board name) record into the page and makes it
    // the normal-mode document; its record, or null when the page is not ready or the
    // document cannot be read (nothing changes then).
    stGGB_USER* ShowNormalDocument(const std::wstring& userId, const std::wstring& boardName,
                                   const std::wstring& title);
    void OnSelectorChange(int index);
    void ShowMenu(int popup);
    void OpenLocalFile();
    void OpenServerFile();
    void NewDocument(bool threeD);
    // Loads a document's text into the page: what the page holds from then on is that
    // document's until the page reports a change.
    void LoadPage(const std::wstring& text);
    void PostToHost(UINT message, LPARAM lParam);
    void PlacePageHost();
    // The page's process ended: the user is told and the page comes back with the
    // shown document as last stored (the empty document when the page ended again soon
    // after such a reload).
    void OnPageGone();
    void ShowStoredDocumentAgain();

    QWidget* m_host;
    CGGBHtmlViewerDlg* m_pageHost = nullptr;
    std::unique_ptr<CGgbShareStore> m_shares;
    std::wstring m_userId;
    std::wstring m_boardName;
    std::wstring m_title;
    std::wstring m_discussionUserId;
    std::wstring m_discussionBoardName;
    std::wstring m_discussionTitle;
    int m_selection = -1;
    bool m_reloadPending = false;
    bool m_showEmptyAfterReload = false;
    bool m_shownIsStored = true;  // false while the page shows a stand-in for the document
    bool m_pageChanged = false;   // the page reported a change since a text was loaded into it
    DWORD m_lastReload = 0;
    bool m_reloaded = false;
};
