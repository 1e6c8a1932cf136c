// The shared web view behind SLATEHALL_WebControlCommand and VIEW_WEB: made on first
// use, shown over the board area, and fed the web packets of the room.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstdlib>

#include "platform/TextCodec.h"
#include "platform/ui/Window.h"
#include "slatehall/Slatehall.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/packets/BoardPacketBodies.h"
#include "testing/HttpServer.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"

TEST(WebViewExport, CommandsReachTheSharedWebView)
{
    TestFolder folder;
    setenv("VARSK_LOCAL_APPDATA", folder.Path().c_str(), 1);
    QWidget host;
    host.resize(1000, 700);
    host.show();
    int one = 1;
    EXPECT_EQ(SLATEHALL_WebControlCommand(WEBTOOL_SYNC, &one), 0);  // no container
    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(platform::HandleOf(&host), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    EXPECT_EQ(SLATEHALL_WebControlCommand(WEBTOOL_SYNC, &one), 1);
    EXPECT_EQ(SLATEHALL_WebControlCommand(WEBTOOL_SYNC, nullptr), 0);
    EXPECT_EQ(SLATEHALL_WebControlCommand(WEBTOOL_NAVIGATE, nullptr), 0);
    EXPECT_EQ(SLATEHALL_WebControlCommand(WEBTOOL_NONE, nullptr), 0);
    // The blank page has no address to capture.
    EXPECT_EQ(SLATEHALL_WebControlCommand(WEBTOOL_CAPTURE, nullptr), 0);
    EXPECT_EQ(SLATEHALL_ChangeView(VIEW_WEB), 1);
    EXPECT_EQ(SLATEHALL_SetAuthorityMode(AUTHORITY_FULL), 1);
    EXPECT_EQ(SLATEHALL_ChangeView(VIEW_BOARD), 1);
    EXPECT_EQ(SLATEHALL_Finalize(), 1);
    EXPECT_EQ(SLATEHALL_WebControlCommand(WEBTOOL_SYNC, &one), 0);
    unsetenv("VARSK_LOCAL_APPDATA");
}

// A web address shared in the room reaches the common board's file server manager as a
// content record and goes on to the shared web view, which opens it.
TEST(WebViewExport, SharedWebAddressOpensInTheSharedWebView)
{
    HttpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    TestFolder::Write(server.Root() / "shared.html", "<html><body>shared</body></html>");
    TestFolder folder;
    setenv("VARSK_LOCAL_APPDATA", folder.Path().c_str(), 1);
    QWidget host;
    host.resize(1000, 700);
    host.show();
    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(platform::HandleOf(&host), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    int one = 1;
    ASSERT_EQ(SLATEHALL_WebControlCommand(WEBTOOL_SYNC, &one), 1);  // the web view exists from here on

    const std::wstring address = L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/shared.html";
    std::vector<BYTE> packet;
    for (const char16_t c : platform::ToUtf16(std::wstring(L"LUMORAPLUS4_COMMON_WB\x01") + std::to_wstring(DRAW_CONTENT) +
                                              L"\x01" + boardpkt::FormatContentText({1, L"WebURL", address, L"web_1"}))) {
        packet.push_back(static_cast<BYTE>(c & 0xFF));
        packet.push_back(static_cast<BYTE>(c >> 8));
    }
    const auto opened = [&] {
        for (const std::string& path : server.RequestPaths())
            if (path == "/shared.html")
                return true;
        return false;
    };
    // The board's manager is made shortly after the board: the record is sent until the
    // page is asked for.
    bool seen = false;
    for (int attempt = 0; attempt < 20 && !seen; ++attempt) {
        ASSERT_EQ(SLATEHALL_ServerPacketReceived(packet.data(), static_cast<int>(packet.size() / 2)), 1);
        seen = PumpUntil(opened, std::chrono::seconds(1));
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(SLATEHALL_Finalize(), 1);
    unsetenv("VARSK_LOCAL_APPDATA");
}

// In view 2 the shared web view fills the board area and follows every resize of it;
// view 3 is only stored, and view 1 shows the boards instead.
TEST(WebViewExport, SharedWebViewFollowsTheBoardAreaInViewTwo)
{
    TestFolder folder;
    setenv("VARSK_LOCAL_APPDATA", folder.Path().c_str(), 1);
    QWidget host;
    host.resize(1000, 700);
    host.show();
    RECT rect{0, 0, 800, 600};
    ASSERT_EQ(SLATEHALL_Initialize(platform::HandleOf(&host), &rect, HWND(), nullptr, HWND(), nullptr), 1);
    ASSERT_EQ(SLATEHALL_ChangeView(VIEW_WEB), 1);
    constexpr int kWebViewId = 4101;
    QWidget* web = nullptr;
    for (QWidget* widget : host.findChildren<QWidget*>())
        if (platform::GetDlgCtrlID(widget) == kWebViewId && widget->isVisible())
            web = widget;
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->geometry(), QRect(0, 0, 800, 600));

    RECT smaller{10, 10, 650, 490};
    SLATEHALL_ReSizeBoard(HWND(), &smaller);
    EXPECT_EQ(web->geometry(), QRect(0, 0, 640, 480));
    EXPECT_TRUE(web->isVisible());

    // View 3 changes no window.
    ASSERT_EQ(SLATEHALL_ChangeView(VIEW_WRITING), 1);
    EXPECT_TRUE(web->isVisible());
    EXPECT_EQ(web->geometry(), QRect(0, 0, 640, 480));

    ASSERT_EQ(SLATEHALL_ChangeView(VIEW_BOARD), 1);
    EXPECT_FALSE(web->isVisible());
    SLATEHALL_ReSizeBoard(HWND(), &rect);
    EXPECT_FALSE(web->isVisible());
    ASSERT_EQ(SLATEHALL_ChangeView(VIEW_WEB), 1);
    EXPECT_EQ(web->geometry(), QRect(0, 0, 800, 600));
    EXPECT_EQ(SLATEHALL_Finalize(), 1);
    unsetenv("VARSK_LOCAL_APPDATA");
}
