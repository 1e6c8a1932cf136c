// The shared web view behind SLATEHALL_WebControlCommand and VIEW_WEB: made on first
// use, shown over the board area, and fed the web packets of the room.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstdlib>

#include "platform/ui/Window.h"
#include "slatehall/Slatehall.h"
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
