#include "inkvale/shell/DocShareToolWnd.h"

#include <algorithm>

#include <QResizeEvent>

#include "inkvale/shell/BoardLayout.h"
#include "inkvale/shell/BoardSideWnds.h"
#include "inkvale/shell/BoardToolMapping.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/ConfigFile.h"
#include "inkvale/shell/DocShareToolBarWnd.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/ShellLog.h"
#include "inkvale/shell/ShellMenus.h"
#include "inkvale/ui/InkvaleSkinTables.h"
#include "slatehall/Slatehall.h"
#include "uikit/Language.h"

namespace {

// The pane's frame: layout row 4323 (its picture and text colour).
constexpr int kToolFrameRow = 4323;
constexpr UINT kToolTitleText = 1678;
constexpr COLORREF kRegQuestionText = 0xFFFFFF;
constexpr COLORREF kRegQuestionDisabledText = 0xBFBFBF;
constexpr COLORREF kDropBackground = 0xF4F4F4;
constexpr COLORREF kDropSelection = 0xFDDFCC;
constexpr int kColorPopupShift = -50;
constexpr int kViewListImage = 100;
constexpr int kViewThumbnailImage = 101;
// The gap kept between a row button pulled back inside and the window's right edge.
constexpr int kRowEdgeMargin = 5;
constexpr int kLocalFilesImage = 142;
constexpr int kShapeAxesIndex = 4;
constexpr UINT kShapeAxesText = 1684;
constexpr UINT kCaptureRectText = 211;
constexpr UINT kCaptureScreenText = 212;
constexpr UINT kTipViewToggle = 377;
constexpr UINT kTipSharedFiles = 378;
constexpr UINT kTipColor = 314;
constexpr UINT kTipWidth = 315;
constexpr UINT kTipCapture = 318;
constexpr UINT kTipPen = 319;
constexpr UINT kTipShape = 320;
constexpr UINT kTipEraser = 321;
constexpr UINT kSavePageText = 311;
constexpr UINT kSavePagesText = 1683;
constexpr UINT kRegQuestionText_ = 1633;
constexpr UINT kPaletteDefaultText = 414;
constexpr UINT kPaletteCustomText = 415;
constexpr int kPenWidthTwo = 2;
constexpr int kPenWidthThree = 3;

}  // namespace

std::wstring ShapeItemText(int index, UINT textId)
{
    if (index != kShapeAxesIndex)
        return LangQString(textId).toStdWString();
    const QString axes = LangQString(kShapeAxesText);
    return axes.isEmpty() ? std::wstring(L"좌표 평면도") : axes.toStdWString();
}

void FillToolDrop(CGdipComboStyle& drop, std::span<const ToolDropItem> items, bool shapes)
{
    int position = 0;
    for (const ToolDropItem& item : items) {
        const SkinImage& image = GetSkinImage(item.imageEntry);
        const std::wstring text = shapes ? ShapeItemText(position, item.textId) : LangQString(item.textId).toStdWString();
        drop.AddItem(MakeComboItem(position++, text, image.bitmap, image.frames));
    }
}

void MarkToolPlace(ToolCodePlace place, CGdipComboStyle& pen, CGdipComboStyle& shape, CGdipComboStyle& eraser,
                   CGdipButtonStyle* textButton)
{
    CGdipComboStyle* holder = nullptr;
    switch (place.holder) {
    case ToolbarTool::Pen: holder = &pen; break;
    case ToolbarTool::Shape: holder = &shape; break;
    case ToolbarTool::Eraser: holder = &eraser; break;
    case ToolbarTool::Text:
        if (textButton)
            textButton->setChecked(true);
        return;
    case ToolbarTool::Move: return;
    }
    platform::SendMessage(holder->GetSafeHwnd(), CB_SETCURSEL, static_cast<WPARAM>(place.index), 0);
    holder->SetChecked(true);
}

void SetToolWindowFrame(CTransBGWnd& window, UINT titleId, int layoutRow)
{
    // The row's picture and text colour; its insets are the picture's grid: the left
    // band and the caption band keep their size, the rest stretches.
    const SkinLayoutItem& row = GetSkinLayout(layoutRow);
    window.SetBackground(row.bitmap, RECT{row.offsetLeft, row.offsetTop, row.offsetRight, row.offsetBottom});
    window.SetCaptionFont(GetSkinFont(kInkFontBold).font);
    window.SetCaptionColor(row.captionColour);
    window.SetWindowText(LangQString(titleId));
}

namespace {

// The layout row a row button was placed from, kept on the button for the relayout.
constexpr const char* kLayoutRowProperty = "inkvaleLayoutRow";

}  // namespace

void CreateRowButton(CGdipButtonStyle& button, QWidget* parent, int id, const QString& text, int layoutRow)
{
    const int rowId = layoutRow ? layoutRow : id;
    const SkinLayoutItem& row = GetSkinLayout(rowId);
    button.Create(text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {}, parent, static_cast<UINT>(id));
    button.setFont(GetSkinFont(kInkFontNormal).font.value_or(QFont()));
    button.SetImage(row.bitmap, row.frames);
    button.SizeToImage();
    button.setProperty(kLayoutRowProperty, rowId);
    const RECT at = CalcAnchoredRect(ClientRectOf(*parent), row);
    button.move(at.left, at.top);
}

void RelayoutRowButtons(QWidget& parent)
{
    // Every row button moves, not a chosen few: one anchored to the right or the bottom
    // placed before the window had its size would otherwise stay outside it.
    const RECT client = ClientRectOf(parent);
    for (QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QVariant rowId = child->property(kLayoutRowProperty);
        if (!rowId.isValid())
            continue;
        const RECT at = CalcAnchoredRect(client, GetSkinLayout(rowId.toInt()));
        // A button anchored nearer the right edge than it is wide stays whole inside.
        int left = at.left;
        if (left + child->width() > client.right)
            left = std::max(0, static_cast<int>(client.right) - child->width() - kRowEdgeMargin);
        child->move(left, at.top);
    }
}

COLORREF CClientColorOptions::GetColorOption(const std::wstring& name) const
{
    const int slot = name.empty() ? -1 : name.back() - L'1';
    const auto& colours = m_context.Config().m_crBoardColor;
    return slot >= 0 && slot < static_cast<int>(colours.size()) ? colours[static_cast<std::size_t>(slot)] : 0;
}

void CClientColorOptions::SetColorOption(const std::wstring& name, COLORREF colour)
{
    const int slot = name.empty() ? -1 : name.back() - L'1';
    auto& colours = m_context.Config().m_crBoardColor;
    if (slot >= 0 && slot < static_cast<int>(colours.size()))
        colours[static_cast<std::size_t>(slot)] = colour;
}

BOOL CClientColorOptions::SaveOptions() { return SaveConfig(m_context.Config()); }

CDocShareToolWnd::CDocShareToolWnd(ShellContext& context, QWidget* parent)
    : MessageWindow(this), m_context(context), m_colorOptions(context)
{
    setParent(parent);
    SetToolWindowFrame(*this, kToolTitleText, kToolFrameRow);
    CreateControls();
    SyncToolState();
}

CDocShareToolWnd::~CDocShareToolWnd() = default;

void CDocShareToolWnd::CreateControls()
{
    auto make = [this](CGdipButtonStyle& button, int id, const QString& text = {}) {
        CreateRowButton(button, this, id, text);
    };
    make(m_panelToggle, ID_OPEN_CONTENT_PANEL);
    make(m_viewToggle, ID_SIDE_VIEW_TOGGLE);
    m_viewToggle.SetToolTipText(LangQString(kTipViewToggle));
    make(m_sharedFiles, ID_SIDE_SHARED_FILES);
    m_sharedFiles.SetToolTipText(LangQString(kTipSharedFiles));
    for (int slot = 0; slot < kQuickColorCount; ++slot) {
        CGdipButtonStyleEx& quick = m_quickColors[static_cast<std::size_t>(slot)];
        quick.SetColorSlot(slot);
        quick.SetColorOptions(&m_colorOptions);
        make(quick, ID_SIDE_QUICK_COLOR_FIRST + slot);
    }
    make(m_color, ID_SIDE_COLOR);
    m_color.SetToolTipText(LangQString(kTipColor));
    m_color.SetDefaultText(LangQString(kPaletteDefaultText));
    m_color.SetCustomText(LangQString(kPaletteCustomText));
    m_color.SetPopupOffset(kColorPopupShift, 0);
    make(m_width2, ID_SIDE_WIDTH_2);
    make(m_width3, ID_SIDE_WIDTH_3);
    m_width3.hide();
    make(m_eraserButton, ID_SIDE_ERASER);
    make(m_widthMenu, ID_SIDE_WIDTH_MENU);
    m_widthMenu.SetToolTipText(LangQString(kTipWidth));
    make(m_localFiles, ID_SIDE_LOCAL_FILES);
    m_localFiles.SetImage(GetSkinImage(kLocalFilesImage).bitmap, GetSkinImage(kLocalFilesImage).frames);
    m_localFiles.SizeToImage();

    auto drop = [&](CGdipComboStyle& combo, int id, UINT tip) {
        make(combo, id);
        combo.SetTooltip(LangQString(tip));
        combo.SetMenuColors(kDropBackground, kDropSelection);
    };
    drop(m_capture, ID_SIDE_CAPTURE, kTipCapture);
    m_capture.AddItem(MakeComboItem(0, LangQString(kCaptureRectText).toStdWString(),
                                    GetSkinImage(kCaptureRectImage).bitmap, GetSkinImage(kCaptureRectImage).frames));
    m_capture.AddItem(MakeComboItem(1, LangQString(kCaptureScreenText).toStdWString(),
                                    GetSkinImage(kCaptureScreenImage).bitmap,
                                    GetSkinImage(kCaptureScreenImage).frames));
    drop(m_pen, ID_SIDE_PEN, kTipPen);
    FillToolDrop(m_pen, PenDropItems(), false);
    drop(m_shape, ID_SIDE_SHAPE, kTipShape);
    FillToolDrop(m_shape, ShapeDropItems(), true);
    drop(m_eraser, ID_SIDE_ERASERS, kTipEraser);
    FillToolDrop(m_eraser, EraserDropItems(), false);
    platform::SendMessage(m_pen.GetSafeHwnd(), CB_SETCURSEL, 0, 0);
    platform::SendMessage(m_shape.GetSafeHwnd(), CB_SETCURSEL, 1, 0);
    platform::SendMessage(m_eraser.GetSafeHwnd(), CB_SETCURSEL, 0, 0);

    // The save buttons are refused to an exam's students from the start.
    const bool exam = IsExamTask(m_context.Config());
    make(m_savePage, ID_SIDE_SAVE_PAGE, LangQString(kSavePageText));
    m_savePage.setEnabled(!exam);
    make(m_savePages, ID_SIDE_SAVE_PAGES, LangQString(kSavePagesText));
    m_savePages.setEnabled(!exam);
    make(m_regQuestion, ID_SIDE_REG_QUESTION, LangQString(kRegQuestionText_));
    m_regQuestion.SetTextColors(kRegQuestionText, kRegQuestionDisabledText);
    m_regQuestion.hide();
}

CGdipButtonStyle& CDocShareToolWnd::Button(int id)
{
    switch (id) {
    case ID_OPEN_CONTENT_PANEL: return m_panelToggle;
    case ID_SIDE_VIEW_TOGGLE: return m_viewToggle;
    case ID_SIDE_SHARED_FILES: return m_sharedFiles;
    case ID_SIDE_COLOR: return m_color;
    case ID_SIDE_WIDTH_2: return m_width2;
    case ID_SIDE_WIDTH_3: return m_width3;
    case ID_SIDE_ERASER: return m_eraserButton;
    case ID_SIDE_WIDTH_MENU: return m_widthMenu;
    case ID_SIDE_LOCAL_FILES: return m_localFiles;
    case ID_SIDE_CAPTURE: return m_capture;
    case ID_SIDE_PEN: return m_pen;
    case ID_SIDE_SHAPE: return m_shape;
    case ID_SIDE_ERASERS: return m_eraser;
    case ID_SIDE_SAVE_PAGE: return m_savePage;
    case ID_SIDE_SAVE_PAGES: return m_savePages;
    case ID_SIDE_REG_QUESTION: return m_regQuestion;
    default: break;
    }
    const int slot = id - ID_SIDE_QUICK_COLOR_FIRST;
    return m_quickColors.at(static_cast<std::size_t>(slot));
}

void CDocShareToolWnd::SetMenuOffset(QPoint offset)
{
    m_menuOffset = offset;
    m_shape.SetMenuOffset(offset.x(), offset.y());
    m_eraser.SetMenuOffset(offset.x(), offset.y());
}

void CDocShareToolWnd::MarkActiveDrop(const CGdipComboStyle* active)
{
    for (CGdipComboStyle* drop : {&m_pen, &m_shape, &m_eraser})
        drop->SetChecked(drop == active);
}

void CDocShareToolWnd::SyncToolState()
{
    UpdateColorButton();
    MarkActiveDrop(nullptr);
    MarkToolPlace(PlaceOfToolCode(GetToolbarToolCode()), m_pen, m_shape, m_eraser, nullptr);
}

void CDocShareToolWnd::UpdateColorButton() { m_color.SetColor(static_cast<COLORREF>(GetBoardPenColor())); }

void CDocShareToolWnd::RelayoutControls()
{
    const RECT client = ClientRectOf(*this);
    RelayoutRowButtons(*this);
    RECT list = CalcAnchoredRect(client, GetSkinLayout(ID_SIDE_CONTENTS_LIST));
    list.top += kContentsListTopInset;
    list.bottom -= kContentsListBottomInset;
    SLATEHALL_ReSizeContentsList(GetSafeHwnd(), &list);
}

void CDocShareToolWnd::resizeEvent(QResizeEvent* event)
{
    CTransBGWnd::resizeEvent(event);
    RelayoutControls();
}

LRESULT CDocShareToolWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COMMAND)
        return MessageWindow::WindowProc(message, wParam, lParam);
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (OnPenWidthCommand(id))
        return 0;
    if (id == ID_SIDE_COLOR) {
        if (code == CGdipColorButton::kCodeChanged)
            OnColorChanged();
        return 0;
    }
    if (id >= ID_SIDE_CAPTURE && id <= ID_SIDE_ERASERS) {
        if (code == CBN_SELCHANGE)
            OnDropDownSelected(static_cast<int>(id));
        return 0;
    }
    if (code == BN_CLICKED && id >= ID_OPEN_CONTENT_PANEL && id <= ID_SIDE_REG_QUESTION) {
        OnButtonClicked(static_cast<int>(id));
        return 0;
    }
    if (code == BN_DOUBLECLICKED && id >= ID_OPEN_CONTENT_PANEL && id <= ID_SIDE_REG_QUESTION) {
        WriteShellLog(L"CDocShareToolWnd::OnButtonDoubleClickedRange => %d", static_cast<int>(id));
        return 0;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

void CDocShareToolWnd::OnButtonClicked(int id)
{
    WriteShellLog(L"CDocShareToolWnd::OnButtonClickedRange => %d", id);
    HWND mainDlg = m_context.mainDlg ? m_context.mainDlg->GetSafeHwnd() : HWND{};
    if (id >= ID_SIDE_QUICK_COLOR_FIRST && id < ID_SIDE_QUICK_COLOR_FIRST + kQuickColorCount) {
        OnQuickColor(id - ID_SIDE_QUICK_COLOR_FIRST);
        return;
    }
    switch (id) {
    case ID_OPEN_CONTENT_PANEL:
        if (m_context.mainDlg)
            platform::PostMessage(mainDlg, UM_CONTENT_RELAYOUT, 0, 0);
        break;
    case ID_SIDE_VIEW_TOGGLE: OnViewToggle(); break;
    case ID_SIDE_SHARED_FILES: SLATEHALL_DocControlCommand(DOCTOOL_SHARED_FILE_VIEWER, nullptr); break;
    case ID_SIDE_WIDTH_2:
    case ID_SIDE_WIDTH_3: {
        int width = id == ID_SIDE_WIDTH_2 ? kPenWidthTwo : kPenWidthThree;
        SLATEHALL_DocControlCommand(DOCTOOL_PEN_WIDTH, &width);
        break;
    }
    case ID_SIDE_ERASER:
        SelectEraserTool(0);
        SyncToolState();
        if (m_context.docToolBar)
            m_context.docToolBar->SyncToolState();
        break;
    case ID_SIDE_WIDTH_MENU: {
        const int shift = m_context.Config().m_wContentListPos == 0 ? -kLeftWidthMenuShift : 0;
        ShowPenWidthMenu(m_widthMenu, GetSafeHwnd(), 0, shift);
        break;
    }
    case ID_SIDE_LOCAL_FILES:
        ShowLocalFilesMenu(m_context, m_context.mainDlg,
                           m_localFiles.mapToGlobal(QPoint(0, m_localFiles.height() - 1)));
        break;
    case ID_SIDE_SAVE_PAGE: SLATEHALL_DocControlCommand(DOCTOOL_SAVE_NOTE_PAGE, nullptr); break;
    case ID_SIDE_SAVE_PAGES: {
        int asked = 1;  // the person's own Save all: a board without a page to store says so
        SLATEHALL_DocControlCommand(DOCTOOL_SAVE_NOTE_PAGES, &asked);
        break;
    }
    case ID_SIDE_REG_QUESTION: ShowRegQuestionDialog(m_context); break;
    default: break;
    }
}

void CDocShareToolWnd::OnViewToggle()
{
    int thumbnails = 0;
    SLATEHALL_GetStatusDocControl(DOCTOOL_THUMBNAIL_VIEW, &thumbnails);
    const SkinImage& image = GetSkinImage(thumbnails != 0 ? kViewListImage : kViewThumbnailImage);
    m_viewToggle.SetImage(image.bitmap, image.frames);
    int show = thumbnails != 0 ? 0 : 1;
    SLATEHALL_DocControlCommand(DOCTOOL_THUMBNAIL_VIEW, &show);
}

void CDocShareToolWnd::OnDropDownSelected(int id)
{
    switch (id) {
    case ID_SIDE_CAPTURE:
        if (m_capture.GetCurSel() == 0)
            SLATEHALL_DocControlCommand(DOCTOOL_SCREEN_CAPTURE, nullptr);
        else if (m_capture.GetCurSel() == 1)
            SLATEHALL_DocControlCommand(DOCTOOL_SCREEN_CAPTURE_ALT, nullptr);
        break;
    case ID_SIDE_PEN:
        MarkActiveDrop(&m_pen);
        SelectPenTool(m_pen.GetCurSel());
        break;
    case ID_SIDE_SHAPE:
        MarkActiveDrop(&m_shape);
        if (m_shape.GetCurSel() >= 0 && m_shape.GetCurSel() < static_cast<int>(ShapeDropItems().size()))
            SelectShapeTool(m_shape.GetCurSel());
        break;
    case ID_SIDE_ERASERS:
        if (m_eraser.GetCurSel() >= 0 && m_eraser.GetCurSel() < static_cast<int>(EraserDropItems().size()))
            SelectEraserTool(m_eraser.GetCurSel());
        SyncToolState();
        break;
    default: break;
    }
    // The toolbar shows the same tool; its sync sends nothing back here.
    if (m_context.docToolBar)
        m_context.docToolBar->SyncToolState();
}

void CDocShareToolWnd::OnQuickColor(int slot)
{
    COLORREF colour = m_context.Config().m_crBoardColor.at(static_cast<std::size_t>(slot));
    if (static_cast<int>(colour) != GetBoardPenColor())
        SLATEHALL_DocControlCommand(DOCTOOL_PEN_COLOR, &colour);
    if (m_context.docToolBar)
        m_context.docToolBar->RefreshColorButton();
    UpdateColorButton();
}

void CDocShareToolWnd::OnColorChanged()
{
    COLORREF colour = m_color.GetColor();
    if (static_cast<int>(colour) != GetBoardPenColor())
        SLATEHALL_DocControlCommand(DOCTOOL_PEN_COLOR, &colour);
    if (m_context.docToolBar)
        m_context.docToolBar->RefreshColorButton();
}
