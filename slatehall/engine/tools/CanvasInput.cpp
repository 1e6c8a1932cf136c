#include "slatehall/engine/tools/CanvasInput.h"

#include <QColorDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include "common/PktParser.h"
#include "kits/strokeloom/Strokeloom.h"
#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/ui/ModalService.h"
#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/engine/canvas/BoardContainerLink.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "slatehall/engine/tools/ToolCursors.h"
#include "slatehall/engine/tools/ToolObj.h"
#include "uikit/CustMessageBox.h"
#include "uikit/Language.h"

namespace {

constexpr UINT kTextNameTooLong = 1074;
constexpr UINT kTextFileMissing = 1107;
constexpr UINT kTextAlreadyListed = 1012;
constexpr UINT kTextSomeListed = 1050;
constexpr UINT kTextCaption = 1005;
constexpr int kMaxDropName = 127;

bool g_penMode = false;
std::function<CViewBoard*()> g_activeCanvas;
DropOpener g_dropOpener;
PageMenuRunner g_menuRunner;

int FocusActiveCanvas(void*, void*, void*)
{
    if (CViewBoard* canvas = g_activeCanvas ? g_activeCanvas() : nullptr)
        canvas->setFocus();
    return 1;
}

UINT Flags(Qt::MouseButtons buttons) { return (buttons & Qt::LeftButton) ? MK_LBUTTON_FLAG : 0; }
POINT ToPoint(const QPointF& p) { return {static_cast<LONG>(p.x()), static_cast<LONG>(p.y())}; }

void Inform(QWidget* parent, const std::wstring& text)
{
    const std::wstring caption = LangText(kTextCaption);
    CCustMessageBox box(parent, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
    box.DoModal();
}

}  // namespace

bool IsBoardPenMode() { return g_penMode; }

void SetActiveCanvasProvider(std::function<CViewBoard*()> provider) { g_activeCanvas = std::move(provider); }
CViewBoard* ActiveBoardCanvas() { return g_activeCanvas ? g_activeCanvas() : nullptr; }
void SetDropOpener(DropOpener opener) { g_dropOpener = std::move(opener); }
void SetPageMenuRunner(PageMenuRunner runner) { g_menuRunner = std::move(runner); }

void InstallCanvasInput()
{
    CViewBoard::SetInputInstaller([](CViewBoard& view) -> QObject* {
        if (CCanvasInput* existing = CCanvasInput::Of(view))
            return existing;
        return new CCanvasInput(view);
    });
}

namespace {
const QString kInputName = QStringLiteral("slatehall.canvasInput");
}

CCanvasInput::CCanvasInput(CViewBoard& view) : QObject(&view), m_view(view)
{
    setObjectName(kInputName);
    m_viewport = view.viewport();
    m_viewport->installEventFilter(this);
    view.installEventFilter(this);
    view.viewport()->setAcceptDrops(true);
    view.viewport()->setMouseTracking(true);
    // The ink surface, for every canvas (a viewer's too: this runs before binding).
    m_ink = Strokeloom_Create(view.GetSafeHwnd(), &FocusActiveCanvas, &PutStrokes);
    if (m_ink >= 0) {
        g_penMode = true;
        Strokeloom_SetPenWidth(m_ink, 1);
        Strokeloom_SetPenAlpha(m_ink, 0);
        Strokeloom_IgnorePressure(m_ink, 1);
    }
}

CCanvasInput::~CCanvasInput()
{
    if (m_ink >= 0)
        Strokeloom_Release(m_ink);
}

CCanvasInput* CCanvasInput::Of(const CViewBoard& view)
{
    // Mostly the input object the canvas was given (asked on every pointer move, so a
    // cast down to its own class, not one across to its interface first); otherwise
    // found by name: the class has no meta-object of its own for qobject_cast.
    if (auto* input = dynamic_cast<CCanvasInput*>(view.InputObject()))
        return input;
    for (QObject* child : view.children())
        if (child->objectName() == kInputName)
            if (auto* input = dynamic_cast<CCanvasInput*>(child))
                return input;
    return nullptr;
}

int CCanvasInput::DrawType() const
{
    const stDRAW_DATA* data = m_view.GetDrawData();
    return data ? data->type : DRAW_NONE;
}

bool CCanvasInput::PenToolInPenMode() const { return g_penMode && DrawType() == DRAW_PEN; }

// ---- pointer dispatch --------------------------------------------------------------

void CCanvasInput::PointerDown(UINT flags, POINT client, int source)
{
    if (m_view.IsViewer() || !m_view.Page().HasSurface())
        return;
    if (m_lock != INPUT_NONE && m_lock != source)
        return;
    if (GetBoardSettings().authorityMode != 0) {
        const POINT p = m_view.ClientToDoc(client);
        if (m_view.Page().PageRect().contains(p.x, p.y)) {
            m_buttonDown = TRUE;
            m_lock = source;
            stDRAW_DATA* data = m_view.GetDrawData();
            if (data && data->tool && data->tool->OnLButtonDown(m_view, flags, client) && data->packet)
                data->packet->OnPointerDown(flags, p);
            return;
        }
    }
    if (!g_penMode)
        SetViewCursor(kCursorArrow);
}

void CCanvasInput::PointerUp(UINT flags, POINT client, int source)
{
    if (m_view.IsViewer())
        return;
    if (m_lock != INPUT_NONE && m_lock != source)
        return;
    if (GetBoardSettings().authorityMode != 0) {
        stDRAW_DATA* data = m_view.GetDrawData();
        const bool drew = data && data->tool && data->tool->OnLButtonUp(m_view, flags, client);
        if (drew && data->packet)
            data->packet->OnPointerUp(flags, m_view.ClientToDoc(client));
        m_buttonDown = FALSE;
        m_lock = INPUT_NONE;
        // A stroke joins the page when it starts and is drawn as it goes: the host hears
        // of the page again once it is finished (the exam keeps what is drawn then).
        if (drew && m_view.Page().Drawing())
            m_view.Page().NotifyUndoStatus();
        return;
    }
    if (!g_penMode)
        SetViewCursor(kCursorArrow);
}

void CCanvasInput::PointerMove(UINT flags, POINT client, int source)
{
    if (m_view.IsViewer() || !m_view.Page().HasSurface())
        return;
    if (m_lock != INPUT_NONE && m_lock != source)
        return;
    if (GetBoardSettings().authorityMode != 0) {
        const POINT p = m_view.ClientToDoc(client);
        stDRAW_DATA* data = m_view.GetDrawData();
        if (m_view.Page().PageRect().contains(p.x, p.y)) {
            if (data && data->tool && data->tool->OnMouseMove(m_view, flags, client) && data->packet)
                data->packet->OnPointerMove(flags, p);
            return;
        }
        if (!g_penMode)
            SetViewCursor(kCursorArrow);
        if (data && data->type == DRAW_POINTER && data->packet)
            data->packet->OnPointerMove(flags, p);
        return;
    }
    if (!g_penMode)
        SetViewCursor(kCursorArrow);
}

void CCanvasInput::SetViewCursor(int cursorId)
{
    if (cursorId == m_cursor)
        return;
    m_cursor = cursorId;
    m_view.viewport()->setCursor(ToolCursor(cursorId));
    if (g_penMode && m_ink >= 0)
        Strokeloom_SetCursor(m_ink, &ToolCursor(cursorId));
}

// ---- ink state ---------------------------------------------------------------------

void CCanvasInput::InkEnable(bool on)
{
    if (!g_penMode || m_ink < 0)
        return;
    Strokeloom_SetEnable(m_ink, on ? 1 : 0);
    Strokeloom_SetCursor(m_ink, on ? &ToolCursor(kCursorPen) : nullptr);
}

void CCanvasInput::OnToolChosen() { InkEnable(DrawType() == DRAW_PEN); }

void CCanvasInput::OnCanvasShown(bool shown) { InkEnable(shown && DrawType() == DRAW_PEN); }

void CCanvasInput::AfterCommand()
{
    const stDRAW_DATA* data = m_view.GetDrawData();
    if (!g_penMode || m_ink < 0 || !data)
        return;
    Strokeloom_SetPenAlpha(m_ink, 0);
    Strokeloom_SetPenColor(m_ink, data->lineColor);
    if (data->type == DRAW_PEN)
        Strokeloom_SetMaskPen(m_ink, 0);
    else if (data->type == DRAW_HIGHLIGHTER)
        Strokeloom_SetMaskPen(m_ink, 1);
    UpdateInkPenWidth();
}

void CCanvasInput::UpdateInkPenWidth()
{
    const stDRAW_DATA* data = m_view.GetDrawData();
    if (!g_penMode || m_ink < 0 || !data || !m_view.Page().HasSurface())
        return;
    // The fit zooms resolve against the client and page sizes, as the canvas maps them.
    const int zoom = m_view.PrepareMapping().zoom;
    Strokeloom_SetPenWidth(m_ink, static_cast<int>(zoom / 100.0 * data->width));
}

void CCanvasInput::SetInkDrawRect()
{
    if (!g_penMode || m_ink < 0)
        return;
    const QRect page = m_view.Page().PageRect();
    const RECT client = m_view.DocToClientRect({0, 0, page.width(), page.height()});
    const QSize size = m_view.viewport()->size();
    const RECT r{std::max<LONG>(client.left, 0), std::max<LONG>(client.top, 0),
                 std::min<LONG>(client.right, size.width()), std::min<LONG>(client.bottom, size.height())};
    Strokeloom_SetDrawRect(m_ink, r.left, r.top, std::max(r.left, r.right), std::max(r.top, r.bottom));
}

void CCanvasInput::OnLayoutChanged()
{
    if (!g_penMode || m_ink < 0)
        return;
    Strokeloom_Move(m_ink);
    SetInkDrawRect();
}

// ---- ink strokes -------------------------------------------------------------------

int PutStrokes(const wchar_t* text, int length, void*)
{
    CViewBoard* canvas = g_activeCanvas ? g_activeCanvas() : nullptr;
    if (!canvas || !canvas->GetDrawData() || canvas->GetDrawData()->type != DRAW_PEN || !text || length <= 0)
        return 1;
    CCanvasInput* input = CCanvasInput::Of(*canvas);
    if (!input)
        return 1;
    CPktParser parser(L'|', L'|');
    parser.Parse(text, length);
    std::vector<POINT> points;
    // An odd last value has no partner and is dropped.
    for (std::size_t i = 0; i + 1 < parser.m_tokens.size(); i += 2)
        points.push_back({static_cast<LONG>(std::wcstol(parser.m_tokens[i].c_str(), nullptr, 10)),
                          static_cast<LONG>(std::wcstol(parser.m_tokens[i + 1].c_str(), nullptr, 10))});
    if (points.size() < 2)
        return 1;
    input->PointerDown(MK_LBUTTON_FLAG, points.front(), INPUT_INK);
    for (std::size_t i = 1; i < points.size(); ++i)
        input->PointerMove(MK_LBUTTON_FLAG, points[i], INPUT_INK);
    input->PointerUp(MK_LBUTTON_FLAG, points.back(), INPUT_INK);
    return 1;
}

// ---- events ------------------------------------------------------------------------

bool CCanvasInput::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Destroy || event->type() == QEvent::DeferredDelete)
        return false;
    if (watched == m_viewport)
        return ViewportEvent(event);
    if (watched == &m_view && event->type() == QEvent::FocusOut && m_buttonDown) {
        // Losing focus mid-drag ends the drag where the cursor is.
        const QPoint at = m_view.viewport()->mapFromGlobal(QCursor::pos());
        PointerUp(0, {at.x(), at.y()}, m_lock == INPUT_NONE ? INPUT_MOUSE : m_lock);
    }
    return false;
}

bool CCanvasInput::ViewportEvent(QEvent* event)
{
    // A left-button press, move or release that the canvas's tools take goes no further:
    // the canvas's parents never see its pointer input (as a window's mouse messages
    // stay with it), and the toolkit does not hand every move up the widget tree.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            ContextMenu(mouse->position().toPoint(), mouse->globalPosition().toPoint());
            return false;
        }
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (m_colourPick) {
            PickColour(ToPoint(mouse->position()));
            return true;
        }
        if (PenToolInPenMode())
            return false;
        PointerDown(Flags(mouse->buttons()), ToPoint(mouse->position()), INPUT_MOUSE);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (m_colourPick) {
            m_colourPick = FALSE;
            return true;
        }
        // The button has just gone up: the flags are those held now.
        if (PenToolInPenMode())
            return false;
        PointerUp(Flags(mouse->buttons()), ToPoint(mouse->position()), INPUT_MOUSE);
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_colourPick) {
            if (g_penMode && m_ink >= 0)
                Strokeloom_SetEnable(m_ink, 0);
            SetViewCursor(kCursorColourPick);
            return true;
        }
        if (PenToolInPenMode())
            return false;
        PointerMove(Flags(mouse->buttons()), ToPoint(mouse->position()), INPUT_MOUSE);
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        // An ordinary canvas double-clicked in the grid: its board is shown alone.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !m_view.IsViewer() && m_view.GetContainer())
            m_view.GetContainer()->OnBoardDoubleClick(m_view.GetBoardId());
        return false;
    }
    case QEvent::Resize:
        OnLayoutChanged();
        return false;
    case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (drag->mimeData()->hasUrls() && GetBoardSettings().authorityMode > 1)
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::DragMove:
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (GetBoardSettings().authorityMode <= 1) {
            drop->ignore();
            return true;
        }
        std::vector<std::wstring> paths;
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile())
                paths.push_back(url.toLocalFile().toStdWString());
        drop->acceptProposedAction();
        DropFiles(paths);
        return true;
    }
    default:
        return false;
    }
}

// ---- dropped files -----------------------------------------------------------------

void CCanvasInput::DropFiles(const std::vector<std::wstring>& paths)
{
    if (GetBoardSettings().authorityMode <= 1)
        return;
    IContentsList* list = m_view.GetContentsList();
    int duplicates = 0;
    int opened = 0;
    int first = 1;
    for (const std::wstring& path : paths) {
        const std::wstring name(platform::FileNameOf(std::wstring_view(path)));
        if (static_cast<int>(name.size()) > kMaxDropName) {
            Inform(&m_view, platform::FormatW(LangText(kTextNameTooLong).c_str(), kMaxDropName + 1));
            return;
        }
        const QFileInfo info(QString::fromStdWString(path));
        if (!info.isFile() || info.size() == 0) {
            Inform(&m_view, LangText(kTextFileMissing));
            return;
        }
        if (list && list->FindContentByFile(path.c_str())) {
            ++duplicates;
            continue;
        }
        if (GetBoardSettings().authorityMode > 1 && g_dropOpener && g_dropOpener(m_view, path, first) == 1) {
            first = 0;
            ++opened;
        }
    }
    if (paths.size() == 1) {
        if (duplicates == 1)
            Inform(&m_view, LangText(kTextAlreadyListed));
    } else if (duplicates > 0) {
        Inform(&m_view, LangText(opened == 0 ? kTextAlreadyListed : kTextSomeListed));
    }
}

// ---- page colour -------------------------------------------------------------------

void CCanvasInput::ContextMenu(QPoint, QPoint global)
{
    IContentsList* list = m_view.GetContentsList();
    stCONTENT_ITEM* item = m_view.Page().Item();
    if (!list || !item || !m_view.Page().HasSurface() || m_colourPick)
        return;
    const bool hasRecord = m_view.GetDrawData() != nullptr;
    if (hasRecord)
        InkEnable(false);
    m_savedCursor = m_cursor < 0 ? kCursorArrow : m_cursor;
    SetViewCursor(kCursorArrow);

    QMenu menu(&m_view);
    QAction* colour = menu.addAction(QString::fromStdWString(L"바탕색..."));
    colour->setData(ID_PAGE_COLOUR);
    QAction* pick = menu.addAction(QString::fromStdWString(L"이미지에서 바탕색 선택"));
    pick->setData(ID_PAGE_COLOUR_FROM_IMAGE);
    pick->setEnabled(item->contentName != kContentWhiteboard);
    UINT command = 0;
    if (g_menuRunner) {
        command = g_menuRunner(menu, global);
    } else if (QAction* chosen = platform::RunMenu(menu, global)) {
        command = chosen->data().toUInt();
    }

    if (DrawType() == DRAW_PEN)
        InkEnable(true);
    SetViewCursor(m_savedCursor);
    if (command == ID_PAGE_COLOUR_FROM_IMAGE && !pick->isEnabled())
        command = 0;
    if (command)
        OnCommand(command);
}

void CCanvasInput::OnCommand(UINT command)
{
    IContentsList* list = m_view.GetContentsList();
    if (!list)
        return;
    if (command == ID_PAGE_COLOUR) {
        const COLORREF start = list->GetPageColour();
        QColorDialog dialog(QColor(GetRValue(start), GetGValue(start), GetBValue(start)), &m_view);
        platform::ModalRequest request;
        request.kind = platform::ModalRequest::Kind::Dialog;
        if (platform::RunModal(dialog, request) != IDOK && dialog.result() != QDialog::Accepted)
            return;
        const QColor chosen = dialog.currentColor();
        list->SetPageColour(RGB(chosen.red(), chosen.green(), chosen.blue()));
        list->ReloadPageImage();
        m_view.RebuildPageLayer(nullptr);
    } else if (command == ID_PAGE_COLOUR_FROM_IMAGE) {
        m_colourPick = TRUE;
    }
}

void CCanvasInput::PickColour(POINT client)
{
    m_colourPick = FALSE;
    if (DrawType() == DRAW_PEN)
        InkEnable(true);
    SetViewCursor(m_savedCursor);
    if (g_penMode && m_ink >= 0)
        Strokeloom_SetCursor(m_ink, &ToolCursor(m_savedCursor));
    const POINT p = m_view.ClientToDoc(client);
    const QImage* layer = m_view.Page().PageLayer();
    IContentsList* list = m_view.GetContentsList();
    if (!layer || !list || !layer->rect().contains(p.x, p.y))
        return;
    const QRgb pixel = layer->pixel(p.x, p.y);
    list->SetPageColour(RGB(qRed(pixel), qGreen(pixel), qBlue(pixel)));
    list->ReloadPageImage();
    m_view.RebuildPageLayer(nullptr);
}
