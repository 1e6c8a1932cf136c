#include "inkvale/shell/ShellMenus.h"

#include <array>
#include <span>
#include <string>

#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/DeviceLoginId.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/ui/MessageBoxes.h"
#include "platform/ui/ModalService.h"
#include "quillpad/Quillpad.h"
#include "uikit/Language.h"

namespace {


struct MenuEntryText {
    UINT id;  // 0: a separator
    UINT textId;
    const wchar_t* defaultText;  // null: none
};

// The main menu's texts, in the menu's order.
constexpr std::array<MenuEntryText, 15> kMainMenuTexts{{
    {ID_MENU_DEVICE_SETTINGS, 283, nullptr},
    {0, 0, nullptr},
    {ID_MENU_CONTENT_LIST_RIGHT, 1560, L"문서공유 리스트 우측 정렬"},
    {0, 0, nullptr},
    {ID_MENU_RECORD_SETTINGS, 1561, L"녹화 설정..."},
    {ID_MENU_OPEN_RECORD_FOLDER, 1562, L"녹화폴더 열기..."},
    {ID_MENU_UPLOAD_NOTE, 1563, L"녹화파일 업로드..."},
    {0, 0, nullptr},
    {ID_MENU_UPLOAD_ASSIGNMENT, 1564, L"과제 녹화파일 업로드..."},
    {0, 0, nullptr},
    {ID_MENU_CAMERA_VIEWER, 1565, L"카메라 영상 보기"},
    {0, 0, nullptr},
    {ID_MENU_HWP_CONTROL_OFF, 1566, L"한글 컨트롤 사용 안함"},
    {0, 0, nullptr},
    {ID_TITLE_CLOSE, 285, nullptr},
}};

constexpr std::array<MenuEntryText, 7> kWritingMenuTexts{{
    {ID_WRITING_NEW_ESSAY, 1567, L"새 문서(논술)..."},
    {ID_WRITING_OPEN_ESSAY, 1568, L"열기(논술)..."},
    {0, 0, nullptr},
    {ID_WRITING_NEW_HWP, 1569, L"새 문서(한글 문서)..."},
    {ID_WRITING_OPEN_HWP, 1570, L"열기(한글 문서)..."},
    {0, 0, nullptr},
    {ID_WRITING_HWP_OPTIONS, 1571, L"툴바 옵션(한글 문서)..."},
}};

QString MenuText(UINT id, const wchar_t* fallback)
{
    std::wstring text = LangText(id);
    if (text.empty() && fallback)
        text = fallback;
    return QString::fromStdWString(text);
}

QAction* AddEntry(QMenu& menu, UINT id, const QString& text, bool greyed, bool checked = false)
{
    QAction* action = menu.addAction(text);
    action->setData(id);
    action->setEnabled(!greyed);
    action->setCheckable(checked);
    action->setChecked(checked);
    return action;
}

// The entries of a menu with their states, in the order of its text table.
void FillEntries(QMenu& menu, const std::vector<MenuItemState>& states, std::span<const MenuEntryText> texts)
{
    for (std::size_t i = 0; i < states.size() && i < texts.size(); ++i) {
        if (states[i].id == 0)
            menu.addSeparator();
        else
            AddEntry(menu, states[i].id, MenuText(texts[i].textId, texts[i].defaultText), states[i].greyed,
                     states[i].checked);
    }
}

// Tracks the menu and sends the chosen command to the owner.
void TrackFor(QMenu& menu, QWidget* owner, QPoint at)
{
    QAction* chosen = platform::RunMenu(menu, at);
    auto* window = dynamic_cast<platform::MessageWindow*>(owner);
    if (chosen && window && MenuCommandOf(chosen) != 0)
        platform::SendMessage(window->GetSafeHwnd(), WM_COMMAND, MenuCommandOf(chosen), 0);
}

}  // namespace

UINT MenuCommandOf(const QAction* action) { return action ? action->data().toUInt() : 0; }

std::vector<MenuItemState> MainMenuStates(const MenuStateInput& in)
{
    std::vector<MenuItemState> states;
    for (const MenuEntryText& entry : kMainMenuTexts) {
        MenuItemState state{entry.id, false, false};
        switch (entry.id) {
        case ID_MENU_DEVICE_SETTINGS:
        case ID_MENU_RECORD_SETTINGS: state.greyed = in.recordingActive; break;
        case ID_MENU_CONTENT_LIST_RIGHT:
            state.checked = in.contentListPos == 1;
            state.greyed = in.recordingActive;
            break;
        case ID_MENU_UPLOAD_NOTE:
        case ID_MENU_UPLOAD_ASSIGNMENT: state.greyed = in.examTask; break;
        case ID_MENU_CAMERA_VIEWER: state.checked = in.cameraViewerShown; break;
        case ID_MENU_HWP_CONTROL_OFF: state.checked = in.hwpUse == 0; break;
        default: break;
        }
        states.push_back(state);
    }
    return states;
}

std::vector<MenuItemState> WritingMenuStates(const MenuStateInput& in)
{
    std::vector<MenuItemState> states;
    for (const MenuEntryText& entry : kWritingMenuTexts) {
        const bool hwpEntry =
            entry.id == ID_WRITING_NEW_HWP || entry.id == ID_WRITING_OPEN_HWP || entry.id == ID_WRITING_HWP_OPTIONS;
        states.push_back(MenuItemState{entry.id, hwpEntry && !in.hwpControlRuns, false});
    }
    return states;
}

LocalFilesMenuState LocalFilesMenuStates(const MenuStateInput& in)
{
    return LocalFilesMenuState{in.examTask, in.examTask || !in.loginAccount};
}

void FillMainMenu(QMenu& menu, const MenuStateInput& in) { FillEntries(menu, MainMenuStates(in), kMainMenuTexts); }

void FillWritingMenu(QMenu& menu, bool hwpControlRuns)
{
    MenuStateInput in;
    in.hwpControlRuns = hwpControlRuns;
    FillEntries(menu, WritingMenuStates(in), kWritingMenuTexts);
}

void FillLocalFilesMenu(QMenu& menu, const LocalFilesMenuState& state)
{
    AddEntry(menu, ID_BOARD_OPEN_DOCUMENT, MenuText(1572, L"로컬자료 열기..."), state.openGreyed);
    QMenu* server = menu.addMenu(MenuText(1573, nullptr));
    server->setEnabled(!state.openGreyed);
    AddEntry(*server, ID_BOARD_SERVER_CONTENTS, MenuText(1574, nullptr), state.accountItemsGreyed);
    AddEntry(*server, ID_BOARD_SERVER_NOTES, MenuText(1575, nullptr), state.accountItemsGreyed);
    menu.addSeparator();
    AddEntry(menu, ID_BOARD_OPEN_IMAGE_EDIT, MenuText(1577, nullptr), state.openGreyed);
    QMenu* local = menu.addMenu(MenuText(1578, nullptr));
    local->setEnabled(!state.openGreyed);
    AddEntry(*local, ID_BOARD_LOCAL_CONTENTS, MenuText(1574, nullptr), state.accountItemsGreyed);
    AddEntry(*local, ID_BOARD_LOCAL_NOTES, MenuText(1575, nullptr), state.accountItemsGreyed);
}

void ShowWritingMenu(QWidget* owner, QPoint at)
{
    QMenu menu(owner);
    FillWritingMenu(menu, QUILLPAD_IsRunHWPCtrl() != 0);
    TrackFor(menu, owner, at);
}

void ShowLocalFilesMenu(ShellContext& context, QWidget* owner, QPoint at)
{
    MenuStateInput in;
    in.examTask = IsExamTask(context.Config());
    // Without an account the user id is the device's: the server has nothing for it.
    in.loginAccount = !WorksWithoutAccount(context.Config()) && !context.Config().m_szUserId.empty();
    QMenu menu(owner);
    FillLocalFilesMenu(menu, LocalFilesMenuStates(in));
    TrackFor(menu, owner, at);
}

// ShowRegQuestionDialog: RegQuestionDlg.cpp.
