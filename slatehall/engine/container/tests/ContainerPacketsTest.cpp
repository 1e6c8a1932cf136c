// The container's part in the board packets: boards found by exact id for the receive
// path, and the active board's id and page as the packet layer reads them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <memory>
#include <vector>

#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/container/DlgBoardContainer.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/packets/BoardPacketBodies.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/packets/PacketReceiver.h"
#include "platform/TextCodec.h"
#include "platform/ui/Window.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "testing/TestFolder.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

namespace {

// A window in place of the shared web view: keeps the addresses of the records it takes.
class WebStandIn : public QWidget, public platform::MessageWindow {
public:
    WebStandIn() : MessageWindow(this) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_TYPEDRECORD && lParam) {
            if (const auto* page = std::get_if<WebPageRecord>(reinterpret_cast<const TypedRecord*>(lParam)))
                addresses.push_back(page->address);
            return 1;
        }
        return MessageWindow::WindowProc(message, wParam, lParam);
    }
    std::vector<std::wstring> addresses;
};

std::vector<BYTE> PacketText(const std::wstring& boardId, int type, const boardpkt::Bytes& body)
{
    std::vector<BYTE> out;
    for (const char16_t c : platform::ToUtf16(boardId + L"\x01" + std::to_wstring(type) + L"\x01")) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
    out.insert(out.end(), body.begin(), body.end());
    if (out.size() % 2)
        out.push_back(0);
    return out;
}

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
        CDlgBoardContainer::SetContentsListFactory(&MakeBoardContentsList);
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
        CDlgBoardContainer::SetContentsListFactory(nullptr);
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

    // A board removed while the receive path holds it: its port stays usable, and
    // nothing waits in it for a canvas that is gone.
    const std::shared_ptr<IPacketCanvas> held = container->FindBoardCanvas(L"s1");
    ASSERT_EQ(container->RemoveUserBoard(L"s1"), 1);
    EXPECT_EQ(container->FindBoardCanvas(L"s1"), nullptr);
    EXPECT_EQ(ActiveBoardId(), kCommonBoardId);
    held->PostRecord(CanvasRecord{});
    QApplication::processEvents();
    EXPECT_EQ(container->PendingRecords(), 0u);
}

TEST_F(ContainerPackets, WebPacketsOfAnySenderReachTheSharedWebView)
{
    auto* web = new WebStandIn;
    web->setParent(container.get());
    boardpkt::Bytes url;
    for (const char16_t c : std::u16string(u"http://example.test/a")) {
        url.push_back(static_cast<std::uint8_t>(c & 0xFF));
        url.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    url.insert(url.end(), {0, 0});
    std::vector<BYTE> text = PacketText(L"nobody", DRAW_WEB_URL, url);
    // Before the web view exists the packet goes nowhere.
    CBoardPacketReceiver& receiver = container->PacketReceiver();
    const std::uint64_t before = receiver.AppliedCount();
    EXPECT_EQ(receiver.ServerPacketReceived(text.data(), static_cast<int>(text.size() / 2)), 1);
    QElapsedTimer first;
    first.start();
    while (receiver.AppliedCount() == before && first.elapsed() < 5000)
        QApplication::processEvents();
    container->SetSharedWebView(web, web->GetSafeHwnd());
    EXPECT_EQ(container->PacketReceiver().ServerPacketReceived(text.data(), static_cast<int>(text.size() / 2)), 1);
    QElapsedTimer timer;
    timer.start();
    while (web->addresses.empty() && timer.elapsed() < 5000)
        QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(web->addresses.size(), 1u);
    EXPECT_EQ(web->addresses[0], L"http://example.test/a");
}
