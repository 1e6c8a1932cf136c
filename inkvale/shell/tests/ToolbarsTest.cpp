// The web toolbar, the presentation toolbar, the HWP toolbar options and the main
// dialog's toolbars against the real board library and writing board, their calls seen
// through the forwarding shim.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "inkvale/shell/BoardHost.h"
#include "inkvale/shell/BoardToolMapping.h"
#include "inkvale/shell/BoardViewWnd.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/ConfigFile.h"
#include "inkvale/shell/DocShareToolBarWnd.h"
#include "inkvale/shell/DocShareToolWnd.h"
#include "inkvale/shell/PresentDlg.h"
#include "inkvale/shell/SetHWPCtrl.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/ShellMenus.h"
#include "inkvale/shell/SwitchLine.h"
#include "inkvale/shell/WebShareToolBarWnd.h"
#include "inkvale/shell/WritingViewWnd.h"
#include "inkvale/shell/tests/InkvaleRun.h"
#include "inkvale/shell/tests/shim/BoardCallLog.h"
#include "platform/ui/ModalService.h"
#include "quillpad/Quillpad.h"
#include "slatehall/Slatehall.h"
#include "testing/ReviewPictures.h"
#include "testing/TestFolder.h"
#include "uikit/DrawText.h"
#include "uikit/Language.h"
#include "uikit/WinUser.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ToolbarWebCommands() { return BoardCallsStartingWith("SLATEHALL_WebControlCommand"); }
std::vector<std::string> ToolbarDocCommands() { return BoardCallsStartingWith("SLATEHALL_DocControlCommand"); }

void SaveToolbarShot(QWidget& widget, const char* name)
{
    EXPECT_TRUE(SaveForReview(widget.grab(), name));
}

// A left-button drag across `area`'s child at those points, as a person draws.
void DragOn(QWidget& area, QPoint from, QPoint to)
{
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QWidget* target = area.childAt(at);
        if (!target)
            target = &area;
        const QPoint local = target->mapFrom(&area, at);
        QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 10; ++step)
        send(QEvent::MouseMove, from + (to - from) * step / 10, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// A recorder that says whether a recording runs (the lecture recorder needs a screen
// and a microphone).
class ToolbarsRecorder final : public IRecorderControl {
public:
    explicit ToolbarsRecorder(const bool& recording) : m_recording(recording) {}
    bool IsRecording() const override { return m_recording; }
    bool IsPaused() const override { return false; }
    bool StopRecording() override { return false; }

private:
    const bool& m_recording;
};

}  // namespace

class WebToolBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        inktest::LoadInkvaleSkin(1033);
        dialog.resize(1200, 700);
        ClearBoardCallLog();
    }
    void TearDown() override { SLATEHALL_Finalize(); }

    CClientConfig config;
    ShellContext context{config};
    QWidget dialog;
};

// Enter in the field or on any button presses go; an empty field sends nothing.
TEST_F(WebToolBarTest, EnterAnywherePressesGoAndAnEmptyFieldSendsNothing)
{
    CWebShareToolBarWnd bar(context, &dialog);
    EXPECT_FALSE(bar.Button(ID_WEBBAR_BACK).isEnabled());
    EXPECT_FALSE(bar.Button(ID_WEBBAR_FORWARD).isEnabled());
    QTest::keyClick(&bar.AddressField(), Qt::Key_Return);
    EXPECT_TRUE(ToolbarWebCommands().empty());

    bar.AddressField().setText(QStringLiteral("http://127.0.0.1:9/page"));
    QTest::keyClick(&bar.AddressField(), Qt::Key_Return);
    QTest::keyClick(&bar.Button(ID_WEBBAR_STOP), Qt::Key_Enter);
    EXPECT_EQ(ToolbarWebCommands(), (std::vector<std::string>{"SLATEHALL_WebControlCommand 1 http://127.0.0.1:9/page",
                                                              "SLATEHALL_WebControlCommand 1 http://127.0.0.1:9/page"}));

    // The board's status enables the history buttons and shows its address; the view
    // change keeps them.
    bar.UpdateWebStatus(1, 0, L"http://127.0.0.1:9/other");
    bar.EnableTools();
    EXPECT_TRUE(bar.Button(ID_WEBBAR_BACK).isEnabled());
    EXPECT_FALSE(bar.Button(ID_WEBBAR_FORWARD).isEnabled());
    EXPECT_EQ(bar.AddressField().text(), QStringLiteral("http://127.0.0.1:9/other"));
    ClearBoardCallLog();
    bar.Button(ID_WEBBAR_BACK).click();
    bar.Button(ID_WEBBAR_REFRESH).click();
    EXPECT_EQ(ToolbarWebCommands(), (std::vector<std::string>{"SLATEHALL_WebControlCommand 2 null",
                                                              "SLATEHALL_WebControlCommand 5 null"}));
    bar.show();
    SaveToolbarShot(bar, "inkvale-web-toolbar.png");
}

// The switch asks first (379 to share, 380 to stop); the picture always follows the
// flag: a cancelled question or a switch the board refuses changes neither.
TEST_F(WebToolBarTest, TheSharingSwitchAsksAndItsPictureFollowsTheFlag)
{
    CWebShareToolBarWnd bar(context, &dialog);
    EXPECT_EQ(bar.SharingImage(), kWebSharingOffImage);
    std::vector<std::wstring> questions;
    int answer = IDCANCEL;
    platform::ScopedModalAnswerer answerer([&](platform::ModalRequest& request) {
        questions.push_back(request.text);
        return answer;
    });
    bar.Button(ID_WEBBAR_SHARING).click();
    EXPECT_TRUE(ToolbarWebCommands().empty());
    EXPECT_EQ(context.webSharing, 0);
    EXPECT_EQ(bar.SharingImage(), kWebSharingOffImage);

    // Without a board the switch is refused.
    answer = IDOK;
    bar.Button(ID_WEBBAR_SHARING).click();
    EXPECT_EQ(ToolbarWebCommands(), std::vector<std::string>{"SLATEHALL_WebControlCommand 6 1"});
    EXPECT_EQ(context.webSharing, 0);
    EXPECT_EQ(bar.SharingImage(), kWebSharingOffImage);

    dialog.show();
    RECT area{0, 0, 800, 500};
    ASSERT_EQ(SLATEHALL_Initialize(platform::HandleOf(&dialog), &area, HWND(), nullptr, HWND(), nullptr), 1);
    ClearBoardCallLog();
    bar.Button(ID_WEBBAR_SHARING).click();
    EXPECT_EQ(context.webSharing, 1);
    EXPECT_EQ(bar.SharingImage(), kWebSharingOnImage);
    bar.Button(ID_WEBBAR_SHARING).click();
    EXPECT_EQ(context.webSharing, 0);
    EXPECT_EQ(bar.SharingImage(), kWebSharingOffImage);
    EXPECT_EQ(ToolbarWebCommands(),
              (std::vector<std::string>{"SLATEHALL_WebControlCommand 6 1", "SLATEHALL_WebControlCommand 6 0"}));
    ASSERT_EQ(questions.size(), 4u);
    EXPECT_EQ(questions[0], LangText(379));
    EXPECT_EQ(questions[3], LangText(380));
    EXPECT_FALSE(questions[3].empty());

    // A capture needs the main dialog: without it nothing is sent.
    ClearBoardCallLog();
    bar.Button(ID_WEBBAR_CAPTURE).click();
    EXPECT_TRUE(ToolbarWebCommands().empty());
}

// The presentation toolbar over a board view with three pages.
class PresentDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        inktest::LoadInkvaleSkin(1033);
        view = std::make_unique<CZephaContentWnd>(context, nullptr, QRect(0, 0, 1000, 600));
        view->LayoutBoardView();
        view->show();
        SLATEHALL_DocControlCommand(DOCTOOL_NEW_PAGE, nullptr);
        SLATEHALL_DocControlCommand(DOCTOOL_NEW_PAGE, nullptr);
        ClearBoardCallLog();
    }
    void TearDown() override
    {
        present.reset();
        view.reset();
        SLATEHALL_Finalize();
    }

    CClientConfig config;
    ShellContext context{config};
    std::unique_ptr<CZephaContentWnd> view;
    std::unique_ptr<CPresentDlg> present;
};

TEST_F(PresentDlgTest, PagesZoomAndToolsDriveTheBoard)
{
    const BoardPageList pages = GetBoardPageList();
    ASSERT_GE(pages.entries.size(), 3u);
    present = std::make_unique<CPresentDlg>(context, view.get());
    present->Create();
    EXPECT_EQ(context.presentDlg, present.get());
    CMiddleElidedCombo& list = present->PageList();
    ASSERT_EQ(list.count(), static_cast<int>(pages.entries.size()));
    EXPECT_EQ(list.currentIndex(), pages.current);
    EXPECT_EQ(present->windowTitle(), list.itemText(pages.current)) << "the caption shows the page";

    // The list drops as wide as its longest entry and 30 px.
    QString longest;
    for (const QString& entry : pages.entries)
        longest = entry.size() > longest.size() ? entry : longest;
    const RECT extent = CalcTextRect(list.font(), longest, RECT{}, DT_CALCRECT | DT_EDITCONTROL | DT_EXTERNALLEADING);
    EXPECT_EQ(list.view()->minimumWidth(), extent.right + CPresentDlg::kPageListExtraWidth);

    // The box shows each page's entry whole, or its start and its end around an
    // ellipsis with the whole entry as its tooltip.
    for (int i = 0; i < list.count(); ++i) {
        list.setCurrentIndex(i);
        const QString whole = list.itemText(i);
        const QString shown = list.ShownText();
        SCOPED_TRACE(whole.toStdString() + " shown as " + shown.toStdString());
        EXPECT_GT(list.TextFieldWidth(), 0);
        EXPECT_LE(QFontMetrics(list.font()).horizontalAdvance(shown), list.TextFieldWidth());
        if (shown == whole)
            continue;
        const qsizetype dots = shown.indexOf(QChar(0x2026));
        ASSERT_GE(dots, 0);
        EXPECT_TRUE(whole.startsWith(shown.left(dots)));
        EXPECT_TRUE(whole.endsWith(shown.mid(dots + 1)));
        EXPECT_EQ(list.toolTip(), whole);
    }

    // Previous on the first page and next on the last send the same page again.
    present->EnableControls();
    ClearBoardCallLog();
    list.setCurrentIndex(0);
    present->Button(ID_PRESENT_PREV).click();
    list.setCurrentIndex(list.count() - 1);
    present->Button(ID_PRESENT_NEXT).click();
    list.setCurrentIndex(1);
    present->Button(ID_PRESENT_PREV).click();
    const std::string last = std::to_string(list.count() - 1);
    EXPECT_EQ(ToolbarDocCommands(),
              (std::vector<std::string>{"SLATEHALL_DocControlCommand 28 0", "SLATEHALL_DocControlCommand 28 " + last,
                                        "SLATEHALL_DocControlCommand 28 0"}));
    EXPECT_EQ(list.currentIndex(), 0);

    // Ten zoom items; 175 % and 200 % select none of them.
    ASSERT_EQ(present->ZoomList().count(), kPresentZoomItems);
    for (int zoom : {175, 200}) {
        SLATEHALL_DocControlCommand(DOCTOOL_ZOOM, &zoom);
        present->SyncToolState();
        EXPECT_EQ(present->ZoomList().currentIndex(), -1) << zoom;
    }
    ClearBoardCallLog();
    emit present->ZoomList().activated(0);
    emit present->ZoomList().activated(0);
    EXPECT_EQ(ToolbarDocCommands(), std::vector<std::string>{"SLATEHALL_DocControlCommand 26 996"});

    // Text marks only the text button; a pen picked here marks the pen drop-down.
    present->Button(ID_PRESENT_TEXT).click();
    EXPECT_EQ(GetToolbarToolCode(), kToolCodeText);
    EXPECT_TRUE(present->Button(ID_PRESENT_TEXT).isChecked());
    platform::SendMessage(present->Drop(ID_PRESENT_PEN).GetSafeHwnd(), WM_COMMAND, CGdipComboStyle::kFirstCommand + 2, 0);
    EXPECT_EQ(GetToolbarToolCode(), 3);
    EXPECT_FALSE(present->Button(ID_PRESENT_TEXT).isChecked());
    EXPECT_TRUE(present->Drop(ID_PRESENT_PEN).IsChecked());
    // A shape picked here shows in the side window too.
    platform::SendMessage(present->Drop(ID_PRESENT_SHAPE).GetSafeHwnd(), WM_COMMAND, CGdipComboStyle::kFirstCommand + 1,
                          0);
    EXPECT_TRUE(view->ContentPanel()->ToolWnd()->ShapeDrop().IsChecked());
    EXPECT_EQ(view->ContentPanel()->ToolWnd()->ShapeDrop().GetCurSel(), 1);
    // The eraser picks and re-reads the board.
    platform::SendMessage(present->Drop(ID_PRESENT_ERASER).GetSafeHwnd(), WM_COMMAND,
                          CGdipComboStyle::kFirstCommand + 1, 0);
    EXPECT_EQ(GetToolbarToolCode(), 24);
    EXPECT_TRUE(present->Drop(ID_PRESENT_ERASER).IsChecked());
    EXPECT_FALSE(present->Drop(ID_PRESENT_SHAPE).IsChecked());
    SaveToolbarShot(*present, "inkvale-presentation-toolbar.png");
}

// The HWP toolbar options on the settings of a fresh start.
class HwpOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<std::wstring> switches{L"Inkvale", L"/uid:Kim", L"/SIP:10.1.1.1", L"/MQN:5"};
        ParseCommandLine(config, switches);
        InitUserFolders(config);
        ClearBoardCallLog();
    }
    std::string FileText() const { return TestFolder::Read(platform::ToUtf8(config.m_szConfigFile)); }

    PrivateFolders folders;
    CClientConfig config;
    ShellContext context{config};
    QWidget owner;
};

TEST_F(HwpOptionsTest, CancelChangesNothing)
{
    config.m_nHwpImage = 1;
    int shown = 0;
    platform::ScopedModalAnswerer cancel([&](platform::ModalRequest& request) {
        auto* dialog = dynamic_cast<CSetHWPCtrl*>(request.dialog);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return IDCANCEL;
        ++shown;
        EXPECT_FALSE(dialog->Box(IDC_HWP_NOT_USED).isChecked());
        EXPECT_TRUE(dialog->Box(IDC_HWP_MENU).isChecked());
        EXPECT_TRUE(dialog->Box(IDC_HWP_IMAGE).isChecked());
        EXPECT_FALSE(dialog->Box(IDC_HWP_NOTE).isChecked());
        dialog->Box(IDC_HWP_NOT_USED).setChecked(true);
        dialog->Box(IDC_HWP_MENU).setChecked(false);
        SaveToolbarShot(*dialog, "inkvale-hwp-options.png");
        return IDCANCEL;
    });
    EXPECT_EQ(RunHwpOptions(context, &owner), IDCANCEL);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(config.m_nHwpUse, 1);
    EXPECT_EQ(config.m_nHwpMenu, 1);
    EXPECT_FALSE(fs::exists(platform::ToUtf8(config.m_szConfigFile)));
    EXPECT_TRUE(BoardCallsStartingWith("QUILLPAD_SetWtringBoardType").empty());
}

TEST_F(HwpOptionsTest, NotUsingTheControlIsSavedAndSwitchesTheBoardToPaper)
{
    platform::ScopedModalAnswerer ok([&](platform::ModalRequest& request) {
        auto* dialog = dynamic_cast<CSetHWPCtrl*>(request.dialog);
        if (!dialog)
            return IDCANCEL;
        dialog->Box(IDC_HWP_NOT_USED).click();
        QTest::keyClick(dialog, Qt::Key_Return);
        return IDCANCEL;
    });
    EXPECT_EQ(RunHwpOptions(context, &owner), IDOK);
    EXPECT_EQ(config.m_nHwpUse, 0);
    EXPECT_EQ(BoardCallsStartingWith("QUILLPAD_SetWtringBoardType"),
              std::vector<std::string>{"QUILLPAD_SetWtringBoardType 1"});
    const char* source = std::getenv("SUITE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::string golden = TestFolder::Read(fs::path(source) / "inkvale/shell/tests/golden/client-hwp-off.yol");
    const std::string placeholder = "@DOCUMENTS@";
    for (auto at = golden.find(placeholder); at != std::string::npos; at = golden.find(placeholder))
        golden.replace(at, placeholder.size(), folders.Documents().string());
    std::string saved = FileText();
    std::erase(saved, '\r');
    EXPECT_EQ(saved, golden);
    QUILLPAD_SetWtringBoardType(0);
}

// When client.yol cannot be written (a folder stands in its place), OK says so, keeps
// the dialog open and the settings and the board as they were.
TEST_F(HwpOptionsTest, OkThatCannotSaveSaysSoAndKeepsTheOldState)
{
    fs::create_directories(platform::ToUtf8(config.m_szConfigFile));
    std::vector<std::wstring> boxes;
    bool stayedOpen = false;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        if (request.kind == platform::ModalRequest::Kind::MessageBox) {
            boxes.push_back(request.text);
            return IDOK;
        }
        auto* dialog = dynamic_cast<CSetHWPCtrl*>(request.dialog);
        if (!dialog)
            return IDCANCEL;
        dialog->Box(IDC_HWP_NOT_USED).click();
        QTest::keyClick(dialog, Qt::Key_Return);
        stayedOpen = dialog->isVisible();
        return IDCANCEL;
    });
    EXPECT_EQ(RunHwpOptions(context, &owner), IDCANCEL);
    EXPECT_EQ(boxes, std::vector<std::wstring>{LangText(1747)});
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(config.m_nHwpUse, 1);
    EXPECT_TRUE(BoardCallsStartingWith("QUILLPAD_SetWtringBoardType").empty());
}

// The writing menu offers the HWP entries only while the writing board runs in HWP
// mode: here while an HWP program is found (LibreOffice with its HWP filter, named by
// VARSK_SOFFICE; the test machine has it on its path).
TEST_F(HwpOptionsTest, TheWritingMenuGreysTheHwpEntriesWithoutAnHwpProgram)
{
    const auto hwpEntries = [](bool hwpRuns) {
        QMenu menu;
        FillWritingMenu(menu, hwpRuns);
        int enabled = 0;
        for (QAction* action : menu.actions()) {
            const UINT id = MenuCommandOf(action);
            if ((id == ID_WRITING_NEW_HWP || id == ID_WRITING_OPEN_HWP || id == ID_WRITING_HWP_OPTIONS) &&
                action->isEnabled())
                ++enabled;
        }
        return enabled;
    };
    inktest::LoadInkvaleSkin(1033);
    for (const char* soffice : {"/nonexistent/soffice", "soffice"}) {
        SCOPED_TRACE(soffice);
        setenv("VARSK_SOFFICE", soffice, 1);
        CWritingContentWnd view(context, nullptr, QRect(0, 0, 800, 600));
        view.LayoutWritingView();
        view.BoardHost()->InitEssayBoard();
        unsetenv("VARSK_SOFFICE");
        const bool found = std::string(soffice) == "soffice";
        EXPECT_EQ(QUILLPAD_IsRunHWPCtrl() != 0, found);
        EXPECT_EQ(hwpEntries(QUILLPAD_IsRunHWPCtrl() != 0), found ? 3 : 0);
        QUILLPAD_Finalize();
    }
}

// The main program with its toolbars: the board's undo report, the view switches, the
// recording flag, the presentation with Esc, and the HWP options from the main menu.
class ToolbarsRunTest : public ::testing::Test {
protected:
    void SetUp() override { ClearBoardCallLog(); }
    static ClassroomServer& ToolbarServer() { return ClassroomServer::Shared(); }
};

TEST_F(ToolbarsRunTest, TheMainDialogConnectsItsToolbars)
{
    InkvaleRun run(TutorSwitches(ToolbarServer().Port()));
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    CDocShareToolBarWnd* bar = dlg->DocToolBar();
    CWebShareToolBarWnd* web = dlg->WebToolBar();
    ASSERT_TRUE(bar && web);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(web->isVisible());
    EXPECT_FALSE(bar->Button(ID_DOCBAR_UNDO).isEnabled());

    // A stroke drawn on the board: its undo report (1, 0, 1) reaches the toolbar.
    CMainContentWnd* host = dlg->BoardView()->MainContent();
    const RECT board = host->BoardRect();
    const QPoint centre((board.left + board.right) / 2, (board.top + board.bottom) / 2);
    DragOn(*host->BackPanel(), centre, centre + QPoint(80, 40));
    EXPECT_EQ(run.Context().undo.canUndo, 1);
    EXPECT_EQ(run.Context().undo.canRedo, 0);
    EXPECT_EQ(run.Context().undo.hasDrawing, 1);
    EXPECT_TRUE(bar->Button(ID_DOCBAR_UNDO).isEnabled());
    EXPECT_FALSE(bar->Button(ID_DOCBAR_REDO).isEnabled());
    EXPECT_TRUE(bar->Button(ID_DOCBAR_MOVE).isEnabled());
    SaveToolbarShot(*dlg, "inkvale-main-dialog-toolbar.png");

    // A quick colour of the side window shows on both colour buttons, also when it is
    // the board's colour already and nothing is sent.
    CDocShareToolWnd* side = dlg->BoardView()->ContentPanel()->ToolWnd();
    side->Button(ID_SIDE_QUICK_COLOR_FIRST + 1).click();
    const COLORREF quick = run.Context().Config().m_crBoardColor[1];
    EXPECT_EQ(GetBoardPenColor(), static_cast<int>(quick));
    bar->ColorButton().SetColor(RGB(1, 2, 3));
    side->ColorButton().SetColor(RGB(1, 2, 3));
    ClearBoardCallLog();
    side->Button(ID_SIDE_QUICK_COLOR_FIRST + 1).click();
    EXPECT_TRUE(BoardCallsStartingWith("SLATEHALL_DocControlCommand 24").empty());
    EXPECT_EQ(bar->ColorButton().GetColor(), quick);
    EXPECT_EQ(side->ColorButton().GetColor(), quick);

    // A tool picked in the side window shows on the toolbar, and the other way round.
    platform::SendMessage(side->ShapeDrop().GetSafeHwnd(), WM_COMMAND, CGdipComboStyle::kFirstCommand + 1, 0);
    EXPECT_TRUE(bar->Drop(ID_DOCBAR_SHAPE).IsChecked());
    EXPECT_EQ(bar->Drop(ID_DOCBAR_SHAPE).GetCurSel(), 1);
    platform::SendMessage(bar->Drop(ID_DOCBAR_ERASER).GetSafeHwnd(), WM_COMMAND, CGdipComboStyle::kFirstCommand + 1,
                          0);
    EXPECT_TRUE(side->EraserDrop().IsChecked());
    EXPECT_FALSE(side->ShapeDrop().IsChecked());

    // The web view shows the web toolbar instead.
    dlg->OnTitleButton(ID_TITLE_TAB_WEB);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(web->isVisible());
    EXPECT_TRUE(web->isEnabled());
    dlg->OnTitleButton(ID_TITLE_TAB_BOARD);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_TRUE(bar->Button(ID_DOCBAR_PRESENT).isEnabled());

    // While a recording runs a view change keeps the presentation button off.
    bool recording = true;
    run.Context().SetRecorder(std::make_unique<ToolbarsRecorder>(recording));
    dlg->OnTitleButton(ID_TITLE_TAB_WEB);
    dlg->OnTitleButton(ID_TITLE_TAB_BOARD);
    EXPECT_FALSE(bar->Button(ID_DOCBAR_PRESENT).isEnabled());
    EXPECT_TRUE(bar->Button(ID_DOCBAR_PEN).isEnabled());
    recording = false;
    dlg->OnTitleButton(ID_TITLE_TAB_WEB);
    dlg->OnTitleButton(ID_TITLE_TAB_BOARD);
    EXPECT_TRUE(bar->Button(ID_DOCBAR_PRESENT).isEnabled());
    run.Context().SetRecorder(nullptr);

    // A failed capture (the blank page has no address) keeps the web view.
    int refusals = 0;
    {
        platform::ScopedModalAnswerer boxes([&](platform::ModalRequest&) {
            ++refusals;
            return IDOK;
        });
        dlg->OnTitleButton(ID_TITLE_TAB_WEB);
        ClearBoardCallLog();
        web->Button(ID_WEBBAR_CAPTURE).click();
    }
    EXPECT_EQ(ToolbarWebCommands(), std::vector<std::string>{"SLATEHALL_WebControlCommand 7 null"});
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(run.Context().viewMode, kViewWeb);
    EXPECT_TRUE(web->isVisible());
    dlg->OnTitleButton(ID_TITLE_TAB_BOARD);

    // The main menu's HWP options: cancelled here.
    int dialogs = 0;
    {
        platform::ScopedModalAnswerer cancel([&](platform::ModalRequest& request) {
            dialogs += dynamic_cast<CSetHWPCtrl*>(request.dialog) != nullptr;
            return IDCANCEL;
        });
        platform::SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, ID_WRITING_HWP_OPTIONS, 0);
    }
    EXPECT_EQ(dialogs, 1);
}

// The presentation: its toolbar acts on Esc only once the view is applied; the first
// zoom item asks the main dialog to apply the view again.
TEST_F(ToolbarsRunTest, ThePresentationEndsOnEscOnceItsControlsAreEnabled)
{
    InkvaleRun run(TutorSwitches(ToolbarServer().Port()));
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    CMainContentWnd* host = dlg->BoardView()->MainContent();
    ShellContext& context = run.Context();

    // The host's presentation alone: the toolbar exists, its controls are not enabled.
    context.viewMode = kViewBoard | kViewPresentation;
    host->StartPresentation();
    CPresentDlg* present = context.presentDlg;
    ASSERT_NE(present, nullptr);
    EXPECT_FALSE(present->Button(ID_PRESENT_EXIT).isEnabled());
    QTest::keyRelease(present->windowHandle(), Qt::Key_Escape);
    inktest::DeliverPosted();
    inktest::DeliverPosted();
    EXPECT_EQ(context.presentDlg, present);
    EXPECT_TRUE(host->IsPresenting());
    host->EndPresentation(dlg->BoardView());
    context.viewMode = kViewBoard;
    EXPECT_EQ(context.presentDlg, nullptr);

    // Started by the toolbar's button: the view enables it.
    dlg->DocToolBar()->Button(ID_DOCBAR_PRESENT).click();
    present = context.presentDlg;
    ASSERT_NE(present, nullptr);
    EXPECT_TRUE(present->ControlsEnabled());
    EXPECT_TRUE(host->IsPresenting());
    EXPECT_FALSE(dlg->DocToolBar()->isEnabled()) << "the toolbar is off while presenting";
    const QRect monitor = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(present->frameGeometry().bottomRight(), monitor.bottomRight());

    int zoom = 100;
    SLATEHALL_DocControlCommand(DOCTOOL_ZOOM, &zoom);
    ClearBoardCallLog();
    emit present->ZoomList().activated(0);
    EXPECT_EQ(ToolbarDocCommands(), std::vector<std::string>{"SLATEHALL_DocControlCommand 26 996"});
    EXPECT_FALSE(BoardCallsStartingWith("SLATEHALL_GetActiveView").empty()) << "the view is applied again";
    EXPECT_EQ(context.presentDlg, present);

    QTest::keyRelease(present->windowHandle(), Qt::Key_Escape);
    inktest::DeliverPosted();
    inktest::DeliverPosted();
    EXPECT_EQ(context.presentDlg, nullptr);
    EXPECT_FALSE(host->IsPresenting());
    EXPECT_EQ(context.viewMode, kViewBoard);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->DocToolBar()->isEnabled());
}
