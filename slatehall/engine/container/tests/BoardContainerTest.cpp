#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/settings/BoardFolders.h"
#include "slatehall/engine/canvas/WndBoardName.h"
#include "slatehall/engine/canvas/WndPointer.h"
#include "slatehall/engine/container/DlgBoardContainer.h"
#include "slatehall/engine/container/StudentList.h"
#include "uikit/DFVDocTemplate.h"
#include "uikit/DFVFrameWnd.h"
#include "uikit/DFVView.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "testing/ReviewPictures.h"
#include "testing/TestFolder.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/DFVCtrl.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

namespace {

QRect HostRect(const CDlgBoardContainer::UserBoard& board) { return board.frameHost->geometry(); }

class BoardContainer : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitSkinTables(BoardSkinTables());
        ChangeSkinLanguage(1042);
        InitSkinResources();
        ResetBoardSettings();
        setenv("VARSK_LOCAL_APPDATA", folder.Path().c_str(), 1);
        GetBoardSettings().roomId = 31;
        CDlgBoardContainer::SetDocCommandHandler([this](CViewBoard& canvas, int command, void*) {
            commands.emplace_back(canvas.GetBoardId(), command);
            return 1;
        });
        CDlgBoardContainer::SetContentsListFactory(&MakeBoardContentsList);
        container = std::make_unique<CDlgBoardContainer>();
        container->resize(800, 600);
        ASSERT_TRUE(container->OnInitDialog());
    }
    void TearDown() override
    {
        container.reset();
        CDlgBoardContainer::SetContentsListFactory(nullptr);
        CDlgBoardContainer::SetDocCommandHandler({});
        unsetenv("VARSK_LOCAL_APPDATA");
        ResetBoardSettings();
    }

    TestFolder folder;
    std::unique_ptr<CDlgBoardContainer> container;
    std::vector<std::pair<std::wstring, int>> commands;
};

TEST_F(BoardContainer, StartsWithTheCommonBoardAloneAndHidden)
{
    ASSERT_EQ(container->Boards().size(), 1u);
    EXPECT_EQ(container->ActiveId(), kCommonBoardId);
    EXPECT_TRUE(container->IsSingleBoard());
    EXPECT_FALSE(container->Boards()[0].frameHost->isVisible());
    EXPECT_EQ(container->SelectUserBoard(L"nobody"), 0);
    EXPECT_TRUE(container->IsSingleBoard());

    container->show();
    container->ApplyView(1);
    EXPECT_TRUE(container->Boards()[0].frameHost->isVisible());
    EXPECT_EQ(HostRect(container->Boards()[0]), QRect(0, 0, 800, 600));
    // Single-board preparation: the remembered tool (select), then zoom 100.
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[commands.size() - 2].second, CDlgBoardContainer::kSelectTool);
    EXPECT_EQ(commands.back().second, CDlgBoardContainer::kZoomCommand);
    EXPECT_NE(container->Boards()[0].view->GetContentsList(), nullptr);
}

TEST_F(BoardContainer, GridOfSixWithTheSelector)
{
    container->show();
    container->ApplyView(1);
    for (int i = 1; i <= 5; ++i) {
        const std::wstring id = L"student" + std::to_wstring(i);
        ASSERT_EQ(container->CreateUserBoard(id.c_str(), nullptr), 1);
    }
    EXPECT_EQ(container->Boards()[3].name, L"student3");  // the id when no name is given
    container->ShowUserBoardSelector(TRUE);
    EXPECT_FALSE(container->IsSingleBoard());
    container->SelectGridIndex(3);  // 6 boards
    EXPECT_EQ(container->GridCount(), 6);
    const QPoint origins[] = {{1, 1}, {267, 1}, {533, 1}, {1, 285}, {267, 285}};
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        const auto& board = container->Boards()[static_cast<std::size_t>(i)];
        EXPECT_TRUE(board.frameHost->isVisible());
        EXPECT_EQ(HostRect(board), QRect(origins[i - 1], QSize(265, 283)));
    }
    EXPECT_FALSE(container->Boards()[0].frameHost->isVisible());  // the common board is never in the grid
    EXPECT_TRUE(container->PageButton(0)->isVisible());
    EXPECT_FALSE(container->PageButton(1)->isVisible());
    EXPECT_TRUE(container->GridCombo()->isVisible());

    QApplication::processEvents();
    QImage shot(container->size(), QImage::Format_RGB32);
    container->render(&shot);
    SaveForReview(shot, "slatehall_container_grid6.png");
    EXPECT_EQ(shot.pixel(266, 100) & 0xFFFFFF, 0xF8F9FAu);  // the gap between two cells
    EXPECT_NE(shot.pixel(130, 140) & 0xFFFFFF, 0xF8F9FAu);  // a board inside its cell

    // The grid gate: a tool is only remembered, the pen colour reaches the active board.
    commands.clear();
    EXPECT_EQ(container->DispatchDocCommand(13, nullptr), 1);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(container->RememberedTool(), 13);
    EXPECT_EQ(container->DispatchDocCommand(24, nullptr), 1);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].second, 24);

    // A double click selects that board alone, with the remembered tool.
    commands.clear();
    container->OnBoardDoubleClick(container->Boards()[2].id);
    EXPECT_TRUE(container->IsSingleBoard());
    EXPECT_EQ(container->ActiveId(), L"student2");
    EXPECT_EQ(HostRect(container->Boards()[2]), QRect(0, 0, 800, 570));
    bool toolSent = false;
    for (const auto& [id, command] : commands)
        toolSent = toolSent || command == 13;
    EXPECT_TRUE(toolSent);

    // Removing the active board leaves the common board active; the common board stays.
    EXPECT_EQ(container->RemoveUserBoard(L"student2"), 1);
    EXPECT_EQ(container->ActiveId(), kCommonBoardId);
    EXPECT_EQ(container->RemoveUserBoard(kCommonBoardId), 0);
    EXPECT_EQ(container->RemoveUserBoard(L"student2"), 0);
    EXPECT_EQ(container->Boards().size(), 5u);
}

TEST_F(BoardContainer, EmptyGridSaysSoAndTheFolderGoesWithTheContainer)
{
    container->show();
    container->ApplyView(1);
    container->ShowUserBoardSelector(TRUE);
    QApplication::processEvents();
    QImage shot(container->size(), QImage::Format_RGB32);
    container->render(&shot);
    int ink = 0;
    for (int x = 300; x < 500; ++x)
        ink += (shot.pixel(x, 300) & 0xFFFFFF) != 0xF8F9FAu;
    EXPECT_GT(ink, 0);  // "참여자가 없습니다." in the middle
    EXPECT_FALSE(container->PageButton(0)->isVisible());

    const std::filesystem::path board = GetBoardFolder();
    ASSERT_FALSE(board.empty());
    TestFolder::Write(std::filesystem::path(GetNoteFolder()) / "note.jpg", "x");
    container.reset();
    EXPECT_FALSE(std::filesystem::exists(board));
    EXPECT_EQ(GetViewDrawData(0)->type, 0);  // a fresh settings record after the container went
}

}  // namespace

namespace {

TEST_F(BoardContainer, NameWindowsPointerDotAndFrames)
{
    container->show();
    container->ApplyView(1);
    ASSERT_EQ(container->CreateUserBoard(L"s1", L"Kim"), 1);
    EXPECT_EQ(container->Boards()[0].view->NameWindow(), nullptr);  // the common board has none
    CWndBoardName* name = container->Boards()[1].view->NameWindow();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->Name(), L"Kim");
    EXPECT_EQ(name->geometry(), QRect(10, 5, 140, 15));
    container->ShowUserBoardSelector(TRUE);  // the grid: names show
    QApplication::processEvents();
    EXPECT_TRUE(name->isVisible());
    container->SelectUserBoard(L"s1");
    QApplication::processEvents();
    EXPECT_FALSE(name->isVisibleTo(container->Boards()[1].view));

    CViewBoard* canvas = container->Boards()[1].view;
    CWndPointer* pointer = canvas->EnsurePointerWindow();
    ASSERT_EQ(canvas->EnsurePointerWindow(), pointer);
    EXPECT_EQ(pointer->size(), QSize(13, 13));
    EXPECT_EQ(pointer->DotRect(), (RECT{0, 0, 11, 11}));
    QImage dot(13, 13, QImage::Format_ARGB32);
    dot.fill(Qt::transparent);
    pointer->render(&dot, QPoint(), pointer->mask());
    EXPECT_EQ(dot.pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(qAlpha(dot.pixel(0, 0)), 0);  // outside the elliptic window

    // Hiding a board's frame hides its canvas; showing it shows the canvas again.
    auto* frame = container->Boards()[1].frameHost->GetTemplate()->GetFrame();
    frame->hide();
    EXPECT_FALSE(frame->GetActiveView()->isVisibleTo(frame));
    frame->show();
    EXPECT_TRUE(frame->GetActiveView()->isVisibleTo(frame));
}

// A Flash page is worked through its contents list: shown with editing rights it lets
// the list take clicks again; without them the list stays as it was.
TEST_F(BoardContainer, FlashPageWithEditingRightsEnablesTheContentsList)
{
    container->show();
    container->ApplyView(1);
    QApplication::processEvents();
    CViewBoard* canvas = container->ActiveView();
    ASSERT_NE(canvas, nullptr);
    const auto takesClicks = [&] {
        return ContentsListOf(canvas->GetContentsList())->ListCtrl().IsInputEnabled() != FALSE;
    };

    GetBoardSettings().authorityMode = 1;
    canvas->SetListInput(false);
    canvas->AddContentPage(L"intro", L"/tmp/intro.swf", L"Flash", TRUE, FALSE);
    EXPECT_TRUE(canvas->IsScrollSuspended());
    EXPECT_FALSE(takesClicks());

    GetBoardSettings().authorityMode = 3;
    canvas->AddContentPage(L"Page 002", L"Whiteboard_Page 002", L"Whiteboard", TRUE, FALSE);
    EXPECT_FALSE(canvas->IsScrollSuspended());
    canvas->SetListInput(false);
    canvas->AddContentPage(L"outro", L"/tmp/outro.swf", L"Flash", TRUE, FALSE);
    EXPECT_TRUE(canvas->IsScrollSuspended());
    EXPECT_TRUE(takesClicks());
}

TEST(StudentList, UniqueByIdIgnoringCase)
{
    const std::size_t before = GetStudents().size();
    AddStudent(L"S1", L"Kim");
    AddStudent(L"s1", L"Lee");
    AddStudent(L"S2", nullptr);
    ASSERT_EQ(GetStudents().size(), before + 2);
    EXPECT_EQ(GetStudents()[before], std::make_pair(std::wstring(L"S1"), std::wstring(L"Kim")));
    EXPECT_EQ(GetStudents()[before + 1].second, L"");
}

}  // namespace
