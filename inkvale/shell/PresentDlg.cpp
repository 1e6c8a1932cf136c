#include "inkvale/shell/PresentDlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>

#include <cstdint>

#include "inkvale/shell/BoardLayout.h"
#include "inkvale/shell/BoardSideWnds.h"
#include "inkvale/shell/BoardToolMapping.h"
#include "inkvale/shell/DocShareToolWnd.h"
#include "inkvale/shell/HotkeyMonitor.h"
#include "inkvale/shell/InkvaleCommands.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/ui/InkvaleSkinTables.h"
#include "platform/ModuleLog.h"
#include "slatehall/Slatehall.h"
#include "uikit/DrawText.h"
#include "uikit/Language.h"
#include "uikit/WindowShape.h"

namespace {

constexpr int kPresentRow = 4113;
constexpr RECT kPresentCaption{145, 5, 330, 29};
constexpr int kPresentCorner = 6;
constexpr UINT kPresentStartCaption = 316;
constexpr UINT kPresentPaletteDefault = 414;
constexpr UINT kPresentPaletteCustom = 415;
constexpr UINT kPresentZoomFirstText = 225;
constexpr int kPresentZoomListWidth = 100;
// The right mouse button also picks in the width menu.
constexpr UINT kTrackRightButton = 0x0002;

constexpr ToolButtonTip kPresentButtons[] = {
    {ID_PRESENT_EXIT, 286}, {ID_PRESENT_PREV, 324}, {ID_PRESENT_NEXT, 325}, {ID_PRESENT_TEXT, 313},
    {ID_PRESENT_COLOR, 314}, {ID_PRESENT_WIDTH, 315},
};

// The exit and the zoom list reach the main dialog only while its window exists.
HWND MainDialogWindow(const ShellContext& context)
{
    return context.mainDlg ? context.mainDlg->GetSafeHwnd() : HWND{};
}

QRect ControlRect(QWidget& parent, int row)
{
    const RECT at = CalcAnchoredRect(ClientRectOf(parent), GetSkinLayout(row));
    return QRect(at.left, at.top, at.right - at.left, at.bottom - at.top);
}

}  // namespace

// Esc released anywhere in this program presses the exit button. Key events reach
// the application first at their window, so each key is seen once there.
class CPresentDlg::EscapeFilter : public QObject {
public:
    explicit EscapeFilter(HWND dialog) : m_dialog(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease && watched->isWindowType()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && !key->isAutoRepeat())
                platform::PostMessage(m_dialog, WM_COMMAND, ID_PRESENT_EXIT, 0);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    HWND m_dialog;
};

CPresentDlg::CPresentDlg(ShellContext& context, QWidget* owner)
    : CBaseDlg(kTemplateId, owner), m_context(context)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_context.presentDlg = this;
}

CPresentDlg::~CPresentDlg()
{
    if (IsWindowCreated())
        DestroyWindow();
    if (m_context.presentDlg == this)
        m_context.presentDlg = nullptr;
}

void CPresentDlg::PreInitDialog()
{
    ApplyLook();
    CreateButtons();
    CreateControls();
    CBaseDlg::PreInitDialog();
}

void CPresentDlg::ApplyLook()
{
    const SkinLayoutItem& row = GetSkinLayout(kPresentRow);
    SetBackgroundBitmap(row.bitmap, row.colour);
    FitToBackground();
    SetBackgroundMode(kModeCentre);
    SetTitleFont(GetSkinFont(kInkFontNormal).font);
    SetTitleTextColor(row.captionColour, row.captionColour2);
    m_rcCaption = kPresentCaption;
    setWindowTitle(LangQString(kPresentStartCaption));
    SetRoundedWindowShape(*this, width(), height(), kPresentCorner);
}

void CPresentDlg::CreateButtons()
{
    for (const ToolButtonTip& entry : kPresentButtons) {
        CGdipButtonStyle& button = Button(entry.id);
        CreateRowButton(button, this, entry.id);
        button.SetToolTipText(LangQString(entry.tip));
    }
    m_text.setCheckable(true);
    m_color.SetDefaultText(LangQString(kPresentPaletteDefault));
    m_color.SetCustomText(LangQString(kPresentPaletteCustom));
    CreateRowButton(m_separator, this, ID_PRESENT_SEPARATOR);
    m_separator.setEnabled(false);
    platform::SetDlgCtrlID(&m_separator, 0);
    const SkinLayoutItem& exit = GetSkinLayout(ID_PRESENT_EXIT);
    platform::LogWriteln(FALSE, L"CPresentDlg::CreateButton resource.gdi.h.hBitmap=%x",
                         static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(exit.bitmap)));
}

void CPresentDlg::CreateControls()
{
    CreatePageList();
    CreateZoomList();
    CreateDrops();
    SetControlsEnabled(false);
}

void CPresentDlg::CreatePageList()
{
    m_pages.setParent(this);
    platform::SetDlgCtrlID(&m_pages, ID_PRESENT_PAGES);
    m_pages.setFont(GetSkinFont(kInkFontNormal).font.value_or(QFont()));
    m_pages.setGeometry(ControlRect(*this, ID_PRESENT_PAGES));
    const BoardPageList list = GetBoardPageList();
    QString longest;
    for (const QString& entry : list.entries) {
        m_pages.addItem(entry);
        if (entry.size() > longest.size())
            longest = entry;
    }
    if (list.current >= 0 && list.current < m_pages.count())
        m_pages.setCurrentIndex(list.current);
    const RECT extent =
        CalcTextRect(m_pages.font(), longest, RECT{0, 0, 0, 0}, DT_CALCRECT | DT_EDITCONTROL | DT_EXTERNALLEADING);
    m_pages.view()->setMinimumWidth(extent.right - extent.left + kPageListExtraWidth);
    QObject::connect(&m_pages, &QComboBox::activated, this, [this](int) { OnPageSelected(); });
}

void CPresentDlg::CreateZoomList()
{
    m_zoom.setParent(this);
    platform::SetDlgCtrlID(&m_zoom, ID_PRESENT_ZOOM);
    m_zoom.setFont(GetSkinFont(kInkFontNormal).font.value_or(QFont()));
    for (int item = 0; item < kPresentZoomItems; ++item)
        m_zoom.addItem(LangQString(kPresentZoomFirstText + static_cast<UINT>(item)));
    m_zoom.view()->setMinimumWidth(kPresentZoomListWidth);
    // The list opens below the row by itself: the control keeps the row's height.
    m_zoom.setGeometry(ControlRect(*this, ID_PRESENT_ZOOM));
    QObject::connect(&m_zoom, &QComboBox::activated, this, [this](int index) { OnZoomSelected(index); });
}

void CPresentDlg::CreateDrops()
{
    const UINT tips[] = {319, 320, 321};
    for (int id = ID_PRESENT_PEN; id <= ID_PRESENT_ERASER; ++id) {
        CGdipComboStyle& drop = Drop(id);
        const SkinLayoutItem& row = GetSkinLayout(id);
        CreateRowButton(drop, this, id);
        drop.SetTooltip(LangQString(tips[id - ID_PRESENT_PEN]));
        drop.SetMenuColors(row.captionColour, row.captionColour2);
    }
    FillToolDrop(m_pen, PenDropItems(), false);
    FillToolDrop(m_shape, ShapeDropItems(), true);
    FillToolDrop(m_eraser, EraserDropItems(), false);
    platform::SendMessage(m_pen.GetSafeHwnd(), CB_SETCURSEL, 0, 0);
    platform::SendMessage(m_shape.GetSafeHwnd(), CB_SETCURSEL, 1, 0);
    platform::SendMessage(m_eraser.GetSafeHwnd(), CB_SETCURSEL, 0, 0);
}

BOOL CPresentDlg::OnInitDialog()
{
    CBaseDlg::OnInitDialog();
    SyncToolState();
    OnPageSelected();
    const HWND dialog = GetSafeHwnd();
    if (m_context.hotkeys) {
        // The recording hotkeys' key watch sees Esc whichever program has the keyboard
        // (the presented page may be another program's window), a popup of this one
        // included.
        m_context.hotkeys->SetEscapeHandler(
            [dialog] { platform::PostMessage(dialog, WM_COMMAND, ID_PRESENT_EXIT, 0); });
    } else {
        m_escape = std::make_unique<EscapeFilter>(dialog);
        qApp->installEventFilter(m_escape.get());
    }
    return TRUE;
}

void CPresentDlg::OnDestroy()
{
    CBaseDlg::OnDestroy();
    if (m_context.hotkeys)
        m_context.hotkeys->SetEscapeHandler({});
    if (m_escape)
        qApp->removeEventFilter(m_escape.get());
    m_escape.reset();
}

CGdipButtonStyle& CPresentDlg::Button(int id)
{
    switch (id) {
    case ID_PRESENT_EXIT: return m_exit;
    case ID_PRESENT_PREV: return m_prev;
    case ID_PRESENT_NEXT: return m_next;
    case ID_PRESENT_TEXT: return m_text;
    case ID_PRESENT_COLOR: return m_color;
    case ID_PRESENT_WIDTH: return m_width;
    case ID_PRESENT_PEN:
    case ID_PRESENT_SHAPE:
    case ID_PRESENT_ERASER: return Drop(id);
    default: return m_separator;
    }
}

CGdipComboStyle& CPresentDlg::Drop(int id)
{
    switch (id) {
    case ID_PRESENT_SHAPE: return m_shape;
    case ID_PRESENT_ERASER: return m_eraser;
    default: return m_pen;
    }
}

void CPresentDlg::SetControlsEnabled(bool enabled)
{
    for (const int id : {ID_PRESENT_EXIT, ID_PRESENT_PREV, ID_PRESENT_NEXT, ID_PRESENT_TEXT, ID_PRESENT_COLOR,
                         ID_PRESENT_WIDTH, ID_PRESENT_PEN, ID_PRESENT_SHAPE, ID_PRESENT_ERASER})
        Button(id).setEnabled(enabled);
    m_pages.setEnabled(enabled);
    m_zoom.setEnabled(enabled);
}

void CPresentDlg::EnableControls()
{
    m_controlsEnabled = true;
    SetControlsEnabled(true);
}

void CPresentDlg::ClearToolMarks()
{
    m_text.setChecked(false);
    for (int id = ID_PRESENT_PEN; id <= ID_PRESENT_ERASER; ++id)
        Drop(id).SetChecked(false);
}

void CPresentDlg::SyncToolState()
{
    // 175 % and 200 % lie beyond the list: no item is selected then.
    const int zoom = ZoomValueToIndex(GetBoardZoom());
    m_zoom.setCurrentIndex(zoom < kPresentZoomItems ? zoom : -1);
    m_color.SetColor(static_cast<COLORREF>(GetBoardPenColor()));
    ClearToolMarks();
    MarkToolPlace(PlaceOfToolCode(GetToolbarToolCode()), m_pen, m_shape, m_eraser, &m_text);
}

LRESULT CPresentDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CBaseDlg::WindowProc(message, wParam, lParam);
    // A press on the background drags the window.
    if (message == WM_LBUTTONDOWN)
        platform::PostMessage(GetSafeHwnd(), WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION), lParam);
    return result;
}

BOOL CPresentDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (OnPenWidthCommand(static_cast<UINT>(id)))
        return TRUE;
    switch (id) {
    case ID_PRESENT_EXIT: OnExit(); return TRUE;
    case ID_PRESENT_PREV: StepPage(-1); return TRUE;
    case ID_PRESENT_NEXT: StepPage(1); return TRUE;
    case ID_PRESENT_TEXT:
        ClearToolMarks();
        m_text.setChecked(true);
        SLATEHALL_DocControlCommand(DOCTOOL_TEXT, nullptr);
        return TRUE;
    case ID_PRESENT_WIDTH: ShowPenWidthMenu(m_width, GetSafeHwnd(), kTrackRightButton, 0); return TRUE;
    case ID_PRESENT_COLOR:
        if (code == CGdipColorButton::kCodeChanged)
            OnColorChanged();
        return TRUE;
    case ID_PRESENT_PEN:
    case ID_PRESENT_SHAPE:
    case ID_PRESENT_ERASER:
        if (code == CBN_SELCHANGE)
            OnDropDownSelected(id);
        return TRUE;
    default: return CBaseDlg::OnCommand(wParam, lParam);
    }
}

void CPresentDlg::OnExit()
{
    const HWND mainDlg = MainDialogWindow(m_context);
    if (m_controlsEnabled && mainDlg)
        platform::PostMessage(mainDlg, WM_COMMAND, ID_END_PRESENTATION, 0);
}

// The page is sent again also when there is no page to step to.
void CPresentDlg::StepPage(int step)
{
    const int target = m_pages.currentIndex() + step;
    if (target >= 0 && target < m_pages.count())
        m_pages.setCurrentIndex(target);
    OnPageSelected();
}

void CPresentDlg::OnPageSelected()
{
    int index = m_pages.currentIndex();
    if (index < 0)
        return;
    setWindowTitle(m_pages.itemText(index));
    update();
    SLATEHALL_DocControlCommand(DOCTOOL_SELECT_PAGE, &index);
}

void CPresentDlg::OnZoomSelected(int index)
{
    SetBoardZoom(ZoomSelectionToValue(index));
    if (const HWND mainDlg = MainDialogWindow(m_context))
        platform::SendMessage(mainDlg, WM_COMMAND, ID_REAPPLY_VIEW, 0);
}

void CPresentDlg::OnDropDownSelected(int id)
{
    CGdipComboStyle& drop = Drop(id);
    const int index = drop.GetCurSel();
    switch (id) {
    case ID_PRESENT_PEN:
        ClearToolMarks();
        drop.SetChecked(true);
        SelectPenTool(index);
        break;
    case ID_PRESENT_SHAPE:
        ClearToolMarks();
        drop.SetChecked(true);
        if (index >= 0 && index < static_cast<int>(ShapeDropItems().size()))
            SelectShapeTool(index);
        if (m_context.contentPanel && m_context.contentPanel->ToolWnd())
            m_context.contentPanel->ToolWnd()->SyncToolState();
        break;
    default:
        if (index >= 0 && index < static_cast<int>(EraserDropItems().size()))
            SelectEraserTool(index);
        SyncToolState();
        break;
    }
}

void CPresentDlg::OnColorChanged()
{
    COLORREF colour = m_color.GetColor();
    if (static_cast<int>(colour) != GetBoardPenColor())
        SLATEHALL_DocControlCommand(DOCTOOL_PEN_COLOR, &colour);
}
