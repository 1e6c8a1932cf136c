#include "inkvale/shell/WritingToolWnd.h"

#include <QResizeEvent>

#include "inkvale/shell/BoardLayout.h"
#include "inkvale/shell/DocShareToolWnd.h"
#include "inkvale/shell/InkvaleCommands.h"
#include "inkvale/shell/SetHWPCtrl.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/ShellMenus.h"
#include "inkvale/ui/InkvaleSkinTables.h"
#include "quillpad/Quillpad.h"
#include "uikit/Language.h"
#include "uikit/WinUser.h"

namespace {

constexpr UINT kWritingTitleText = 1685;
// The pane's frame: layout row 4466 (its picture and text colour).
constexpr int kWritingFrameRow = 4466;
constexpr int kPanelToggleRow = 4460;
constexpr UINT kEssayMenuText = 289;
constexpr UINT kSaveText = 311;
constexpr UINT kSubmitText = 1686;
constexpr UINT kSubmitDocumentText = 1688;
constexpr UINT kSubmitAllText = 1687;
// The least room between a button and the panel's right edge.

}  // namespace

CWritingToolWnd::CWritingToolWnd(ShellContext& context, QWidget* parent) : MessageWindow(this), m_context(context)
{
    setParent(parent);
    SetToolWindowFrame(*this, kWritingTitleText, kWritingFrameRow);
    CreateControls();
}

CWritingToolWnd::~CWritingToolWnd() = default;

void CWritingToolWnd::CreateControls()
{
    auto make = [this](CGdipButtonStyle& button, int id, int row, UINT textId) {
        CreateRowButton(button, this, id, textId ? LangQString(textId) : QString(), row);
    };
    // The board view's panel toggle has no use here: it stays disabled.
    make(m_panelToggle, ID_WRITING_PANEL_TOGGLE, kPanelToggleRow, 0);
    m_panelToggle.setEnabled(false);
    make(m_essayMenu, ID_WRITING_ESSAY_MENU, ID_WRITING_ESSAY_MENU, kEssayMenuText);
    make(m_save, ID_WRITING_SAVE, ID_WRITING_SAVE, kSaveText);
    make(m_submit, ID_WRITING_SUBMIT, ID_WRITING_SUBMIT, kSubmitText);
    make(m_submitAll, ID_WRITING_SUBMIT_ALL, ID_WRITING_SUBMIT_ALL, kSubmitAllText);
    m_submitAll.hide();
}

CGdipButtonStyle& CWritingToolWnd::Button(int id)
{
    switch (id) {
    case ID_WRITING_ESSAY_MENU: return m_essayMenu;
    case ID_WRITING_SAVE: return m_save;
    case ID_WRITING_SUBMIT: return m_submit;
    case ID_WRITING_SUBMIT_ALL: return m_submitAll;
    default: return m_panelToggle;
    }
}

void CWritingToolWnd::UpdateHwpDocLabel()
{
    if (QUILLPAD_IsRunHWPCtrl() == 0)
        return;
    m_submit.SetWindowText(LangQString(QUILLPAD_GetHWPDocType() != 0 ? kSubmitDocumentText : kSubmitText));
}

void CWritingToolWnd::RelayoutControls()
{
    const RECT client = ClientRectOf(*this);
    RelayoutRowButtons(*this);
    RECT list = CalcAnchoredRect(client, GetSkinLayout(ID_WRITING_CONTENTS_LIST));
    list.bottom -= kContentsListBottomInset;
    QUILLPAD_ReSizeContentsList(GetSafeHwnd(), &list);
}

void CWritingToolWnd::resizeEvent(QResizeEvent* event)
{
    CTransBGWnd::resizeEvent(event);
    RelayoutControls();
}

LRESULT CWritingToolWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        OnCommand(LOWORD(wParam));
        return 0;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

void CWritingToolWnd::OnCommand(UINT id)
{
    switch (id) {
    case ID_WRITING_ESSAY_MENU:
        ShowWritingMenu(this, m_essayMenu.mapToGlobal(QPoint(0, m_essayMenu.height() - 1)));
        break;
    case ID_WRITING_SAVE: QUILLPAD_DocControlCommand(WRITING_TOOL_SAVE, nullptr); break;
    case ID_WRITING_SUBMIT: QUILLPAD_DocControlCommand(WRITING_TOOL_SUBMIT, nullptr); break;
    case ID_WRITING_SUBMIT_ALL: QUILLPAD_DocControlCommand(WRITING_TOOL_SUBMIT_ALL, nullptr); break;
    case ID_WRITING_OPEN_ESSAY: QUILLPAD_DocControlCommand(WRITING_TOOL_OPEN_SERVER, nullptr); break;
    case ID_WRITING_NEW_ESSAY: QUILLPAD_DocControlCommand(WRITING_TOOL_NEW_ESSAY, nullptr); break;
    case ID_WRITING_OPEN_HWP: QUILLPAD_DocControlCommand(WRITING_TOOL_OPEN_LOCAL, nullptr); break;
    case ID_WRITING_NEW_HWP: QUILLPAD_DocControlCommand(WRITING_TOOL_NEW_LOCAL, nullptr); break;
    case ID_WRITING_HWP_OPTIONS: RunHwpOptions(m_context, this); break;
    default: break;
    }
}
