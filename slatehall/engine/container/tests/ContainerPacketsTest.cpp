// The container's part in the board packets: boards found by exact id for the receive
// path, the active board's id and page as the packet layer reads them, and a content
// packet of a board reaching the classroom test server as command 224.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "net/hallgate/Hallgate.h"
#include "slatehall/contents/ContentItem.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/container/DlgBoardContainer.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "testing/ClassroomServer.h"
#include "testing/TestFolder.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

namespace {

class ContainerPackets : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitSkinTables(BoardSkinTables());
        ChangeSkinLanguage(1042);
        InitSkinResources();
        ResetBoardSettings();
        setenv("VARSK_LOCAL_APPDATA", folder.Path().c_str(), 1);
        GetBoardSettings().roomId = 32;
        container = std::make_unique<CDlgBoardContainer>();
        container->resize(800, 600);
        ASSERT_TRUE(container->OnInitDialog());
        CDlgBoardContainer* c = container.get();
        SetBoardPacketHost({[] { return true; }, [c] { return c->LockedActiveBoardId(); },
                            [c] { return c->LockedActivePageKey(); }});
    }
    void TearDown() override
    {
        SetBoardPacketHost({});
        container.reset();
        unsetenv("VARSK_LOCAL_APPDATA");
        ResetBoardSettings();
    }

    TestFolder folder;
    std::unique_ptr<CDlgBoardContainer> container;
};

}  // namespace

TEST_F(ContainerPackets, BoardsAreFoundByExactIdAndTheActivePageIsKept)
{
    ASSERT_EQ(container->CreateUserBoard(L"s1", L"One"), 1);
    EXPECT_NE(container->FindBoardCanvas(L"s1"), nullptr);
    EXPECT_EQ(container->FindBoardCanvas(L"S1"), nullptr);  // ids are exact
    EXPECT_EQ(container->FindBoardCanvas(L"s"), nullptr);
    EXPECT_EQ(container->FindBoardCanvas(L"s1 "), nullptr);
    EXPECT_EQ(container->SharedWebView(), nullptr);

    EXPECT_EQ(ActiveBoardId(), kCommonBoardId);
    EXPECT_EQ(ActivePageKey(), L"Whiteboard_Page 001");
    ASSERT_EQ(container->SelectUserBoard(L"s1"), 1);
    EXPECT_EQ(ActiveBoardId(), L"s1");
    CViewBoard* board = container->FindUserBoard(L"s1");
    board->AddContentPage(L"Page 002", L"Whiteboard_Page 002", L"Whiteboard", TRUE, FALSE);
    EXPECT_EQ(ActivePageKey(), L"Whiteboard_Page 002");
    EXPECT_EQ(container->FindBoardCanvas(L"s1")->CurrentPageKey(), L"Whiteboard_Page 002");

    // A board removed while the receive path holds it: its port stays usable and
    // delivers nothing.
    const std::shared_ptr<IPacketCanvas> held = container->FindBoardCanvas(L"s1");
    ASSERT_EQ(container->RemoveUserBoard(L"s1"), 1);
    EXPECT_EQ(container->FindBoardCanvas(L"s1"), nullptr);
    EXPECT_EQ(ActiveBoardId(), kCommonBoardId);
    stDRAW_DATA record;
    EXPECT_FALSE(held->SendRecord(WM_DRAWDATA, 0, record, 100));
}

TEST_F(ContainerPackets, ContentPacketOfABoardReachesTheServerAs224)
{
    auto& server = ClassroomServer::Shared();
    server.Clear();
    ASSERT_EQ(Hallgate_ConnectToServer(L"127.0.0.1", server.Port()), 1);
    ASSERT_EQ(container->CreateUserBoard(L"s1", L"One"), 1);
    ASSERT_EQ(container->SelectUserBoard(L"s1"), 1);
    container->FindUserBoard(L"s1")->AddContentPage(L"Page 002", L"Whiteboard_Page 002", L"Whiteboard", TRUE, TRUE);
    Hallgate_DisconnectFromServer();
    EXPECT_EQ(server.Count("224"), 1);
    EXPECT_EQ(server.Last("224"), "s1\x01" "19\x01" "1\x01Whiteboard\x01Page 002\x01Whiteboard_Page 002");
}
