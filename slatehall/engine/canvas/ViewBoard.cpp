#include "slatehall/engine/canvas/ViewBoard.h"

#include <QCoreApplication>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QThread>

#include <algorithm>

#include "platform/Format.h"
#include "platform/MulDiv.h"
#include "platform/PathText.h"
#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/engine/model/ContentRules.h"
#include "slatehall/engine/canvas/BoardContainerLink.h"
#include "slatehall/engine/canvas/CanvasInputLink.h"
#include "slatehall/engine/canvas/CanvasPacketPort.h"
#include "slatehall/engine/canvas/CanvasMessages.h"
#include "slatehall/engine/canvas/GeometryBoard.h"
#include "slatehall/engine/canvas/RecordMailbox.h"
#include "slatehall/engine/canvas/WndBoardName.h"
#include "slatehall/engine/canvas/WndPointer.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawHistoryRecords.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/model/PageStore.h"
#include "slatehall/engine/settings/BoardFolders.h"
#include "slatehall/engine/settings/BoardSettings.h"

namespace {

constexpr QRgb kBackground = 0xFFC0C0C0;  // the light grey stock brush
constexpr QRgb kShadow = 0xFF404040;
constexpr int kShadowWidth = 6;
constexpr int kInitialScrollSize = 2000;

CViewBoard::DrawRecordApplier g_applier;
CViewBoard::DocumentOutputFactory g_documentOutputFactory;
CViewBoard::InputInstaller g_inputInstaller;
CViewBoard::ServerFileOpener g_serverFileOpener;
CViewBoard::TextBarFactory g_textBarFactory;
CViewBoard::GeometryCaptureHandler g_geometryCaptureHandler;
unsigned g_contentDeleteWaitMs = 500;

bool IsWhiteboardOrNote(const std::wstring& kind) { return kind == kContentWhiteboard || IsNoteTemplate(kind); }

QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

}  // namespace

void CViewBoard::SetDrawRecordApplier(DrawRecordApplier applier) { g_applier = std::move(applier); }
void CViewBoard::SetDocumentOutputFactory(DocumentOutputFactory factory)
{
    g_documentOutputFactory = std::move(factory);
}
void CViewBoard::SetServerFileOpener(ServerFileOpener opener) { g_serverFileOpener = std::move(opener); }
void CViewBoard::SetInputInstaller(InputInstaller installer) { g_inputInstaller = std::move(installer); }
void CViewBoard::SetTextBarFactory(TextBarFactory factory) { g_textBarFactory = std::move(factory); }
void CViewBoard::SetGeometryCaptureHandler(GeometryCaptureHandler handler)
{
    g_geometryCaptureHandler = std::move(handler);
}
void CViewBoard::SetContentDeleteWait(unsigned milliseconds) { g_contentDeleteWaitMs = milliseconds; }

CViewBoard::CViewBoard(QWidget* parent) : QAbstractScrollArea(parent), MessageWindow(this)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    const HWND self = GetSafeHwnd();
    m_packetPort = std::make_shared<CCanvasPacketPort>(self);
    m_ownRecords = std::make_shared<CRecordMailbox>(
        [self] { return platform::PostMessage(self, WM_DELIVERRECORDS, 0, 0) != 0; });
    m_packetPort->SetRecordQueue(m_ownRecords);
}

std::shared_ptr<IPacketCanvas> CViewBoard::PacketPort() const { return m_packetPort; }

void CViewBoard::SetRecordQueue(std::shared_ptr<CRecordMailbox> queue) { m_packetPort->SetRecordQueue(std::move(queue)); }

CViewBoard::~CViewBoard()
{
    delete m_input.data();
    m_page.Unbind();
    DestroyChildWindows();
}

void CViewBoard::OnInitialUpdate()
{
    m_lastExtent = {kInitialScrollSize, kInitialScrollSize};
    ApplyScrollSizes();
    m_initialised = TRUE;
    if (g_inputInstaller && !m_input)
        m_input = g_inputInstaller(*this);
}

void CViewBoard::CreateDefaultWhiteboard(BOOL viewer, IBoardContainer* container, const std::wstring& boardId,
                                         const std::wstring& boardName, IContentsList* list)
{
    m_viewer = viewer;
    m_container = container;
    m_boardId = boardId;
    m_boardName = boardName;
    if (boardId != kCommonBoardId && !m_nameWindow) {
        m_nameWindow = new CWndBoardName(boardName, this);
        m_nameWindow->setVisible(!IsSingleBoardMode());
    }
    m_drawData = GetViewDrawData(viewer);
    SetDrawType(m_drawData, DRAW_NONE);
    if (list && !GetContentsList()) {
        m_contents = list;
        m_contentsWidget = list->ListWidget();
        if (g_documentOutputFactory && !m_documentOutput) {
            m_ownedDocumentOutput = g_documentOutputFactory(*this, *list);
            m_documentOutput = m_ownedDocumentOutput.get();
        }
    }
    if (viewer || !GetContentsList())
        return;
    const int number = GetContentsList()->NextWhiteboardPageNo();
    if (number > 0) {
        const std::wstring page = PageName(number);
        AddContentPage(page, L"Whiteboard_" + page, kContentWhiteboard, TRUE, FALSE);
    }
}

IContentsList* CViewBoard::GetContentsList() const { return m_contentsWidget ? m_contents : nullptr; }

void CViewBoard::DestroyChildWindows()
{
    // The file-server manager first: it ends its links while the list still exists.
    if (m_fileServer == m_ownedFileServer.get())
        m_fileServer = nullptr;
    m_ownedFileServer.reset();
    if (m_documentOutput == m_ownedDocumentOutput.get())
        m_documentOutput = nullptr;
    m_ownedDocumentOutput.reset();
    m_page.Unbind();
    m_packetPort->SetPageKey(std::wstring());
    delete m_contentsWidget.data();
    m_contents = nullptr;
}

// ---- messages ----------------------------------------------------------------------

LRESULT CViewBoard::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SWITCHCONTENT:
        return OnSwitchContent(wParam, lParam);
    case WM_RESENDSUBVIEW:
        if (GetBoardSettings().project == kProjectSubViews)
            PostNotify(BOARD_NOTIFY_SUBVIEW, GetBoardSettings().subView);
        return 0;
    case WM_DRAWDATA:
        return lParam ? OnDrawData(reinterpret_cast<stDRAW_DATA*>(lParam)) : 0;
    case WM_OBJTOUCH:
        return lParam ? OnObjTouch(wParam, reinterpret_cast<const stDRAW_DATA*>(lParam)) : 0;
    case WM_SHOWRECT:
        return lParam ? OnShowRect(reinterpret_cast<const RECT*>(lParam)) : 0;
    case WM_DELIVERRECORDS:
        m_ownRecords->Drain(&CRecordMailbox::DeliverRecord);
        return 0;
    default:
        return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

void CViewBoard::AttachFileServer(std::unique_ptr<IContentFileServer> server)
{
    if (!server)
        return;
    if (m_fileServer == m_ownedFileServer.get())
        m_fileServer = nullptr;
    m_ownedFileServer = std::move(server);
    m_fileServer = m_ownedFileServer.get();
    if (HasHeldServerFile() && g_serverFileOpener) {
        const std::wstring address = std::move(m_heldFileAddress);
        const std::wstring fileName = std::move(m_heldFileName);
        m_heldFileAddress.clear();
        m_heldFileName.clear();
        g_serverFileOpener(*this, address, fileName);
    }
}

void CViewBoard::HoldServerFile(const std::wstring& address, const std::wstring& fileName)
{
    m_heldFileAddress = address;
    m_heldFileName = fileName;
}

void CViewBoard::PostNotify(WPARAM code, LPARAM value) const
{
    const HWND host = m_container ? m_container->GetHostWindow() : HWND();
    if (host)
        platform::PostMessage(host, UM_BOARD_NOTIFY, code, value);
}

void CViewBoard::SendContentPacket(const std::wstring& text)
{
    if (m_container)
        m_container->SendContentPacket(text);
}

LRESULT CViewBoard::OnSwitchContent(WPARAM wParam, LPARAM)
{
    GetGeometryBoard().ShowGGBBoard(0);
    if (!GetContentsList())
        return 1;
    if (wParam == 0) {
        stCONTENT_ITEM* item = GetContentsList()->GetCurrentItem();
        m_page.Bind(item, item ? FindPageDrawing(m_boardId.c_str(), item->key.c_str()) : nullptr);
        m_packetPort->SetPageKey(item ? item->key : std::wstring());
        // The layer may have been made again while the page was away: it is rebuilt
        // from the baked buffer with the kept objects drawn back at once, so that an
        // object a tool draws before the next paint is not drawn twice.
        // A viewer canvas shares the board's items and shows their layers as the board
        // drew them; only the board rebuilds them.
        if (!m_viewer && m_page.RebuildLayer())
            m_page.ReplayIfPending();
        m_zoomCache.Clear();
        m_page.NotifyUndoStatus();
        m_modified = TRUE;
        InvalidateAll();
        if (item)
            ApplyContentType();
        if (ICanvasInputLink* input = InputLink())
            input->OnCanvasLayoutChanged();
        return 1;
    }
    if (m_viewer || !m_fileServer || !m_fileServer->HasUploadLink())
        return 1;
    const stCONTENT_ITEM* item = GetContentsList()->GetCurrentItem();
    if (!item)
        return 1;
    const std::wstring file(platform::FileNameOf(std::wstring_view(item->key)));
    if (!m_fileServer->IsUploadQueued(file)) {
        if (GetBoardSettings().project != kProjectSubViews)
            SendContentPacket(platform::FormatW(L"%d%c%s%c%s%c%s", 1, 1, item->contentName.c_str(), 1,
                                                item->pageName.c_str(), 1, file.c_str()));
        m_fileServer->DocShareFileSelect(file);
    }
    return 1;
}

void CViewBoard::ApplyContentType()
{
    const stCONTENT_ITEM* item = m_page.Item();
    if (!item)
        return;
    if (m_container) {
        const bool flash = item->contentName == kContentFlash;
        m_container->SetFlashPageShown(flash, flash ? std::wstring(platform::FileNameOf(std::wstring_view(item->key)))
                                                    : std::wstring());
    }
    int subView = 5;
    if (IsWhiteboardOrNote(item->contentName)) {
        m_whiteboardKey = item->key;
        if (platform::EqualNoCase(item->contentName, L"GreenNote"))
            m_greenNotePage = item->pageName;
        subView = 4;
    } else {
        m_documentKey = item->key;
    }
    BoardSettings& settings = GetBoardSettings();
    settings.subView = subView;
    if (settings.project == kProjectSubViews)
        PostNotify(BOARD_NOTIFY_SUBVIEW, subView);
    PostNotify(BOARD_NOTIFY_PAGE, GetContentsList() ? GetContentsList()->GetSelectedItem() : -1);
}

void CViewBoard::SelectSubView(int subView)
{
    if (!GetContentsList())
        return;
    const std::wstring& key = subView == 4 ? m_whiteboardKey : subView == 5 ? m_documentKey : std::wstring();
    GetContentsList()->SelectItemByKey(key.c_str());
}

LRESULT CViewBoard::OnDrawData(stDRAW_DATA* record)
{
    switch (record->type) {
    case DRAW_SCROLL: {
        int x = record->rect.left;
        int y = record->rect.top;
        if (horizontalScrollBar()->maximum() <= 0)
            x = 0;
        if (verticalScrollBar()->maximum() <= 0)
            y = 0;
        horizontalScrollBar()->setValue(x);
        verticalScrollBar()->setValue(y);
        m_lastScroll = ScrollPosition();
        break;
    }
    case DRAW_ZOOM:
        if (m_drawData)
            m_drawData->zoom = record->zoom;
        m_zoomCache.Clear();
        InvalidateAll();
        PostNotify(BOARD_NOTIFY_ZOOM, record->zoom);
        break;
    case DRAW_CONTENT:
        if (record->targetNumber == 2 && GetContentsList()) {
            const std::wstring file(platform::FileNameOf(std::wstring_view(record->imagePath)));
            if (m_fileServer)
                m_fileServer->DropQueuedDownloads(file);
            QCoreApplication::processEvents();
            QThread::msleep(g_contentDeleteWaitMs);
            GetContentsList()->DeleteContent(record->imagePath.c_str(), FALSE);
        } else if ((record->targetNumber == 0 || record->targetNumber == 1) && m_fileServer) {
            m_fileServer->ReceivedContent(record->targetOwner, record->text2, record->imagePath, record->targetNumber);
        }
        break;
    case DRAW_POINTER_MODE:
        PostNotify(BOARD_NOTIFY_POINTER_MODE, record->targetNumber);
        break;
    default:
        if (record->tool && g_applier)
            g_applier(*this, *record);
        else
            ApplyReceivedRecord(*record);
        break;
    }
    return 1;
}

void CViewBoard::ApplyReceivedRecord(stDRAW_DATA& record)
{
    constexpr LONG kEndMark = -11111;  // a stroke's end point; the position a pointer-up carries
    if (m_viewer)
        return;
    if (record.type == DRAW_POINTER) {
        if (record.rect.left == kEndMark && record.rect.top == kEndMark) {
            if (m_pointer)
                m_pointer->hide();
            return;
        }
        CWndPointer* pointer = EnsurePointerWindow();
        const POINT at = DocToClient(POINT{record.rect.left, record.rect.top});
        pointer->move(at.x - pointer->width() / 2, at.y - pointer->height() / 2);
        pointer->show();
        pointer->raise();
        return;
    }
    CObjectDrawing* drawing = m_page.Drawing();
    if (!drawing)
        return;
    if (record.type == DRAW_CLEAR_PAGE) {
        drawing->ClearPage();
        SetModified();
        RebuildPageLayer(nullptr);
        return;
    }
    if (record.type == DRAW_MOVE_GROUP) {
        // The numbers belong to the receiver: each moved object is found and kept here.
        const int* numbers = static_cast<const int*>(record.target);
        auto group = std::make_unique<CDrawMoveObjGroup>(record);
        for (int i = 0; numbers && i < record.pointCount; ++i) {
            CDrawObj* target = drawing->FindObject(record.targetOwner.c_str(), numbers[i]);
            if (!target)
                continue;
            stDRAW_DATA move;
            move.type = DRAW_MOVE_OBJECT;
            move.targetOwner = record.targetOwner;
            move.targetNumber = numbers[i];
            move.target = target;
            move.dx = record.dx;
            move.dy = record.dy;
            target->Offset(record.dx, record.dy);
            group->AddMove(std::make_unique<CDrawMoveObj>(move));
        }
        record.target = nullptr;
        group->AssignOwner(record.owner.c_str(), record.number);
        m_page.AddObject(group.release());
        SetModified();
        RebuildPageLayer(nullptr);
        return;
    }
    CDrawObj* target = nullptr;
    if (record.type == DRAW_ERASER_OBJECT || record.type == DRAW_MOVE_OBJECT) {
        target = drawing->FindObject(record.targetOwner.c_str(), record.targetNumber);
        if (!target)
            return;
        record.target = target;
    }
    std::unique_ptr<CDrawObj> obj = CreateDrawObject(record);
    record.target = nullptr;
    if (!obj)
        return;
    if (auto* poly = dynamic_cast<CDrawPoly*>(obj.get())) {
        for (int i = 0; record.points && i < record.pointCount; ++i) {
            if (record.points[i].x != kEndMark)
                poly->AddPoint(record.points[i]);
        }
        poly->RecalcBounds();
    }
    obj->AssignOwner(record.owner.c_str(), record.number);
    CDrawObj* added = obj.release();
    if (target) {
        if (record.type == DRAW_ERASER_OBJECT)
            target->SetErased(TRUE);
        else
            target->Offset(record.dx, record.dy);
        m_page.AddObject(added);
        SetModified();
        RebuildPageLayer(nullptr);
        return;
    }
    // A layer waiting for its replay gets the object with the others.
    if (QImage* layer = m_page.PageLayer(); layer && !m_page.IsReplayPending()) {
        QPainter dc(layer);
        added->Draw(dc, &m_page);
    }
    m_page.AddObject(added);
    SetModified();
    m_zoomCache.Clear();
    InvalidateAll();
}

LRESULT CViewBoard::OnObjTouch(WPARAM wParam, const stDRAW_DATA* record)
{
    if (!m_page.Drawing())
        return 0;
    CDrawObj* obj = nullptr;
    if (wParam == 1)
        obj = m_page.UndoObject(record->targetOwner.c_str(), record->targetNumber);
    else if (wParam == 2)
        obj = m_page.RedoObject(record->targetOwner.c_str(), record->targetNumber);
    if (obj) {
        const bool move = obj->GetKind() == DRAW_MOVE_OBJECT || obj->GetKind() == DRAW_MOVE_GROUP;
        RebuildPageLayer(move ? nullptr : obj);
    }
    return 1;
}

LRESULT CViewBoard::OnShowRect(const RECT* target)
{
    PrepareMapping();
    const QSize client = viewport()->size();
    const RECT view = ClientToDocRect({0, 0, client.width(), client.height()});
    RECT r = NormalizeRect(*target);
    r = {r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    // The differences are in page units; the scroll position is in screen pixels.
    const auto toScreen = [this](int pageUnits) { return platform::MulDiv(pageUnits, m_mapping.zoom, 100); };
    int sx = m_lastScroll.x;
    int sy = m_lastScroll.y;
    bool moved = false;
    if (r.left < view.left) {
        sx = std::max(0, sx + toScreen(r.left - view.left));
        moved = true;
    } else if (r.right > view.right) {
        sx += toScreen(r.right - view.right);
        moved = true;
    }
    if (r.top < view.top) {
        sy = std::max(0, sy + toScreen(r.top - view.top));
    } else if (r.bottom > view.bottom) {
        sy += toScreen(r.bottom - view.bottom);
    } else if (!moved) {
        return 1;
    }
    stDRAW_DATA scroll;
    scroll.type = DRAW_SCROLL;
    scroll.rect = {sx, sy, sx, sy};
    platform::SendMessage(GetSafeHwnd(), WM_DRAWDATA, 0, reinterpret_cast<LPARAM>(&scroll));
    return 1;
}

// ---- mapping and coordinates -------------------------------------------------------

const ZoomMapping& CViewBoard::PrepareMapping()
{
    const QRect page = m_page.PageRect();
    if (!m_page.Item() || page.isEmpty())
        return m_mapping;
    const QSize client = viewport()->size();
    m_mapping = ComputeZoomMapping(client.width(), client.height(), {0, 0, page.width(), page.height()},
                                   m_drawData ? m_drawData->zoom : 100);
    if (UpdateScrollExtent(client.width(), client.height(), width(), height(), m_mapping, m_lastExtent))
        ApplyScrollSizes();
    return m_mapping;
}

void CViewBoard::ApplyScrollSizes()
{
    if (m_applyingScroll)
        return;
    m_applyingScroll = true;
    const QSize client = viewport()->size();
    const SIZE extent = m_scrollSuspended ? SIZE{0, 0} : m_lastExtent;
    horizontalScrollBar()->setRange(0, std::max(0, static_cast<int>(extent.cx) - client.width()));
    horizontalScrollBar()->setPageStep(std::max(1, client.width()));
    horizontalScrollBar()->setSingleStep(std::max(1, client.width() / 10));
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(extent.cy) - client.height()));
    verticalScrollBar()->setPageStep(std::max(1, client.height()));
    verticalScrollBar()->setSingleStep(std::max(1, client.height() / 10));
    m_applyingScroll = false;
}

void CViewBoard::SetScrollSuspended(bool suspended)
{
    m_scrollSuspended = suspended;
    ApplyScrollSizes();
}

POINT CViewBoard::ScrollPosition() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }

POINT CViewBoard::ClientToDoc(POINT point) { return ::ClientToDoc(PrepareMapping(), ScrollPosition(), point); }
RECT CViewBoard::ClientToDocRect(const RECT& rect) { return ::ClientToDocRect(PrepareMapping(), ScrollPosition(), rect); }
POINT CViewBoard::DocToClient(POINT point) { return ::DocToClient(PrepareMapping(), ScrollPosition(), point); }
RECT CViewBoard::DocToClientRect(const RECT& rect) { return ::DocToClientRect(PrepareMapping(), ScrollPosition(), rect); }

// ---- invalidation ------------------------------------------------------------------

void CViewBoard::InvalidateAll()
{
    viewport()->update();
}

void CViewBoard::InvalidateClientRect(const RECT& client) { viewport()->update(ToQRect(client)); }

void CViewBoard::InvalidateObject(const CDrawObj* obj)
{
    if (!obj)
        return;
    const RECT& bounds = obj->GetBounds();
    // The page layer changed under the object, pen width included.
    const int pen = std::max<int>(obj->GetPen().lopnWidth.x, 1);
    m_zoomCache.InvalidatePageRect(ToQRect(NormalizeRect(bounds)).adjusted(-pen - 10, -pen - 10, pen + 10, pen + 10));
    RECT r = DocToClientRect(bounds);
    r = {r.left - 4 - 10, r.top - 5 - 10, r.right + 5 + 10, r.bottom + 4 + 10};
    InvalidateClientRect(r);
}

void CViewBoard::InvalidateDocRect(const RECT& rect)
{
    m_zoomCache.InvalidatePageRect(ToQRect(NormalizeRect(rect)).adjusted(-2, -2, 2, 2));
    InvalidateClientRect(DocToClientRect(rect));
}

// ---- objects -----------------------------------------------------------------------

void CViewBoard::AddObject(CDrawObj* obj)
{
    if (!m_page.Drawing())
        return;
    m_page.AddObject(obj);
}

void CViewBoard::AddLiveObject(CDrawObj* obj)
{
    if (obj && std::find(m_live.begin(), m_live.end(), obj) == m_live.end())
        m_live.push_back(obj);
}

void CViewBoard::RemoveLiveObject(CDrawObj* obj)
{
    const auto it = std::find(m_live.begin(), m_live.end(), obj);
    if (it != m_live.end())
        m_live.erase(it);
}

void CViewBoard::RebuildPageLayer(const CDrawObj* obj)
{
    if (!m_page.RebuildLayer())
        return;
    if (!ShowsPageImageOnly())
        m_page.ReplayIfPending();
    if (obj) {
        InvalidateObject(obj);
    } else {
        m_zoomCache.Clear();
        InvalidateAll();
    }
}

void CViewBoard::SetModified()
{
    m_modified = TRUE;
    if (stCONTENT_ITEM* item = m_page.Item())
        item->modified = 1;
}

CWndPointer* CViewBoard::EnsurePointerWindow()
{
    if (!m_pointer)
        m_pointer = new CWndPointer(this);
    return m_pointer;
}

void CViewBoard::RefreshPointerWindow()
{
    if (m_pointer && m_pointer->isVisible())
        m_pointer->update();
}

void CViewBoard::Redraw()
{
    m_modified = TRUE;
    m_zoomCache.Clear();
    InvalidateAll();
    if (ICanvasInputLink* input = InputLink())
        input->OnCanvasLayoutChanged();
}

ICanvasInputLink* CViewBoard::InputLink() const { return dynamic_cast<ICanvasInputLink*>(m_input.data()); }

// ---- contents ----------------------------------------------------------------------

int CViewBoard::AddContentPage(const std::wstring& pageName, const std::wstring& key, const std::wstring& kind,
                               BOOL show, BOOL announce)
{
    if (!GetContentsList())
        return 0;
    const int result = GetContentsList()->AddContent(this, kind.c_str(), pageName.c_str(), key.c_str(), show);
    if (announce && GetBoardSettings().project != kProjectSubViews)
        SendContentPacket(platform::FormatW(L"%d%c%s%c%s%c%s", show ? 1 : 0, 1, kind.c_str(), 1, pageName.c_str(), 1,
                                            std::wstring(platform::FileNameOf(std::wstring_view(key))).c_str()));
    return result;
}

void CViewBoard::AddWebPageContent(const std::wstring& pageName, const std::wstring& imagePath)
{
    if (!GetContentsList())
        return;
    GetContentsList()->AddContent(this, kContentWebpage, pageName.c_str(), imagePath.c_str(), TRUE);
    if (m_fileServer && m_fileServer->HasUploadLink())
        m_fileServer->QueueUpload(kContentWebpage, pageName, imagePath);
    if (const DocOpenFileCallback callback = GetBoardSettings().docOpenFile)
        callback(1, imagePath.c_str(), 0);
}

int CViewBoard::AddImagePage(BOOL show, const std::wstring& imagePath, const std::wstring& kind, BOOL upload)
{
    if (!GetContentsList())
        return 0;
    const std::wstring page = PageName(GetContentsList()->NextScreenCaptureNo());
    const int result = GetContentsList()->AddContent(this, kind.c_str(), page.c_str(), imagePath.c_str(), show);
    if (upload && m_fileServer && m_fileServer->HasUploadLink())
        m_fileServer->QueueUpload(kind, page, imagePath);
    if (const DocOpenFileCallback callback = GetBoardSettings().docOpenFile)
        callback(1, imagePath.c_str(), 0);
    return result;
}

// ---- text bar and geometry capture -------------------------------------------------

void CViewBoard::ShowTextBar(int showCommand)
{
    constexpr int kShow = 5;  // SW_SHOW
    if (!m_textBar && g_textBarFactory) {
        m_textBar = g_textBarFactory(*this);
        if (m_textBar) {
            m_textBar->hide();
            m_textBarShown = FALSE;
            PlaceTextBar();
        }
    }
    if (!m_textBar)
        return;
    m_textBar->setVisible(showCommand == kShow);
    m_textBarShown = showCommand == kShow ? TRUE : FALSE;
    if (m_textBarShown)
        m_textBar->raise();
}

void CViewBoard::PlaceTextBar()
{
    if (!m_textBar || !m_textBarShown)
        return;
    m_textBar->setGeometry(0, 0, viewport()->width(), m_textBar->height());
}

void CViewBoard::CaptureGeometryBoard(int mode)
{
    wchar_t buffer[260] = {};
    if (!GetGeometryBoard().GetCaptureFilePath(buffer) || !buffer[0] || !m_drawData)
        return;
    const std::wstring target = NewCaptureFilePath();
    if (target.empty())
        return;
    m_geometryCapturePath = target;
    const QString targetText = QString::fromStdWString(target);
    QFile::remove(targetText);
    if (!QFile::copy(QString::fromWCharArray(buffer), targetText))
        return;
    SetDrawType(m_drawData, DRAW_GEOMETRY_CAPTURE);
    if (mode == 1 && g_geometryCaptureHandler)
        g_geometryCaptureHandler();
}

// ---- painting ----------------------------------------------------------------------

bool CViewBoard::ShowsPageImageOnly() const
{
    return m_viewer && m_page.Item() && m_page.Item()->viewerCheck == 0;
}

const QImage* CViewBoard::Picture() const
{
    return ShowsPageImageOnly() ? m_page.GetPageImage() : m_page.PageLayer();
}

void CViewBoard::PaintClient(QPainter& target, const QRect& dirty)
{
    if (!m_page.Item() || !m_page.PageLayer())
        return;
    PrepareMapping();
    if (!ShowsPageImageOnly() && m_page.ReplayIfPending())
        m_zoomCache.Clear();
    const QImage* picture = Picture();
    const QSize client = viewport()->size();
    const QSize area = client + QSize(4, 4);
    if (m_frame.size() != area)
        m_frame = QImage(area, QImage::Format_RGB32);
    // Without a paint buffer the same steps draw straight onto the target.
    const bool buffered = !m_frame.isNull();
    QPainter memory;
    QPainter* dc = &target;
    QPoint offset(0, 0);  // target position of client (0, 0)
    if (buffered) {
        memory.begin(&m_frame);
        dc = &memory;
        offset = QPoint(2, 2);
    }
    // A pen stroke asks for its own small area only: the rest of the frame is not
    // drawn again, so a stroke costs its area, not the window's.
    const QRect update = dirty.isEmpty() ? QRect() : dirty.intersected(QRect(QPoint(0, 0), client));
    if (!dirty.isEmpty())
        dc->setClipRect(update.translated(offset));
    const int zoom = m_mapping.zoom;
    const POINT c0 = ::DocToClient(m_mapping, ScrollPosition(), {0, 0});
    const QPoint pageOrigin(c0.x + offset.x(), c0.y + offset.y());
    dc->fillRect(QRect(QPoint(0, 0), area).translated(offset - QPoint(2, 2)), QColor::fromRgb(kBackground));

    QTransform pageToTarget;
    pageToTarget.translate(pageOrigin.x(), pageOrigin.y());
    pageToTarget.scale(zoom / 100.0, zoom / 100.0);
    const QRect page = m_page.PageRect();
    dc->setTransform(pageToTarget);
    dc->setPen(QPen(QColor::fromRgb(kShadow), kShadowWidth));
    dc->drawLine(QPoint(page.width(), 7), QPoint(page.width(), page.height()));
    dc->drawLine(QPoint(7, page.height()), QPoint(page.width(), page.height()));
    dc->resetTransform();

    if (picture) {
        const PageInterpolation interpolation = InterpolationForZoom(zoom);
        if (interpolation == PageInterpolation::Copy) {
            dc->setCompositionMode(QPainter::CompositionMode_Source);
            dc->drawImage(pageOrigin, *picture);
            dc->setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            const QRect want(-pageOrigin.x() + offset.x() - 2, -pageOrigin.y() + offset.y() - 2, area.width(),
                             area.height());
            const QImage& scaled = m_zoomCache.Render(*picture, zoom, interpolation, want);
            dc->drawImage(m_zoomCache.Origin() + pageOrigin, scaled);
            m_modified = FALSE;
        }
    }

    if (!m_live.empty()) {
        dc->setTransform(pageToTarget);
        for (CDrawObj* obj : m_live)
            obj->Draw(*dc, &m_page);
        dc->resetTransform();
    }
    if (buffered) {
        memory.end();
        if (dirty.isEmpty())
            target.drawImage(QPoint(-2, -2), m_frame);
        else
            target.drawImage(update.topLeft(), m_frame, update.translated(offset));
    }
}

QImage CViewBoard::RenderClient()
{
    QImage image(viewport()->size(), QImage::Format_RGB32);
    image.fill(QColor::fromRgb(kBackground));
    QPainter dc(&image);
    PaintClient(dc);
    return image;
}

bool CViewBoard::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        QPainter dc(viewport());
        if (!m_page.Item() || !m_page.PageLayer())
            dc.fillRect(viewport()->rect(), QColor::fromRgb(kBackground));
        else
            PaintClient(dc, static_cast<QPaintEvent*>(event)->rect());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void CViewBoard::scrollContentsBy(int, int)
{
    const POINT now = ScrollPosition();
    if (now.x != m_lastScroll.x || now.y != m_lastScroll.y)
        m_lastScroll = now;
    viewport()->update();
}

bool CViewBoard::IsSingleBoardMode() const { return !m_container || m_container->IsSingleBoardMode(); }

void CViewBoard::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_initialised)
        m_lastScroll = ScrollPosition();
    if (m_nameWindow)
        m_nameWindow->setVisible(!IsSingleBoardMode());
    const Qt::ScrollBarPolicy policy = IsSingleBoardMode() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
    ApplyScrollSizes();
    PlaceTextBar();
}

void CViewBoard::UpdateListInput(bool shown) { SetListInput(shown && GetBoardSettings().authorityMode > 1); }

void CViewBoard::SetListInput(bool enabled)
{
    if (IContentsList* list = GetContentsList())
        list->SetListInput(enabled);
}

void CViewBoard::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (GetContentsList() && !m_viewer)
        m_contentsWidget->setVisible(IsSingleBoardMode());
    UpdateListInput(true);
    m_page.NotifyUndoStatus();
    if (ICanvasInputLink* input = InputLink())
        input->OnCanvasShown(true);
    if (GetBoardSettings().project == kProject3000)
        m_page.NotifyUndoStatus();
}

void CViewBoard::hideEvent(QHideEvent* event)
{
    QAbstractScrollArea::hideEvent(event);
    UpdateListInput(false);
    if (ICanvasInputLink* input = InputLink())
        input->OnCanvasShown(false);
    if (GetBoardSettings().project == kProject3000 && GetContentsList())
        m_contentsWidget->hide();
}
