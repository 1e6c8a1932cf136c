// The board wired to the classroom session: content packets and the shared-content
// requests through the session port against the classroom test server, and the
// notices the board's packet layer has the host show.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <thread>

#include "net/hallgate/Hallgate.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "slatehall/BoardSessionPort.h"
#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/container/DlgBoardContainer.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/packets/BoardPacketEnvelope.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/packets/DocShareRequests.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "testing/ClassroomServer.h"
#include "testing/TestFolder.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

namespace {

std::string Utf8(const std::wstring& text) { return platform::ToUtf8(text); }

// The texts of a refused envelope.
constexpr UINT kTextPacketTooLarge = 1084;
constexpr UINT kTextPacketTooLargeCaption = 1083;

class ServerRequests : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto& server = ClassroomServer::Shared();
        const unsigned port = server.Port();
        ASSERT_EQ(Hallgate_ConnectToServer(L"127.0.0.1", port), 1);
    }
    static void TearDownTestSuite() { Hallgate_DisconnectFromServer(); }
    void SetUp() override
    {
        server.Clear();
        WireBoardToSession();
        SetBoardNoticeHandler(ShowBoardNotice);
        SetBoardPacketHost({[] { return true; }, [] { return std::wstring(L"LUMORAPLUS4_COMMON_WB"); },
                            [] { return std::wstring(L"page-1"); }});
    }
    void TearDown() override
    {
        SetBoardPacketHost({});
        SetBoardNoticeHandler(nullptr);
        SetBoardWirePort(nullptr);
    }
    ClassroomServer& server = ClassroomServer::Shared();
};

}  // namespace

TEST_F(ServerRequests, ContentPacketReachesTheServerAs224WithItsText)
{
    EXPECT_EQ(SendContentPacket(L"wb_1.jpg", L"Whiteboard", L"Page 001", 1), 1);
    EXPECT_EQ(server.Count("224"), 1);
    EXPECT_EQ(server.Last("224"), "LUMORAPLUS4_COMMON_WB\x01" "19\x01" "1\x01Whiteboard\x01Page 001\x01wb_1.jpg");

    // A failing relay is reported, not retried.
    server.FailNth("224", 2);
    EXPECT_EQ(SendTcpPacket(L"abc", DRAW_CONTENT), 0);
    EXPECT_EQ(server.Count("224"), 2);
}

TEST_F(ServerRequests, EnvelopesFrom19200CharactersAreRefusedWithAMessage)
{
    std::vector<std::tuple<std::wstring, std::wstring, UINT>> notices;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        notices.emplace_back(request.text, request.caption, request.style & MB_ICONMASK);
        return IDOK;
    });
    SetBoardPacketHost({[] { return true; }, [] { return std::wstring(L"B"); }, [] { return std::wstring(); }});
    // "B", U+0001, "19", U+0001: 5 characters before the payload.
    const std::wstring fits(19199 - 5, L'x');
    const std::wstring over(19200 - 5, L'x');
    EXPECT_EQ(SendTcpPacket(fits.c_str(), DRAW_CONTENT), 1);
    EXPECT_EQ(server.Last("224").size(), 19199u);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(SendTcpPacket(over.c_str(), DRAW_CONTENT), 0);
    EXPECT_EQ(server.Count("224"), 1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(std::get<0>(notices[0]), LangText(kTextPacketTooLarge));
    EXPECT_EQ(std::get<1>(notices[0]), LangText(kTextPacketTooLargeCaption));
    EXPECT_EQ(std::get<2>(notices[0]), static_cast<UINT>(MB_ICONINFORMATION));

    // Without the port nothing leaves the board.
    SetBoardWirePort(nullptr);
    EXPECT_EQ(SendTcpPacket(fits.c_str(), DRAW_CONTENT), 0);
    EXPECT_EQ(server.Count("224"), 1);
}

// A refused envelope from a worker thread shows its message box on the user-interface
// thread, after the worker has gone on.
TEST_F(ServerRequests, MessageOfAWorkerIsShownOnTheUserInterfaceThread)
{
    std::vector<std::pair<std::wstring, bool>> shown;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        shown.emplace_back(request.text, QThread::currentThread() == QCoreApplication::instance()->thread());
        EXPECT_EQ(request.kind, platform::ModalRequest::Kind::MessageBox);
        EXPECT_EQ(request.style & MB_ICONMASK, MB_ICONINFORMATION);
        return IDOK;
    });
    const std::wstring over(19200, L'x');
    int result = -1;
    std::thread worker([&] { result = SendTcpPacket(over.c_str(), DRAW_CONTENT); });
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(shown.empty());
    for (int i = 0; i < 50 && shown.empty(); ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, LangText(kTextPacketTooLarge));
    EXPECT_TRUE(shown[0].second);
    EXPECT_EQ(server.Count("224"), 0);
}

TEST_F(ServerRequests, SharedListReadsBackWhatWasSharedTwentyFiveAtATime)
{
    CDocShareRequests share(7, L"T1");
    for (int i = 0; i < 26; ++i) {
        const std::wstring n = std::to_wstring(i);
        ASSERT_TRUE(share.DocShareFileInsert(L"doc_" + n + L".jpg", L"Page " + n, L"lesson.pdf"));
    }
    EXPECT_EQ(server.Last("218"), Utf8(L"7\x01lesson.pdf\x01Page 25\x01" L"doc_25.jpg\x01T1\x02"));
    ASSERT_TRUE(share.DocShareFileSelect(L"doc_3.jpg"));
    EXPECT_EQ(server.Last("223"), Utf8(L"7\x01T1\x01" L"doc_3.jpg\x01" L"1\x02"));
    EXPECT_EQ(share.DocShareFileCount(), 26);
    EXPECT_EQ(server.Last("480"), Utf8(L"7\x01T1\x02"));

    struct Row {
        std::wstring content, page, file;
        int show;
    };
    std::vector<Row> rows;
    auto collect = [&](const std::wstring& c, const std::wstring& p, const std::wstring& f, int s) {
        rows.push_back({c, p, f, s});
    };
    EXPECT_EQ(share.LoadSharedDocuments(collect), 1);
    ASSERT_EQ(rows.size(), 26u);
    for (int i = 0; i < 26; ++i) {
        EXPECT_EQ(rows[static_cast<std::size_t>(i)].file, L"doc_" + std::to_wstring(i) + L".jpg");
        EXPECT_EQ(rows[static_cast<std::size_t>(i)].page, L"Page " + std::to_wstring(i));
        EXPECT_EQ(rows[static_cast<std::size_t>(i)].content, L"lesson.pdf");
        EXPECT_EQ(rows[static_cast<std::size_t>(i)].show, i == 3 ? 1 : 0);
    }
    const auto lists = server.Texts("481");
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], Utf8(L"7\x01" L"0\x01" L"25\x01multiboard\x01T1\x02"));
    EXPECT_EQ(lists[1], Utf8(L"7\x01" L"25\x01" L"25\x01multiboard\x01T1\x02"));

    // Deleting a page leaves 25: one list request.
    ASSERT_TRUE(share.DocShareFileDeletePage(L"doc_25.jpg"));
    EXPECT_EQ(server.Last("220"), Utf8(L"7\x01T1\x01" L"doc_25.jpg\x02"));
    rows.clear();
    EXPECT_EQ(share.LoadSharedDocuments(collect), 1);
    EXPECT_EQ(rows.size(), 25u);
    EXPECT_EQ(server.Count("481"), 3);

    // Deleting the content removes all its pages.
    ASSERT_TRUE(share.DocShareFileInsert(L"wb.jpg", L"Page 001", L"Whiteboard"));
    ASSERT_TRUE(share.DocShareFileDelete(L"doc_0.jpg"));
    rows.clear();
    EXPECT_EQ(share.LoadSharedDocuments(collect), 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].content, L"Whiteboard");
    ASSERT_TRUE(share.DocShareFileDelete(L"wb.jpg"));
    EXPECT_EQ(share.LoadSharedDocuments(collect), 0);  // nothing shared
}

TEST_F(ServerRequests, InsertLimitsProjectFormAndFailures)
{
    // A connection of its own: the server counts failing requests per connection.
    Hallgate_DisconnectFromServer();
    ASSERT_EQ(Hallgate_ConnectToServer(L"127.0.0.1", server.Port()), 1);
    CDocShareRequests share(8, L"S1", 2000);
    EXPECT_TRUE(share.DocShareFileInsert(L"a.jpg", std::wstring(2040, L'p'), L"Image"));
    EXPECT_FALSE(share.DocShareFileInsert(L"b.jpg", std::wstring(2041, L'p'), L"Image"));
    EXPECT_FALSE(share.DocShareFileInsert(std::wstring(251, L'f'), L"p", L"Image"));
    EXPECT_FALSE(share.DocShareFileInsert(L"c.jpg", L"p", std::wstring(251, L'c')));
    EXPECT_EQ(server.Count("218"), 1);
    std::vector<std::wstring> pages;
    EXPECT_EQ(share.LoadSharedDocuments([&](auto&, const std::wstring& page, auto&, int) { pages.push_back(page); }), 1);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].size(), 2040u);
    EXPECT_EQ(server.Last("481"), Utf8(L"8\x01" L"0\x01" L"25\x01" L"901\x02"));

    // A failing list request ends the loading: what was read is still used.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(share.DocShareFileInsert(L"n" + std::to_wstring(i) + L".jpg", L"p", L"Image"));
    server.FailNth("481", 3);  // the second list request of this load, the third of the connection
    pages.clear();
    EXPECT_EQ(share.LoadSharedDocuments([&](auto&, const std::wstring& page, auto&, int) { pages.push_back(page); }), 1);
    EXPECT_EQ(pages.size(), 25u);
    server.Reply("480", 3, "");
    EXPECT_EQ(share.DocShareFileCount(), 0);  // status 3
    EXPECT_EQ(share.LoadSharedDocuments(nullptr), 0);
}

// A board of the container sends its content packet as its own: the envelope names
// the board that made it.
TEST(BoardSession, ContentPacketOfABoardReachesTheServerAs224)
{
    InitSkinTables(BoardSkinTables());
    ChangeSkinLanguage(1042);
    InitSkinResources();
    ResetBoardSettings();
    TestFolder folder;
    setenv("VARSK_LOCAL_APPDATA", folder.Path().c_str(), 1);
    GetBoardSettings().roomId = 32;
    CDlgBoardContainer::SetContentsListFactory(&MakeBoardContentsList);
    auto container = std::make_unique<CDlgBoardContainer>();
    container->resize(800, 600);
    ASSERT_TRUE(container->OnInitDialog());
    CDlgBoardContainer* c = container.get();
    SetBoardPacketHost({[] { return true; }, [c] { return c->LockedActiveBoardId(); },
                        [c] { return c->LockedActivePageKey(); }});
    WireBoardToSession();

    auto& server = ClassroomServer::Shared();
    server.Clear();
    ASSERT_EQ(Hallgate_ConnectToServer(L"127.0.0.1", server.Port()), 1);
    ASSERT_EQ(container->CreateUserBoard(L"s1", L"One"), 1);
    ASSERT_EQ(container->SelectUserBoard(L"s1"), 1);
    container->FindUserBoard(L"s1")->AddContentPage(L"Page 002", L"Whiteboard_Page 002", L"Whiteboard", TRUE, TRUE);
    Hallgate_DisconnectFromServer();
    EXPECT_EQ(server.Count("224"), 1);
    EXPECT_EQ(server.Last("224"), "s1\x01" "19\x01" "1\x01Whiteboard\x01Page 002\x01Whiteboard_Page 002");

    SetBoardWirePort(nullptr);
    SetBoardPacketHost({});
    container.reset();
    CDlgBoardContainer::SetContentsListFactory(nullptr);
    unsetenv("VARSK_LOCAL_APPDATA");
    ResetBoardSettings();
}
