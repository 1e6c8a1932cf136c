// The shared web view behind SLATEHALL_WebControlCommand and VIEW_WEB: made on first
// use, shown over the board area, and fed the web packets of the room.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <set>
#include <string_view>

#include "net/hallgate/Hallgate.h"
#include "platform/TextCodec.h"
#include "platform/ui/Window.h"
#include "slatehall/Slatehall.h"
#include "slatehall/tests/ContentEntries.h"
#include "slatehall/contents/web/HtmlURLShare.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/packets/BoardPacketBodies.h"
#include "testing/ClassroomServer.h"
#include "testing/FileServerAccount.h"
#include "testing/FtpServer.h"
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

namespace {

// Board id, U+0001, type, U+0001, then the body's bytes (odd sizes padded).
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

int Feed(const std::wstring& boardId, int type, const boardpkt::Bytes& body)
{
    std::vector<BYTE> text = PacketText(boardId, type, body);
    return SLATEHALL_ServerPacketReceived(text.data(), static_cast<int>(text.size() / 2));
}

boardpkt::Bytes Utf16z(const std::wstring& text)
{
    boardpkt::Bytes out;
    for (const char16_t c : platform::ToUtf16(text)) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// Packets are applied in arrival order: once a zoom record fed last has reached the
// common board, so has everything fed before it.
bool Settle(int marker)
{
    if (Feed(L"LUMORAPLUS4_COMMON_WB", DRAW_ZOOM, boardpkt::EncodeInt(marker)) != 1)
        return false;
    int zoom = 0;
    return PumpUntil([&] { return SLATEHALL_GetStatusDocControl(DOCTOOL_ZOOM, &zoom) && zoom == marker; },
                     std::chrono::seconds(10));
}

// The shared web view: control 4101 holding a browser (other controls may share the id).
QWidget* SharedWebWidget(QWidget& host)
{
    for (QWidget* child : host.findChildren<QWidget*>()) {
        if (platform::GetDlgCtrlID(child) != 4101)
            continue;
        for (const QWidget* inner : child->findChildren<QWidget*>())
            if (std::string_view(inner->metaObject()->className()) == "QWebEngineView")
                return child;
    }
    return nullptr;
}


class WebViewExportBoard : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VARSK_LOCAL_APPDATA", folder.Path().c_str(), 1);
        host.resize(1000, 700);
        host.show();
        RECT rect{0, 0, 800, 600};
        ASSERT_EQ(SLATEHALL_Initialize(platform::HandleOf(&host), &rect, HWND(), nullptr, HWND(), nullptr), 1);
        ASSERT_EQ(SLATEHALL_ChangeView(VIEW_BOARD), 1);
    }
    void TearDown() override
    {
        SLATEHALL_Finalize();
        if (inRoom)
            Hallgate_DisconnectFromServer();
        unsetenv("VARSK_LOCAL_APPDATA");
    }

    // The board joins room 7 of the classroom test server and uploads to the FTP test
    // server, as the main program gives them.
    void JoinRoom()
    {
        ftp = std::make_unique<FtpServer>();
        ASSERT_TRUE(ftp->Running()) << ftp->Error();
        account = std::make_unique<FileServerAccount>(*ftp);
        std::filesystem::create_directories(ftp->Root() / kRoomFolder);
        ASSERT_EQ(Hallgate_ConnectToServer(L"127.0.0.1", room.Port()), 1);
        inRoom = true;
        room.Clear();
        SLATEHALL_SetFileServerInfo(ftp->HostW().c_str(), ftp->Port(), 0, 7, L"tch01", L"Teacher");
    }

    static constexpr const char* kRoomFolder = "DocFiles/sharedata/7/Temp1";
    TestFolder folder;
    QWidget host;
    ClassroomServer& room = ClassroomServer::Shared();
    std::unique_ptr<FtpServer> ftp;
    std::unique_ptr<FileServerAccount> account;
    bool inRoom = false;
};

}  // namespace

// Web records of the room that come before the shared web view is made wait for it:
// the page the last one names opens as soon as the view exists.
TEST_F(WebViewExportBoard, WebRecordsBeforeTheViewIsMadeAreShownOnceItIs)
{
    HttpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    TestFolder::Write(server.Root() / "first.html", "<html><body>first</body></html>");
    TestFolder::Write(server.Root() / "parked.html", "<html><body>parked</body></html>");
    const std::wstring base = L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/";
    EXPECT_EQ(Feed(L"teacher", DRAW_WEB_URL, Utf16z(base + L"first.html")), 1);
    EXPECT_EQ(Feed(L"teacher", DRAW_WEB_SCROLL, boardpkt::EncodeWebScroll({0, 40, L""})), 1);
    EXPECT_EQ(Feed(L"teacher", DRAW_WEB_URL, Utf16z(base + L"parked.html")), 1);
    EXPECT_EQ(Feed(L"teacher", DRAW_WEB_URL, Utf16z(L"file:///etc/hostname")), 1);  // one the view would not follow
    ASSERT_TRUE(Settle(151));
    EXPECT_EQ(SharedWebWidget(host), nullptr);
    EXPECT_TRUE(server.RequestPaths().empty());

    ASSERT_EQ(SLATEHALL_ChangeView(VIEW_WEB), 1);
    const auto asked = [&] {
        const std::vector<std::string> paths = server.RequestPaths();
        return std::find(paths.begin(), paths.end(), "/parked.html") != paths.end();
    };
    EXPECT_TRUE(PumpUntil(asked, std::chrono::seconds(20)));
    const std::vector<std::string> paths = server.RequestPaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/first.html"), 0) << "only the last page is opened";
}

// In view 2 the shared web view fills the board area and follows every resize of it;
// view 3 is only stored: nothing is shown or hidden for it.
TEST_F(WebViewExportBoard, TheWebViewFollowsTheBoardAreaInView2AndView3IsOnlyStored)
{
    ASSERT_EQ(SLATEHALL_ChangeView(VIEW_WEB), 1);
    QWidget* web = SharedWebWidget(host);
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(web->isVisible());
    EXPECT_EQ(web->geometry(), QRect(0, 0, 800, 600));
    RECT smaller{10, 20, 650, 500};
    SLATEHALL_ReSizeBoard(HWND(), &smaller);
    EXPECT_TRUE(PumpUntil([&] { return web->size() == QSize(640, 480); }, std::chrono::seconds(5)))
        << web->width() << "x" << web->height();
    EXPECT_EQ(web->pos(), QPoint(0, 0));

    ASSERT_EQ(SLATEHALL_ChangeView(VIEW_WRITING), 1);
    EXPECT_EQ(SLATEHALL_GetActiveView(), VIEW_WRITING);
    EXPECT_TRUE(web->isVisible());

    ASSERT_EQ(SLATEHALL_ChangeView(VIEW_BOARD), 1);
    EXPECT_FALSE(web->isVisible());
    RECT whole{0, 0, 800, 600};
    SLATEHALL_ReSizeBoard(HWND(), &whole);
    EXPECT_FALSE(web->isVisible());
    ASSERT_EQ(SLATEHALL_ChangeView(VIEW_WEB), 1);
    EXPECT_EQ(web->geometry(), QRect(0, 0, 800, 600));
}

// Two captures of pages with the same title, the page changed in between, are two pages
// of the contents list, and the board shows the second one. Each is uploaded and named to
// the class by the name of its own page.
TEST_F(WebViewExportBoard, EveryCaptureIsAPageOfItsOwnAndTheBoardShowsTheNewOne)
{
    HttpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    JoinRoom();
    const auto writePage = [&](const char* text, const char* colour) {
        TestFolder::Write(server.Root() / "dup.html",
                          std::string("<html><head><title>Dup</title></head><body style=\"margin:0;height:1500px;background:") +
                              colour + "\"><h1>" + text + "</h1></body></html>");
    };
    writePage("FIRST VERSION", "#e00000");
    ASSERT_EQ(SLATEHALL_ChangeView(VIEW_WEB), 1);
    auto* view = static_cast<CHtmlURLShare*>(SharedWebWidget(host));
    ASSERT_NE(view, nullptr);
    std::wstring address = L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/dup.html";
    ASSERT_EQ(SLATEHALL_WebControlCommand(WEBTOOL_NAVIGATE, address.data()), 1);
    ASSERT_TRUE(PumpUntil([&] { return view->CurrentAddress() == address && !view->GetBusy(); }));
    const auto webPages = [] {
        std::vector<std::wstring> pages;
        for (const std::wstring& entry : ContentEntries().first)
            if (entry.rfind(L"Webpage - ", 0) == 0)
                pages.push_back(entry.substr(0, entry.rfind(L" [")));
        return pages;
    };
    ASSERT_EQ(SLATEHALL_WebControlCommand(WEBTOOL_CAPTURE, nullptr), 1);
    ASSERT_TRUE(PumpUntil([&] { return webPages().size() == 1; }, std::chrono::seconds(60)));

    writePage("SECOND VERSION", "#0000e0");
    ASSERT_EQ(SLATEHALL_WebControlCommand(WEBTOOL_REFRESH, nullptr), 1);
    const auto asked = [&] {
        const std::vector<std::string> paths = server.RequestPaths();
        return std::count(paths.begin(), paths.end(), "/dup.html") == 2;
    };
    ASSERT_TRUE(PumpUntil([&] { return asked() && !view->GetBusy(); }));
    ASSERT_EQ(SLATEHALL_WebControlCommand(WEBTOOL_CAPTURE, nullptr), 1);
    ASSERT_TRUE(PumpUntil([&] { return webPages().size() == 2; }, std::chrono::seconds(60)))
        << "the second capture is not a page of its own";
    EXPECT_EQ(webPages(), (std::vector<std::wstring>{L"Webpage - Dup", L"Webpage - Dup (2)"}));
    const auto [entries, current] = ContentEntries();
    ASSERT_GE(current, 0);
    ASSERT_LT(current, static_cast<int>(entries.size()));
    EXPECT_EQ(entries[current].rfind(L"Webpage - Dup (2) [", 0), 0u) << platform::ToUtf8(entries[current]);

    // The board shows the second version's page: blue, not the first one's red.
    ASSERT_EQ(SLATEHALL_ChangeView(VIEW_BOARD), 1);
    const std::wstring shown = platform::FromUtf8((folder.Path() / "shown.jpg").string());
    QColor colour;
    EXPECT_TRUE(PumpUntil([&] {
        QImage page;
        if (!SLATEHALL_SavePageEx(shown.c_str()) || !page.load(QString::fromStdWString(shown)))
            return false;
        colour = page.pixelColor(page.width() / 4, page.height() / 4);
        return colour.blue() > 180 && colour.red() < 80;
    })) << "the board shows " << colour.name().toStdString();

    // Each capture's file reaches the file server, and the room's list (218) and the
    // class (the content record, 224) hear it under its page's own name: the red
    // first version as "Dup", the blue second one as "Dup (2)".
    ASSERT_TRUE(PumpUntil([&] { return room.Count("218") == 2 && room.Count("224") == 2; }, std::chrono::seconds(60)))
        << "218: " << room.Count("218") << ", 224: " << room.Count("224");
    const std::vector<std::string> listed = room.Texts("218");
    const std::vector<std::string> told = room.Texts("224");
    const struct {
        const char* page;
        bool red;
    } expected[] = {{"Dup", true}, {"Dup (2)", false}};
    std::set<std::string> files;
    for (const auto& each : expected) {
        const std::string page = each.page;
        const bool red = each.red;
        SCOPED_TRACE(page);
        const std::string prefix = std::string("7\x01Webpage\x01") + page + "\x01";
        const auto entry = std::find_if(listed.begin(), listed.end(),
                                        [&](const std::string& text) { return text.rfind(prefix, 0) == 0; });
        ASSERT_TRUE(entry != listed.end()) << "the room's list holds no page " << page;
        const std::string file = entry->substr(prefix.size(), entry->find('\x01', prefix.size()) - prefix.size());
        EXPECT_EQ(*entry, prefix + file + "\x01LUMORAPLUS4_COMMON_WB\x02");
        const std::string content = "LUMORAPLUS4_COMMON_WB\x01" "19\x01" "0\x01Webpage\x01" + page + "\x01" + file;
        EXPECT_EQ(std::count(told.begin(), told.end(), content), 1) << "the class is not told " << page;
        files.insert(file);
        QImage uploaded;
        ASSERT_TRUE(uploaded.load(QString::fromStdString((ftp->Root() / kRoomFolder / file).string()), "JPEG"))
            << file << " is not on the file server";
        const QColor shown = uploaded.pixelColor(uploaded.width() / 4, uploaded.height() / 4);
        EXPECT_GT(red ? shown.red() : shown.blue(), 180) << shown.name().toStdString();
        EXPECT_LT(red ? shown.blue() : shown.red(), 80) << shown.name().toStdString();
    }
    EXPECT_EQ(files.size(), 2u);
}
