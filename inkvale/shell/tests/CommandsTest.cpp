// The main dialog's command table, its menus and their states, the device settings,
// desktop sharing and the re-layout that keeps the zoom, and the shipped settings.
#include <gtest/gtest.h>

#include <QMenu>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "inkvale/record/DlgVideoViewer.h"
#include "inkvale/record/SetRecordDlg.h"
#include "inkvale/shell/BoardHost.h"
#include "inkvale/shell/BoardViewWnd.h"
#include "inkvale/shell/ClientConfig.h"
#include "gearnook/Gearnook.h"
#include "inkvale/shell/DocShareToolWnd.h"
#include "inkvale/shell/HotkeyMonitor.h"
#include "inkvale/shell/ModuleSetup.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/ShellMenus.h"
#include "platform/TextCodec.h"
#include "inkvale/shell/tests/InkvaleRun.h"
#include "inkvale/shell/tests/shim/BoardCallLog.h"
#include "kits/paneshow/Paneshow.h"
#include "platform/Profile.h"
#include "platform/ui/ModalService.h"
#include "slatehall/Slatehall.h"

namespace {

ClassroomServer& CommandsServer() { return ClassroomServer::Shared(); }

std::wstring ConfigValue(const CClientConfig& config, const wchar_t* key)
{
    return platform::ReadProfileString(config.m_szConfigFile.str(), L"OPTION", key, L"<none>");
}

TEST(CommandTableTest, MenuCommandsMapToBoardCommands)
{
    struct Case {
        UINT id;
        eDocTool code;
        std::optional<int> kind;
    };
    const Case cases[] = {
        {32779, DOCTOOL_SHARED_FILE_VIEWER, {}}, {32811, DOCTOOL_NEW_PAGE, {}},
        {32812, DOCTOOL_OPEN_EMPTY_GGB, {}},     {32813, DOCTOOL_OPEN_DOCUMENT, {}},
        {32814, DOCTOOL_OPEN_SERVER_CONTENTS, 0}, {32815, DOCTOOL_OPEN_SERVER_CONTENTS, 1},
        {32816, DOCTOOL_OPEN_SERVER_CONTENTS, 2}, {32817, DOCTOOL_OPEN_IMAGE_EDIT, {}},
        {32818, DOCTOOL_OPEN_SERVER_CONTENTS_LOCAL, 0}, {32819, DOCTOOL_OPEN_SERVER_CONTENTS_LOCAL, 1},
        {32820, DOCTOOL_OPEN_SERVER_CONTENTS_LOCAL, 2},
    };
    for (const Case& c : cases) {
        const std::optional<BoardCommand> command = BoardCommandFor(c.id);
        ASSERT_TRUE(command.has_value()) << c.id;
        EXPECT_EQ(command->code, c.code) << c.id;
        EXPECT_EQ(command->folderKind, c.kind) << c.id;
    }
    for (UINT other : {32768u, 32771u, 32805u, 32821u, 32822u})
        EXPECT_FALSE(BoardCommandFor(other).has_value()) << other;
}

TEST(CommandTableTest, MenuStatesFollowTheRun)
{
    const auto find = [](const std::vector<MenuItemState>& states, UINT id) {
        for (const MenuItemState& s : states) {
            if (s.id == id)
                return s;
        }
        return MenuItemState{};
    };
    MenuStateInput idle;
    const std::vector<MenuItemState> plain = MainMenuStates(idle);
    ASSERT_EQ(plain.size(), 15u);
    EXPECT_EQ(plain.front().id, 32782u);
    EXPECT_EQ(plain.back().id, 4298u);
    for (const MenuItemState& s : plain)
        EXPECT_FALSE(s.greyed) << s.id;
    EXPECT_TRUE(find(plain, 32771).checked);
    EXPECT_FALSE(find(plain, 32777).checked);

    MenuStateInput exam;
    exam.examTask = true;
    exam.contentListPos = 0;
    exam.hwpUse = 0;
    exam.cameraViewerShown = true;
    const std::vector<MenuItemState> examStates = MainMenuStates(exam);
    for (UINT id : {32774u, 32775u})
        EXPECT_TRUE(find(examStates, id).greyed) << id;
    for (UINT id : {32782u, 32771u, 32772u, 32773u})
        EXPECT_FALSE(find(examStates, id).greyed) << id;
    EXPECT_FALSE(find(examStates, 32771).checked);
    EXPECT_TRUE(find(examStates, 32776).checked);
    EXPECT_TRUE(find(examStates, 32777).checked);

    MenuStateInput recording;
    recording.recordingActive = true;
    const std::vector<MenuItemState> recordingStates = MainMenuStates(recording);
    for (UINT id : {32782u, 32771u, 32772u})
        EXPECT_TRUE(find(recordingStates, id).greyed) << id;
    for (UINT id : {32773u, 32774u, 32775u, 32776u, 32777u, 4298u})
        EXPECT_FALSE(find(recordingStates, id).greyed) << id;
}

// The popup menus: the HWP entries greyed without the HWP control; the local-materials
// menu greyed in an exam, its server entries without a login account.
TEST(CommandTableTest, PopupMenusGreyTheirEntries)
{
    const auto enabled = [](const QMenu& menu) {
        std::vector<std::pair<UINT, bool>> out;
        for (QAction* action : menu.actions()) {
            if (action->menu()) {
                for (QAction* sub : action->menu()->actions())
                    out.emplace_back(MenuCommandOf(sub), sub->isEnabled() && action->menu()->isEnabled());
            } else if (!action->isSeparator()) {
                out.emplace_back(MenuCommandOf(action), action->isEnabled());
            }
        }
        return out;
    };
    QMenu writing;
    FillWritingMenu(writing, false);
    EXPECT_EQ(enabled(writing), (std::vector<std::pair<UINT, bool>>{
                                    {32807, true}, {32806, true}, {32809, false}, {32808, false}, {32810, false}}));
    EXPECT_EQ(writing.actions().size(), 7);
    QMenu writingHwp;
    FillWritingMenu(writingHwp, true);
    for (auto [id, on] : enabled(writingHwp))
        EXPECT_TRUE(on) << id;

    struct Case {
        bool exam, account;
        bool open, server;
    };
    for (const Case& c : {Case{false, true, true, true}, Case{false, false, true, false}, Case{true, true, false, false}}) {
        MenuStateInput in;
        in.examTask = c.exam;
        in.loginAccount = c.account;
        QMenu menu;
        FillLocalFilesMenu(menu, LocalFilesMenuStates(in));
        EXPECT_EQ(enabled(menu), (std::vector<std::pair<UINT, bool>>{{32813, c.open},
                                                                     {32814, c.server},
                                                                     {32815, c.server},
                                                                     {32817, c.open},
                                                                     {32818, c.server},
                                                                     {32819, c.server}}))
            << c.exam << c.account;
    }
}

TEST(ShippedSettingsTest, TheSitePortComesFromInkvaleIni)
{
    PrivateFolders folders;
    EXPECT_EQ(SiteServerPort(), 10446);
    EXPECT_EQ(platform::ReadProfileString(ShippedInkvaleSettingsFile(), L"SERVER", L"SitePort", L""), L"10446");
    for (auto [value, port] : {std::pair{L"12345", 12345}, {L"0", 10446}, {L"70000", 10446}, {L"12x", 10446}}) {
        platform::WritePrivateProfileStringW(L"SERVER", L"SitePort", value, InkvaleSettingsFile().c_str());
        EXPECT_EQ(SiteServerPort(), port) << platform::ToUtf8(value);
    }
}

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CommandsServer().Clear();
        ClearBoardCallLog();
    }
};

// 32771 moves the panel to the other side and back; "client.yol" holds the last value.
TEST_F(CommandsTest, TheContentListSideSwitchesAndIsSaved)
{
    InkvaleRun run(TutorSwitches(CommandsServer().Port()));
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    CClientConfig& config = run.App().Config();
    CZephaContentWnd* board = dlg->BoardView();
    // The start-up ends with the hotkeys' watch: the program's own keys offscreen.
    ASSERT_NE(run.Context().hotkeys, nullptr);
    EXPECT_EQ(run.Context().hotkeys->ActiveSource(), HotkeyMonitor::Source::FocusOnly);
    ASSERT_EQ(config.m_wContentListPos, 1);
    EXPECT_EQ(board->ContentPanel()->x(), board->width() - 200);

    dlg->OnMenuCommand(ID_MENU_CONTENT_LIST_RIGHT);
    EXPECT_EQ(config.m_wContentListPos, 0);
    EXPECT_EQ(board->ContentPanel()->x(), 0);
    EXPECT_EQ(board->MainContent()->x(), 200);
    EXPECT_EQ(board->ContentPanel()->ToolWnd()->MenuOffset(), QPoint(-60, 0));
    EXPECT_EQ(ConfigValue(config, L"option.general.layout.content_list_pos"), L"0");

    dlg->OnMenuCommand(ID_MENU_CONTENT_LIST_RIGHT);
    EXPECT_EQ(config.m_wContentListPos, 1);
    EXPECT_EQ(board->ContentPanel()->x(), board->width() - 200);
    EXPECT_EQ(board->ContentPanel()->ToolWnd()->MenuOffset(), QPoint(0, 0));
    EXPECT_EQ(ConfigValue(config, L"option.general.layout.content_list_pos"), L"1");

    // The HWP control option flips and is saved the same way.
    dlg->OnMenuCommand(ID_MENU_HWP_CONTROL_OFF);
    EXPECT_EQ(ConfigValue(config, L"option.hwpctrl.use"), L"0");
}

// "Open recording folder" on a system where the desktop opens no folder (no file
// manager, as in these tests) tells the person where the recordings are.
TEST_F(CommandsTest, TheRecordingFolderWithoutAFileManagerIsNamedInAMessage)
{
    InkvaleRun run(TutorSwitches(CommandsServer().Port()));
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    const char* path = std::getenv("PATH");
    const std::string savedPath = path ? path : "";
    ::setenv("PATH", "/nonexistent", 1);  // no xdg-open nor any file manager to find
    std::vector<std::wstring> boxes;
    {
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            boxes.push_back(request.text);
            return IDOK;
        });
        dlg->OnMenuCommand(ID_MENU_OPEN_RECORD_FOLDER);
    }
    ::setenv("PATH", savedPath.c_str(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(run.App().Config().m_szRecordPath.str()), std::wstring::npos) << platform::ToUtf8(boxes[0]);
}

// The re-layout message folds the panel and opens it again; the board keeps its zoom.
TEST_F(CommandsTest, TheRelayoutFoldsThePanelAndKeepsTheZoom)
{
    InkvaleRun run(TutorSwitches(CommandsServer().Port()));
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    CZephaContentWnd* board = dlg->BoardView();
    int zoom = 150;
    SLATEHALL_DocControlCommand(DOCTOOL_ZOOM, &zoom);

    platform::PostMessage(board->OpenStrip()->GetSafeHwnd(), WM_COMMAND, ID_OPEN_CONTENT_PANEL, 0);
    inktest::DeliverPosted();
    ASSERT_TRUE(inktest::WaitFor([&] { return board->PanelWidth() == 30; }));
    EXPECT_EQ(board->MainContent()->width(), board->width() - 30);
    int after = 0;
    EXPECT_EQ(SLATEHALL_GetStatusDocControl(DOCTOOL_ZOOM, &after), 1);
    EXPECT_EQ(after, 150);

    platform::PostMessage(dlg->GetSafeHwnd(), UM_CONTENT_RELAYOUT, 0, 0);
    ASSERT_TRUE(inktest::WaitFor([&] { return board->PanelWidth() == 200; }));
    EXPECT_FALSE(board->ContentPanel()->isHidden());
    EXPECT_TRUE(board->OpenStrip()->isHidden());
    EXPECT_EQ(SLATEHALL_GetStatusDocControl(DOCTOOL_ZOOM, &after), 1);
    EXPECT_EQ(after, 150);
}

// Device settings run the wizard with the current settings and keep the microphone,
// its volume, the speaker and the camera it returns in "client.yol".
TEST_F(CommandsTest, DeviceSettingsRunTheWizardAndKeepItsSettings)
{
    InkvaleRun run(TutorSwitches(CommandsServer().Port()));
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    CClientConfig& config = run.App().Config();
    config.m_nMicrophone = 2;
    config.m_nMicVolume = 100;
    config.m_nSpeaker = 3;
    config.m_nSpeakerVolume = 50;
    config.m_nVideoFlip = 1;
    int wizards = 0;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        if (request.dialog)
            ++wizards;
        return IDCANCEL;
    });
    dlg->OnMenuCommand(ID_MENU_DEVICE_SETTINGS);
    EXPECT_EQ(wizards, 1);
    long camIdx = -1, width = -1, height = -1, fps = -1, micId = -1, spkId = -1, micVol = -1, spkVol = -1;
    int checkOption = -1, flip = -1;
    VarskDev_GetSetting(camIdx, nullptr, width, height, fps, micId, spkId, micVol, spkVol, checkOption, flip);
    EXPECT_EQ(micId, 2);
    EXPECT_EQ(micVol, 100);
    EXPECT_EQ(spkId, 3);
    EXPECT_EQ(spkVol, 50);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(checkOption, 0);
    EXPECT_EQ(config.m_nMicrophone, 2);
    EXPECT_EQ(config.m_nMicVolume, 100);
    EXPECT_EQ(config.m_nSpeaker, 3);
    EXPECT_EQ(config.m_nVideoFlip, 1);
    EXPECT_EQ(ConfigValue(config, L"option.device.micvolume"), L"100");
    EXPECT_EQ(ConfigValue(config, L"option.device.microppone"), L"2");
}

// Messages of the commands: sharing, which this system does not offer (text 610: it says
// so, and sends nobody to an administrator), and the question registration without a
// site code (text 1605).
TEST_F(CommandsTest, FailedSharingAndQuestionsWithoutASiteSayWhy)
{
    InkvaleRun run(TutorSwitches(CommandsServer().Port()));
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    std::vector<std::wstring> texts;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        texts.push_back(request.text);
        return IDOK;
    });
    dlg->OnMenuCommand(ID_DESKTOP_SHARING);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], LangText(610));
    const auto says = [&](std::initializer_list<const wchar_t*> phrases) {
        return std::any_of(phrases.begin(), phrases.end(),
                           [&](const wchar_t* phrase) { return texts[0].find(phrase) != std::wstring::npos; });
    };
    EXPECT_TRUE(says({L"not available on this system", L"사용할 수 없습니다", L"利用できません", L"不支持"}))
        << platform::ToUtf8(texts[0]);
    EXPECT_FALSE(says({L"administrator", L"관리자", L"管理者", L"管理员"})) << platform::ToUtf8(texts[0]);
    EXPECT_FALSE(dlg->isMinimized());

    ShowRegQuestionDialog(run.Context());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], LangText(1605));
    run.App().Config().m_szSiteCode = L"site";
    run.App().Config().m_nAcademyId = 0;
    ShowRegQuestionDialog(run.Context());
    EXPECT_EQ(texts.size(), 3u) << "/EAD: 0 is refused too";
}

// A panel folded before a presentation is folded after it: the first strip click opens it.
TEST_F(CommandsTest, AFoldedPanelStaysFoldedThroughAPresentation)
{
    InkvaleRun run(TutorSwitches(CommandsServer().Port()));
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    CZephaContentWnd* board = dlg->BoardView();
    platform::PostMessage(board->OpenStrip()->GetSafeHwnd(), WM_COMMAND, ID_OPEN_CONTENT_PANEL, 0);
    ASSERT_TRUE(inktest::WaitFor([&] { return board->PanelWidth() == 30; }));
    ASSERT_TRUE(board->ContentPanel()->isHidden());

    dlg->OnMenuCommand(ID_START_PRESENTATION);
    inktest::DeliverPosted();
    dlg->OnMenuCommand(ID_END_PRESENTATION);
    inktest::DeliverPosted();
    EXPECT_TRUE(board->ContentPanel()->isHidden()) << "the folded panel came back open under its strip";
    EXPECT_FALSE(board->OpenStrip()->isHidden());

    platform::PostMessage(board->OpenStrip()->GetSafeHwnd(), WM_COMMAND, ID_OPEN_CONTENT_PANEL, 0);
    ASSERT_TRUE(inktest::WaitFor([&] { return board->PanelWidth() == 200; }));
    EXPECT_FALSE(board->ContentPanel()->isHidden());
}

// OK in the recording options renews the board's frame at once: a new back picture
// gives the board its new inset, without a new start.
TEST_F(CommandsTest, RecordingOptionsOkRenewsTheBackPictureAndTheBoardInset)
{
    InkvaleRun run(TutorSwitches(CommandsServer().Port()));
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    CClientConfig& config = run.App().Config();
    ASSERT_NE(config.m_nRecBackImageType, CSetRecordDlg::kNoBackImage);
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        auto* options = dynamic_cast<CSetRecordDlg*>(request.dialog);
        if (!options) {
            ADD_FAILURE() << "another dialog: " << platform::ToUtf8(request.text);
            return IDCANCEL;
        }
        options->FolderEdit().setText(QString::fromStdString((run.Folders().Documents() / "lessons").string()));
        options->BackImageCombo().setCurrentIndex(CSetRecordDlg::kNoBackImage);
        options->OkButton().click();
        return IDCANCEL;
    });
    ClearBoardCallLog();
    platform::SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, ID_MENU_RECORD_SETTINGS, 0);
    ASSERT_EQ(config.m_nRecBackImageType, CSetRecordDlg::kNoBackImage);
    const std::vector<std::string> resizes = BoardCallsStartingWith("SLATEHALL_ReSizeBoard");
    ASSERT_FALSE(resizes.empty()) << "the board keeps the old picture's inset";
    const RECT board = run.Context().boardHost->BoardRect();
    EXPECT_EQ(resizes.back(), "SLATEHALL_ReSizeBoard " + std::to_string(board.left) + " " + std::to_string(board.top) +
                                  " " + std::to_string(board.right) + " " + std::to_string(board.bottom));
}

// Desktop sharing's two messages: its end restores the window (another code is not
// its end), its camera button toggles the camera viewer.
TEST_F(CommandsTest, DesktopSharingMessagesRestoreTheWindowAndToggleTheCamera)
{
    InkvaleRun run(TutorSwitches(CommandsServer().Port()));
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    std::vector<std::wstring> texts;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        texts.push_back(request.text);
        return IDOK;
    });
    dlg->showMinimized();
    ASSERT_TRUE(inktest::WaitFor([&] { return dlg->isMinimized(); }));
    EXPECT_EQ(platform::SendMessage(dlg->GetSafeHwnd(), UM_SCREENSHARE_END, 1, 0), 1);
    inktest::DeliverPosted();
    EXPECT_TRUE(dlg->isMinimized());
    EXPECT_EQ(platform::SendMessage(dlg->GetSafeHwnd(), UM_SCREENSHARE_END, 0, 0), 1);
    EXPECT_TRUE(inktest::WaitFor([&] { return !dlg->isMinimized(); }));

    ASSERT_EQ(run.Context().videoViewer, nullptr);
    EXPECT_EQ(platform::SendMessage(dlg->GetSafeHwnd(), UM_SCREENSHARE_CAMERA, 0, 0), 1);
    EXPECT_NE(run.Context().videoViewer, nullptr) << "the camera viewer was not asked for";
}

}  // namespace
