#pragma once
// CDlgBoardContainer: the one window through which the board library shows its boards.
// It keeps one board per participant beside the always-present common board (record
// 0), shows one board alone (single-board mode) or a grid of 1, 2, 4, 6, 9 or 16 with a
// selector bar, routes host commands to the active board through its gate, and places
// every board's contents list in the host's list area. Each board is a frame host
// (document, frame, view) whose view holds the board's canvas.
#include <QComboBox>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Rect.h"
#include "platform/ui/Window.h"
#include "slatehall/engine/canvas/BoardContainerLink.h"
#include "slatehall/engine/model/ContentsView.h"
#include "slatehall/engine/packets/BoardPacketTarget.h"

class CDFVCtrl;
class CViewBoard;
class CGdipButtonStyle;
class CBoardPacketReceiver;
class CRecordMailbox;

// The container also owns the board packets' receive path: its receiver (ring and
// receive worker) routes each received packet to the board its sender names.
class CDlgBoardContainer : public QWidget,
                           public platform::MessageWindow,
                           public IBoardContainer,
                           public IBoardPacketTarget {
public:
    static constexpr int kFrameHostId = 30002;
    static constexpr int kFirstPageButtonId = 4161;
    static constexpr int kGridComboId = 1;
    static constexpr int kSelectTool = 12;  // DOCTOOL_SELECT
    static constexpr int kZoomCommand = 26;
    static constexpr const wchar_t* kNoParticipants = L"참여자가 없습니다.";

    struct UserBoard {
        std::wstring id;
        std::wstring name;
        CDFVCtrl* frameHost = nullptr;  // owned (a child window)
        CViewBoard* view = nullptr;
        std::shared_ptr<IPacketCanvas> port{};  // what the receivers hold of the canvas
    };

    explicit CDlgBoardContainer(QWidget* parent = nullptr);
    ~CDlgBoardContainer() override;

    // Builds the selector and the common board in single-board mode. False when the
    // common board cannot be built.
    BOOL OnInitDialog();

    int CreateUserBoard(const wchar_t* id, const wchar_t* name);
    int RemoveUserBoard(const wchar_t* id);
    int SelectUserBoard(const wchar_t* id);
    CViewBoard* FindUserBoard(const wchar_t* id) const;
    void LayoutBoards();
    void LayoutSelector();
    int ApplyView(int view);
    int DispatchDocCommand(int command, void* arg);
    void SetBoardArea(QWidget* parent, const RECT* rect);
    // The board area as last given (the parent window and the rectangle in it); the
    // container returns there when presentation mode ends.
    QWidget* BoardAreaParent() const { return m_boardParent.data(); }
    const RECT& BoardAreaRect() const { return m_boardRect; }
    void SetListArea(QWidget* parent, const RECT* rect);
    void ShowUserBoardSelector(BOOL show);
    void SelectGridIndex(int index);
    void SelectGridPage(int page);
    void SetMessageWindow(HWND window) { m_messageWindow = window; }

    const std::vector<UserBoard>& Boards() const { return m_boards; }
    CViewBoard* ActiveView() const { return m_activeView; }
    const std::wstring& ActiveId() const { return m_activeId; }
    BOOL IsSingleBoard() const { return m_singleBoard; }
    int GridCount() const { return m_gridCount; }
    int GridPage() const { return m_gridPage; }
    int RememberedTool() const { return m_rememberedTool; }
    QComboBox* GridCombo() const { return m_combo; }
    CGdipButtonStyle* PageButton(int index) const;
    int ActiveViewMode() const { return m_activeViewMode; }

    // How commands that pass the gate reach a canvas (the canvas's command dispatcher,
    // installed by the board library); without it a passed command only counts as passed.
    using DocCommandHandler = std::function<int(CViewBoard& canvas, int command, void* arg)>;
    static void SetDocCommandHandler(DocCommandHandler handler);
    // Makes the file-server manager of a board as the board is built, so that the board
    // opens files from its first command on (the board library installs it); without it
    // boards have none.
    using FileServerFactory = std::function<std::unique_ptr<IContentFileServer>(CViewBoard& canvas)>;
    static void SetFileServerFactory(FileServerFactory factory);
    // Makes the contents list of a board's canvas as a child of `parent` (the host's
    // list area, else the canvas); the board library installs it. Without it boards
    // have no list and show no pages.
    using ContentsListFactory = std::function<IContentsList*(IContentsView& canvas, QWidget* parent)>;
    static void SetContentsListFactory(ContentsListFactory factory);

    // IBoardContainer
    HWND GetHostWindow() const override { return m_messageWindow; }
    bool IsSingleBoardMode() const override { return m_singleBoard != FALSE; }
    QWidget* GetListArea() override { return m_listParent.data(); }
    void SetFlashPageShown(bool shown, const std::wstring& fileName) override;
    void SendContentPacket(const std::wstring& text) override;
    void OnBoardDoubleClick(const std::wstring& boardId) override;

    // IBoardPacketTarget (any thread): the board with exactly this id, under the
    // board-list lock.
    std::shared_ptr<IPacketCanvas> FindBoardCanvas(std::wstring_view boardId) override;
    std::shared_ptr<IPacketWebView> SharedWebView() override;
    std::size_t PendingRecords() override;
    // The shared web view once it exists (a child window, control id 4101); packets of
    // types 22 and 23 go there.
    void SetSharedWebView(QWidget* web, HWND handle);
    // Where packets of types 22 and 23 go while there is no shared web view.
    void SetWebRecordParking(std::shared_ptr<IPacketWebView> parking);
    QWidget* SharedWebWidget() const { return m_web.data(); }
    // The active board's id and the key of the page its canvas shows (any thread).
    std::wstring LockedActiveBoardId() const;
    std::wstring LockedActivePageKey() const;
    CBoardPacketReceiver& PacketReceiver() { return *m_receiver; }
    // Stops the receive and parked-packet workers: no packet reaches a board afterwards.
    void StopPacketWorkers();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    UserBoard* FindRecord(const std::wstring& id);
    bool BuildBoard(UserBoard& board);
    void DestroyBoard(UserBoard& board);
    void PrepareBoards();
    int SendCommand(CViewBoard& canvas, int command, void* arg);
    bool ActiveShowsFlash() const;

    std::vector<UserBoard> m_boards;
    CViewBoard* m_activeView = nullptr;
    CDFVCtrl* m_activeHost = nullptr;
    std::wstring m_activeId;
    BOOL m_singleBoard = TRUE;
    QPointer<QWidget> m_boardParent;
    RECT m_boardRect{};
    QPointer<QWidget> m_listParent;
    RECT m_listRect{};
    bool m_hasListRect = false;
    HWND m_messageWindow;
    int m_gridCount = 2;
    int m_gridPage = 0;
    bool m_selectorShown = false;
    int m_rememberedTool = kSelectTool;
    int m_activeViewMode = 0;
    bool m_flashSaved = false;
    std::array<CGdipButtonStyle*, 16> m_pageButtons{};
    QComboBox* m_combo = nullptr;
    // Guards the board list and the active board against the packet workers; the
    // user-interface thread is the only writer.
    mutable std::mutex m_boardsMutex;
    std::shared_ptr<IPacketCanvas> m_activePort;
    std::shared_ptr<IPacketWebView> m_webPort;
    std::shared_ptr<IPacketWebView> m_webParking;
    QPointer<QWidget> m_web;
    std::shared_ptr<CRecordMailbox> m_records;  // records on their way to the boards and the web view
    std::unique_ptr<CBoardPacketReceiver> m_receiver;
};
