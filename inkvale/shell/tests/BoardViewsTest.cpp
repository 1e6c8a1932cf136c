// The board host, the board and writing views, and the main dialog's view switching,
// commands and menus, with the real board library and writing board seen through a
// forwarding shim that logs their calls.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>

#include "inkvale/shell/BoardBackPanel.h"
#include "inkvale/shell/BoardLayout.h"
#include "inkvale/shell/BoardViewWnd.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/DocShareToolWnd.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/InkvaleCommands.h"
#include "inkvale/shell/WritingToolWnd.h"
#include "inkvale/shell/WritingViewWnd.h"
#include "inkvale/shell/tests/InkvaleRun.h"
#include "inkvale/shell/tests/shim/BoardCallLog.h"
#include "inkvale/ui/WaitDlg.h"
#include "platform/Profile.h"
#include "platform/ui/RectConvert.h"
#include "platform/ui/ModalService.h"
#include "quillpad/Quillpad.h"
#include "slatehall/Slatehall.h"
#include "testing/PumpEvents.h"
#include "testing/ReviewPictures.h"

namespace fs = std::filesystem;

namespace {

ClassroomServer& Server() { return ClassroomServer::Shared(); }

void SaveArtifact(QWidget& widget, const char* name)
{
    EXPECT_TRUE(SaveForReview(widget.grab(), name));
}

// Counts the wait popups that show.
class WaitPopupCounter : public QObject {
public:
    WaitPopupCounter() { qApp->installEventFilter(this); }
    ~WaitPopupCounter() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && dynamic_cast<CWaitDlg*>(watched))
            ++shown;
        return false;
    }
};

struct LayoutCase {
    int width, height, panelWidth, pos;
    bool answer;
    QRect main, panel, answerRect;
};

TEST(BoardLayoutTest, PlacesTheViewsWindowsBySideAndExam)
{
    const LayoutCase cases[] = {
        {1000, 600, 200, 1, false, {0, 0, 800, 600}, {800, 0, 200, 600}, {}},
        {1000, 600, 200, 0, true, {200, 0, 600, 600}, {0, 0, 200, 600}, {800, 0, 200, 600}},
        {1000, 600, 30, 0, false, {30, 0, 970, 600}, {0, 0, 30, 600}, {}},
        {1000, 600, 30, 1, true, {200, 0, 770, 600}, {970, 0, 30, 600}, {0, 0, 200, 600}},
    };
    for (const LayoutCase& c : cases) {
        const BoardViewLayout layout = ComputeBoardLayout(c.width, c.height, c.panelWidth, c.pos, c.answer);
        EXPECT_EQ(layout.main, c.main) << c.panelWidth << " " << c.pos << " " << c.answer;
        EXPECT_EQ(layout.panel, c.panel) << c.panelWidth << " " << c.pos;
        EXPECT_EQ(layout.answer, c.answerRect) << c.panelWidth << " " << c.pos;
    }
    const WritingViewLayout right = ComputeWritingLayout(800, 600, 200, 1);
    EXPECT_EQ(right.host, QRect(0, 0, 600, 600));
    EXPECT_EQ(right.panel, QRect(600, 0, 200, 600));
    const WritingViewLayout left = ComputeWritingLayout(800, 600, 200, 0);
    EXPECT_EQ(left.host, QRect(200, 0, 600, 600));
    EXPECT_EQ(left.panel, QRect(0, 0, 200, 600));

    // Only an exam shows the answer sheet: "/EAD:" and "/EID:" both above 0.
    CClientConfig config;
    for (auto [academy, estimate, shown] : {std::tuple{7, 7, true}, {7, 0, false}, {0, 7, false}}) {
        config.m_nAcademyId = academy;
        config.m_nEstimateId = estimate;
        EXPECT_EQ(IsAnswerPanelShown(config), shown) << academy << " " << estimate;
    }

    // Back pictures 0 to 3 keep their frame visible; others give the board the panel.
    const RECT panel{0, 0, 1000, 700};
    for (int type : {0, 2, 3}) {
        const RECT board = BoardRectInBackPanel(panel, type);
        EXPECT_EQ(board.left, 17);
        EXPECT_EQ(board.top, 12);
        EXPECT_EQ(board.right, 983);
        EXPECT_EQ(board.bottom, 675);
    }
    const RECT whole = BoardRectInBackPanel(panel, 5);
    EXPECT_EQ(whole.right, 1000);
    EXPECT_EQ(whole.bottom, 700);
}

class BoardHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        inktest::LoadInkvaleSkin(1033);
        ClearBoardCallLog();
    }
};

// The board starts in the back panel with its settings in order; what it was given
// reads back from the real library.
TEST_F(BoardHostTest, StartsTheBoardWithItsSettingsInOrder)
{
    struct Case {
        const wchar_t* user;
        int academy, estimate;
        int userType, estimate_mode;
    };
    const Case cases[] = {
        {L"t01", 0, 0, 0, 0},
        {L"kim", 0, 0, 1, 0},
        {L"kim", 7, 3, 1, 1},
        {L"T01", 7, 3, 0, 1},
    };
    for (const Case& c : cases) {
        CClientConfig config;
        config.m_szUserId = c.user;
        config.m_szUserName = L"Kim";
        config.m_szOwnerId = L"t01";
        config.m_szServerAddr = L"127.0.0.1";
        config.m_szFileServerAddr = L"files";
        config.m_nFileServerPort = 21;
        config.m_nAcademyId = c.academy;
        config.m_nEstimateId = c.estimate;
        config.m_nRecBackImageType = 2;
        ShellContext context(config);
        ClearBoardCallLog();
        auto host = std::make_unique<CMainContentWnd>(context, nullptr, QRect(0, 0, 1000, 700));
        EXPECT_EQ(context.boardHost, host.get());
        ASSERT_NE(host->BackPanel(), nullptr);
        EXPECT_EQ(context.boardBackDlg, host->BackPanel());
        const std::string user = platform::ToUtf8(c.user);
        std::vector<std::string> expected{
            "SLATEHALL_Initialize 17 12 983 675",
            "SLATEHALL_DocControlCommand 13 null",
            "SLATEHALL_SetFileServerInfo files 21 1 9999 " + user + " Kim",
            "SLATEHALL_SetFileStoragePath",
            "SLATEHALL_SetUMSServerInfo 127.0.0.1 10443",
            "SLATEHALL_SetUseStreamServer 1",
            "SLATEHALL_SetOwnerID t01",
            "SLATEHALL_OptionCommand 1 0",
            "SLATEHALL_OptionCommand 2 0",
            "SLATEHALL_DocControlCommand 13 null",
            "SLATEHALL_DocControlCommand 25 2",
            "SLATEHALL_DocControlCommand 24 0",
            "SLATEHALL_SetMessageHandle window",
            "SLATEHALL_SetProjectID 1000 0",
            "SLATEHALL_SetUserType " + std::to_string(c.userType),
            "SLATEHALL_SetAuthorityMode 3",
"SLATEHALL_GetActiveView",
            // The library starts without a view: the board view is chosen.
            "SLATEHALL_ChangeView 1",
            "SLATEHALL_SetEstimateMode " + std::to_string(c.estimate_mode),
        };
        std::vector<std::string> log = BoardCallLog();
        // The size the host takes after its start re-places the board in the panel.
        std::erase_if(log, [](const std::string& line) { return line.rfind("SLATEHALL_ReSizeBoard", 0) == 0; });
        EXPECT_EQ(log, expected);

        eDocTool tool = DOCTOOL_SELECT;
        EXPECT_NE(SLATEHALL_GetSelectedDocControl(tool, nullptr), 0);
        EXPECT_EQ(tool, DOCTOOL_PEN);
        int width = 0;
        EXPECT_EQ(SLATEHALL_GetStatusDocControl(DOCTOOL_PEN_WIDTH, &width), 1);
        EXPECT_EQ(width, 2);
        int colour = -1;
        EXPECT_EQ(SLATEHALL_GetStatusDocControl(DOCTOOL_PEN_COLOR, &colour), 1);
        EXPECT_EQ(colour, 0);
        EXPECT_EQ(SLATEHALL_GetActiveView(), VIEW_BOARD);
        SLATEHALL_Finalize();
        host.reset();
        EXPECT_EQ(context.boardHost, nullptr);
        EXPECT_EQ(context.boardBackDlg, nullptr);
    }
}

// The back picture follows the setting; a value outside 0..3 clears the panel's
// picture, leaves the icon popup's as it was and gives the board the whole panel.
TEST_F(BoardHostTest, TheBackPictureAndTheBoardRectFollowTheSetting)
{
    CClientConfig config;
    config.m_nRecBackImageType = 2;
    ShellContext context(config);
    CMainContentWnd host(context, nullptr, QRect(0, 0, 1000, 700));
    CNoteBoardBackDlg* panel = host.BackPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->IconDlg(), nullptr);
    EXPECT_EQ(panel->GetBackgroundMode(), CResizableDialogEx::kModeNineGrid);
    const QImage* icon = GetSkinImage(kInkSkinRecordBackIcon1 + 2).bitmap;
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 1000, 700));
    EXPECT_EQ(platform::ToQRect(SLATEHALL_GetContentRect()), QRect(17, 12, 966, 663));
    EXPECT_TRUE(panel->IconDlg()->isHidden());

    config.m_nRecBackImageType = 5;
    panel->UpdateBackImage();
    host.ResizeBoard();
    EXPECT_EQ(platform::ToQRect(SLATEHALL_GetContentRect()), QRect(0, 0, 1000, 700));
    host.show();
    panel->RepositionIconDlg();
    EXPECT_TRUE(panel->IconDlg()->isHidden()) << "the icon popup never shows";
    SaveArtifact(host, "inkvale-board-host.png");
}

// The board view with the panel on the left during an exam; folding the panel gives
// the board its width.
TEST_F(BoardHostTest, TheBoardViewPlacesItsChildrenAndFoldsThePanel)
{
    CClientConfig config;
    config.m_wContentListPos = 0;
    config.m_nAcademyId = 7;
    config.m_nEstimateId = 7;
    ShellContext context(config);
    CZephaContentWnd view(context, nullptr, QRect(0, 0, 1000, 600));
    view.LayoutBoardView();
    EXPECT_EQ(context.boardView, &view);
    EXPECT_EQ(view.ContentPanel()->geometry(), QRect(0, 0, 200, 600));
    EXPECT_EQ(view.MainContent()->geometry(), QRect(200, 0, 600, 600));
    EXPECT_EQ(view.AnswerPanel()->geometry(), QRect(800, 0, 200, 600));
    EXPECT_FALSE(view.AnswerPanel()->isHidden());
    EXPECT_TRUE(view.OpenStrip()->isHidden());
    ASSERT_NE(view.ContentPanel()->Pane(), nullptr);
    EXPECT_EQ(view.ContentPanel()->Pane()->geometry(), QRect(0, 0, 200, 600));
    EXPECT_EQ(view.ContentPanel()->ToolWnd()->MenuOffset(), QPoint(-60, 0));

    view.ToggleContentPanel();
    view.LayoutBoardView();
    EXPECT_EQ(view.PanelWidth(), 30);
    EXPECT_TRUE(view.ContentPanel()->isHidden());
    EXPECT_FALSE(view.OpenStrip()->isHidden());
    EXPECT_EQ(view.OpenStrip()->geometry(), QRect(0, 0, 30, 600));
    EXPECT_EQ(view.MainContent()->geometry(), QRect(30, 0, 770, 600));
    EXPECT_EQ(view.OpenStrip()->OpenButton().pos(), QPoint(2, 5));
    view.show();
    SaveArtifact(view, "inkvale-board-view-folded.png");
    view.ToggleContentPanel();
    view.LayoutBoardView();
    EXPECT_EQ(view.MainContent()->geometry(), QRect(200, 0, 600, 600));

    // Without an exam the answer panel stays hidden and the board takes its width.
    config.m_nEstimateId = 0;
    config.m_wContentListPos = 1;
    CZephaContentWnd plain(context, nullptr, QRect(0, 0, 1000, 600));
    plain.LayoutBoardView();
    EXPECT_TRUE(plain.AnswerPanel()->isHidden());
    EXPECT_EQ(plain.MainContent()->geometry(), QRect(0, 0, 800, 600));
    EXPECT_EQ(plain.ContentPanel()->geometry(), QRect(800, 0, 200, 600));
    SLATEHALL_Finalize();
}

TEST_F(BoardHostTest, TheWritingViewPlacesItsPanelAndKeepsItsWidthWhenDragged)
{
    CClientConfig config;
    ShellContext context(config);
    CWritingContentWnd view(context, nullptr, QRect(0, 0, 800, 600));
    view.LayoutWritingView();
    EXPECT_EQ(view.BoardHost()->geometry(), QRect(0, 0, 600, 600));
    EXPECT_EQ(view.SidePanel()->geometry(), QRect(600, 0, 200, 600));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // The rightmost 4 px of the panel are the splitter band: the sizing cursor, and a
    // drag that changes no width.
    CSideWirtingContentWnd* panel = view.SidePanel();
    QTest::mouseMove(panel, QPoint(150, 300));
    EXPECT_EQ(view.SplitterHit(), 0);
    QTest::mouseMove(panel, QPoint(197, 300));
    EXPECT_EQ(view.SplitterHit(), CWritingContentWnd::kSplitterHit);
    EXPECT_EQ(panel->cursor().shape(), Qt::SizeHorCursor);
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(197, 300));
    EXPECT_TRUE(view.SplitterDragging());
    QTest::mouseMove(panel, QPoint(120, 300));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(120, 300));
    EXPECT_FALSE(view.SplitterDragging());
    EXPECT_EQ(view.SidePanel()->width(), 200);
}

class MainDialogViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Server().Clear();
        ClearBoardCallLog();
    }
    void TearDown() override { SetHwpDocFileNameAnswer(L""); }
};

// The view tabs switch board, writing and web; the writing board starts on the first
// switch only, under one wait popup, with the HWP toolbars the default options ask for.
TEST_F(MainDialogViewsTest, TheViewTabsSwitchBoardWritingAndWeb)
{
    InkvaleRun run(TutorSwitches(Server().Port()));
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_NE(dlg->BoardView(), nullptr);
    EXPECT_TRUE(dlg->BoardView()->isVisible());
    EXPECT_FALSE(dlg->WritingView()->isVisible());
    EXPECT_EQ(dlg->BoardView()->geometry(), ContentWindowsRect(dlg->width(), dlg->height()));
    SaveArtifact(*dlg, "inkvale-board-view.png");

    ClearBoardCallLog();
    WaitPopupCounter popups;
    dlg->OnTitleButton(ID_TITLE_TAB_WRITING);
    EXPECT_EQ(run.Context().viewMode, kViewWriting);
    EXPECT_TRUE(dlg->WritingView()->isVisible());
    EXPECT_FALSE(dlg->BoardView()->isVisible());
    EXPECT_FALSE(dlg->GetTitleButton(ID_TITLE_TAB_WRITING)->isEnabled());
    EXPECT_TRUE(dlg->GetTitleButton(ID_TITLE_TAB_BOARD)->isEnabled());
    EXPECT_EQ(BoardCallsStartingWith("QUILLPAD_Initialize").size(), 1u);
    EXPECT_EQ(BoardCallsStartingWith("QUILLPAD_SetWtringBoardType"), std::vector<std::string>{"QUILLPAD_SetWtringBoardType 0"});
    EXPECT_EQ(BoardCallsStartingWith("QUILLPAD_AddHWPToolBar"),
              (std::vector<std::string>{"QUILLPAD_AddHWPToolBar 0", "QUILLPAD_AddHWPToolBar 1",
                                        "QUILLPAD_AddHWPToolBar 2"}));
    EXPECT_EQ(popups.shown, 1);
    ASSERT_NE(dlg->WritingView()->SidePanel()->Pane(), nullptr);
    EXPECT_EQ(dlg->WritingView()->SidePanel()->Pane()->geometry().size(), dlg->WritingView()->SidePanel()->size());
    SaveArtifact(*dlg, "inkvale-writing-view.png");

    dlg->OnTitleButton(ID_TITLE_TAB_WEB);
    EXPECT_EQ(run.Context().viewMode, kViewWeb);
    EXPECT_TRUE(dlg->BoardView()->isVisible());
    EXPECT_EQ(SLATEHALL_GetActiveView(), VIEW_WEB);
    dlg->OnTitleButton(ID_TITLE_TAB_BOARD);
    EXPECT_EQ(SLATEHALL_GetActiveView(), VIEW_BOARD);
    dlg->OnTitleButton(ID_TITLE_TAB_WRITING);
    EXPECT_EQ(BoardCallsStartingWith("QUILLPAD_Initialize").size(), 1u);
    EXPECT_EQ(popups.shown, 1);
}

// The writing board's notices: 1001 switches the view by lParam (3 does nothing), 1002
// shows the submitted HWP document on the board.
TEST_F(MainDialogViewsTest, WritingNoticesSwitchTheView)
{
    InkvaleRun run(TutorSwitches(Server().Port()));
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    dlg->OnTitleButton(ID_TITLE_TAB_WRITING);
    const HWND writing = dlg->WritingView()->BoardHost()->GetSafeHwnd();

    EXPECT_EQ(platform::SendMessage(writing, UM_WRITING_EVENT, 1001, 3), 1);
    EXPECT_EQ(run.Context().viewMode, kViewWriting);
    EXPECT_TRUE(dlg->WritingView()->isVisible());
    EXPECT_EQ(platform::SendMessage(writing, UM_WRITING_EVENT, 1001, 2), 1);
    EXPECT_EQ(run.Context().viewMode, kViewWeb);
    EXPECT_FALSE(dlg->GetTitleButton(ID_TITLE_TAB_WEB)->isEnabled());
    EXPECT_TRUE(dlg->BoardView()->isVisible());
    EXPECT_EQ(platform::SendMessage(writing, UM_WRITING_EVENT, 1001, 1), 1);
    EXPECT_EQ(run.Context().viewMode, kViewWriting);

    ClearBoardCallLog();
    SetHwpDocFileNameAnswer(L"/essays/submitted.hwp");
    EXPECT_EQ(platform::SendMessage(writing, UM_WRITING_EVENT, 1002, 0), 1);
    EXPECT_EQ(run.Context().viewMode, kViewBoard);
    EXPECT_TRUE(dlg->BoardView()->isVisible());
    EXPECT_FALSE(dlg->WritingView()->isVisible());
    EXPECT_EQ(BoardCallsStartingWith("SLATEHALL_DocControlCommand 4 "),
              std::vector<std::string>{"SLATEHALL_DocControlCommand 4 /essays/submitted.hwp"});
    EXPECT_EQ(platform::SendMessage(writing, UM_WRITING_EVENT, 1003, 0), 1);
    EXPECT_EQ(platform::SendMessage(writing, UM_WRITING_EVENT, 999, 0), 1);
}

}  // namespace

// As a person sees the Writing tab on the manuscript paper: the side panel whole (its
// buttons within its width), and after "New essay" the paper with its grid and the essay
// listed beside it.
TEST_F(MainDialogViewsTest, TheWritingTabShowsTheNewEssaysPaperAndAWholePanel)
{
    InkvaleRun run(TutorSwitches(Server().Port()));
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    run.Context().Config().m_nHwpUse = 0;
    dlg->OnTitleButton(ID_TITLE_TAB_WRITING);
    ASSERT_NE(run.Context().writingPanel, nullptr);
    CWritingToolWnd* tools = run.Context().writingPanel->ToolWnd();
    ASSERT_NE(tools, nullptr);
    for (const int id : {ID_WRITING_ESSAY_MENU, ID_WRITING_SAVE, ID_WRITING_SUBMIT}) {
        const QRect button = tools->Button(id).geometry();
        EXPECT_TRUE(button.left() >= 0 && button.right() < tools->width()) << id << " lies across the panel's edge";
    }

    platform::ScopedModalAnswerer answer([](platform::ModalRequest& request) {
        if (!request.dialog)
            return IDCANCEL;
        if (auto* title = qobject_cast<QLineEdit*>(platform::GetDlgItem(request.dialog, 10000)))
            title->setText(QStringLiteral("Essay"));
        for (QPushButton* button : request.dialog->findChildren<QPushButton*>())
            if (button->isDefault()) {
                button->click();
                break;
            }
        return IDCANCEL;
    });
    platform::SendMessage(tools->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(ID_WRITING_NEW_ESSAY, BN_CLICKED), 0);
    QWidget* board = dlg->WritingView()->BoardHost();
    const auto ink = [&] {
        const QImage shot = board->grab().toImage();
        int dark = 0;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                dark += qGray(shot.pixel(x, y)) < 128 ? 1 : 0;
        return dark;
    };
    EXPECT_TRUE(PumpUntil([&] { return ink() > 500; })) << "the paper's grid is on screen";
    SaveArtifact(*dlg, "inkvale-writing-paper.png");
    const QList<QTreeWidget*> lists = tools->findChildren<QTreeWidget*>();
    ASSERT_EQ(lists.size(), 1);
    EXPECT_TRUE(lists.front()->isVisible()) << "the essay list shows";
    EXPECT_EQ(lists.front()->topLevelItemCount(), 1);
}
