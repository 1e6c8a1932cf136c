#pragma once
// The geometry board's manager: the hidden child window it makes in the host (the
// library's presence there), the host and its rectangle, and the one viewer, with
// the operations behind the exports that touch the viewer or the user list.
//
// Those operations run under the manager lock, a re-entrant lock (a nested export
// call from a message handled during a modal wait does not block); the busy flag
// records that an operation holds it. The user list's own lock is always taken inside.
//
// The viewer is made on the first show request, behind the wait dialog, and lives
// until the manager window goes (Planiform_Release, or the host's own end); hiding
// never destroys it. UI thread only.
#include <QPointer>
#include <QWidget>

#include <mutex>
#include <string>

#include "platform/Rect.h"
#include "platform/WinTypes.h"

class CGGBViewerDlg;
class CGGBLoadCheckDlg;

class CPlaniformMngr {
public:
    static constexpr int kWindowId = 8496;

    CPlaniformMngr() = default;
    CPlaniformMngr(const CPlaniformMngr&) = delete;
    CPlaniformMngr& operator=(const CPlaniformMngr&) = delete;

    // Holds the manager lock and the busy flag for one operation.
    class Hold {
    public:
        explicit Hold(CPlaniformMngr& manager);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        CPlaniformMngr& m_manager;
        std::lock_guard<std::recursive_mutex> m_guard;
        const bool m_outer;
    };

    // Makes the manager window, a hidden child of the host, and keeps host and
    // rectangle; FALSE (nothing kept) without a host or while a window exists.
    BOOL CreateWindow(QWidget* host, const RECT& rect);
    // Destroys the manager window, and with it the viewer (a wait for the page is
    // cancelled first).
    void DestroyWindow();
    bool HasWindow() const { return !m_window.isNull(); }
    QWidget* Host() const { return m_host.data(); }
    CGGBViewerDlg* Viewer() const;
    bool ViewerVisible() const;
    BOOL IsBusy() const { return m_busy; }

    void ShowGGBBoard(int show);
    void ChangedPosition();
    void HideViewer();
    // Opens the selected document (else the first) of the active user in the viewer,
    // only in the board view and while the viewer is on screen.
    void SyncGGBFilesEx();
    // Adds the .ggb file as a document of the active user and shows it: 1 when the
    // viewer opened it; 0 (after a message) for a title already open or a file that
    // cannot be read; 0 without a visible viewer or an active user.
    int OpenGGBFile(const std::wstring& path);
    // Asks a title, copies the empty template under it into the board files folder and
    // opens the copy.
    void OpenEmptyGGBFile(bool threeD);

    int ActiveUser(const std::wstring& boardId);
    int AddUser(const std::wstring& userId, const wchar_t* displayName);
    int RemoveUser(const std::wstring& userId);
    int ChangeView(int view);
    void ShowUserBoardSelector(int shown);
    int SetAuthorityMode(int mode);
    // The owner's record of the common board, active, once an owner and a sub-room are
    // known.
    void SetUpCommonBoard();

    // Runs a message box over the host window.
    int MessageBox(const std::wstring& text, const std::wstring& caption, UINT style) const;

private:
    // The viewer, made behind the wait dialog when missing: 1 when it exists; 0 while
    // the selector is shown or when the wait is cancelled.
    int CreateViewer();
    void Refit();
    void OnWindowDestroyed();

    std::recursive_mutex m_lock;
    int m_busy = 0;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_host;
    RECT m_hostRect{};
    QPointer<CGGBViewerDlg> m_viewer;
    CGGBLoadCheckDlg* m_wait = nullptr;
};

// The module's manager.
CPlaniformMngr& PlaniformManager();
