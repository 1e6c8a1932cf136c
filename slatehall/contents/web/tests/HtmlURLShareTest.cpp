// The shared web view in a real browser (Qt WebEngine, headless) against an HTTP server
// on 127.0.0.1 that the test starts: navigation, stop, the scroll poll through an
// IFRAME, received web records, new windows, the capture check and the capture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <atomic>

#include "platform/Format.h"
#include "platform/Locale.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "slatehall/contents/web/HtmlURLShare.h"
#include "slatehall/contents/web/WebBoardLink.h"
#include "slatehall/contents/web/WebRecords.h"
#include "testing/ReviewPictures.h"
#include "testing/TestFolder.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

namespace fs = std::filesystem;
using namespace webshare;

namespace {

// The engine's own view behind the kit's browser (this test links Qt WebEngine).
QWebEngineView* Engine(CHtmlURLView& view) { return qobject_cast<QWebEngineView*>(view.Browser()->Widget()); }

constexpr int kLoadMs = 20000;

// Files served, and a page that answers only after 20 s; every path asked for is added
// to requests.log first. The server ends when its standard input closes, so it does not
// outlive a test program that crashes.
const char* const kServer = R"PY(
import http.server, os, sys, threading, time
os.chdir(sys.argv[1])
log_lock = threading.Lock()
def watch_parent():
    sys.stdin.read()
    os._exit(0)
threading.Thread(target=watch_parent, daemon=True).start()
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args): pass
    def do_GET(self):
        with log_lock, open('requests.log', 'a') as log:
            log.write(self.path + '\n')
        if self.path.startswith('/slow'):
            time.sleep(20)
            return
        return super().do_GET()
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

const std::string kLongTitle(200, 'T');

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

struct StatusCall {
    int back;
    int forward;
    std::wstring address;
};
std::vector<StatusCall> g_statusCalls;
void StatusCallback(int back, int forward, const wchar_t* address) { g_statusCalls.push_back({back, forward, address}); }

class SharedWebView : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        site = std::make_unique<TestFolder>();
        WriteFile(*site / "frame.html",
                  "<html><head><title>Frame page</title><style>html,body{margin:0;height:100%;overflow:hidden}"
                  "iframe{position:absolute;left:0;top:0;width:100%;height:100%;border:0}</style></head>"
                  "<body><iframe src=\"inner.html\"></iframe></body></html>");
        // The frame's page counts the reads of its scroll offset, so that a test can tell
        // how often the view has polled it.
        WriteFile(*site / "inner.html",
                  "<html><body style=\"margin:0\"><div style=\"width:600px;height:5000px;"
                  "background:linear-gradient(#fff,#00f)\"></div><script>window.offsetReads = 0;"
                  "(function() { var top = Object.getOwnPropertyDescriptor(Element.prototype, 'scrollTop');"
                  "Object.defineProperty(document.body, 'scrollTop', {configurable: true,"
                  "get: function() { window.offsetReads++; return top.get.call(this); },"
                  "set: function(v) { top.set.call(this, v); }}); })();</script></body></html>");
        WriteFile(*site / "plain.html",
                  "<html><head><title>" + kLongTitle + "</title></head>"
                  "<body style=\"margin:0\"><div style=\"width:1300px;height:900px;background:#ff0000\"></div>"
                  "</body></html>");
        WriteFile(*site / "links.html",
                  "<html><head><title>Links</title></head><body style=\"margin:0\">"
                  "<a href=\"other.html\" target=\"_blank\" style=\"display:block;width:400px;height:200px;"
                  "background:#0f0\">open</a></body></html>");
        WriteFile(*site / "other.html", "<html><head><title>Other</title></head><body>other</body></html>");
        // A link to a local file over the whole page, and a window asked for at every
        // move of the mouse.
        WriteFile(*site / "hostile.html",
                  "<html><head><title>Hostile</title></head><body style=\"margin:0\">"
                  "<a href=\"file:///etc/hostname\" style=\"display:block;width:100%;height:600px\">local</a>"
                  "<script>window.moves=0;window.clicks=0;document.onmousemove=function(){window.moves++;"
                  "window.open('other.html?move')};document.onclick=function(){window.clicks++};"
                  "</script></body></html>");
        // A page the host opens: a link to a local file, one that would open it in a
        // window, and (once armed) a window asked for at every move of the mouse.
        WriteFile(*site / "local.html",
                  "<html><head><title>Local</title></head><body style=\"margin:0\">"
                  "<a href=\"file:///etc/hostname\" style=\"display:block;width:400px;height:150px\">here</a>"
                  "<a href=\"file:///etc/hostname\" target=\"_blank\" "
                  "style=\"display:block;margin-top:50px;width:400px;height:150px\">window</a>"
                  "<script>window.clicks=0;window.armed=false;document.onclick=function(){window.clicks++};"
                  "document.onmousemove=function(){if(window.armed)window.open('other.html?hover')};"
                  "</script></body></html>");
        WriteFile(*site / "popups.html",
                  "<html><head><title>Popups</title></head><body><script>window.asked=0;"
                  "for(var i=0;i<60;i++){window.open('other.html?'+i);window.asked++;}</script></body></html>");
        // Five windows for one click of the button that covers the page.
        WriteFile(*site / "click.html",
                  "<html><head><title>Click</title></head><body style=\"margin:0\">"
                  "<button style=\"width:400px;height:300px\" onclick=\"for(var i=0;i<5;i++)"
                  "window.open('other.html?click'+i)\">open</button></body></html>");
        WriteFile(*site / "boxes.html",
                  "<html><head><title>Boxes</title></head><body><script>"
                  "for(var i=0;i<20;i++)alert('again '+i);confirm('sure?');prompt('name?','x');"
                  "document.title='done';</script></body></html>");
        // A short page whose body has margins that collapse with its blocks' margins:
        // 40 px above the red block, 50 px below the blue one, 250 px in all.
        WriteFile(*site / "margins.html",
                  "<!DOCTYPE html><html><head><title>Margins</title></head>"
                  "<body style=\"margin:24px;background:#fff\">"
                  "<div style=\"margin-top:40px;height:100px;background:#f00\"></div>"
                  "<div id=\"last\" style=\"height:60px;margin-bottom:50px;background:#00f\"></div>"
                  "</body></html>");
        // A text page of about 12,000 pixels whose last lines are red.
        std::string tall = "<!DOCTYPE html><html><head><title>Tall</title></head>"
                           "<body style=\"margin:8px;font:28px sans-serif;background:#fff\">";
        for (int i = 1; i <= 200; ++i)
            tall += std::string(i > 190 ? "<p style=\"color:#e00000\">" : "<p>") + "Line " + std::to_string(i) +
                    " of a long page of text, read by the whole class</p>";
        WriteFile(*site / "tall.html", tall + "</body></html>");
        // 70,000 pixels in bands of 500, red then blue.
        WriteFile(*site / "longest.html",
                  "<!DOCTYPE html><html><head><title>Longest</title></head><body style=\"margin:0\">"
                  "<div style=\"height:70000px;background:repeating-linear-gradient(#e00000 0 500px,"
                  "#0000e0 500px 1000px)\"></div></body></html>");
        // 20,000 x 20,000 pixels in the same bands.
        WriteFile(*site / "huge.html",
                  "<!DOCTYPE html><html><head><title>Huge</title></head><body style=\"margin:0\">"
                  "<div style=\"width:20000px;height:20000px;background:repeating-linear-gradient(#e00000 0 500px,"
                  "#0000e0 500px 1000px)\"></div></body></html>");
        // 70,000 pixels wide, 600 and 20,000 pixels tall, in bands of 500 from the left, red
        // then blue.
        for (const auto& [name, height] : {std::pair{"wide.html", 600}, std::pair{"widehuge.html", 20000}})
            WriteFile(*site / name,
                      "<!DOCTYPE html><html><head><title>Wide</title></head><body style=\"margin:0\">"
                      "<div style=\"width:70000px;height:" + std::to_string(height) + "px;background:"
                      "repeating-linear-gradient(to right,#e00000 0 500px,#0000e0 500px 1000px)\"></div></body></html>");
        // A red block whose page's script gives its scroll sizes as the number in the query
        // ("nan" for no number).
        WriteFile(*site / "endless.html",
                  "<!DOCTYPE html><html><head><title>Endless</title></head><body style=\"margin:0\">"
                  "<div style=\"width:1000px;height:800px;background:#e00000\"></div><script>"
                  "var q = location.search.slice(1), v = q === 'nan' ? NaN : Number(q);"
                  "[document.body, document.documentElement].forEach(function (e) {"
                  "  ['scrollWidth', 'scrollHeight'].forEach(function (p) {"
                  "    Object.defineProperty(e, p, {configurable: true, get: function () { return v; }}); }); });"
                  "</script></body></html>");
        server = std::make_unique<QProcess>();
        server->start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral("-c"), QString::fromUtf8(kServer), QString::fromStdString(site->Path().string())});
        ASSERT_TRUE(server->waitForReadyRead(10000));
        port = server->readLine().trimmed().toInt();
        ASSERT_GT(port, 0);
    }
    static void TearDownTestSuite()
    {
        server->kill();
        server->waitForFinished(5000);
        server.reset();
        site.reset();
    }

    void SetUp() override
    {
        InitSkinTables(BoardSkinTables());
        platform::SetThreadUILanguage(1033);
        boardFolder = folder / "board";
        fs::create_directories(boardFolder);
        g_statusCalls.clear();
        WebBoardLink link;
        link.hasPacketPrototype = [](int type) { return type == 22 || type == 23; };
        link.postLocalPacket = [this](int type, const BYTE* body, int size) {
            if (type == 23 && size >= 8) {
                const auto at = [body](int i) {
                    return static_cast<int>(static_cast<std::uint32_t>(body[i]) | (body[i + 1] << 8) |
                                            (body[i + 2] << 16) | (static_cast<std::uint32_t>(body[i + 3]) << 24));
                };
                scrolls.emplace_back(at(0), at(4));
            }
            return true;
        };
        link.boardFolder = [this] { return platform::FromUtf8(boardFolder.string()); };
        link.addWebPageContent = [this](const std::wstring& name, const std::wstring& file) {
            pages.emplace_back(name, file);
            scrollsWhenAdded.push_back(scrolls.size());
        };
        link.statusCallback = [] { return &StatusCallback; };
        SetWebBoardLink(link);
        container = std::make_unique<QWidget>();
        container->resize(800, 600);
        view = new CHtmlURLShare(container.get());
        view->setGeometry(0, 0, 800, 600);
        container->show();
    }
    void TearDown() override
    {
        container.reset();
        SetWebBoardLink({});
        platform::SetThreadUILanguage(0);
    }

    static std::wstring Url(const char* path)
    {
        return platform::FromUtf8("http://127.0.0.1:" + std::to_string(port) + "/" + path);
    }

    bool NavigateAndWait(const std::wstring& address)
    {
        std::wstring text = address;
        if (view->WebControlCommand(text.data(), WEBTOOL_NAVIGATE) != 1)
            return false;
        return QTest::qWaitFor([&] { return view->CurrentAddress() == address; }, kLoadMs);
    }

    // Runs a script in the page and waits for its value. The answer is written into
    // state the callback shares: an answer that comes after the wait has given up (a
    // busy machine), or as the page is destroyed, lands there and not in this frame.
    QVariant Evaluate(const QString& script)
    {
        const auto value = std::make_shared<std::optional<QVariant>>();
        view->Browser()->RunJavaScript(script, [value](const QVariant& v) { *value = v; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return value->has_value(); }, kLoadMs)) << script.toStdString();
        return value->value_or(QVariant());
    }

    // Whether the test server has been asked for `path` (with its query).
    static bool ServerSaw(const std::string& path)
    {
        std::ifstream log(*site / "requests.log");
        for (std::string line; std::getline(log, line);)
            if (line == path)
                return true;
        return false;
    }

    // Scripts run in the page in the order they are asked for and answer in that order:
    // once this one has answered, every script asked for before it has too (the view's
    // scroll polls among them).
    void Barrier() { Evaluate(QStringLiteral("true")); }

    int FrameOffsetReads()
    {
        return Evaluate(QStringLiteral("document.querySelector('iframe').contentWindow.offsetReads")).toInt();
    }

    // From now on every address the view's page goes to is kept; the condition answers
    // whether one of them left the web or a window opened.
    std::function<bool()> WatchAddresses()
    {
        visited.clear();
        QObject::connect(Engine(*view)->page(), &QWebEnginePage::urlChanged, container.get(),
                         [this](const QUrl& url) { visited.push_back(url); });
        return [this] {
            for (const QUrl& url : visited)
                if (url.scheme() != QLatin1String("http"))
                    return true;
            return Engine(*view)->url().scheme() != QLatin1String("http") || view->OpenWindowCount() > 0;
        };
    }
    std::string VisitedText() const
    {
        std::string text = "visited:";
        for (const QUrl& url : visited)
            text += " " + url.toString().toStdString();
        return text;
    }

    void DeliverPage(const std::wstring& address)
    {
        const auto packet = BuildServerPacketBody(22, BuildWebPageBody(platform::ToUtf16(address)));
        EXPECT_EQ(DispatchReceivedPacketToWeb("SVR_PKT_TCP", packet.data(), view, static_cast<int>(packet.size())), 1);
    }
    // A web scroll record of the room.
    void DeliverScroll(int x, int y)
    {
        int declared = 0;
        auto body = BuildWebScrollBody(x, y, u"", declared);
        body.resize(static_cast<std::size_t>(declared));
        const auto packet = BuildServerPacketBody(23, body);
        EXPECT_EQ(DispatchReceivedPacketToWeb("SVR_PKT_TCP", packet.data(), view, static_cast<int>(packet.size())), 1);
    }

    std::vector<QUrl> visited;
    static inline std::unique_ptr<TestFolder> site;
    static inline std::unique_ptr<QProcess> server;
    static inline int port = 0;

    TestFolder folder;
    fs::path boardFolder;
    std::vector<std::pair<int, int>> scrolls;
    std::vector<std::pair<std::wstring, std::wstring>> pages;
    std::vector<std::size_t> scrollsWhenAdded;  // the scroll offsets sent when each page was added
    std::unique_ptr<QWidget> container;
    CHtmlURLShare* view = nullptr;
};

}  // namespace

TEST_F(SharedWebView, NavigatesTellsTheHostAndStopsOnlyWhileBusy)
{
    // Shown: the host hears the navigation state once.
    ASSERT_EQ(g_statusCalls.size(), 1u);
    EXPECT_EQ(g_statusCalls[0].back, 0);
    EXPECT_EQ(g_statusCalls[0].forward, 0);

    ASSERT_TRUE(NavigateAndWait(Url("other.html")));
    EXPECT_TRUE(view->GetSilent());
    ASSERT_TRUE(NavigateAndWait(Url("plain.html")));
    EXPECT_TRUE(view->CanGoBack());
    EXPECT_FALSE(view->CanGoForward());
    EXPECT_EQ(view->StatusText(), L"Done");

    EXPECT_EQ(view->WebControlCommand(nullptr, WEBTOOL_BACK), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->CurrentAddress() == Url("other.html"); }, kLoadMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->CanGoForward() == TRUE; }, kLoadMs));
    EXPECT_EQ(view->WebControlCommand(nullptr, WEBTOOL_FORWARD), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->CurrentAddress() == Url("plain.html"); }, kLoadMs));
    EXPECT_EQ(view->WebControlCommand(nullptr, WEBTOOL_REFRESH), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->GetBusy() == TRUE; }, kLoadMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->GetBusy() == FALSE; }, kLoadMs));
    EXPECT_EQ(view->WebControlCommand(nullptr, WEBTOOL_BACK), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->CurrentAddress() == Url("other.html"); }, kLoadMs));

    // Hidden and shown again: the host is told the new state.
    view->hide();
    view->show();
    ASSERT_EQ(g_statusCalls.size(), 2u);
    EXPECT_EQ(g_statusCalls[1].back, 0);
    EXPECT_EQ(g_statusCalls[1].forward, 1);
    EXPECT_EQ(g_statusCalls[1].address, Url("other.html"));

    // Stop while the page has finished loading does nothing.
    EXPECT_EQ(view->WebControlCommand(nullptr, WEBTOOL_STOP), 1);
    EXPECT_FALSE(view->GetBusy());
    EXPECT_EQ(view->CurrentAddress(), Url("other.html"));

    // Stop while a page is loading ends the load; the current address stays.
    std::wstring slow = Url("slow");
    ASSERT_EQ(view->WebControlCommand(slow.data(), WEBTOOL_NAVIGATE), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->GetBusy() == TRUE && ServerSaw("/slow"); }, kLoadMs));
    EXPECT_EQ(view->WebControlCommand(nullptr, WEBTOOL_STOP), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->GetBusy() == FALSE; }, 5000))
        << "the stop did not end the load (the page answers after 20 s)";
    EXPECT_EQ(view->CurrentAddress(), Url("other.html"));

    // Commands outside the set, and the sync command without its argument.
    EXPECT_EQ(view->WebControlCommand(nullptr, 8), 0);
    EXPECT_EQ(view->WebControlCommand(nullptr, 0), 0);
    EXPECT_EQ(view->WebControlCommand(nullptr, WEBTOOL_SYNC), 0);
}

TEST_F(SharedWebView, ReportsAndFollowsTheScrollOfTheFrameAtTheCorner)
{
    ASSERT_TRUE(NavigateAndWait(Url("frame.html")));
    Evaluate(QStringLiteral("document.querySelector('iframe').contentWindow.scrollTo(0, 300); true"));
    // The poll reads the IFRAME's document (the outer page does not scroll).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scrolls.empty() && scrolls.back() == std::make_pair(0, 300); }, kLoadMs));
    // Unchanged offsets are not sent again: three more polls read them.
    const std::size_t reported = scrolls.size();
    const int reads = FrameOffsetReads();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FrameOffsetReads() >= reads + 3; }, kLoadMs));
    Barrier();
    EXPECT_EQ(scrolls.size(), reported);

    // A web scroll record from the room scrolls the same frame.
    DeliverScroll(0, 120);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Evaluate(QStringLiteral("document.querySelector('iframe').contentWindow.scrollY")).toInt() == 120;
        },
        5000));

    // Hidden: no poll. A poll asked for before has answered after the barrier; then,
    // while a timer of the poll's period fires three times, the frame is not read.
    view->hide();
    Barrier();
    const std::size_t hidden = scrolls.size();
    const int readsWhenHidden = FrameOffsetReads();
    Evaluate(QStringLiteral("document.querySelector('iframe').contentWindow.scrollTo(0, 900); true"));
    int ticks = 0;
    QTimer period;
    QObject::connect(&period, &QTimer::timeout, [&] { ++ticks; });
    period.start(static_cast<int>(CHtmlURLShare::kScrollPollMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, kLoadMs));
    Barrier();
    EXPECT_EQ(FrameOffsetReads(), readsWhenHidden);
    EXPECT_EQ(scrolls.size(), hidden);
}

TEST_F(SharedWebView, FollowsWebPageRecordsOfHttpAddressesOnly)
{
    ASSERT_TRUE(NavigateAndWait(Url("other.html")));
    const bool silent = view->GetSilent();

    DeliverPage(Url("plain.html"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->CurrentAddress() == Url("plain.html"); }, kLoadMs));
    EXPECT_EQ(view->GetSilent(), silent);
    ASSERT_EQ(view->ReceivedAddresses().size(), 1);

    // The address already shown, a short one, and addresses of other schemes.
    DeliverPage(Url("plain.html"));
    DeliverPage(L"ab");
    DeliverPage(L"file:///etc/passwd");
    DeliverPage(L"javascript:document.title='x'");
    DeliverPage(L"data:text/html,<b>x</b>");
    EXPECT_EQ(view->ReceivedAddresses().size(), 1);
    EXPECT_EQ(view->CurrentAddress(), Url("plain.html"));
    EXPECT_FALSE(view->GetBusy());
    EXPECT_EQ(view->Browser()->Url().toString().toStdWString(), Url("plain.html"));
    // Records are followed in order: once a later good one has loaded, none of the
    // refused ones went anywhere.
    DeliverPage(Url("links.html"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->CurrentAddress() == Url("links.html"); }, kLoadMs));
    EXPECT_EQ(view->ReceivedAddresses().size(), 2);
    for (const QWebEngineHistoryItem& item : Engine(*view)->history()->items()) {
        const QString scheme = item.url().scheme();
        EXPECT_TRUE(scheme != QStringLiteral("file") && scheme != QStringLiteral("data") &&
                    scheme != QStringLiteral("javascript"))
            << item.url().toString().toStdString();
    }
}

TEST_F(SharedWebView, NewWindowsOpenInTheViewOrOnlyWithTheNewWindowFlag)
{
    // A link that opens a window, clicked while the status bar shows its address, opens
    // in this view.
    ASSERT_TRUE(NavigateAndWait(Url("links.html")));
    QWidget* surface = view->Browser()->Widget()->focusProxy();
    ASSERT_NE(surface, nullptr);
    // The pointer comes from beside the link: a move to where an earlier test left it
    // would be no move at all.
    QTest::mouseMove(surface, QPoint(600, 500));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->StatusText() == L"Done"; }, kLoadMs));
    QTest::mouseMove(surface, QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->StatusText() == Url("other.html"); }, kLoadMs));
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->CurrentAddress() == Url("other.html"); }, kLoadMs));
    EXPECT_EQ(view->OpenWindowCount(), 0);

    // Windows a script opens while the status is idle follow the flag.
    ASSERT_EQ(view->StatusText(), L"Done");
    EXPECT_TRUE(view->NewWindowFlag());

    int off = 0;
    EXPECT_EQ(view->WebControlCommand(&off, WEBTOOL_SYNC), 1);
    EXPECT_FALSE(view->NewWindowFlag());
    Evaluate(QStringLiteral("window.open('other.html?off'); true"));

    // Windows are asked for in order: once the window opened with the flag on has
    // loaded its page, the one asked for before it has been decided.
    int on = 1;
    EXPECT_EQ(view->WebControlCommand(&on, WEBTOOL_SYNC), 1);
    Evaluate(QStringLiteral("window.open('other.html?on'); true"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->OpenWindowCount() >= 1 && ServerSaw("/other.html?on"); }, kLoadMs));
    EXPECT_EQ(view->OpenWindowCount(), 1);
    EXPECT_FALSE(ServerSaw("/other.html?off"));
}

// A page another board opened, with a full-page link to a local file and a window
// asked for at every mouse move: hovering and clicking the link leave the view on the
// web, and no window opens.
TEST_F(SharedWebView, APeersPageOpensNothingLocalAndNoWindowTheUserDidNotAskFor)
{
    DeliverPage(Url("hostile.html"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->CurrentAddress() == Url("hostile.html"); }, kLoadMs));
    EXPECT_TRUE(view->ShowsPeerPage());
    const auto leftTheWeb = WatchAddresses();
    QWidget* surface = view->Browser()->Widget()->focusProxy();
    ASSERT_NE(surface, nullptr);
    for (int x = 100; x <= 300; x += 50)
        QTest::mouseMove(surface, QPoint(x, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Evaluate(QStringLiteral("window.moves")).toInt() > 0; }, kLoadMs));
    EXPECT_EQ(view->StatusText(), L"file:///etc/hostname");
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(300, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Evaluate(QStringLiteral("window.clicks")).toInt() == 1; }, kLoadMs));
    // A navigation the view let through changes its address at once.
    EXPECT_FALSE(QTest::qWaitFor(leftTheWeb, 2000)) << VisitedText();

    // Nor does the host's own command open a local file. (The engine names an address
    // asked for by a command as its own before the navigation is refused, so here the
    // document completed is watched.)
    std::wstring local = L"file:///etc/hostname";
    EXPECT_EQ(view->WebControlCommand(local.data(), WEBTOOL_NAVIGATE), 1);
    EXPECT_FALSE(view->ShowsPeerPage());
    EXPECT_FALSE(QTest::qWaitFor(
        [&] { return view->CurrentAddress() != Url("hostile.html") || view->OpenWindowCount() > 0; }, 2000));
    EXPECT_EQ(Evaluate(QStringLiteral("location.href")).toString().toStdWString(), Url("hostile.html"));
}

// A page the host opened: a click on a link to a local file (in the view or in a window)
// and a window asked for while the pointer rests on such a link keep the view on the web.
TEST_F(SharedWebView, LocalLinksOfTheHostsPageAreNotFollowed)
{
    ASSERT_TRUE(NavigateAndWait(Url("local.html")));
    EXPECT_FALSE(view->ShowsPeerPage());
    const auto leftTheWeb = WatchAddresses();
    QWidget* surface = view->Browser()->Widget()->focusProxy();
    ASSERT_NE(surface, nullptr);
    const QPoint inView(100, 75);
    const QPoint inWindow(100, 275);
    for (const QPoint at : {inView, inWindow}) {
        SCOPED_TRACE(at.y());
        const int clicks = Evaluate(QStringLiteral("window.clicks")).toInt();
        QTest::mouseClick(surface, Qt::LeftButton, {}, at);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return Evaluate(QStringLiteral("window.clicks")).toInt() == clicks + 1; }, kLoadMs));
        EXPECT_FALSE(QTest::qWaitFor(leftTheWeb, 2000)) << VisitedText();
        EXPECT_EQ(Engine(*view)->url().toString().toStdWString(), Url("local.html"));
    }

    // The pointer rests on the local link while the page asks for a window: the view
    // opens the window's own address, not the link's.
    QTest::mouseMove(surface, QPoint(600, 500));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->StatusText() == L"Done"; }, kLoadMs));
    QTest::mouseMove(surface, inView);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->StatusText() == L"file:///etc/hostname"; }, kLoadMs));
    Evaluate(QStringLiteral("window.armed=true"));
    QTest::mouseMove(surface, inView + QPoint(10, 0));
    QTest::qWaitFor([&] { return view->CurrentAddress() == Url("other.html?hover") || leftTheWeb(); }, kLoadMs);
    EXPECT_FALSE(leftTheWeb()) << VisitedText();
    EXPECT_EQ(view->CurrentAddress(), Url("other.html?hover"));
}

// A peer's page that asks for 60 windows as it loads gets none; a page the host opened
// gets windows for a click, each at its own address, at most kMaxOpenWindows at once.
TEST_F(SharedWebView, ScriptedWindowsOfAPeersPageAreRefusedAndClickedOnesCapped)
{
    DeliverPage(Url("popups.html"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->CurrentAddress() == Url("popups.html"); }, kLoadMs));
    EXPECT_EQ(Evaluate(QStringLiteral("window.asked")).toInt(), 60);
    EXPECT_FALSE(QTest::qWaitFor([&] { return view->OpenWindowCount() > 0; }, 1500));

    ASSERT_TRUE(NavigateAndWait(Url("click.html")));
    QWidget* surface = view->Browser()->Widget()->focusProxy();
    ASSERT_NE(surface, nullptr);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->OpenWindowCount() == CHtmlURLShare::kMaxOpenWindows; }, kLoadMs));
    EXPECT_FALSE(QTest::qWaitFor([&] { return view->OpenWindowCount() > CHtmlURLShare::kMaxOpenWindows; }, 1000));
    std::set<std::string> opened;
    const auto windowsLoaded = [&] {
        opened.clear();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<QWebEngineView*>(top); window && window->isVisible())
                opened.insert(window->url().toString().toStdString());
        return opened.size() == static_cast<std::size_t>(CHtmlURLShare::kMaxOpenWindows) &&
               opened.count(platform::ToUtf8(Url("other.html?click0")));
    };
    EXPECT_TRUE(QTest::qWaitFor(windowsLoaded, kLoadMs));
    for (const std::string& address : opened)
        EXPECT_EQ(address.rfind(platform::ToUtf8(Url("other.html?click")), 0), 0u) << address;
}

// A peer's page that asks for boxes in a loop shows none; the same page opened by the
// host shows every one.
TEST_F(SharedWebView, ScriptBoxesOfAPeersPageAreAnsweredWithoutAskingTheUser)
{
    std::vector<platform::ModalRequest::Kind> asked;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        asked.push_back(request.kind);
        return IDOK;
    });
    const auto done = [&] { return Evaluate(QStringLiteral("document.title")).toString() == QLatin1String("done"); };
    DeliverPage(Url("boxes.html"));
    ASSERT_TRUE(QTest::qWaitFor(done, kLoadMs));
    EXPECT_TRUE(asked.empty());

    ASSERT_TRUE(NavigateAndWait(Url("boxes.html?host")));
    ASSERT_TRUE(QTest::qWaitFor(done, kLoadMs));
    EXPECT_EQ(std::count(asked.begin(), asked.end(), platform::ModalRequest::Kind::MessageBox), 21);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), platform::ModalRequest::Kind::Dialog), 1);
}

TEST_F(SharedWebView, CapturesTheWholePageOfAWebAddressOnly)
{
    // The blank start page is no web address: text 1085, caption 1006, stop icon, topmost.
    std::vector<platform::ModalRequest> boxes;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        boxes.push_back(request);
        return IDOK;
    });
    EXPECT_EQ(view->WebControlCommand(nullptr, WEBTOOL_CAPTURE), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, platform::ModalRequest::Kind::MessageBox);
    EXPECT_EQ(boxes[0].text, LangText(1085));
    EXPECT_FALSE(boxes[0].text.empty());
    EXPECT_EQ(boxes[0].caption, LangText(1006));
    EXPECT_EQ(boxes[0].style & (MB_ICONSTOP | MB_TOPMOST), MB_ICONSTOP | MB_TOPMOST);
    EXPECT_TRUE(pages.empty());

    ASSERT_TRUE(NavigateAndWait(Url("plain.html")));
    const QVariantList scroll =
        Evaluate(QStringLiteral("[document.body.scrollWidth, document.body.scrollHeight]")).toList();
    ASSERT_EQ(scroll.size(), 2);
    const QSize expected(scroll[0].toInt() + 200, scroll[1].toInt() + 10);
    EXPECT_GE(expected.width(), 1500);

    EXPECT_EQ(view->WebControlCommand(nullptr, WEBTOOL_CAPTURE), 1);
    // The host shows the board for the new page as soon as the command returns: the
    // page was drawn before, while the view still showed.
    view->hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pages.empty(); }, kLoadMs));
    EXPECT_EQ(boxes.size(), 1u);
    // The page name is the title cut to 127 characters; the file lies in the board folder.
    EXPECT_EQ(pages[0].first, std::wstring(127, L'T'));
    const fs::path file(platform::ToUtf8(pages[0].second));
    EXPECT_EQ(file.parent_path(), boardFolder);
    EXPECT_EQ(file.filename().string().rfind("Web_", 0), 0u);
    EXPECT_EQ(file.extension(), ".jpg");
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(file.string()), "JPEG"));
    EXPECT_EQ(picture.size(), expected);
    // The red block at the top left, white beyond its right edge.
    const QColor inside = picture.pixelColor(50, 50);
    EXPECT_GT(inside.red(), 200);
    EXPECT_LT(inside.green(), 60);
    // The block's right end, beyond the view's width, is in the picture too.
    const QColor farRight = picture.pixelColor(1250, 850);
    EXPECT_GT(farRight.red(), 200);
    EXPECT_LT(farRight.green(), 60);
    const QColor beyond = picture.pixelColor(expected.width() - 50, 50);
    EXPECT_GT(beyond.green(), 200);
    if (const fs::path review = ReviewFolder(); !review.empty())
        fs::copy_file(file, review / "web_capture.jpg", fs::copy_options::overwrite_existing);

    // The browser is back at its size and the body's border style as it was.
    EXPECT_EQ(view->Browser()->Widget()->size(), QSize(804, 604));
    EXPECT_EQ(Evaluate(QStringLiteral("document.body.style.borderStyle")).toString(), QString());
    EXPECT_EQ(Evaluate(QStringLiteral("document.body.getAttribute('scroll')")).toString(), QStringLiteral("auto"));
}

// The body's margins and the margins that collapse through it belong to the page: the
// picture holds the whole page, down to the last block's bottom margin.
TEST_F(SharedWebView, CapturesTheWholeHeightOfAPageWithMargins)
{
    ASSERT_TRUE(NavigateAndWait(Url("margins.html")));
    const QVariantList measured =
        Evaluate(QStringLiteral("[document.body.scrollWidth, document.body.scrollHeight,"
                                " document.getElementById('last').getBoundingClientRect().bottom + window.scrollY]"))
            .toList();
    ASSERT_EQ(measured.size(), 3);
    const int pageHeight = qRound(measured[2].toDouble()) + 50;  // the last block's bottom margin
    ASSERT_EQ(pageHeight, 250);
    EXPECT_LT(measured[1].toInt(), pageHeight) << "the body alone is shorter than the page";

    EXPECT_EQ(view->WebControlCommand(nullptr, WEBTOOL_CAPTURE), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pages.empty(); }, kLoadMs));
    EXPECT_EQ(pages[0].first, L"Margins");
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(platform::ToUtf8(pages[0].second)), "JPEG"));
    EXPECT_EQ(picture.size(), QSize(measured[0].toInt() + 200, pageHeight + 10));
    // Red from 40 to 140, blue from 140 to 200, white below it to the end.
    const auto colourAt = [&](int y) { return picture.pixelColor(100, y); };
    EXPECT_GT(colourAt(90).red(), 200);
    EXPECT_LT(colourAt(90).blue(), 60);
    EXPECT_GT(colourAt(190).blue(), 200);
    EXPECT_LT(colourAt(190).red(), 60);
    EXPECT_GT(colourAt(picture.height() - 3).red(), 200);
    EXPECT_GT(colourAt(picture.height() - 3).blue(), 200);
}

// A page many screens tall is captured whole, its last lines included, also while every
// core of the machine is kept busy. The capture's scrolling is not the person's: no scroll
// offset goes to the room between the command and the page being added (the person's
// own scroll just before it is sent, the control), and an offset the room sends while
// the capture is pieces down the page is where the page stands once the capture is done.
TEST_F(SharedWebView, CapturesEveryPartOfATallPageAlsoOnABusyMachine)
{
    ASSERT_TRUE(NavigateAndWait(Url("tall.html")));
    const int pageHeight = Evaluate(QStringLiteral("document.documentElement.scrollHeight")).toInt();
    ASSERT_GT(pageHeight, 11000);
    const int pieceHeight = view->Browser()->Widget()->height();
    // The red lines' band of the capture: far more red than the red of JPEG's edges.
    const auto redLinesShown = [](const QImage& picture, int from) {
        int red = 0;
        for (int y = from; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); x += 2) {
                const QColor c = picture.pixelColor(x, y);
                red += c.red() > 170 && c.green() < 90 && c.blue() < 90;
            }
        return red;
    };
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "every core busy" : "idle");
        const int personY = busy ? 700 : 500;
        const int roomY = busy ? 2600 : 1300;
        // The person scrolls; the poll sends it, and a read asked for before the barrier
        // has answered after it.
        Evaluate(QStringLiteral("window.scrollTo(0, %1); true").arg(personY));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !scrolls.empty() && scrolls.back() == std::make_pair(0, personY); }, kLoadMs));
        Barrier();
        // The room's offset comes once the capture has scrolled three pieces down.
        bool roomSent = false;
        QObject watch;
        QObject::connect(Engine(*view)->page(), &QWebEnginePage::scrollPositionChanged, &watch,
                         [&](const QPointF& at) {
                             if (roomSent || !view->IsCapturing() || at.y() < 3 * pieceHeight)
                                 return;
                             roomSent = true;
                             DeliverScroll(0, roomY);
                         });
        std::atomic<bool> spin{busy};
        std::vector<std::thread> cores;
        for (unsigned i = 0; busy && i < std::max(2u, std::thread::hardware_concurrency()); ++i)
            cores.emplace_back([&spin] {
                while (spin.load(std::memory_order_relaxed)) {
                }
            });
        pages.clear();
        scrollsWhenAdded.clear();
        const std::size_t scrollsBefore = scrolls.size();
        EXPECT_EQ(view->WebControlCommand(nullptr, WEBTOOL_CAPTURE), 1);
        const bool captured = QTest::qWaitFor([&] { return !pages.empty(); }, 60000);
        spin = false;
        for (std::thread& core : cores)
            core.join();
        ASSERT_TRUE(captured);
        ASSERT_TRUE(roomSent) << "the capture never scrolled three pieces down";
        EXPECT_EQ(scrollsWhenAdded[0], scrollsBefore) << "the capture's offsets went to the room";
        // The page is back where the room put it: the offset kept during the capture is
        // applied after the person's was put back.
        Barrier();
        EXPECT_EQ(Evaluate(QStringLiteral("Math.round(window.scrollY)")).toInt(), roomY);
        QImage picture;
        ASSERT_TRUE(picture.load(QString::fromStdString(platform::ToUtf8(pages[0].second)), "JPEG"));
        // The page's scroll bar is left out of the picture, so its lines are a little
        // longer and fewer than the view shows them.
        EXPECT_GT(picture.height(), 11000);
        // The ten red lines lie in the last 700 pixels; every stretch of the page above
        // them holds black text.
        EXPECT_GT(redLinesShown(picture, picture.height() - 700), 2000);
        for (int top = 0; top + 700 < picture.height() - 700; top += 700) {
            int dark = 0;
            for (int y = top; y < top + 700; ++y)
                for (int x = 0; x < 600; x += 2)
                    dark += qGray(picture.pixel(x, y)) < 100;
            EXPECT_GT(dark, 1000) << "the capture is blank from " << top << " to " << top + 700;
        }
        if (const fs::path review = ReviewFolder(); !review.empty())
            fs::copy_file(platform::ToUtf8(pages[0].second), review / (busy ? "web_tall_busy.jpg" : "web_tall.jpg"),
                          fs::copy_options::overwrite_existing);
    }
    EXPECT_EQ(view->Browser()->Widget()->size(), QSize(804, 604));
}

// A page longer than a JPEG picture may be is captured down to the longest one the
// encoder writes: a readable picture of that height, drawn to its last rows.
TEST_F(SharedWebView, APageTallerThanAJpegHoldsIsCapturedDownToTheLongestJpeg)
{
    // Tall pieces, fewer of them: the view as tall as the screen allows.
    container->resize(500, 2400);
    view->setGeometry(0, 0, 500, 2400);
    ASSERT_TRUE(NavigateAndWait(Url("longest.html")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Evaluate(QStringLiteral("window.innerHeight")).toInt() >= 2400; }, kLoadMs));
    ASSERT_GE(Evaluate(QStringLiteral("document.documentElement.scrollHeight")).toInt(), 70000);
    std::vector<platform::ModalRequest> boxes;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        boxes.push_back(request);
        return IDOK;
    });

    EXPECT_EQ(view->WebControlCommand(nullptr, WEBTOOL_CAPTURE), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pages.empty() && !boxes.empty(); }, 60000));
    QImageReader reader(QString::fromStdString(platform::ToUtf8(pages[0].second)), "JPEG");
    const QSize size = reader.size();
    EXPECT_EQ(size.height(), CHtmlURLShare::kMaxCaptureSide);
    ASSERT_TRUE(size.isValid()) << "the picture cannot be read";
    // The person is told that the board holds only the page's top.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(std::to_wstring(CHtmlURLShare::kMaxCaptureSide) + L" pixels"), std::wstring::npos)
        << platform::ToUtf8(boxes[0].text);
    // Read at a quarter of its size: bands of 500 px, red then blue, from the top down.
    constexpr int kScale = 4;
    reader.setScaledSize(size / kScale);
    QImage picture;
    ASSERT_TRUE(reader.read(&picture)) << reader.errorString().toStdString();
    for (const int y : {250, 750, 32250, 32750, 64250, 64750, 65250, CHtmlURLShare::kMaxCaptureSide - 20}) {
        const QColor c = picture.pixelColor(100 / kScale, y / kScale);
        const bool red = y % 1000 < 500;
        EXPECT_GT(red ? c.red() : c.blue(), 180) << "at " << y << ": " << c.name().toStdString();
        EXPECT_LT(red ? c.blue() : c.red(), 80) << "at " << y << ": " << c.name().toStdString();
    }
}

namespace {

// The most memory this process has held at once, in KiB, since PeakMemoryReset.
long PeakMemoryKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}
void PeakMemoryReset() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace

// A page of 20,000 x 20,000 pixels is captured down to what a capture may hold, from its
// top, within that memory, and the person is told that the board holds only its top.
TEST_F(SharedWebView, APageLargerThanACaptureMayHoldIsCutToItsTopAndSaysSo)
{
    container->resize(1600, 1200);
    view->setGeometry(0, 0, 1600, 1200);
    ASSERT_TRUE(NavigateAndWait(Url("huge.html")));
    const QVariantList scroll =
        Evaluate(QStringLiteral("[document.body.scrollWidth, document.documentElement.scrollHeight]")).toList();
    ASSERT_EQ(scroll.size(), 2);
    ASSERT_GE(scroll[1].toInt(), 20000);
    std::vector<platform::ModalRequest> boxes;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        boxes.push_back(request);
        return IDOK;
    });
    PeakMemoryReset();
    const long before = PeakMemoryKb();
    ASSERT_GT(before, 0);
    EXPECT_EQ(view->WebControlCommand(nullptr, WEBTOOL_CAPTURE), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pages.empty() && !boxes.empty(); }, 120000));
    const long grownMb = (PeakMemoryKb() - before) / 1024;
    // The whole page would take 1.6 GB; the picture the capture may make takes 256 MB.
    EXPECT_LT(grownMb, 800) << "the capture took " << grownMb << " MB";

    QImageReader reader(QString::fromStdString(platform::ToUtf8(pages[0].second)), "JPEG");
    const QSize size = reader.size();
    ASSERT_TRUE(size.isValid()) << "the picture cannot be read";
    EXPECT_EQ(size.width(), scroll[0].toInt() + 200);
    EXPECT_LE(static_cast<qint64>(size.width()) * size.height(), CHtmlURLShare::kMaxCapturePixels);
    EXPECT_GT(static_cast<qint64>(size.width()) * (size.height() + 1), CHtmlURLShare::kMaxCapturePixels);
    ASSERT_EQ(boxes.size(), 1u);
    // The page's own size, and the part of it the board holds: its whole width, its top.
    EXPECT_EQ(boxes[0].text, platform::FormatW(LangText(1984).c_str(), scroll[0].toInt(), scroll[1].toInt(),
                                               scroll[0].toInt(), size.height()));
    EXPECT_EQ(boxes[0].caption, LangText(1006));
    // The top of the page, drawn to the picture's last rows: bands of 500 px, red then blue.
    constexpr int kScale = 4;
    reader.setScaledSize(size / kScale);
    QImage picture;
    ASSERT_TRUE(reader.read(&picture)) << reader.errorString().toStdString();
    for (const int y : {250, 750, 1250, size.height() - 20}) {
        const QColor c = picture.pixelColor(100 / kScale, y / kScale);
        const bool red = y % 1000 < 500;
        EXPECT_GT(red ? c.red() : c.blue(), 180) << "at " << y << ": " << c.name().toStdString();
        EXPECT_LT(red ? c.blue() : c.red(), 80) << "at " << y << ": " << c.name().toStdString();
    }
}

// A page wider than a capture may be is captured from its left, and one wider and taller
// than that from its top-left: the words name the page's own size (without the capture's
// margins) and the part of it the board holds, by the sides cut.
TEST_F(SharedWebView, EverySideACaptureCutsIsSaidWithThePagesOwnSize)
{
    container->resize(1600, 1200);
    view->setGeometry(0, 0, 1600, 1200);
    const struct {
        const char* page;
        QSize size;
        UINT text;
        QSize shown;
    } cases[] = {
        {"wide.html", {70000, 600}, 1990, {CHtmlURLShare::kMaxCaptureSide, 600}},
        {"widehuge.html", {70000, 20000}, 1991,
         {CHtmlURLShare::kMaxCaptureSide,
          static_cast<int>(CHtmlURLShare::kMaxCapturePixels / CHtmlURLShare::kMaxCaptureSide)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_TRUE(NavigateAndWait(Url(c.page)));
        ASSERT_EQ(Evaluate(QStringLiteral("document.body.scrollWidth")).toInt(), c.size.width());
        std::vector<platform::ModalRequest> boxes;
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            boxes.push_back(request);
            return IDOK;
        });
        pages.clear();
        EXPECT_EQ(view->WebControlCommand(nullptr, WEBTOOL_CAPTURE), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pages.empty() && !boxes.empty(); }, 120000));
        QImageReader reader(QString::fromStdString(platform::ToUtf8(pages[0].second)), "JPEG");
        const QSize size = reader.size();
        ASSERT_TRUE(size.isValid()) << "the picture cannot be read";
        // The picture holds the shown part and, below a page it holds whole, the margin.
        EXPECT_EQ(size.width(), c.shown.width());
        EXPECT_EQ(size.height(), c.shown.height() < c.size.height() ? c.shown.height() : c.size.height() + 10);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, platform::FormatW(LangText(c.text).c_str(), c.size.width(), c.size.height(),
                                                   c.shown.width(), c.shown.height()));
        EXPECT_FALSE(boxes[0].text.empty());
        EXPECT_EQ(boxes[0].caption, LangText(1006));
        // The page's left, drawn to the picture's last columns: bands of 500 px, red then blue.
        constexpr int kScale = 4;
        reader.setScaledSize(size / kScale);
        QImage picture;
        ASSERT_TRUE(reader.read(&picture)) << reader.errorString().toStdString();
        for (const int x : {250, 750, 32250, 32750, 64250, 64750, 65250, CHtmlURLShare::kMaxCaptureSide - 20}) {
            const QColor colour = picture.pixelColor(x / kScale, 300 / kScale);
            const bool red = x % 1000 < 500;
            EXPECT_GT(red ? colour.red() : colour.blue(), 180) << "at " << x << ": " << colour.name().toStdString();
            EXPECT_LT(red ? colour.blue() : colour.red(), 80) << "at " << x << ": " << colour.name().toStdString();
        }
    }
}

// A page whose script gives a size that no picture can have (2,147,483,647 pixels each
// way, past the capture's margins; a number past any whole number of pixels; no number)
// is captured as the fixed box, and the person is told so, with the size the page gave
// where it gave one.
TEST_F(SharedWebView, APageOfASizeNoPictureHasIsCapturedAsTheFixedBoxAndSaysSo)
{
    const struct {
        const char* query;
        const wchar_t* said;  // the size as the words give it; none for no size
    } cases[] = {
        {"2147483647", L"2147483647"},
        {"1000000000000", L"1000000000000"},
        {"1e300", nullptr},
        {"nan", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        ASSERT_TRUE(NavigateAndWait(Url((std::string("endless.html?") + c.query).c_str())));
        std::vector<platform::ModalRequest> boxes;
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            boxes.push_back(request);
            return IDOK;
        });
        pages.clear();
        EXPECT_EQ(view->WebControlCommand(nullptr, WEBTOOL_CAPTURE), 1);
        // The words come as the page is added.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pages.empty(); }, kLoadMs));
        QImage picture;
        ASSERT_TRUE(picture.load(QString::fromStdString(platform::ToUtf8(pages[0].second)), "JPEG"));
        EXPECT_EQ(picture.size(), QSize(CHtmlURLShare::kFixedBoxWidth, CHtmlURLShare::kFixedBoxHeight));
        EXPECT_GT(picture.pixelColor(50, 50).red(), 200);
        EXPECT_LT(picture.pixelColor(50, 50).green(), 60);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  c.said ? platform::FormatW(LangText(1992).c_str(), c.said, c.said, CHtmlURLShare::kFixedBoxWidth,
                                             CHtmlURLShare::kFixedBoxHeight)
                         : platform::FormatW(LangText(1993).c_str(), CHtmlURLShare::kFixedBoxWidth,
                                             CHtmlURLShare::kFixedBoxHeight));
        EXPECT_FALSE(boxes[0].text.empty());
        EXPECT_EQ(boxes[0].caption, LangText(1006));
        EXPECT_FALSE(view->IsCapturing());
    }
}

// A capture whose page cannot be drawn (the view is hidden as it starts) adds no page
// and tells the person so.
TEST_F(SharedWebView, ACaptureThatCannotDrawThePageSaysSoAndAddsNothing)
{
    ASSERT_TRUE(NavigateAndWait(Url("plain.html")));
    std::vector<platform::ModalRequest> boxes;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        boxes.push_back(request);
        return IDOK;
    });
    QTimer::singleShot(0, container.get(), [this] { view->hide(); });
    EXPECT_EQ(view->WebControlCommand(nullptr, WEBTOOL_CAPTURE), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.empty(); }, 30000));
    EXPECT_EQ(boxes[0].text, LangText(1088));
    EXPECT_FALSE(boxes[0].text.empty());
    EXPECT_EQ(boxes[0].caption, LangText(1006));
    EXPECT_FALSE(view->IsCapturing());
    EXPECT_TRUE(pages.empty());
    EXPECT_FALSE(fs::exists(boardFolder) && !fs::is_empty(boardFolder)) << "a picture was saved";
}
