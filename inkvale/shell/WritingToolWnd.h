#pragma once
// The writing view's side tool window: the essay menu, save and submit buttons of the
// writing board and, below them, the board's contents list (placed by the writing
// library in row 4465). Every command goes to the writing board's control export.
#include "inkvale/ui/TransBGWnd.h"
#include "platform/ui/Window.h"
#include "uikit/GdipButtonStyle.h"

class ShellContext;

// The window's controls (their layout rows; the panel toggle uses row 4460).
constexpr int ID_WRITING_PANEL_TOGGLE = 4328;
constexpr int ID_WRITING_ESSAY_MENU = 4461;
constexpr int ID_WRITING_SAVE = 4462;
constexpr int ID_WRITING_SUBMIT = 4463;
constexpr int ID_WRITING_SUBMIT_ALL = 4464;
constexpr int ID_WRITING_CONTENTS_LIST = 4465;

class CWritingToolWnd : public CTransBGWnd, public platform::MessageWindow {
public:
    // The contents list ends this far above the bottom of row 4465.
    static constexpr int kContentsListBottomInset = 25;

    CWritingToolWnd(ShellContext& context, QWidget* parent);
    ~CWritingToolWnd() override;

    // In HWP mode the submit button names the open document's kind.
    void UpdateHwpDocLabel();
    // Re-places the buttons and hands row 4465 to the writing board's contents list.
    void RelayoutControls();

    CGdipButtonStyle& Button(int id);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void OnCommand(UINT id);

    ShellContext& m_context;
    CGdipButtonStyle m_panelToggle;
    CGdipButtonStyle m_essayMenu;
    CGdipButtonStyle m_save;
    CGdipButtonStyle m_submit;
    CGdipButtonStyle m_submitAll;
};
