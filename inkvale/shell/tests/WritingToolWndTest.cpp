// The writing view's side tool window against the real writing library, its calls seen
// through the forwarding shim.
#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/InkvaleCommands.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/WritingToolWnd.h"
#include "inkvale/shell/WritingViewWnd.h"
#include "inkvale/shell/tests/shim/BoardCallLog.h"
#include "inkvale/ui/tests/InkvaleTestSupport.h"
#include "platform/ui/ModalService.h"
#include "quillpad/Quillpad.h"
#include "testing/ReviewPictures.h"
#include "uikit/Language.h"
#include "uikit/WinUser.h"

// A writing view whose board runs in manuscript-paper mode (HWP use 0) or HWP mode.
class WritingToolWndTest : public ::testing::Test {
protected:
    void SetUp() override { inktest::LoadInkvaleSkin(1033); }
    // The writing board lives in the view's host window: it goes first.
    void TearDown() override { EndView(); }
    void EndView()
    {
        QUILLPAD_Finalize();
        view.reset();
    }
    CWritingToolWnd& MakeView(int hwpUse)
    {
        config.m_nHwpUse = hwpUse;
        view = std::make_unique<CWritingContentWnd>(context, nullptr, QRect(0, 0, 800, 600));
        view->LayoutWritingView();
        view->BoardHost()->InitEssayBoard();
        view->SidePanel()->CreateWritingPane();
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        ClearBoardCallLog();
        return *view->SidePanel()->ToolWnd();
    }

    CClientConfig config;
    ShellContext context{config};
    std::unique_ptr<CWritingContentWnd> view;
};

TEST_F(WritingToolWndTest, EssayCommandsReachTheWritingBoard)
{
    int prompts = 0;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest&) {
        ++prompts;
        return IDCANCEL;
    });
    CWritingToolWnd& tools = MakeView(0);
    EXPECT_EQ(view->SidePanel()->Pane(), &tools);
    EXPECT_FALSE(tools.Button(ID_WRITING_PANEL_TOGGLE).isEnabled());
    EXPECT_FALSE(tools.Button(ID_WRITING_SUBMIT_ALL).isVisibleTo(&tools));

    tools.Button(ID_WRITING_SAVE).click();
    tools.Button(ID_WRITING_SUBMIT).click();
    for (UINT command : {ID_WRITING_OPEN_ESSAY, ID_WRITING_NEW_ESSAY, ID_WRITING_OPEN_HWP, ID_WRITING_NEW_HWP})
        platform::SendMessage(tools.GetSafeHwnd(), WM_COMMAND, command, 0);
    EXPECT_EQ(BoardCallsStartingWith("QUILLPAD_DocControlCommand"),
              (std::vector<std::string>{"QUILLPAD_DocControlCommand 3 null", "QUILLPAD_DocControlCommand 6 null",
                                        "QUILLPAD_DocControlCommand 2 null", "QUILLPAD_DocControlCommand 1 null",
                                        "QUILLPAD_DocControlCommand 5 null", "QUILLPAD_DocControlCommand 4 null"}));

    // Row 4465 is inset 1, 32, 1, 1; the list ends 25 px above its bottom.
    ClearBoardCallLog();
    view->SidePanel()->resize(220, 500);
    EXPECT_EQ(BoardCallsStartingWith("QUILLPAD_ReSizeContentsList"),
              (std::vector<std::string>{"QUILLPAD_ReSizeContentsList 1 32 219 474"}));
    EXPECT_TRUE(SaveForReview(view->SidePanel()->grab(), "inkvale-writing-tool-window.png"));
}

// The submit button names the document kind in HWP mode only.
TEST_F(WritingToolWndTest, TheSubmitLabelFollowsTheDocumentOnlyInHwpMode)
{
    CWritingToolWnd& paper = MakeView(0);
    paper.Button(ID_WRITING_SUBMIT).SetWindowText(QStringLiteral("x"));
    platform::SendMessage(view->BoardHost()->GetSafeHwnd(), UM_WRITING_EVENT, 1003, 0);
    EXPECT_EQ(paper.Button(ID_WRITING_SUBMIT).text(), QStringLiteral("x"));
    EndView();

    CWritingToolWnd& hwp = MakeView(1);
    ASSERT_EQ(QUILLPAD_IsRunHWPCtrl(), 1);
    hwp.Button(ID_WRITING_SUBMIT).SetWindowText(QStringLiteral("x"));
    platform::SendMessage(view->BoardHost()->GetSafeHwnd(), UM_WRITING_EVENT, 1003, 0);
    // No document is open: the plain submit caption.
    ASSERT_EQ(QUILLPAD_GetHWPDocType(), 0);
    EXPECT_EQ(hwp.Button(ID_WRITING_SUBMIT).text(), LangQString(1686));
}
