// Web records 22 and 23: their byte layouts, the outgoing hook, the receive entries,
// and the address and new-window rules of the shared web view. No browser here: the
// records are delivered to a plain window that keeps what it receives.
#include <gtest/gtest.h>

#include <QWidget>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/ui/Window.h"
#include "slatehall/contents/web/WebAddressRules.h"
#include "slatehall/contents/web/WebBoardLink.h"
#include "slatehall/contents/web/WebRecordParking.h"
#include "slatehall/contents/web/WebRecords.h"
#include "slatehall/engine/model/DrawData.h"

using namespace webshare;

namespace {

struct Received {
    int type;
    std::wstring targetOwner;
    std::wstring text2;
    RECT rect;
};

// A typed web record in the fields the tests compare; any other record has type 0.
Received Of(const TypedRecord& record)
{
    if (const auto* page = std::get_if<WebPageRecord>(&record))
        return {kDrawWebPage, page->address, L"", RECT{0, 0, 0, 0}};
    if (const auto* scroll = std::get_if<WebScrollRecord>(&record))
        return {kDrawWebScroll, L"", scroll->text, RECT{scroll->x, scroll->y, scroll->x, scroll->y}};
    return {0, L"", L"", RECT{0, 0, 0, 0}};
}

class RecordWindow : public QWidget, public platform::MessageWindow {
public:
    RecordWindow() : MessageWindow(this) {}
    std::vector<Received> records;

protected:
    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override
    {
        if (message != WM_TYPEDRECORD)
            return 0;
        records.push_back(Of(*reinterpret_cast<const TypedRecord*>(lParam)));
        return 1;
    }
};

struct Sent {
    int type;
    std::vector<BYTE> body;
};

// A board whose packet registry has the web prototypes and whose hook keeps every body.
class WebRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        WebBoardLink link;
        link.hasPacketPrototype = [this](int) { return prototypes; };
        link.postLocalPacket = [this](int type, const BYTE* body, int size) {
            sent.push_back({type, std::vector<BYTE>(body, body + size)});
            return size > 0;
        };
        link.bigPacket = [this] { return std::span<const BYTE>(big); };
        SetWebBoardLink(link);
    }
    void TearDown() override { SetWebBoardLink({}); }

    bool prototypes = true;
    std::vector<Sent> sent;
    std::vector<BYTE> big;
    RecordWindow window;
};

std::int32_t Int32At(const std::vector<BYTE>& bytes, std::size_t at)
{
    std::int32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = static_cast<std::int32_t>((static_cast<std::uint32_t>(value) << 8) | bytes[at + i]);
    return value;
}

}  // namespace

TEST_F(WebRecords, ScrollRecordGoesToTheHookWithItsDeclaredSize)
{
    EXPECT_TRUE(PostWebScrollPacket(-5, 300));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 23);
    // x, y and the NUL of an empty text: 2 x 0 + 9 bytes.
    ASSERT_EQ(sent[0].body.size(), 9u);
    EXPECT_EQ(Int32At(sent[0].body, 0), -5);
    EXPECT_EQ(Int32At(sent[0].body, 4), 300);
    EXPECT_EQ(sent[0].body[0], 0xFB);  // little-endian
    EXPECT_EQ(sent[0].body[8], 0);

    int declared = 0;
    const std::vector<BYTE> withText = BuildWebScrollBody(1, 2, u"ab", declared);
    EXPECT_EQ(withText.size(), 568u);
    EXPECT_EQ(declared, 13);
    EXPECT_EQ(withText[8], 'a');
    EXPECT_EQ(withText[10], 'b');
    EXPECT_EQ(withText[12], 0);
    // A text longer than the buffer is cut and stays NUL-terminated inside it.
    const std::vector<BYTE> longText = BuildWebScrollBody(1, 2, std::u16string(400, u'x'), declared);
    EXPECT_EQ(longText.size(), 568u);
    EXPECT_EQ(longText[566], 0);
    EXPECT_EQ(longText[567], 0);

    SetWebBoardLink({});
    EXPECT_FALSE(PostWebScrollPacket(1, 1));  // no hook: nothing posted
}

TEST_F(WebRecords, ServerPacketsOfTheWebTypesReachTheView)
{
    const HWND to = window.GetSafeHwnd();
    const auto page = BuildServerPacketBody(22, BuildWebPageBody(u"http://127.0.0.1/a.html"));
    EXPECT_EQ(ReceivedServerPacketTo(to, static_cast<int>(page.size()), page.data()), 1);
    int declared = 0;
    auto scroll = BuildWebScrollBody(12, 340, u"t", declared);
    const auto scrollPacket = BuildServerPacketBody(23, scroll);
    EXPECT_EQ(ReceivedServerPacketTo(to, static_cast<int>(scrollPacket.size()), scrollPacket.data()), 1);
    ASSERT_EQ(window.records.size(), 2u);
    EXPECT_EQ(window.records[0].type, 22);
    EXPECT_EQ(window.records[0].targetOwner, L"http://127.0.0.1/a.html");
    EXPECT_EQ(window.records[0].rect.left, 0);
    EXPECT_EQ(window.records[1].type, 23);
    EXPECT_EQ(window.records[1].text2, L"t");
    EXPECT_EQ(window.records[1].rect.left, 12);
    EXPECT_EQ(window.records[1].rect.top, 340);
    EXPECT_EQ(window.records[1].rect.right, 12);
    EXPECT_EQ(window.records[1].rect.bottom, 340);

    // Leading separators before the type are skipped.
    std::vector<BYTE> led = {1, 0, 1, 0};
    led.insert(led.end(), page.begin(), page.end());
    EXPECT_EQ(ReceivedServerPacketTo(to, static_cast<int>(led.size()), led.data()), 1);
    EXPECT_EQ(window.records.size(), 3u);

    // Size 0 stands for the container's big-packet buffer.
    big = BuildServerPacketBody(22, BuildWebPageBody(std::u16string(600, u'a')));
    EXPECT_EQ(ReceivedServerPacketTo(to, 0, nullptr), 1);
    ASSERT_EQ(window.records.size(), 4u);
    EXPECT_EQ(window.records[3].targetOwner.size(), 600u);
}

TEST_F(WebRecords, OtherPacketsAreDeclined)
{
    const HWND to = window.GetSafeHwnd();
    struct Case {
        const char* what;
        std::vector<BYTE> body;
    };
    const std::vector<BYTE> pageBody = BuildWebPageBody(u"http://x.example/");
    std::vector<BYTE> noType = {1, 0, 1, 0};
    std::vector<BYTE> letters = BuildServerPacketBody(0, pageBody);
    letters[0] = 'x';
    const std::vector<Case> cases = {
        {"a drawing type", BuildServerPacketBody(11, pageBody)},
        {"type 220", BuildServerPacketBody(220, pageBody)},
        {"no type field", noType},
        {"a type that is not a number", letters},
        {"a scroll body without its offsets", BuildServerPacketBody(23, {1, 0, 0, 0})},
    };
    for (const Case& c : cases)
        ReceivedServerPacketTo(to, static_cast<int>(c.body.size()), c.body.data());
    EXPECT_TRUE(window.records.empty());
    EXPECT_EQ(ReceivedServerPacketTo(to, -1, pageBody.data()), 0);

    // Without registered web prototypes nothing is taken.
    prototypes = false;
    const auto page = BuildServerPacketBody(22, pageBody);
    EXPECT_EQ(ReceivedServerPacketTo(to, static_cast<int>(page.size()), page.data()), 0);
    EXPECT_TRUE(window.records.empty());
}

TEST_F(WebRecords, ReceivePathRoutesByTag)
{
    const HWND to = window.GetSafeHwnd();
    const auto server = BuildServerPacketBody(22, BuildWebPageBody(u"https://one.example/"));
    EXPECT_EQ(DispatchReceivedPacketTo("svr_pkt_tcp", server.data(), to, static_cast<int>(server.size())), 1);

    int declared = 0;
    auto scroll = BuildWebScrollBody(7, 8, u"", declared);
    scroll.resize(static_cast<std::size_t>(declared));
    const auto local = BuildLocalRecord(23, 2, scroll);
    ASSERT_EQ(local.size(), 832u);
    EXPECT_EQ(DispatchReceivedPacketTo("LOCAL", local.data(), to, 0), 1);
    // A local drawing record and a record without a type are not the view's.
    EXPECT_EQ(DispatchReceivedPacketTo("LOCAL", BuildLocalRecord(11, 0, scroll).data(), to, 0), 0);
    EXPECT_EQ(DispatchReceivedPacketTo("LOCAL", BuildLocalRecord(0, 0, scroll).data(), to, 0), 0);
    // A local record whose size field claims more than its body holds reads no further.
    auto oversized = BuildLocalRecord(22, 0, BuildWebPageBody(u"http://two.example/"));
    oversized[260] = 0xFF;
    oversized[261] = 0xFF;
    EXPECT_EQ(DispatchReceivedPacketTo("LOCAL", oversized.data(), to, 0), 1);

    ASSERT_EQ(window.records.size(), 3u);
    EXPECT_EQ(window.records[0].targetOwner, L"https://one.example/");
    EXPECT_EQ(window.records[1].type, 23);
    EXPECT_EQ(window.records[1].rect.top, 8);
    EXPECT_EQ(window.records[2].targetOwner, L"http://two.example/");

    EXPECT_EQ(DispatchReceivedPacketTo(nullptr, server.data(), to, 10), 0);
    EXPECT_EQ(DispatchReceivedPacketToWeb("SVR_PKT_TCP", server.data(), nullptr,
                                          static_cast<int>(server.size())),
              1);  // taken, with no view to show it
}

TEST(WebAddressRules, CaptureAndSharedAddresses)
{
    struct Case {
        const wchar_t* address;
        BOOL capture;  // http at the start, six characters or more
        bool shared;   // opened from a record another board sent
    };
    const Case cases[] = {
        {L"http://127.0.0.1:8080/a.html", TRUE, true},
        {L"https://example.org/", TRUE, true},
        {L"HTTPS://EXAMPLE.ORG/", TRUE, true},
        {L"https:", TRUE, false},
        {L"http:", FALSE, false},
        {L"httpx://example.org/", TRUE, false},
        {L"about:blank", FALSE, false},
        {L"", FALSE, false},
        {L"file:///etc/passwd", FALSE, false},
        {L"javascript:alert(1)", FALSE, false},
        {L"ftp://example.org/f.txt", FALSE, false},
        {L"data:text/html,<b>x</b>", FALSE, false},
        {L"www.example.org", FALSE, false},
        {L"http:///nohost", TRUE, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsCaptureAddress(c.address), c.capture) << std::string(c.address, c.address + wcslen(c.address));
        EXPECT_EQ(IsShareableWebAddress(c.address), c.shared) << std::string(c.address, c.address + wcslen(c.address));
    }
}

TEST(WebAddressRules, NewWindowByStatusText)
{
    struct Case {
        const wchar_t* status;
        BOOL flag;
        NewWindowAction action;
    };
    const Case cases[] = {
        {L"", FALSE, NewWindowAction::Allow},
        {L"Done", FALSE, NewWindowAction::Cancel},
        {L"Done", TRUE, NewWindowAction::Allow},
        {L"완료", FALSE, NewWindowAction::Cancel},
        {L"Waiting for http://x/", FALSE, NewWindowAction::Cancel},
        {L"http://x/ 기다리는 중...", TRUE, NewWindowAction::Allow},
        {L"http://127.0.0.1/next.html", TRUE, NewWindowAction::NavigateInView},
        {L"http://127.0.0.1/next.html", FALSE, NewWindowAction::NavigateInView},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideNewWindow(c.status, c.flag), c.action) << c.flag;
}

namespace {

// The shared web view's port as the receive path sees it, keeping what it is handed.
class RecordingPort : public IPacketWebView {
public:
    void PostRecord(CanvasRecord record) override
    {
        records.push_back(Of(record.typed));
    }
    std::vector<Received> records;
};

CanvasRecord Record(int type, const std::wstring& address, int y = 0)
{
    CanvasRecord record;
    if (type == kDrawWebPage)
        record.typed = WebPageRecord{address};
    else
        record.typed = WebScrollRecord{0, y, L""};
    return record;
}

}  // namespace

// Before the view exists only what it would still act on is kept: the last page it
// would follow and the last scroll after it. Once attached, they arrive first and in
// that order, and later records go straight on.
TEST(WebRecordParking, KeepsTheLastPageAndItsScrollUntilTheViewExists)
{
    CWebRecordParking parking;
    const std::vector<CanvasRecord> before = {
        Record(kDrawWebScroll, L"", 10),          Record(kDrawWebPage, L"http://a.test/one"),
        Record(kDrawWebScroll, L"", 20),          Record(kDrawWebPage, L"http://a.test/two"),
        Record(kDrawWebScroll, L"", 30),          Record(kDrawWebScroll, L"", 40),
        Record(kDrawWebPage, L"file:///etc/hosts"), Record(kDrawWebPage, L"ab"),
    };
    for (const CanvasRecord& record : before)
        parking.PostRecord(record);
    for (int i = 0; i < 100000; ++i)  // a flood keeps nothing more
        parking.PostRecord(Record(kDrawWebScroll, L"", i));
    parking.PostRecord(Record(kDrawWebScroll, L"", 40));

    auto port = std::make_shared<RecordingPort>();
    parking.Attach(port);
    ASSERT_EQ(port->records.size(), 2u);
    EXPECT_EQ(port->records[0].type, kDrawWebPage);
    EXPECT_EQ(port->records[0].targetOwner, L"http://a.test/two");
    EXPECT_EQ(port->records[1].type, kDrawWebScroll);
    EXPECT_EQ(port->records[1].rect.top, 40);

    parking.PostRecord(Record(kDrawWebPage, L"file:///etc/hosts"));
    ASSERT_EQ(port->records.size(), 3u);
    EXPECT_EQ(port->records[2].targetOwner, L"file:///etc/hosts") << "the view applies its own rules";
}
