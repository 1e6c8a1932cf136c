#pragma once
// CViewBoard: the canvas of one user board. It shows the current page of its contents
// list at the chosen zoom (centred, fit modes resolved at every paint), paints double
// buffered (page picture, then the live objects being drawn), keeps the page in step
// with the list, and applies the typed records that the packet workers queue for it
// (WM_TYPEDRECORD). What changes the page's objects lives in CBoardPage; the canvas
// maps, paints and routes.
//
// A viewer canvas (the shared page viewer's) shows pages but takes no input.
#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>

#include <functional>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/Rect.h"
#include "platform/ui/Window.h"
#include "slatehall/engine/model/ContentsView.h"
#include "slatehall/engine/canvas/BoardPage.h"
#include "slatehall/engine/canvas/PageScaler.h"
#include "slatehall/engine/canvas/ZoomMapping.h"
#include "slatehall/engine/packets/BoardPacketTarget.h"

class CCanvasPacketPort;
class CRecordMailbox;
class ICanvasInputLink;
class IPacketCanvas;
class CWndBoardName;
class CWndPointer;
class CDrawObj;
class IBoardContainer;
struct stDRAW_DATA;

class CViewBoard : public QAbstractScrollArea, public platform::MessageWindow, public IContentsView {
public:
    explicit CViewBoard(QWidget* parent = nullptr);
    ~CViewBoard() override;

    // Scroll sizes, initialised flag; runs while the frame creates the canvas.
    void OnInitialUpdate();
    // Binds the canvas to its board: settings record, the contents list its container
    // made for it (the canvas frees it; without one the canvas shows no pages), first
    // whiteboard page (ordinary canvas).
    void CreateDefaultWhiteboard(BOOL viewer, IBoardContainer* container, const std::wstring& boardId,
                                 const std::wstring& boardName, IContentsList* list);
    void DestroyChildWindows();

    // Coordinates through the zoom mapping of the current client area.
    POINT ClientToDoc(POINT point);
    RECT ClientToDocRect(const RECT& rect);
    POINT DocToClient(POINT point);
    RECT DocToClientRect(const RECT& rect);
    void InvalidateObject(const CDrawObj* obj);
    void InvalidateDocRect(const RECT& rect);

    // Objects: finished ones join the page; live ones are painted on top until removed.
    void AddObject(CDrawObj* obj);
    void AddLiveObject(CDrawObj* obj);
    void RemoveLiveObject(CDrawObj* obj);
    void RebuildPageLayer(const CDrawObj* obj);
    void SetModified();
    // The remote pointer's dot, made on first use by the pointer tool; repainted over
    // new drawings while shown.
    CWndPointer* EnsurePointerWindow();
    CWndPointer* PointerWindow() const { return m_pointer; }
    void RefreshPointerWindow();
    CWndBoardName* NameWindow() const { return m_nameWindow; }
    void Redraw();

    // The text formatting bar across the top of the canvas while a text is typed:
    // made hidden on first use by the installed factory, then shown (SW_SHOW) or hidden
    // per text; PlaceTextBar stretches it over the client width, keeping its height.
    void ShowTextBar(int showCommand);
    void PlaceTextBar();
    QWidget* TextBar() const { return m_textBar; }
    BOOL IsTextBarShown() const { return m_textBarShown; }
    using TextBarFactory = std::function<QWidget*(CViewBoard& canvas)>;
    static void SetTextBarFactory(TextBarFactory factory);

    // The geometry board's last capture, copied into the board folder; empty when none.
    const std::wstring& GeometryCapturePath() const { return m_geometryCapturePath; }
    void SetGeometryCapturePath(const std::wstring& path) { m_geometryCapturePath = path; }
    // Takes a finished capture of the geometry board: its picture is copied into the
    // board folder as "Cap_<tick>.jpg" and the draw type becomes the geometry capture;
    // mode 1 adds it at once as a new page, mode 0 waits for a click (the installed
    // handler, given the mode, does either) and keeps only the figure, without the
    // white page around it, so that the figure lands at the click. Nothing happens
    // without a capture or a settings record.
    void CaptureGeometryBoard(int mode);
    using GeometryCaptureHandler = std::function<void(int mode)>;
    static void SetGeometryCaptureHandler(GeometryCaptureHandler handler);

    // Content operations.
    int AddContentPage(const std::wstring& pageName, const std::wstring& key, const std::wstring& kind, BOOL show,
                       BOOL announce);
    // A captured screen (`show`: as the shown page) and a captured web page, which the
    // canvas then shows: it takes the keys for them (TakeKeys).
    int AddImagePage(BOOL show, const std::wstring& imagePath, const std::wstring& kind, BOOL upload);
    void AddWebPageContent(const std::wstring& pageName, const std::wstring& imagePath);
    void ApplyContentType();
    void SelectSubView(int subView);

    // Message handlers (also reached through WindowProc).
    LRESULT OnSwitchContent(WPARAM wParam, LPARAM lParam);
    LRESULT OnPagePicture(bool newLayer, const stCONTENT_ITEM* item);
    // WM_TYPEDRECORD: a peer's record. One changes how the page is shown (zoom, scroll,
    // pointer), which content it shows, or the page's objects.
    LRESULT OnTypedRecord(const TypedRecord& record);
    // The model's record of a received object that no drawing tool takes: its object
    // joins the current page and is drawn onto the page layer; erase and move records
    // act on the object they name; clear page empties the page.
    void ApplyReceivedRecord(stDRAW_DATA& record);

    // What the packet receivers hold of this canvas (any thread), and the queue through
    // which their records reach it: its container's, or until one is set the canvas's own
    // (a board shown on its own still takes every record, in order).
    std::shared_ptr<IPacketCanvas> PacketPort() const;
    void SetRecordQueue(std::shared_ptr<CRecordMailbox> queue);
    // Records waiting in that queue, this canvas's and those of the boards sharing it.
    std::size_t PendingRecords() const;

    // The mapping as prepared for the current client area (OnPrepareDC).
    const ZoomMapping& PrepareMapping();
    const ZoomMapping& Mapping() const { return m_mapping; }
    int GetEffectiveZoom() const { return m_mapping.zoom; }
    POINT ScrollPosition() const;
    POINT LastScrollPosition() const { return m_lastScroll; }
    // Paints the client area into `target` (the widget's paint, screenshots, benchmarks),
    // or only `dirty` (client coordinates) when that is not empty.
    void PaintClient(QPainter& target, const QRect& dirty = {});
    // The whole client area as the screen shows it.
    QImage RenderClient();

    // The server-folder mode handed to the file-server manager (1 at start).
    void SetServerFolderMode(int mode) { m_serverFolderMode = mode; }
    int GetServerFolderMode() const { return m_serverFolderMode; }
    // A server file asked for while the board has no file-server manager: held here and
    // opened once one is attached (through the opener installed below).
    void HoldServerFile(const std::wstring& address, const std::wstring& fileName);
    bool HasHeldServerFile() const { return !m_heldFileAddress.empty() || !m_heldFileName.empty(); }
    const std::wstring& HeldServerFileAddress() const { return m_heldFileAddress; }
    const std::wstring& HeldServerFileName() const { return m_heldFileName; }
    // The contents list takes clicks with black text, or ignores them greyed out.
    void SetListInput(bool enabled);
    // While suspended (a Flash page shown) the canvas does not scroll.
    void SetScrollSuspended(bool suspended);
    bool IsScrollSuspended() const { return m_scrollSuspended; }

    CBoardPage& Page() { return m_page; }
    // The page layer to write out or print: a page whose picture is still being decoded
    // gets it first. Null without a page.
    const QImage* FinishedPageLayer();
    IContentsList* GetContentsList() const;
    // The board container that holds the canvas; null for a viewer canvas.
    IBoardContainer* GetContainer() const { return m_container; }
    stDRAW_DATA* GetDrawData() const { return m_drawData; }
    const std::wstring& GetBoardName() const { return m_boardName; }
    BOOL IsViewer() const { return m_viewer; }
    BOOL IsModified() const { return m_modified; }
    const std::wstring& WhiteboardKey() const { return m_whiteboardKey; }
    const std::wstring& DocumentKey() const { return m_documentKey; }
    const std::wstring& GreenNotePage() const { return m_greenNotePage; }
    const CZoomBitmapCache& ZoomCache() const { return m_zoomCache; }

    // IContentsView
    HWND GetViewWindow() const override { return GetSafeHwnd(); }
    QWidget* GetViewWidget() override { return this; }
    std::wstring GetBoardId() const override { return m_boardId; }
    IContentFileServer* GetFileServer() override { return m_fileServer; }
    IDocumentOutput* GetDocumentOutput() override { return m_documentOutput; }
    void SendContentPacket(const std::wstring& text) override;
    void TakeKeys() override;

    // The board's file-server manager and document output, once they exist.
    void SetFileServer(IContentFileServer* server) { m_fileServer = server; }
    // Gives the canvas the file-server manager its container made for it; the canvas
    // frees it first among its children. A server file held until now opens through it.
    void AttachFileServer(std::unique_ptr<IContentFileServer> server);
    void SetDocumentOutput(IDocumentOutput* output) { m_documentOutput = output; }

    // How a received object's record reaches the drawing tool of its type: the tool
    // registry installs this. While none is installed, or for a type without a tool,
    // the canvas places the object itself (ApplyReceivedRecord).
    using DrawRecordApplier = std::function<void(CViewBoard& canvas, stDRAW_DATA& record)>;
    static void SetDrawRecordApplier(DrawRecordApplier applier);
    // How a peer's pointer position (page coordinates) reaches the pointer tool, which
    // installs it; without one the canvas shows its own dot there.
    using PointerApplier = std::function<void(CViewBoard& canvas, POINT position)>;
    static void SetPointerApplier(PointerApplier applier);
    // Made with the contents list (saving and printing its documents), owned by the
    // canvas and freed before the list; none while no factory is installed.
    using DocumentOutputFactory =
        std::function<std::unique_ptr<IDocumentOutput>(CViewBoard& canvas, IContentsList& list)>;
    static void SetDocumentOutputFactory(DocumentOutputFactory factory);
    // Opens a held server file (address, file name) through the board's file-server
    // manager; the command dispatcher installs it. Without it a held file stays held.
    using ServerFileOpener =
        std::function<void(CViewBoard& canvas, const std::wstring& address, const std::wstring& fileName)>;
    static void SetServerFileOpener(ServerFileOpener opener);
    // The input object the installer gave the canvas, as the canvas tells it about
    // itself; null while there is none.
    ICanvasInputLink* InputLink() const;
    // The input object itself, for its owner to find again without a cast across.
    QObject* InputObject() const { return m_input.data(); }
    // Sets up pointer input on a canvas (the tools install it); runs once per canvas
    // in OnInitialUpdate. The object it returns is the canvas's and goes first when the
    // canvas is destroyed, so its event filters never see a half-destroyed canvas.
    using InputInstaller = std::function<QObject*(CViewBoard& canvas)>;
    static void SetInputInstaller(InputInstaller installer);
    // How long a received content deletion waits before it deletes (500 ms; tests
    // shorten it).
    static void SetContentDeleteWait(unsigned milliseconds);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ApplyTypedRecord(std::monostate) {}
    void ApplyTypedRecord(const ZoomRecord& record);
    void ApplyTypedRecord(const PointerModeRecord& record);
    // A content page added elsewhere goes to the file-server manager; a deleted one
    // leaves the contents list once its queued downloads are dropped.
    void ApplyTypedRecord(const ContentRecord& record);
    // Web records are the shared web view's; a canvas is never handed one.
    void ApplyTypedRecord(const WebPageRecord&) {}
    void ApplyTypedRecord(const WebScrollRecord&) {}
    void ApplyTypedRecord(const ScrollRecord& record);
    void ApplyTypedRecord(const PointerRecord& record);
    void ApplyTypedRecord(const ShowRectRecord& record);
    // Object records become the model's drawing record here, where the page stores them.
    void ApplyTypedRecord(const ShapeRecord& record);
    void ApplyTypedRecord(const StrokeRecord& record);
    void ApplyTypedRecord(const TextRecord& record);
    void ApplyTypedRecord(const PictureRecord& record);
    void ApplyTypedRecord(const ObjectTouchRecord& record);
    void ApplyTypedRecord(const GroupMoveRecord& record);
    // The drawing tool of the record's type takes it, or the canvas places it.
    void StoreReceivedObject(stDRAW_DATA record);
    void PostNotify(WPARAM code, LPARAM value) const;
    void ApplyScrollSizes();
    void InvalidateAll();
    void InvalidateClientRect(const RECT& client);
    bool ShowsPageImageOnly() const;
    const QImage* Picture() const;
    bool IsSingleBoardMode() const;
    void UpdateListInput(bool shown);

    IBoardContainer* m_container = nullptr;
    BOOL m_viewer = FALSE;
    std::wstring m_boardId;
    std::wstring m_boardName;
    CBoardPage m_page;
    stDRAW_DATA* m_drawData = nullptr;
    QPointer<QObject> m_input;  // pointer input of the tools, owned
    IContentsList* m_contents = nullptr;  // owned through its window
    QPointer<QWidget> m_contentsWidget;   // the list's window; its parent may be the host's list area
    IContentFileServer* m_fileServer = nullptr;
    IDocumentOutput* m_documentOutput = nullptr;
    std::unique_ptr<IContentFileServer> m_ownedFileServer;  // the attached one
    std::unique_ptr<IDocumentOutput> m_ownedDocumentOutput;  // the factory's
    BOOL m_initialised = FALSE;
    ZoomMapping m_mapping;
    SIZE m_lastExtent{0, 0};
    // What m_mapping and m_lastExtent were last worked out from (client, page and window
    // sizes and the zoom): every pointer event maps points, and these rarely change.
    std::array<int, 7> m_mappingInputs{};
    bool m_mappingCurrent = false;
    POINT m_lastScroll{0, 0};
    std::vector<CDrawObj*> m_live;  // not owned: the tools own them
    QRect m_unpainted;  // client area invalidated since the last paint (InvalidateClientRect)
    BOOL m_modified = FALSE;
    int m_serverFolderMode = 1;
    std::wstring m_heldFileAddress;
    std::wstring m_heldFileName;
    std::wstring m_whiteboardKey;
    std::wstring m_documentKey;
    std::wstring m_greenNotePage;
    CZoomBitmapCache m_zoomCache;
    bool m_applyingScroll = false;
    bool m_scrollSuspended = false;
    CWndBoardName* m_nameWindow = nullptr;  // children of the canvas
    CWndPointer* m_pointer = nullptr;
    std::shared_ptr<CCanvasPacketPort> m_packetPort;
    std::shared_ptr<CRecordMailbox> m_ownRecords;
    QPointer<QWidget> m_textBar;  // child of the viewport
    BOOL m_textBarShown = FALSE;
    std::wstring m_geometryCapturePath;
};
