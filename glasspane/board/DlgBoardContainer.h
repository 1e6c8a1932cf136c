#pragma once
// CDlgBoardContainer: the window the host sees as the desktop board, a borderless child
// laid over a rectangle of the host window. Where the board shows the masking colour it
// paints nothing, so the host shows through. It holds the board records (here the one
// board "LUMORAPLUS4_COMMON_WB"), each a frame host with its canvas, shows the active
// board over its whole client area, and takes a new page background for every board.
// Destroying it removes the board's work folder, the boards, the page data, the
// settings record and the page drawings.
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/Rect.h"
#include "platform/ui/Window.h"

class CDFVCtrl;

namespace glasspane {

class CViewBoard;

inline constexpr wchar_t kCommonBoardId[] = L"LUMORAPLUS4_COMMON_WB";

// One board: its id and name (at most 39 characters each), its frame host (owned by
// the container) and the canvas in the host's frame.
struct stUSER_BOARDtag {
    std::wstring id;
    std::wstring name;
    CDFVCtrl* host = nullptr;
    CViewBoard* view = nullptr;
};

// 1 (the start) lets the container show and size its active board; Glasspane_Delete
// clears it and Glasspane_Start sets it.
void SetBoardsStarted(bool started);
bool BoardsStarted();

class CDlgBoardContainer : public QWidget, public platform::MessageWindow {
public:
    static constexpr int kFrameHostId = 30002;

    CDlgBoardContainer();
    // The clean-up of the window's destruction (see above), then the records.
    ~CDlgBoardContainer() override;

    // Makes the window a child of `host` and builds its board; FALSE without a host.
    BOOL Create(QWidget* host);
    // A host window (when given) becomes the parent; an area (when given) is stored and
    // applied to the window.
    void SetBoardRect(const RECT* area, HWND host);
    // Hides every board; while started, the active one fills the client area and shows.
    void ShowActiveBoard();
    // Makes the board of that id (exact comparison) the active one; FALSE when none has it.
    BOOL SelectUserBoard(const wchar_t* id);
    // Every board releases its canvas resources (Glasspane_Delete, before the destruction).
    void ReleaseBoards();

    CViewBoard* ActiveView() const { return m_activeView; }
    CDFVCtrl* ActiveHost() const { return m_activeHost; }
    const std::wstring& ActiveId() const { return m_activeId; }
    const std::vector<stUSER_BOARDtag>& Boards() const { return m_boards; }
    const RECT& Area() const { return m_area; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    BOOL OnInitDialog();
    void OnDestroy();
    LRESULT OnBoardBackColour(COLORREF colour);

    std::vector<stUSER_BOARDtag> m_boards;
    CDFVCtrl* m_activeHost = nullptr;
    CViewBoard* m_activeView = nullptr;
    std::wstring m_activeId;
    QPointer<QWidget> m_hostWindow;
    RECT m_area{0, 0, 0, 0};
    bool m_destroyed = false;
};

}  // namespace glasspane
