// The side tool window of the board view against the real board library, its calls
// seen through the forwarding shim.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "inkvale/shell/BoardToolMapping.h"
#include "inkvale/shell/BoardViewWnd.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/DocShareToolBarWnd.h"
#include "inkvale/shell/DocShareToolWnd.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/tests/shim/BoardCallLog.h"
#include "inkvale/ui/tests/InkvaleTestSupport.h"
#include "platform/ui/ModalService.h"
#include "slatehall/Slatehall.h"
#include "testing/ReviewPictures.h"
#include "uikit/WinUser.h"

namespace {

std::vector<std::string> SideDocCommands() { return BoardCallsStartingWith("SLATEHALL_DocControlCommand"); }

void ChooseItem(CGdipComboStyle& drop, int index)
{
    platform::SendMessage(drop.GetSafeHwnd(), WM_COMMAND, CGdipComboStyle::kFirstCommand + index, 0);
}

}  // namespace

// A board view with a live board; the side tool window is its contents panel's pane.
class DocShareToolWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        inktest::LoadInkvaleSkin(1033);
        config.m_crBoardColor = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 255, 0), RGB(0, 128, 0)};
    }
    void TearDown() override
    {
        view.reset();
        SLATEHALL_Finalize();
    }
    CDocShareToolWnd& MakeView()
    {
        view = std::make_unique<CZephaContentWnd>(context, nullptr, QRect(0, 0, 1000, 600));
        view->LayoutBoardView();
        ClearBoardCallLog();
        return *view->ContentPanel()->ToolWnd();
    }

    CClientConfig config;
    ShellContext context{config};
    std::unique_ptr<CZephaContentWnd> view;
};

TEST_F(DocShareToolWndTest, QuickColoursSendOnlyANewColourAndRefreshTheColourButton)
{
    CDocShareToolWnd& tools = MakeView();
    tools.Button(ID_SIDE_QUICK_COLOR_FIRST + 1).click();
    EXPECT_EQ(SideDocCommands(), (std::vector<std::string>{"SLATEHALL_DocControlCommand 24 255"}));
    EXPECT_EQ(GetBoardPenColor(), static_cast<int>(RGB(255, 0, 0)));
    EXPECT_EQ(tools.ColorButton().GetColor(), RGB(255, 0, 0));

    // The same colour again sends nothing, yet the colour button shows the board's.
    tools.ColorButton().SetColor(RGB(1, 2, 3));
    ClearBoardCallLog();
    tools.Button(ID_SIDE_QUICK_COLOR_FIRST + 1).click();
    EXPECT_TRUE(SideDocCommands().empty());
    EXPECT_EQ(tools.ColorButton().GetColor(), RGB(255, 0, 0));

    // A slot takes its colour from the settings as they are now.
    config.m_crBoardColor[4] = RGB(10, 20, 30);
    tools.Button(ID_SIDE_QUICK_COLOR_FIRST + 4).click();
    EXPECT_EQ(GetBoardPenColor(), static_cast<int>(RGB(10, 20, 30)));
    EXPECT_EQ(tools.ColorButton().GetColor(), RGB(10, 20, 30));

    // A colour picked in the colour button goes to the board once.
    ClearBoardCallLog();
    tools.ColorButton().SetColor(RGB(0, 0, 255));
    platform::SendMessage(tools.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(ID_SIDE_COLOR, CGdipColorButton::kCodeChanged), 0);
    platform::SendMessage(tools.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(ID_SIDE_COLOR, CGdipColorButton::kCodeChanged), 0);
    EXPECT_EQ(SideDocCommands().size(), 1U);
    EXPECT_EQ(GetBoardPenColor(), static_cast<int>(RGB(0, 0, 255)));
}

// Each pick reads back from the board, and only the drop-down holding the board's tool
// is marked.
TEST_F(DocShareToolWndTest, DropDownsSendTheirToolAndMirrorTheBoard)
{
    CDocShareToolWnd& tools = MakeView();
    ChooseItem(tools.PenDrop(), 2);
    EXPECT_EQ(SideDocCommands(), (std::vector<std::string>{"SLATEHALL_DocControlCommand 14 null"}));
    EXPECT_EQ(GetToolbarToolCode(), 3);
    EXPECT_TRUE(tools.PenDrop().IsChecked());
    EXPECT_FALSE(tools.ShapeDrop().IsChecked());

    ChooseItem(tools.ShapeDrop(), 1);
    EXPECT_EQ(GetToolbarToolCode(), 6);
    EXPECT_TRUE(tools.ShapeDrop().IsChecked());
    EXPECT_FALSE(tools.PenDrop().IsChecked());

    // The eraser button picks the first eraser and re-reads the board.
    ChooseItem(tools.EraserDrop(), 2);
    tools.Button(ID_SIDE_ERASER).click();
    EXPECT_EQ(GetToolbarToolCode(), 23);
    EXPECT_EQ(tools.EraserDrop().GetCurSel(), 0);
    EXPECT_TRUE(tools.EraserDrop().IsChecked());
    EXPECT_FALSE(tools.ShapeDrop().IsChecked());

    // A tool chosen elsewhere shows after a sync; the text tool marks no drop-down.
    SLATEHALL_DocControlCommand(DOCTOOL_CHECK, nullptr);
    tools.SyncToolState();
    EXPECT_EQ(tools.ShapeDrop().GetCurSel(), 1);
    EXPECT_TRUE(tools.ShapeDrop().IsChecked());
    SLATEHALL_DocControlCommand(DOCTOOL_TEXT, nullptr);
    tools.SyncToolState();
    EXPECT_FALSE(tools.PenDrop().IsChecked() || tools.ShapeDrop().IsChecked() || tools.EraserDrop().IsChecked());

    // Captures take no argument; the widths, the shared files and the view toggle send
    // their commands.
    ClearBoardCallLog();
    ChooseItem(tools.CaptureDrop(), 1);
    tools.Button(ID_SIDE_WIDTH_2).click();
    tools.Button(ID_SIDE_SHARED_FILES).click();
    tools.Button(ID_SIDE_VIEW_TOGGLE).click();
    tools.Button(ID_SIDE_VIEW_TOGGLE).click();
    EXPECT_EQ(SideDocCommands(),
              (std::vector<std::string>{"SLATEHALL_DocControlCommand 11 null", "SLATEHALL_DocControlCommand 25 2",
                                        "SLATEHALL_DocControlCommand 30 null", "SLATEHALL_DocControlCommand 29 1",
                                        "SLATEHALL_DocControlCommand 29 0"}));
    EXPECT_EQ(GetBoardPenWidth(), 2);
}

TEST_F(DocShareToolWndTest, TheContentsListFollowsTheWindowAndExamsLockTheSaveButtons)
{
    CDocShareToolWnd& tools = MakeView();
    EXPECT_FALSE(tools.Button(ID_SIDE_WIDTH_3).isVisibleTo(&tools));
    EXPECT_FALSE(tools.Button(ID_SIDE_REG_QUESTION).isVisibleTo(&tools));
    EXPECT_TRUE(tools.Button(ID_SIDE_SAVE_PAGE).isEnabled());
    view->show();
    const int saveTop = tools.Button(ID_SIDE_SAVE_PAGES).pos().y();
    ClearBoardCallLog();
    view->ContentPanel()->resize(200, 500);
    // Row 4375 is inset 1, 32, 1, 1; the list then loses 70 px at the top, 26 at the bottom.
    EXPECT_EQ(BoardCallsStartingWith("SLATEHALL_ReSizeContentsList"),
              (std::vector<std::string>{"SLATEHALL_ReSizeContentsList 1 102 199 473"}));
    EXPECT_EQ(tools.Button(ID_SIDE_SAVE_PAGES).pos().y(), saveTop - 100) << "the save buttons keep to the bottom";

    // The board answers a save of a page that is not a note with a message box.
    int boxes = 0;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest&) {
        ++boxes;
        return IDOK;
    });
    ClearBoardCallLog();
    tools.Button(ID_SIDE_SAVE_PAGE).click();
    EXPECT_EQ(SideDocCommands(), (std::vector<std::string>{"SLATEHALL_DocControlCommand 58 null"}));
    EXPECT_EQ(boxes, 1);
    // The pane wears row 4323's picture: its left band (38 px) and its caption band
    // (32 px) keep their size, the rest stretches. Looked at where no control lies.
    {
        const SkinLayoutItem& row = GetSkinLayout(4323);
        ASSERT_NE(row.bitmap, nullptr);
        const QImage picture = row.bitmap->convertToFormat(QImage::Format_RGB32);
        const QImage shown = tools.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (const QPoint at : {QPoint(36, 30), QPoint(shown.width() - 10, 28), QPoint(shown.width() - 10, 3)}) {
            const QPoint source(at.x() < 38 ? at.x() : picture.width() - (shown.width() - at.x()),
                                at.y() < 32 ? at.y() : picture.height() - (shown.height() - at.y()));
            EXPECT_EQ(QColor(shown.pixel(at)), QColor(picture.pixel(source))) << at.x() << "," << at.y();
        }
    }
    EXPECT_TRUE(SaveForReview(view->ContentPanel()->grab(), "inkvale-side-tool-window.png"));
    view.reset();
    SLATEHALL_Finalize();

    config.m_nAcademyId = 7;
    config.m_nEstimateId = 3;
    CDocShareToolWnd& exam = MakeView();
    EXPECT_FALSE(exam.Button(ID_SIDE_SAVE_PAGE).isEnabled());
    EXPECT_FALSE(exam.Button(ID_SIDE_SAVE_PAGES).isEnabled());
}

// The document toolbar over the same board view; it tells the side window after each pick.
TEST_F(DocShareToolWndTest, TheToolbarSendsItsToolsAndFollowsTheBoard)
{
    CDocShareToolWnd& side = MakeView();
    QWidget dialog;
    dialog.resize(1200, 700);
    CDocShareToolBarWnd bar(context, &dialog);
    EXPECT_TRUE(bar.isHidden());
    EXPECT_FALSE(bar.Button(ID_DOCBAR_UNDO).isEnabled());

    // "보드캡쳐" captures with no argument and minimises nothing.
    ClearBoardCallLog();
    ChooseItem(bar.Drop(ID_DOCBAR_CAPTURE), 1);
    EXPECT_EQ(SideDocCommands(), (std::vector<std::string>{"SLATEHALL_DocControlCommand 10 null"}));
    EXPECT_FALSE(dialog.isMinimized());

    // A zoom is sent once; the board's answer selects it again without a send.
    ClearBoardCallLog();
    emit bar.ZoomCombo().activated(11);
    EXPECT_EQ(SideDocCommands().size(), 1U);
    EXPECT_EQ(GetBoardZoom(), 200);
    bar.ZoomCombo().setCurrentIndex(0);
    bar.SyncToolState();
    EXPECT_EQ(bar.ZoomCombo().currentIndex(), 11);
    EXPECT_EQ(SideDocCommands().size(), 1U);

    // A pen picked here reads back from the board and shows in both windows.
    ChooseItem(bar.Drop(ID_DOCBAR_PEN), 1);
    EXPECT_EQ(GetToolbarToolCode(), 2);
    EXPECT_TRUE(bar.Drop(ID_DOCBAR_PEN).IsChecked());
    EXPECT_TRUE(side.PenDrop().IsChecked());
    EXPECT_EQ(side.PenDrop().GetCurSel(), 1);

    // Text marks only the text button; move marks nothing.
    bar.Button(ID_DOCBAR_TEXT).click();
    EXPECT_EQ(GetToolbarToolCode(), kToolCodeText);
    EXPECT_TRUE(bar.Button(ID_DOCBAR_TEXT).isChecked());
    EXPECT_FALSE(bar.Drop(ID_DOCBAR_PEN).IsChecked());
    bar.Button(ID_DOCBAR_MOVE).setEnabled(true);
    bar.Button(ID_DOCBAR_MOVE).click();
    EXPECT_EQ(GetToolbarToolCode(), kToolCodeMove);
    bar.SyncToolState();
    EXPECT_FALSE(bar.Button(ID_DOCBAR_TEXT).isChecked() || bar.Button(ID_DOCBAR_MOVE).isChecked());
    for (int id = ID_DOCBAR_PEN; id <= ID_DOCBAR_ERASER; ++id)
        EXPECT_FALSE(bar.Drop(id).IsChecked()) << id;

    // The undo report (1, 0, 1) and the recording flag.
    context.undo = BoardUndoState{1, 0, 1};
    bar.UpdateUndoRedoButtons();
    EXPECT_TRUE(bar.Button(ID_DOCBAR_UNDO).isEnabled());
    EXPECT_FALSE(bar.Button(ID_DOCBAR_REDO).isEnabled());
    EXPECT_TRUE(bar.Button(ID_DOCBAR_MOVE).isEnabled());
    bar.EnableTools(true);
    EXPECT_FALSE(bar.Button(ID_DOCBAR_PRESENT).isEnabled());
    bar.EnableTools(false);
    EXPECT_TRUE(bar.Button(ID_DOCBAR_PRESENT).isEnabled());

    // A colour picked in the toolbar reaches the board once and the side window's button.
    ClearBoardCallLog();
    bar.ColorButton().SetColor(RGB(0, 0, 255));
    platform::SendMessage(bar.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(ID_DOCBAR_COLOR, CGdipColorButton::kCodeChanged), 0);
    platform::SendMessage(bar.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(ID_DOCBAR_COLOR, CGdipColorButton::kCodeChanged), 0);
    EXPECT_EQ(SideDocCommands(), (std::vector<std::string>{"SLATEHALL_DocControlCommand 24 16711680"}));
    EXPECT_EQ(side.ColorButton().GetColor(), RGB(0, 0, 255));

    bar.show();
    EXPECT_TRUE(SaveForReview(bar.grab(), "inkvale-document-toolbar.png"));
}
