#pragma once
// The side tool window of the board view: the pane of the contents panel. It drives the
// whiteboard next to the document toolbar: the panel toggle, the board's contents list
// (placed by the board library in row 4375), the view toggle, quick colours, colour and
// widths, the capture, pen, shape and eraser drop-downs and the two save buttons. It
// sends board commands through the document-control exports and mirrors the board's
// current tool, zoom and colour with SyncToolState.
#include <QPoint>

#include <array>
#include <memory>
#include <span>
#include <string>

#include "inkvale/ui/BoardColorOptions.h"
#include "inkvale/ui/GdipButtonStyleEx.h"
#include "inkvale/ui/GdipColorButton.h"
#include "inkvale/ui/GdipComboStyle.h"
#include "inkvale/ui/TransBGWnd.h"
#include "platform/ui/Window.h"
#include "uikit/GdipButtonStyle.h"

#include "inkvale/shell/BoardToolMapping.h"

class ShellContext;

// The side window's controls (their layout rows).
constexpr int ID_SIDE_VIEW_TOGGLE = 4373;
constexpr int ID_SIDE_SHARED_FILES = 4374;
constexpr int ID_SIDE_CONTENTS_LIST = 4375;
constexpr int ID_SIDE_QUICK_COLOR_FIRST = 4376;
constexpr int ID_SIDE_COLOR = 4381;
constexpr int ID_SIDE_WIDTH_2 = 4382;
constexpr int ID_SIDE_WIDTH_3 = 4383;
constexpr int ID_SIDE_ERASER = 4384;
constexpr int ID_SIDE_WIDTH_MENU = 4385;
constexpr int ID_SIDE_LOCAL_FILES = 4386;
constexpr int ID_SIDE_CAPTURE = 4387;
constexpr int ID_SIDE_PEN = 4388;
constexpr int ID_SIDE_SHAPE = 4389;
constexpr int ID_SIDE_ERASERS = 4390;
constexpr int ID_SIDE_SAVE_PAGE = 4391;
constexpr int ID_SIDE_SAVE_PAGES = 4392;
constexpr int ID_SIDE_REG_QUESTION = 4393;
constexpr int kQuickColorCount = 5;

// Shared by the tool windows and the toolbar: the side windows' frame and caption; an
// image button `id` with the picture of layout row `layoutRow` (0: row `id`) at the
// row's place in `parent`; a tool drop-down's items (the shape list's axes item has
// its own text).
void SetToolWindowFrame(CTransBGWnd& window, UINT titleId, int layoutRow);
// A toolbar button and its tool tip (a language text; 0 for none).
struct ToolButtonTip {
    int id;
    UINT tip;
};
// Marks where the board's tool shows: the drop-down that holds it (pen, shape, eraser)
// selects the tool's item and is checked, or the text button is checked; the move tool
// marks nothing. The caller clears the marks first.
void MarkToolPlace(ToolCodePlace place, CGdipComboStyle& pen, CGdipComboStyle& shape, CGdipComboStyle& eraser,
                   CGdipButtonStyle* textButton);
void CreateRowButton(CGdipButtonStyle& button, QWidget* parent, int id, const QString& text = {}, int layoutRow = 0);
// Moves every button CreateRowButton made in `parent` to its row's place in the
// parent's present client area.
void RelayoutRowButtons(QWidget& parent);
void FillToolDrop(CGdipComboStyle& drop, std::span<const ToolDropItem> items, bool shapes);
std::wstring ShapeItemText(int index, UINT textId);

// The program's settings record as the colour-slot buttons read and save it.
class CClientColorOptions : public IBoardColorOptions {
public:
    explicit CClientColorOptions(ShellContext& context) : m_context(context) {}
    COLORREF GetColorOption(const std::wstring& name) const override;
    void SetColorOption(const std::wstring& name, COLORREF colour) override;
    BOOL SaveOptions() override;

private:
    ShellContext& m_context;
};

class CDocShareToolWnd : public CTransBGWnd, public platform::MessageWindow {
public:
    // The menus of the shape and eraser drop-downs open this far left on a left panel,
    // and the width menu this far left of its button.
    static constexpr int kLeftMenuShift = -60;
    static constexpr int kLeftWidthMenuShift = 120;
    // The contents list's rectangle inside row 4375: top moved down, bottom up.
    static constexpr int kContentsListTopInset = 70;
    static constexpr int kContentsListBottomInset = 26;

    CDocShareToolWnd(ShellContext& context, QWidget* parent);
    ~CDocShareToolWnd() override;

    // Mirrors the board: colour button and the drop-down that holds the current tool.
    void SyncToolState();
    void UpdateColorButton();
    // Re-places the anchored controls and hands row 4375 to the board's contents list.
    void RelayoutControls();
    // The shape and eraser drop-downs' menu offset for the panel's side.
    void SetMenuOffset(QPoint offset);
    QPoint MenuOffset() const { return m_menuOffset; }

    CGdipComboStyle& PenDrop() { return m_pen; }
    CGdipComboStyle& ShapeDrop() { return m_shape; }
    CGdipComboStyle& EraserDrop() { return m_eraser; }
    CGdipComboStyle& CaptureDrop() { return m_capture; }
    CGdipColorButton& ColorButton() { return m_color; }
    CGdipButtonStyle& Button(int id);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void OnButtonClicked(int id);
    void OnDropDownSelected(int id);
    void OnQuickColor(int slot);
    void OnColorChanged();
    void OnViewToggle();
    void MarkActiveDrop(const CGdipComboStyle* active);

    ShellContext& m_context;
    CClientColorOptions m_colorOptions;
    QPoint m_menuOffset;
    CGdipButtonStyle m_panelToggle;
    CGdipButtonStyle m_viewToggle;
    CGdipButtonStyle m_sharedFiles;
    std::array<CGdipButtonStyleEx, kQuickColorCount> m_quickColors;
    CGdipColorButton m_color;
    CGdipButtonStyle m_width2;
    CGdipButtonStyle m_width3;
    CGdipButtonStyle m_eraserButton;
    CGdipButtonStyle m_widthMenu;
    CGdipButtonStyle m_localFiles;
    CGdipComboStyle m_capture;
    CGdipComboStyle m_pen;
    CGdipComboStyle m_shape;
    CGdipComboStyle m_eraser;
    CGdipButtonStyle m_savePage;
    CGdipButtonStyle m_savePages;
    CGdipButtonStyle m_regQuestion;
};
