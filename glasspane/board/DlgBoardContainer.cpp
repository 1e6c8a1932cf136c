#include "glasspane/board/DlgBoardContainer.h"

#include <QResizeEvent>

#include "glasspane/board/BoardFolder.h"
#include "glasspane/board/DeskMessages.h"
#include "glasspane/board/ToolObj.h"
#include "glasspane/board/ViewBoard.h"
#include "glasspane/model/DataContents.h"
#include "glasspane/model/DataView.h"
#include "glasspane/model/DeskDrawTypes.h"
#include "glasspane/skin/GlasspaneSkin.h"
#include "platform/ui/RectConvert.h"
#include "slatehall/engine/model/PageStore.h"
#include "uikit/DFVCtrl.h"
#include "uikit/DFVDocTemplate.h"

namespace glasspane {

namespace {

constexpr UINT kBoardTemplateId = 1006;
constexpr std::size_t kMaxBoardText = 39;  // a 40-character field with its terminator

bool g_started = true;

}  // namespace

void SetBoardsStarted(bool started) { g_started = started; }
bool BoardsStarted() { return g_started; }

CDlgBoardContainer::CDlgBoardContainer() : QWidget(nullptr), MessageWindow(this) {}

CDlgBoardContainer::~CDlgBoardContainer() { OnDestroy(); }

BOOL CDlgBoardContainer::Create(QWidget* host)
{
    if (!host)
        return FALSE;
    m_hostWindow = host;
    setParent(host);
    setWindowFlags(Qt::Widget);
    // The container's layout row is read first: it fills the module's layout table.
    GetSkinLayout(kLayoutBoardContainer);
    return OnInitDialog();
}

BOOL CDlgBoardContainer::OnInitDialog()
{
    stUSER_BOARDtag record;
    record.id = std::wstring(kCommonBoardId).substr(0, kMaxBoardText);
    record.name = record.id;
    auto* host = new CDFVCtrl(
        [] { return CDFVDocTemplate::Make<CDFVDocument, CDFVFrameWnd, CViewBoard>(kBoardTemplateId); }, this);
    platform::SetDlgCtrlID(host, kFrameHostId);
    host->setGeometry(0, 0, 0, 0);
    host->show();
    record.host = host;
    if (host->CreateInWindow(this)) {
        CDFVFrameWnd* frame = host->GetTemplate() ? host->GetTemplate()->GetFrame() : nullptr;
        record.view = frame ? dynamic_cast<CViewBoard*>(frame->GetActiveView()) : nullptr;
        if (record.view) {
            record.view->SetPageData(FindOrCreateDataView(record.id, record.id, record.name));
            record.view->InitBoardView(this, record.id, record.name);
        }
        host->hide();
    }
    m_boards.push_back(record);
    m_activeHost = record.host;
    m_activeView = record.view;
    m_activeId = record.id;
    SelectUserBoard(record.id.c_str());
    return TRUE;
}

void CDlgBoardContainer::SetBoardRect(const RECT* area, HWND host)
{
    if (host) {
        if (QWidget* window = platform::FromHandle(host)) {
            m_hostWindow = window;
            if (parentWidget() != window) {
                const bool shown = isVisible();
                setParent(window);
                setVisible(shown);
            }
        }
    }
    if (area) {
        m_area = *area;
        setGeometry(platform::ToQRect(m_area));
    }
}

void CDlgBoardContainer::ShowActiveBoard()
{
    if (!m_activeHost)
        return;
    for (const stUSER_BOARDtag& record : m_boards) {
        if (record.host)
            record.host->hide();
    }
    if (!BoardsStarted())
        return;
    m_activeHost->setGeometry(0, 0, width(), height());
    m_activeHost->show();
}

BOOL CDlgBoardContainer::SelectUserBoard(const wchar_t* id)
{
    if (!id)
        return FALSE;
    for (const stUSER_BOARDtag& record : m_boards) {
        if (record.id != id)
            continue;
        m_activeHost = record.host;
        m_activeView = record.view;
        m_activeId = record.id;
        ShowActiveBoard();
        if (record.view)
            platform::PostMessage(record.view->GetSafeHwnd(), UM_RESET_SCROLL, 0, 0);
        return TRUE;
    }
    return FALSE;
}

void CDlgBoardContainer::ReleaseBoards()
{
    for (const stUSER_BOARDtag& record : m_boards) {
        if (record.view)
            record.view->ReleaseBoardView();
    }
}

LRESULT CDlgBoardContainer::OnBoardBackColour(COLORREF colour)
{
    for (const stUSER_BOARDtag& record : m_boards) {
        CViewBoard* view = record.view;
        if (!view || !view->PageList())
            continue;
        SetPageBackground(*view->PageList(), colour, view->CurrentPage());
        view->RefreshPageBuffer(nullptr);
    }
    return 1;
}

LRESULT CDlgBoardContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_BOARD_BACKCOLOR)
        return OnBoardBackColour(static_cast<COLORREF>(wParam));
    return MessageWindow::WindowProc(message, wParam, lParam);
}

void CDlgBoardContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_activeHost)
        ShowActiveBoard();
}

// The container paints nothing: every pixel of it is see-through until a board shows.
void CDlgBoardContainer::paintEvent(QPaintEvent*) {}

void CDlgBoardContainer::OnDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    GetBoardTempFolder();
    DeleteBoardTempFolder();
    for (stUSER_BOARDtag& record : m_boards) {
        if (record.view)
            ForgetCanvasInTools(record.view);
        delete record.host;
        record.host = nullptr;
        record.view = nullptr;
    }
    m_activeHost = nullptr;
    m_activeView = nullptr;
    DeleteAllDataViews();
    DeleteDrawData();
    ClearPageDrawings();
}

}  // namespace glasspane
