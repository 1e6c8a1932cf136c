#pragma once
// The side windows of the board view: the contents panel with its document tool pane,
// the narrow strip that stands in for the panel while it is folded away, and the
// answer-sheet panel that hosts the answer-sheet window of the exam library.
#include <QWidget>

#include "inkvale/shell/SidePaneStack.h"
#include "uikit/GdipButtonStyle.h"

class CDocShareToolWnd;
class ShellContext;

// UM_CONTENT_RELAYOUT (WM_USER+10): folds the contents panel or opens it again.
constexpr UINT UM_CONTENT_RELAYOUT = 0x0400 + 10;
// The strip's button that opens the panel again.
constexpr int ID_OPEN_CONTENT_PANEL = 4328;
// The title of the contents panel and of the strip.
constexpr UINT kContentPanelTitleText = 1678;

class CSideContentWnd : public CSidePaneStack {
public:
    // Menus of a pane on the left-hand panel open this far to the left.
    static constexpr int kLeftPanelMenuOffset = -60;

    CSideContentWnd(ShellContext& context, QWidget* parent);
    ~CSideContentWnd() override;

    // Presentation mode takes the board away: the panel's place and its pane are kept
    // before and brought back after.
    void SaveSidePanelState();
    void RestoreSidePanelState();
    // The pane's menu offset for the side of "option.general.layout.content_list_pos".
    void SetPanelSide();
    // The panel's pane: the side tool window.
    CDocShareToolWnd* ToolWnd() const { return m_toolWnd; }

private:
    struct SavedState {
        QRect rect;
        int paneHeight = 0;
        bool paneVisible = false;
        bool panelVisible = false;
    };
    ShellContext& m_context;
    CDocShareToolWnd* m_toolWnd = nullptr;  // owned by the stack as its pane
    SavedState m_saved;
};

class CSideContentOpenWnd : public QWidget, public platform::MessageWindow {
public:
    CSideContentOpenWnd(ShellContext& context, QWidget* parent);

    CGdipButtonStyle& OpenButton() { return m_openButton; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShellContext& m_context;
    CGdipButtonStyle m_openButton;
};

class CSideEstimateWnd : public QWidget {
public:
    // Creates the answer-sheet window in the panel, shown or not.
    explicit CSideEstimateWnd(QWidget* parent);
    ~CSideEstimateWnd() override;
    void MoveAnswerSheet();
};
