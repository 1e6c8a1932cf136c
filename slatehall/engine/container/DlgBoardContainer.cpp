#include "slatehall/engine/container/DlgBoardContainer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include "platform/PathText.h"
#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/engine/canvas/GeometryBoard.h"
#include "slatehall/engine/canvas/RecordMailbox.h"
#include "slatehall/engine/canvas/ZoomMapping.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/settings/BoardFolders.h"
#include "slatehall/engine/container/BoardGrid.h"
#include "slatehall/engine/container/BoardViewHost.h"
#include "slatehall/engine/container/MainFrame.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/PageStore.h"
#include "slatehall/engine/packets/BoardPacketEnvelope.h"
#include "slatehall/engine/packets/PacketReceiver.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "uikit/DFVCtrl.h"
#include "uikit/DFVDocTemplate.h"
#include "uikit/DFVDocument.h"
#include "uikit/DFVFrameWnd.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/SkinTables.h"
#include "uikit/WinUser.h"

namespace {

constexpr QRgb kBackground = 0xFFF8F9FA;  // RGB(248, 249, 250)
constexpr UINT UM_GGB_CAPTURE_READY = 5034;
constexpr UINT UM_GGB_VISIBILITY = 5035;
constexpr UINT kBoardTemplateId = 1006;
constexpr const wchar_t* kGeometryHost = L"Inkvale.exe";

CDlgBoardContainer::DocCommandHandler g_commandHandler;
CDlgBoardContainer::FileServerFactory g_fileServerFactory;
CDlgBoardContainer::ContentsListFactory g_contentsListFactory;

// The shared web view's records wait in the container's queue like the canvases', and
// reach the web view by its own messages on the user-interface thread.
class CWebViewPacketPort : public IPacketWebView {
public:
    CWebViewPacketPort(HWND web, std::shared_ptr<CRecordMailbox> queue) : m_web(web), m_queue(std::move(queue)) {}
    void PostRecord(CanvasRecord record) override
    {
        record.target = m_web;
        m_queue->Push(std::move(record));
    }

private:
    const HWND m_web;
    const std::shared_ptr<CRecordMailbox> m_queue;
};

QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

std::wstring CutId(const wchar_t* text)
{
    // Ids and names live in 80-character fields: longer ones are cut to 79.
    std::wstring value = text ? text : L"";
    if (value.size() > 79)
        value.resize(79);
    return value;
}

}  // namespace

void CDlgBoardContainer::SetDocCommandHandler(DocCommandHandler handler) { g_commandHandler = std::move(handler); }
void CDlgBoardContainer::SetFileServerFactory(FileServerFactory factory) { g_fileServerFactory = std::move(factory); }
void CDlgBoardContainer::SetContentsListFactory(ContentsListFactory factory)
{
    g_contentsListFactory = std::move(factory);
}

CDlgBoardContainer::CDlgBoardContainer(QWidget* parent) : QWidget(parent), MessageWindow(this), m_boardParent(parent)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(kBackground));
    setPalette(palette);
    setAutoFillBackground(true);
    // One queue for every board and the web view: records are applied in the order the
    // packets came, whichever board they are for.
    const HWND self = GetSafeHwnd();
    m_records = std::make_shared<CRecordMailbox>(
        [self] { return platform::PostMessage(self, WM_DELIVERRECORDS, 0, 0) != 0; });
    m_receiver = std::make_unique<CBoardPacketReceiver>(*this);
    SetActivePacketReceiver(m_receiver.get());
}

CDlgBoardContainer::~CDlgBoardContainer()
{
    SetActivePacketReceiver(nullptr);
    StopPacketWorkers();
    DeleteBoardFolder();
    for (UserBoard& board : m_boards)
        DestroyBoard(board);
    {
        std::lock_guard lock(m_boardsMutex);
        m_boards.clear();
        m_activePort.reset();
        m_webPort.reset();
    }
    m_activeView = nullptr;
    m_activeHost = nullptr;
    m_receiver.reset();
    ClearPageDrawings();
    DeleteViewDrawData();
    GetGeometryBoard().Release();
}

BOOL CDlgBoardContainer::OnInitDialog()
{
    const SkinLayoutItem& row = GetSkinLayout(kFirstPageButtonId);
    const RECT client{0, 0, width(), height()};
    const RECT at = CalcAnchoredRect(client, row);
    for (int n = 0; n < kPageButtonCount; ++n) {
        auto* button = new CGdipButtonStyle;
        button->Create(QString::number(n + 1), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, at, this,
                       static_cast<UINT>(kFirstPageButtonId + n));
        button->SetImage(row.bitmap, row.frames);
        // Each button takes the size of one frame of its strip.
        if (row.bitmap && row.frames > 0)
            button->resize(row.bitmap->width() / row.frames, row.bitmap->height());
        if (GetSkinFont(0).font)
            button->setFont(*GetSkinFont(0).font);
        m_pageButtons[static_cast<std::size_t>(n)] = button;
    }
    m_combo = new QComboBox(this);
    platform::SetDlgCtrlID(m_combo, kGridComboId);
    m_combo->setGeometry(5, height() - 25, 70, 22);
    for (const wchar_t* text : {L"1분할", L"2분할", L"4분할", L"6분할", L"9분할", L"16분할"})
        m_combo->addItem(QString::fromWCharArray(text));
    m_combo->setCurrentIndex(IndexOfGridCount(m_gridCount));
    connect(m_combo, &QComboBox::activated, this, [this](int index) { SelectGridIndex(index); });

    UserBoard common{kCommonBoardId, kCommonBoardId};
    if (!BuildBoard(common))
        return FALSE;
    {
        std::lock_guard lock(m_boardsMutex);
        m_boards.push_back(common);
        m_activeId = kCommonBoardId;
        m_activePort = common.port;
    }
    m_activeHost = common.frameHost;
    m_activeView = common.view;
    SelectUserBoard(kCommonBoardId);
    GetGeometryBoard().Init(kGeometryHost, GetSafeHwnd(), RECT{0, 0, 800, 600});
    LayoutSelector();
    LayoutBoards();
    return TRUE;
}

bool CDlgBoardContainer::BuildBoard(UserBoard& board)
{
    auto* host = new CDFVCtrl(
        [] { return CDFVDocTemplate::Make<CDFVDocument, CMainFrame, CBoardViewHost>(kBoardTemplateId); }, this);
    platform::SetDlgCtrlID(host, kFrameHostId);
    host->setGeometry(0, 0, 0, 0);
    host->show();
    if (!host->CreateInWindow(this) || !host->GetTemplate() || !host->GetTemplate()->GetFrame()) {
        delete host;
        return false;
    }
    auto* viewHost = dynamic_cast<CBoardViewHost*>(host->GetTemplate()->GetFrame()->GetActiveView());
    if (!viewHost) {
        delete host;
        return false;
    }
    board.frameHost = host;
    board.view = viewHost->Canvas();
    board.view->SetRecordQueue(m_records);
    board.port = board.view->PacketPort();
    QWidget* listParent = GetListArea() ? GetListArea() : board.view;
    IContentsList* list = g_contentsListFactory ? g_contentsListFactory(*board.view, listParent) : nullptr;
    board.view->CreateDefaultWhiteboard(FALSE, this, board.id, board.name, list);
    if (g_fileServerFactory)
        board.view->AttachFileServer(g_fileServerFactory(*board.view));
    if (m_hasListRect && list)
        list->ListWidget()->setGeometry(ToQRect(m_listRect));
    host->hide();
    return true;
}

void CDlgBoardContainer::DestroyBoard(UserBoard& board)
{
    if (board.view)
        board.view->DestroyChildWindows();
    delete board.frameHost;
    board.frameHost = nullptr;
    board.view = nullptr;
}

void CDlgBoardContainer::StopPacketWorkers()
{
    if (m_receiver)
        m_receiver->StopWorkers();
}

std::shared_ptr<IPacketCanvas> CDlgBoardContainer::FindBoardCanvas(std::wstring_view boardId)
{
    std::lock_guard lock(m_boardsMutex);
    for (const UserBoard& board : m_boards) {
        if (board.id == boardId)
            return board.port;
    }
    return nullptr;
}

std::shared_ptr<IPacketWebView> CDlgBoardContainer::SharedWebView()
{
    std::lock_guard lock(m_boardsMutex);
    return m_webPort ? m_webPort : m_webParking;
}

void CDlgBoardContainer::SetWebRecordParking(std::shared_ptr<IPacketWebView> parking)
{
    std::lock_guard lock(m_boardsMutex);
    m_webParking = std::move(parking);
}

std::size_t CDlgBoardContainer::PendingRecords() { return m_records->Size(); }

void CDlgBoardContainer::SetSharedWebView(QWidget* web, HWND handle)
{
    m_web = web;
    std::lock_guard lock(m_boardsMutex);
    m_webPort = web && handle ? std::make_shared<CWebViewPacketPort>(handle, m_records) : nullptr;
}

std::wstring CDlgBoardContainer::LockedActiveBoardId() const
{
    std::lock_guard lock(m_boardsMutex);
    return m_activeId;
}

std::wstring CDlgBoardContainer::LockedActivePageKey() const
{
    std::shared_ptr<IPacketCanvas> port;
    {
        std::lock_guard lock(m_boardsMutex);
        port = m_activePort;
    }
    return port ? port->CurrentPageKey() : std::wstring();
}

CDlgBoardContainer::UserBoard* CDlgBoardContainer::FindRecord(const std::wstring& id)
{
    for (UserBoard& board : m_boards) {
        if (board.id == id)
            return &board;
    }
    return nullptr;
}

CViewBoard* CDlgBoardContainer::FindUserBoard(const wchar_t* id) const
{
    const std::wstring key = id ? id : L"";
    for (const UserBoard& board : m_boards) {
        if (board.id == key)
            return board.view;
    }
    return nullptr;
}

int CDlgBoardContainer::CreateUserBoard(const wchar_t* id, const wchar_t* name)
{
    UserBoard board{CutId(id), CutId(name ? name : id)};
    if (!BuildBoard(board))
        return 0;
    {
        std::lock_guard lock(m_boardsMutex);
        m_boards.push_back(board);
    }
    LayoutSelector();
    LayoutBoards();
    if (!m_singleBoard && m_boards.size() == 2)
        update();
    return 1;
}

int CDlgBoardContainer::RemoveUserBoard(const wchar_t* id)
{
    const std::wstring key = id ? id : L"";
    if (key == kCommonBoardId)
        return 0;
    const auto it = std::find_if(m_boards.begin(), m_boards.end(), [&](const UserBoard& b) { return b.id == key; });
    if (it == m_boards.end())
        return 0;
    // The common board takes over from a removed active board.
    if (it->view == m_activeView) {
        m_activeView = m_boards.front().view;
        m_activeHost = m_boards.front().frameHost;
        std::lock_guard lock(m_boardsMutex);
        m_activeId = m_boards.front().id;
        m_activePort = m_boards.front().port;
    }
    DestroyBoard(*it);
    {
        std::lock_guard lock(m_boardsMutex);
        m_boards.erase(it);
    }
    LayoutSelector();
    LayoutBoards();
    if (!m_singleBoard && m_boards.size() < 2)
        update();
    return 1;
}

int CDlgBoardContainer::SelectUserBoard(const wchar_t* id)
{
    m_singleBoard = TRUE;
    UserBoard* board = FindRecord(id ? id : L"");
    if (!board)
        return 0;
    m_activeHost = board->frameHost;
    m_activeView = board->view;
    {
        std::lock_guard lock(m_boardsMutex);
        m_activeId = board->id;
        m_activePort = board->port;
    }
    LayoutBoards();
    return 1;
}

void CDlgBoardContainer::PrepareBoards()
{
    for (UserBoard& board : m_boards) {
        if (!board.view)
            continue;
        int zoom = m_singleBoard ? 100 : kZoomFitPage;
        SendCommand(*board.view, m_singleBoard ? m_rememberedTool : kSelectTool, nullptr);
        SendCommand(*board.view, kZoomCommand, &zoom);
    }
}

void CDlgBoardContainer::LayoutBoards()
{
    if (!m_activeHost)
        return;
    for (UserBoard& board : m_boards) {
        if (board.frameHost)
            board.frameHost->hide();
    }
    const int view = m_activeViewMode;
    if (m_web) {
        // The shared web view fills the board area in view 2, in single-board mode and in the grid.
        m_web->setVisible(view == 2);
        if (view == 2) {
            m_web->setGeometry(ToQRect(SingleBoardRect(width(), height(), m_selectorShown, view)));
            m_web->raise();
        }
    }
    if (view == 2)
        return;
    if (m_singleBoard) {
        if (view == 1) {
            PrepareBoards();
            m_activeHost->setGeometry(ToQRect(SingleBoardRect(width(), height(), m_selectorShown, view)));
            m_activeHost->show();
        }
        return;
    }
    if (view != 1)
        return;
    PrepareBoards();
    for (const GridCell& cell : LayoutGrid(width(), height(), m_gridCount, m_gridPage,
                                           static_cast<int>(m_boards.size()), m_selectorShown, view)) {
        CDFVCtrl* host = m_boards[static_cast<std::size_t>(cell.record)].frameHost;
        if (!host)
            continue;
        host->setGeometry(ToQRect(cell.rect));
        host->show();
    }
}

void CDlgBoardContainer::LayoutSelector()
{
    const SelectorLayout layout =
        ::LayoutSelector(height(), m_gridCount, static_cast<int>(m_boards.size()), m_selectorShown, m_activeViewMode);
    for (int n = 0; n < kPageButtonCount; ++n) {
        CGdipButtonStyle* button = m_pageButtons[static_cast<std::size_t>(n)];
        if (!button)
            continue;
        button->move(layout.buttonAt[n].x, layout.buttonAt[n].y);
        button->setVisible(layout.buttonShown[n]);
    }
    if (m_combo) {
        m_combo->move(layout.comboAt.x, layout.comboAt.y);
        m_combo->setVisible(layout.comboShown);
    }
}

CGdipButtonStyle* CDlgBoardContainer::PageButton(int index) const
{
    return index >= 0 && index < kPageButtonCount ? m_pageButtons[static_cast<std::size_t>(index)] : nullptr;
}

int CDlgBoardContainer::ApplyView(int view)
{
    m_activeViewMode = view;
    if (view == 0) {
        hide();
        for (UserBoard& board : m_boards) {
            if (board.frameHost)
                board.frameHost->hide();
        }
        if (m_web)
            m_web->hide();
        GetGeometryBoard().ChangeView(0);
    } else if (view == 1 || view == 2) {
        LayoutBoards();
        LayoutSelector();
        show();
        GetGeometryBoard().ChangeView(view);
    }
    return 1;
}

bool CDlgBoardContainer::ActiveShowsFlash() const
{
    const stCONTENT_ITEM* item = m_activeView ? m_activeView->Page().Item() : nullptr;
    return item && platform::EqualNoCase(item->contentName, kContentFlash);
}

int CDlgBoardContainer::SendCommand(CViewBoard& canvas, int command, void* arg)
{
    return g_commandHandler ? g_commandHandler(canvas, command, arg) : 0;
}

int CDlgBoardContainer::DispatchDocCommand(int command, void* arg)
{
    GetGeometryBoard().ShowGGBBoard(0);
    const GateDecision decision = GateDocCommand(command, ActiveShowsFlash(), m_singleBoard != FALSE);
    if (decision.blocked)
        return 0;
    if (decision.toCommon) {
        CViewBoard* common = m_boards.empty() ? nullptr : m_boards.front().view;
        return common ? SendCommand(*common, command, arg) : 1;
    }
    if (!m_activeView)
        return 1;
    if (decision.remember)
        m_rememberedTool = command;
    if (decision.pass)
        SendCommand(*m_activeView, command, arg);
    return 1;
}

void CDlgBoardContainer::SetBoardArea(QWidget* parent, const RECT* rect)
{
    if (parent) {
        m_boardParent = parent;
        // Whether the board is shown is its own state, not whether it is on screen now:
        // a board moved while the host window has not shown yet stays shown with it.
        const bool shown = !isHidden();
        setParent(parent);
        setVisible(shown);
    }
    if (rect) {
        m_boardRect = *rect;
        setGeometry(ToQRect(*rect));
        update();
    }
}

void CDlgBoardContainer::SetListArea(QWidget* parent, const RECT* rect)
{
    if (parent)
        m_listParent = parent;
    if (rect) {
        m_listRect = *rect;
        m_hasListRect = true;
    }
    for (UserBoard& board : m_boards) {
        IContentsList* contents = board.view ? board.view->GetContentsList() : nullptr;
        if (!contents)
            continue;
        QWidget* list = contents->ListWidget();
        if (parent) {
            const bool visible = list->isVisible();
            list->setParent(parent);
            list->setVisible(visible);
        }
        if (rect)
            list->setGeometry(ToQRect(*rect));
    }
}

void CDlgBoardContainer::ShowUserBoardSelector(BOOL show)
{
    m_selectorShown = show != FALSE;
    if (show)
        m_singleBoard = FALSE;
    LayoutSelector();
    if (show) {
        LayoutBoards();
        update();
    }
    GetGeometryBoard().ShowUserBoardSelector(show);
}

void CDlgBoardContainer::SelectGridIndex(int index)
{
    const int count = GridCountOfIndex(index);
    if (count == m_gridCount)
        return;
    m_gridCount = count;
    m_singleBoard = FALSE;
    m_gridPage = 0;
    if (m_combo)
        m_combo->setCurrentIndex(IndexOfGridCount(count));
    LayoutBoards();
    LayoutSelector();
    GetGeometryBoard().ShowUserBoardSelector(1);
}

void CDlgBoardContainer::SelectGridPage(int page)
{
    if (page == m_gridPage && !m_singleBoard)
        return;
    m_gridPage = page;
    m_singleBoard = FALSE;
    LayoutBoards();
}

void CDlgBoardContainer::OnBoardDoubleClick(const std::wstring& boardId)
{
    if (m_singleBoard)
        return;
    SelectUserBoard(boardId.c_str());
}

void CDlgBoardContainer::SetFlashPageShown(bool shown, const std::wstring& fileName)
{
    if (!m_activeView)
        return;
    if (shown) {
        if (m_activeViewMode != 1 || fileName.empty())
            return;
        m_activeView->SetScrollSuspended(true);
        m_flashSaved = true;
        // A Flash page is worked through its contents list: with editing rights the
        // list takes clicks again.
        if (GetBoardSettings().authorityMode > 1)
            m_activeView->SetListInput(true);
    } else if (m_flashSaved) {
        m_activeView->SetScrollSuspended(false);
        m_flashSaved = false;
    }
}

void CDlgBoardContainer::SendContentPacket(const std::wstring& text)
{
    // Content packets (type 19) are the board packets that travel to the room, in the
    // envelope of command 224 from the active board.
    SendTcpPacket(text.c_str(), DRAW_CONTENT);
}

LRESULT CDlgBoardContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id >= kFirstPageButtonId && id < kFirstPageButtonId + kPageButtonCount) {
            SelectGridPage(id - kFirstPageButtonId);
            return 1;
        }
        return 0;
    }
    case UM_GGB_VISIBILITY:
        LayoutBoards();
        return 0;
    case UM_GGB_CAPTURE_READY:
        // The geometry board's capture: pasted on the active page (0) or a page of its own (1).
        if (m_activeView)
            m_activeView->CaptureGeometryBoard(static_cast<int>(lParam));
        return 0;
    case WM_DELIVERRECORDS:
        m_records->Drain(&CRecordMailbox::DeliverRecord);
        return 0;
    default:
        return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

void CDlgBoardContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_activeHost) {
        LayoutBoards();
        LayoutSelector();
    }
}

void CDlgBoardContainer::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_singleBoard || m_boards.size() >= 2)
        return;
    QPainter dc(this);
    if (GetSkinFont(0).font)
        dc.setFont(*GetSkinFont(0).font);
    dc.setPen(Qt::black);
    dc.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QString::fromWCharArray(kNoParticipants));
}
