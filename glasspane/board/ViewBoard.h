#pragma once
// CViewBoard: the drawing surface of the desktop board, the view of the board frame
// that the container makes. It shows the current page's working buffer at the zoom of
// the settings record (1:1 at 100, scaled otherwise) with the objects being drawn on
// top, and routes the left button to the current tool while the pointer is over the
// page. Everything painted in the masking colour 0xFF00FE is painted with alpha 0, so
// the host window shows through there.
#include <QImage>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "glasspane/board/DeskZoom.h"
#include "platform/Rect.h"
#include "platform/ui/Window.h"
#include "uikit/DFVView.h"

class CDrawObj;
class CDlgDocTextFont;
class CObjectDrawing;
struct stDRAW_DATA;

namespace glasspane {

class CDataView;
class CDataContents;
class CDataContentsItem;
class CDlgBoardContainer;

class CViewBoard : public CDFVView, public platform::MessageWindow {
public:
    explicit CViewBoard(QWidget* parent = nullptr);
    ~CViewBoard() override;

    void OnInitialUpdate() override;
    // The board's page data, handed over by the container before InitBoardView.
    void SetPageData(CDataView* view);
    // Binds the canvas to its board: the module's settings record, the first page of the
    // page list (made when the list is empty) with its buffers and its drawing; the
    // whole view is repainted 300 ms later (timer 1).
    void InitBoardView(CDlgBoardContainer* container, const std::wstring& boardId, const std::wstring& boardName);
    // Destroys the formatting bar and removes the board's page data from the registry.
    void ReleaseBoardView();

    // The zoom of the settings resolved for the current client area (OnPrepareDC).
    const DeskZoomMapping& PrepareMapping();
    POINT ClientToDoc(POINT client);
    POINT DocToClient(POINT page);
    // A page rectangle in client coordinates, left <= right and top <= bottom.
    RECT DocToClientRect(const RECT& page);
    // Repaints an object's area: its rectangle in client units with margins of 4 and 5
    // (left, top) and 5 and 4 (right, bottom), grown by 10. False for a null object.
    bool InvalidateObject(const CDrawObj* obj);
    void InvalidateDocRect(const RECT& page);
    void InvalidateAll();

    // A finished object joins the current page (the page keeps at most 500 undoable).
    void AddObject(std::unique_ptr<CDrawObj> obj);
    // Objects being drawn or tracked by a tool: painted over the page, never into it.
    void AddLiveObject(CDrawObj* obj);
    void RemoveLiveObject(CDrawObj* obj);
    const std::vector<CDrawObj*>& LiveObjects() const { return m_live; }
    // The working buffer made again from the saved buffer; the page's objects are drawn
    // over it at the next paint. Repaints the object's area, or the whole view.
    void RefreshPageBuffer(const CDrawObj* obj);

    // The text tool's formatting bar across the top of the canvas, made on first use.
    void ShowFontBar(int showCommand);
    CDlgDocTextFont* FontBar() const;
    bool IsFontBarShown() const { return m_fontBarShown; }
    // The cursor of the library's cursor id (0 the arrow), set when it differs.
    void SetViewCursor(int cursorId);
    int ViewCursor() const { return m_cursor; }

    CDataContentsItem* CurrentPage() const { return m_page; }
    CObjectDrawing* PageDrawing() const { return m_drawing; }
    stDRAW_DATA* GetDrawData() const { return m_drawData; }
    CDataContents* PageList() const { return m_pages; }
    CDlgBoardContainer* Container() const { return m_container; }
    const std::wstring& BoardId() const { return m_boardId; }
    // The current page's buffers; null without a page. The working buffer comes with
    // every object of the page drawn, also right after an undo or a refresh.
    QImage* GetPageBaseDC() const;
    QImage* GetPageSavedDC() const;
    QImage* GetPageWorkDC();
    int GetEffectiveZoom() const { return m_mapping.effectiveZoom; }
    bool IsPickMode() const { return m_pickMode; }
    bool IsButtonHeld() const { return m_buttonHeld; }

    // Paints the client area `update` as the screen shows it (alpha 0 where the page is
    // the masking colour) into `target`, whose (0, 0) is the client point (0, 0).
    void PaintClient(QPainter& target, const QRect& update);
    // The whole client area as painted.
    QImage RenderClient();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnLButtonDown(UINT flags, POINT client);
    void OnMouseMove(UINT flags, POINT client);
    void OnLButtonUp(UINT flags, POINT client);
    void PickBackground(POINT client);
    void OpenColourDialog();
    void PlaceFontBar();
    bool HasWorkBuffer() const;
    bool InsidePage(POINT page) const;
    // In the select tool a press on a see-through pixel belongs to what lies beneath.
    bool PassesThrough(POINT client);
    void ForwardToBeneath(QMouseEvent* event);
    // Draws the page's objects into the working buffer when a refresh asked for it.
    void RenderPendingObjects();
    void OnShowWindow(bool shown);

    CDataView* m_dataView = nullptr;
    CDataContents* m_pages = nullptr;
    CDataContentsItem* m_page = nullptr;
    CObjectDrawing* m_drawing = nullptr;
    CDlgBoardContainer* m_container = nullptr;
    stDRAW_DATA* m_drawData = nullptr;
    std::wstring m_boardId;
    std::wstring m_boardName;
    QPointer<CDlgDocTextFont> m_fontBar;  // child
    bool m_fontBarShown = false;
    bool m_initialUpdate = false;
    int m_pressedButton = 0;
    bool m_buttonHeld = false;
    QSize m_lastScaled;
    std::vector<CDrawObj*> m_live;  // not owned
    bool m_renderObjects = false;
    DeskZoomMapping m_mapping;
    bool m_pickMode = false;
    int m_cursor = -1;
    QPointer<QWidget> m_beneath;  // takes a gesture that passed through
    QImage m_frame;               // the last paint's picture, kept for the next of its size
};

}  // namespace glasspane
