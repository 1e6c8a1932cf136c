#include "inkvale/shell/DocShareToolBarWnd.h"

#include <QPainter>

#include "inkvale/shell/BoardLayout.h"
#include "inkvale/shell/BoardSideWnds.h"
#include "inkvale/shell/BoardToolMapping.h"
#include "inkvale/shell/DocShareToolWnd.h"
#include "inkvale/shell/InkvaleCommands.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/ShellMenus.h"
#include "inkvale/ui/InkvaleSkinTables.h"
#include "slatehall/Slatehall.h"
#include "uikit/Language.h"
#include "uikit/SysColors.h"

namespace {

constexpr COLORREF kToolBarFill = 0xF7F5F4;
constexpr COLORREF kBarDropBackground = 0xF4F4F4;
constexpr COLORREF kBarDropSelection = 0xFDDFCC;
constexpr int kBarLocalFilesImage = 142;
constexpr int kZoomListWidth = 100;
constexpr int kZoomComboExtraHeight = 10;
constexpr int kFirstSeparator = 4353;
constexpr BOOL kToggleGeometryBoard = 5;
constexpr int kSharingCaptionFont = kInkFontNormal;

constexpr ToolButtonTip kBarButtons[] = {
    {ID_DOCBAR_NEW_PAGE, 310}, {ID_DOCBAR_SAVE_IMAGE, 311}, {ID_DOCBAR_PRINT, 312}, {ID_DOCBAR_UNDO, 567},
    {ID_DOCBAR_REDO, 568},     {ID_DOCBAR_MOVE, 331},       {ID_DOCBAR_TEXT, 313},  {ID_DOCBAR_WIDTH, 315},
    {ID_DOCBAR_PRESENT, 316},  {ID_DOCBAR_GEOMETRY, 0},     {ID_DOCBAR_SHARING, 0}, {ID_DOCBAR_LOCAL_FILES, 0},
};

// The zoom list's captions, in zoom-list order.
constexpr const wchar_t* kZoomTexts[kZoomItemCount] = {L"페이지", L"너비", L"높이", L"10%",  L"25%",  L"50%",
                                                       L"75%",    L"100%", L"125%", L"150%", L"175%", L"200%"};

}  // namespace

CDocShareToolBarWnd::CDocShareToolBarWnd(ShellContext& context, QWidget* parent)
    : QWidget(parent), MessageWindow(this), m_context(context)
{
    PlaceInParent();
    hide();
    CreateControls();
    SyncToolState();
    m_context.docToolBar = this;
}

CDocShareToolBarWnd::~CDocShareToolBarWnd()
{
    if (m_context.docToolBar == this)
        m_context.docToolBar = nullptr;
}

void CDocShareToolBarWnd::PlaceInParent()
{
    const RECT at = CalcAnchoredRect(ClientRectOf(*parentWidget()), GetSkinLayout(ID_DOCBAR));
    setGeometry(at.left, at.top, at.right - at.left, at.bottom - at.top);
}

void CDocShareToolBarWnd::CreateControls()
{
    for (const ToolButtonTip& entry : kBarButtons) {
        CGdipButtonStyle& button = Button(entry.id);
        CreateRowButton(button, this, entry.id);
        if (entry.tip)
            button.SetToolTipText(LangQString(entry.tip));
    }
    for (const int id : {ID_DOCBAR_UNDO, ID_DOCBAR_REDO, ID_DOCBAR_MOVE})
        Button(id).setEnabled(false);
    // Text and move carry a checked flag while they are the board's tool.
    Button(ID_DOCBAR_TEXT).setCheckable(true);
    Button(ID_DOCBAR_MOVE).setCheckable(true);
    Button(ID_DOCBAR_SHARING).SetWindowText(QStringLiteral("PC화면"));
    Button(ID_DOCBAR_SHARING).setFont(GetSkinFont(kSharingCaptionFont).font.value_or(QFont()));
    const SkinImage& local = GetSkinImage(kBarLocalFilesImage);
    Button(ID_DOCBAR_LOCAL_FILES).SetImage(local.bitmap, local.frames);
    Button(ID_DOCBAR_LOCAL_FILES).SizeToImage();

    CreateRowButton(m_color, this, ID_DOCBAR_COLOR);
    m_color.SetToolTipText(LangQString(314));
    m_color.SetDefaultText(LangQString(414));
    m_color.SetCustomText(LangQString(415));

    const UINT dropTips[] = {318, 319, 320, 321};
    for (int id = ID_DOCBAR_CAPTURE; id <= ID_DOCBAR_ERASER; ++id) {
        CGdipComboStyle& drop = Drop(id);
        CreateRowButton(drop, this, id);
        drop.SetTooltip(LangQString(dropTips[id - ID_DOCBAR_CAPTURE]));
        drop.SetMenuColors(kBarDropBackground, kBarDropSelection);
    }
    Drop(ID_DOCBAR_CAPTURE).AddItem(MakeComboItem(0, L"PC캡쳐", GetSkinImage(kCaptureRectImage).bitmap,
                                                  GetSkinImage(kCaptureRectImage).frames));
    Drop(ID_DOCBAR_CAPTURE).AddItem(MakeComboItem(1, L"보드캡쳐", GetSkinImage(kCaptureScreenImage).bitmap,
                                                  GetSkinImage(kCaptureScreenImage).frames));
    FillToolDrop(Drop(ID_DOCBAR_PEN), PenDropItems(), false);
    FillToolDrop(Drop(ID_DOCBAR_SHAPE), ShapeDropItems(), true);
    FillToolDrop(Drop(ID_DOCBAR_ERASER), EraserDropItems(), false);
    platform::SendMessage(Drop(ID_DOCBAR_PEN).GetSafeHwnd(), CB_SETCURSEL, 0, 0);
    platform::SendMessage(Drop(ID_DOCBAR_SHAPE).GetSafeHwnd(), CB_SETCURSEL, 1, 0);
    platform::SendMessage(Drop(ID_DOCBAR_ERASER).GetSafeHwnd(), CB_SETCURSEL, 0, 0);

    for (std::size_t i = 0; i < m_separators.size(); ++i) {
        CreateRowButton(m_separators[i], this, kFirstSeparator + static_cast<int>(i));
        m_separators[i].setEnabled(false);
    }

    m_zoom.setParent(this);
    for (const wchar_t* text : kZoomTexts)
        m_zoom.addItem(QString::fromWCharArray(text));
    m_zoom.setFont(GetSkinFont(kInkFontNormal).font.value_or(QFont()));
    m_zoom.view()->setMinimumWidth(kZoomListWidth);
    const RECT zoomAt = CalcAnchoredRect(ClientRectOf(*this), GetSkinLayout(ID_DOCBAR_ZOOM));
    m_zoom.setGeometry(zoomAt.left, zoomAt.top, zoomAt.right - zoomAt.left,
                       zoomAt.bottom - zoomAt.top + kZoomComboExtraHeight);
    QObject::connect(&m_zoom, &QComboBox::activated, this, [this](int index) { OnZoomSelected(index); });
}

CGdipButtonStyle& CDocShareToolBarWnd::Button(int id)
{
    if (id == ID_DOCBAR_COLOR)
        return m_color;
    if (id >= ID_DOCBAR_CAPTURE && id <= ID_DOCBAR_ERASER)
        return Drop(id);
    return m_buttons.at(static_cast<std::size_t>(id - ID_DOCBAR_NEW_PAGE));
}

CGdipComboStyle& CDocShareToolBarWnd::Drop(int id) { return m_drops.at(static_cast<std::size_t>(id - ID_DOCBAR_CAPTURE)); }

void CDocShareToolBarWnd::ClearToolMarks()
{
    Button(ID_DOCBAR_MOVE).setChecked(false);
    Button(ID_DOCBAR_TEXT).setChecked(false);
    for (int id = ID_DOCBAR_PEN; id <= ID_DOCBAR_ERASER; ++id)
        Drop(id).SetChecked(false);
}

void CDocShareToolBarWnd::SyncToolState()
{
    m_zoom.setCurrentIndex(ZoomValueToIndex(GetBoardZoom()));
    RefreshColorButton();
    ClearToolMarks();
    MarkToolPlace(PlaceOfToolCode(GetToolbarToolCode()), Drop(ID_DOCBAR_PEN), Drop(ID_DOCBAR_SHAPE),
                  Drop(ID_DOCBAR_ERASER), &Button(ID_DOCBAR_TEXT));
}

void CDocShareToolBarWnd::EnableTools(bool recording)
{
    m_zoom.setEnabled(true);
    for (const int id : {ID_DOCBAR_CAPTURE, ID_DOCBAR_PEN, ID_DOCBAR_SHAPE, ID_DOCBAR_ERASER, ID_DOCBAR_TEXT,
                         ID_DOCBAR_COLOR, ID_DOCBAR_WIDTH, ID_DOCBAR_NEW_PAGE})
        Button(id).setEnabled(true);
    Button(ID_DOCBAR_PRESENT).setEnabled(!recording);
}

void CDocShareToolBarWnd::UpdateUndoRedoButtons()
{
    Button(ID_DOCBAR_UNDO).setEnabled(m_context.undo.canUndo != 0);
    Button(ID_DOCBAR_REDO).setEnabled(m_context.undo.canRedo != 0);
    Button(ID_DOCBAR_MOVE).setEnabled(m_context.undo.hasDrawing != 0);
}

void CDocShareToolBarWnd::RefreshColorButton() { m_color.SetColor(static_cast<COLORREF>(GetBoardPenColor())); }

void CDocShareToolBarWnd::FocusBoard()
{
    if (m_context.mainDlg)
        platform::SendMessage(m_context.mainDlg->GetSafeHwnd(), WM_COMMAND, ID_FOCUS_BOARD, 0);
}

LRESULT CDocShareToolBarWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COMMAND)
        return MessageWindow::WindowProc(message, wParam, lParam);
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (OnPenWidthCommand(static_cast<UINT>(id)))
        return 0;
    if (id == ID_DOCBAR_COLOR) {
        if (code == CGdipColorButton::kCodeChanged)
            OnColorChanged();
        return 0;
    }
    if (id >= ID_DOCBAR_CAPTURE && id <= ID_DOCBAR_ERASER) {
        if (code == CBN_SELCHANGE)
            OnDropDownSelected(id);
        return 0;
    }
    if (code == BN_CLICKED && id >= ID_DOCBAR_NEW_PAGE && id <= ID_DOCBAR_LOCAL_FILES) {
        OnButtonClicked(id);
        return 0;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

void CDocShareToolBarWnd::OnButtonClicked(int id)
{
    const HWND mainDlg = m_context.mainDlg ? m_context.mainDlg->GetSafeHwnd() : HWND{};
    switch (id) {
    case ID_DOCBAR_NEW_PAGE: SLATEHALL_DocControlCommand(DOCTOOL_NEW_PAGE, nullptr); break;
    case ID_DOCBAR_SAVE_IMAGE: SLATEHALL_DocControlCommand(DOCTOOL_SAVE_PAGE_IMAGE, nullptr); break;
    case ID_DOCBAR_PRINT: SLATEHALL_DocControlCommand(DOCTOOL_PRINT_PAGE, nullptr); break;
    case ID_DOCBAR_UNDO: SLATEHALL_DocControlCommand(DOCTOOL_UNDO, nullptr); break;
    case ID_DOCBAR_REDO: SLATEHALL_DocControlCommand(DOCTOOL_REDO, nullptr); break;
    case ID_DOCBAR_MOVE:
    case ID_DOCBAR_TEXT:
        ClearToolMarks();
        Button(ID_DOCBAR_TEXT).setChecked(id == ID_DOCBAR_TEXT);
        SLATEHALL_DocControlCommand(id == ID_DOCBAR_TEXT ? DOCTOOL_TEXT : DOCTOOL_MOVE_OBJECT, nullptr);
        break;
    case ID_DOCBAR_WIDTH: ShowPenWidthMenu(Button(id), GetSafeHwnd(), 0, 0); break;
    case ID_DOCBAR_PRESENT:
        if (mainDlg)
            platform::SendMessage(mainDlg, WM_COMMAND, ID_START_PRESENTATION, 0);
        break;
    case ID_DOCBAR_GEOMETRY: SLATEHALL_ShowGGBBoard(kToggleGeometryBoard); break;
    case ID_DOCBAR_SHARING:
        if (mainDlg)
            platform::SendMessage(mainDlg, WM_COMMAND, ID_DESKTOP_SHARING, 0);
        break;
    case ID_DOCBAR_LOCAL_FILES: {
        CGdipButtonStyle& button = Button(id);
        ShowLocalFilesMenu(m_context, m_context.mainDlg, button.mapToGlobal(QPoint(0, button.height() - 1)));
        break;
    }
    default: break;
    }
    FocusBoard();
}

void CDocShareToolBarWnd::OnDropDownSelected(int id)
{
    CGdipComboStyle& drop = Drop(id);
    const int index = drop.GetCurSel();
    switch (id) {
    case ID_DOCBAR_CAPTURE:
        if (index == 0 && m_context.mainDlg) {
            // The whole-screen capture leaves the program out of the picture.
            // The board shows this window again when the capture ends: it takes the
            // window object itself.
            QWidget* main = m_context.mainDlg->window();
            main->showMinimized();
            SLATEHALL_DocControlCommand(DOCTOOL_SCREEN_CAPTURE, main);
        } else if (index <= 1) {
            SLATEHALL_DocControlCommand(DOCTOOL_SCREEN_CAPTURE, nullptr);
        }
        break;
    case ID_DOCBAR_PEN:
    case ID_DOCBAR_SHAPE:
        ClearToolMarks();
        drop.SetChecked(true);
        if (id == ID_DOCBAR_PEN)
            SelectPenTool(index);
        else if (index >= 0 && index < static_cast<int>(ShapeDropItems().size()))
            SelectShapeTool(index);
        break;
    case ID_DOCBAR_ERASER:
        if (index >= 0 && index < static_cast<int>(EraserDropItems().size()))
            SelectEraserTool(index);
        SyncToolState();
        break;
    default: break;
    }
    if (m_context.contentPanel && m_context.contentPanel->ToolWnd())
        m_context.contentPanel->ToolWnd()->SyncToolState();
}

void CDocShareToolBarWnd::OnZoomSelected(int index)
{
    SetBoardZoom(ZoomSelectionToValue(index));
    if (m_context.contentPanel && m_context.contentPanel->ToolWnd())
        m_context.contentPanel->ToolWnd()->SyncToolState();
}

void CDocShareToolBarWnd::OnColorChanged()
{
    COLORREF colour = m_color.GetColor();
    if (static_cast<int>(colour) != GetBoardPenColor())
        SLATEHALL_DocControlCommand(DOCTOOL_PEN_COLOR, &colour);
    if (m_context.contentPanel && m_context.contentPanel->ToolWnd())
        m_context.contentPanel->ToolWnd()->UpdateColorButton();
}

void CDocShareToolBarWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(kToolBarFill));
}
