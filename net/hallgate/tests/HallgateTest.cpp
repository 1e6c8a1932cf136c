// The classroom session against the classroom test server on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/hallgate/Hallgate.h"
#include "common/PktParser.h"
#include "platform/SessionTimings.h"
#include "platform/TextCodec.h"
#include "testing/ClassroomServer.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The session's waits, shortened so that the tests do not sit through real idle
// times; each test states its expectations in terms of these values.
platform::SessionTimings ShortTimings()
{
    platform::SessionTimings t;
    t.sessionIdWaitMs = 600;
    t.keepAliveStartMs = 400;
    t.keepAliveCheckMs = 50;
    t.keepAliveIdleMs = 400;
    t.keepAliveReplyMs = 500;
    // The pause after "DCON" keeps its ceiling: it ends once the goodbye is written, and
    // a short ceiling would let a busy machine close the link before the goodbye is out.
    t.reconnectPauseMs = 20;
    return t;
}
const platform::SessionTimings kTimings = ShortTimings();

class ShortTimingsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { platform::SetSessionTimings(kTimings); }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ShortTimingsEnvironment);

struct Notice {
    WORD command;
    WORD sub;
    std::wstring text;
    int chars;
};

std::mutex g_noticesMutex;
std::vector<Notice> g_notices;

void RecordNotice(WORD command, WORD sub, const wchar_t* text, int chars)
{
    std::lock_guard lock(g_noticesMutex);
    g_notices.push_back({command, sub, text ? text : L"(null)", chars});
}

std::vector<Notice> Notices()
{
    std::lock_guard lock(g_noticesMutex);
    return g_notices;
}

bool Noticed(WORD command)
{
    for (const Notice& n : Notices())
        if (n.command == command)
            return true;
    return false;
}

struct Result {
    int ok = -1;
    WORD command = 1234;
    WORD sub = 1234;
    std::vector<wchar_t> text = std::vector<wchar_t>(PKT_TEXT_LEN + 1, L'#');
    int chars = -1;
    std::wstring Text() const { return std::wstring(text.data()); }
};

Result Send(WORD command, const wchar_t* text, int wait = 1, int timeoutMs = 3000)
{
    Result r;
    r.ok = QUOServer_SendPacket(command, CMD_SUB_REQUEST, text, 0, r.command, r.sub, r.text.data(), r.chars, wait,
                                timeoutMs);
    return r;
}

class HallgateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server may still be reading the last test's connection, up to its goodbye:
        // counted after the counts are cleared, that goodbye would be this test's.
        ASSERT_TRUE(ClassroomServer::WaitFor([&] { return server.Clients() == 0; }, 30s));
        server.Clear();
        {
            std::lock_guard lock(g_noticesMutex);
            g_notices.clear();
        }
        Hallgate_SetCallbackFunc(reinterpret_cast<void*>(&RecordNotice));
    }
    void TearDown() override
    {
        Hallgate_DisconnectFromServer();
        Hallgate_SetUseAutoReconnect(0);
        platform::SetSessionTimings(kTimings);
    }
    bool Connect()
    {
        const unsigned port = server.Port();
        return Hallgate_ConnectToServer(L"127.0.0.1", port) == 1;
    }

    ClassroomServer& server = ClassroomServer::Shared();
};

}  // namespace

TEST_F(HallgateTest, RequestAndReply)
{
    ASSERT_TRUE(Connect());
    EXPECT_EQ(Hallgate_IsConnected(), 1);

    // A null text goes out as a packet with no text.
    const Result keepAlive = Send(CMD_KEEP_ALIVE, nullptr);
    EXPECT_EQ(keepAlive.ok, 1);
    EXPECT_EQ(keepAlive.command, CMD_KEEP_ALIVE);
    EXPECT_EQ(keepAlive.sub, CMD_SUB_SUCCESS);
    EXPECT_EQ(keepAlive.chars, 0);
    EXPECT_EQ(keepAlive.Text(), L"");
    EXPECT_EQ(server.Count("97"), 1);
    EXPECT_EQ(server.Last("97"), "");

    // Text travels as UTF-8 both ways.
    server.Reply("620", 2, "김선영\x01" "Grace\x02");
    const Result query = Send(CMD_SQL_QUERY, L"select 이름\x01" L"2\x02");
    EXPECT_EQ(query.ok, 1);
    EXPECT_EQ(query.command, CMD_SQL_QUERY);
    EXPECT_EQ(query.Text(), L"김선영\x01Grace\x02");
    EXPECT_EQ(query.chars, 10);
    EXPECT_EQ(server.Last("620"), "select 이름\x01" "2\x02");
}

TEST_F(HallgateTest, ReplyOfAnotherCommandDoesNotEndTheWait)
{
    ASSERT_TRUE(Connect());
    server.SendBefore("177", 178, 2, "not yours");
    server.SendBefore("177", CMD_SERVER_TIME + 443, 2, "nor this");
    server.Delay("177", 300);
    const Result r = Send(CMD_SERVER_TIME, L"");
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.command, CMD_SERVER_TIME);
    CPktParser fields(PKT_FIELD_SEP, PKT_RECORD_SEP);
    fields.Parse(r.text.data(), r.chars);
    EXPECT_EQ(fields.m_tokens.size(), 6u) << platform::ToUtf8(r.Text());
}

TEST_F(HallgateTest, NotificationNeverCompletesARequest)
{
    ASSERT_TRUE(Connect());
    // The server answers command 85 with command 85: a notification, handed to the
    // callback and never taken as the reply the request waits for.
    server.SendBefore("85", 85, 2, "공지");
    const auto start = Clock::now();
    const Result r = Send(85, L"", 1, 800);
    EXPECT_EQ(r.ok, 0);
    EXPECT_GE(Clock::now() - start, 790ms);
    EXPECT_EQ(r.command, 1234);
    EXPECT_EQ(r.sub, 1234);
    EXPECT_EQ(r.chars, -1);
    EXPECT_EQ(r.text[0], L'#');
    ASSERT_TRUE(ClassroomServer::WaitFor([] { return Notices().size() >= 2; }, 2s));
    const auto notices = Notices();
    EXPECT_EQ(notices[0].command, 85);
    EXPECT_EQ(notices[0].text, L"공지");
    EXPECT_EQ(notices[0].chars, 2);
}

TEST_F(HallgateTest, NotificationTexts)
{
    ASSERT_TRUE(Connect());
    const std::string longest(38398, 'a');
    const std::string tooLong(38399, 'a');
    ASSERT_EQ(server.Push(242, 1, "hello"), 1);
    ASSERT_EQ(server.Push(3, 1, ""), 1);
    ASSERT_EQ(server.Push(6024, 1, longest), 1);
    ASSERT_EQ(server.Push(1006, 1, tooLong), 1);
    ASSERT_EQ(server.Push(4000, 1, "not a notification"), 1);
    // Packets are handed on in the order they come: once this one is through, the
    // packet before it has been dealt with.
    ASSERT_EQ(server.Push(7, 1, "end"), 1);
    ASSERT_TRUE(ClassroomServer::WaitFor([] { return Noticed(7); }, 2s));
    const auto notices = Notices();
    ASSERT_EQ(notices.size(), 5u);
    EXPECT_EQ(notices[0].command, 242);
    EXPECT_EQ(notices[0].sub, 1);
    EXPECT_EQ(notices[0].text, L"hello");
    EXPECT_EQ(notices[0].chars, 5);
    EXPECT_EQ(notices[1].text, L"");
    EXPECT_EQ(notices[1].chars, 0);
    EXPECT_EQ(notices[2].chars, 38398);
    EXPECT_EQ(notices[3].command, 1006);
    EXPECT_EQ(notices[3].text, L"");
    EXPECT_EQ(notices[3].chars, 0);
    EXPECT_EQ(notices[4].text, L"end");
}

TEST_F(HallgateTest, RequestWithoutWaiting)
{
    ASSERT_TRUE(Connect());
    // The answer to the first request comes only once the next one is at the server,
    // so it arrives while that request waits for its own.
    server.HoldNth("620", 1);
    const Result r = Send(CMD_SQL_QUERY, L"select 'late'\x01" L"1\x01" L"5\x02", 0);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.command, 0);
    EXPECT_EQ(r.sub, 0);
    EXPECT_EQ(r.chars, 0);
    EXPECT_EQ(r.Text(), L"");
    const Result next = Send(CMD_SQL_QUERY, L"select 'fresh'\x01" L"1\x01" L"5\x02");
    EXPECT_EQ(next.ok, 1);
    EXPECT_EQ(next.Text().rfind(L"fresh", 0), 0u) << platform::ToUtf8(next.Text());
    EXPECT_EQ(server.Count("620"), 2);
}

TEST_F(HallgateTest, TimeOutLeavesOutputsUntouched)
{
    ASSERT_TRUE(Connect());
    server.Refuse("620");
    const auto start = Clock::now();
    const Result r = Send(CMD_SQL_QUERY, L"select 1\x01" L"1\x01" L"3\x01x\x02", 1, 700);
    const auto took = Clock::now() - start;
    EXPECT_EQ(r.ok, 0);
    EXPECT_GE(took, 690ms);
    EXPECT_LT(took, 2s);
    EXPECT_EQ(r.command, 1234);
    EXPECT_EQ(r.chars, -1);
    EXPECT_EQ(r.text[0], L'#');
    // The session stays usable.
    EXPECT_EQ(Send(CMD_KEEP_ALIVE, nullptr).ok, 1);
}

TEST_F(HallgateTest, AReplyArrivesWholeOrFailsWhenItDoesNotFitTheBuffer)
{
    ASSERT_TRUE(Connect());
    // The longest text that fits PKT_TEXT_LEN characters with the terminator, ending
    // with its row's end marker.
    server.Reply("620", 2, std::string(38398, 'r') + "\x02");
    const Result r = Send(CMD_SQL_QUERY, L"q");
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.chars, PKT_TEXT_LEN - 1);
    EXPECT_EQ(r.text[PKT_TEXT_LEN - 2], PKT_RECORD_SEP);
    EXPECT_EQ(r.text[PKT_TEXT_LEN - 1], L'\0');
    EXPECT_EQ(r.text[PKT_TEXT_LEN], L'#');

    // One byte more cannot arrive whole: the request fails and the buffer is untouched,
    // never a text without its last character.
    server.Reply("620", 2, std::string(38399, 'r') + "\x02");
    const Result tooLong = Send(CMD_SQL_QUERY, L"q");
    EXPECT_EQ(tooLong.ok, 0);
    EXPECT_EQ(tooLong.chars, -1);
    EXPECT_EQ(tooLong.text[0], L'#');
    EXPECT_EQ(Send(CMD_KEEP_ALIVE, nullptr).ok, 1);
}

TEST_F(HallgateTest, ALateReplyNeverAnswersTheNextRequest)
{
    ASSERT_TRUE(Connect());
    // The answer to the first request comes only once the second is at the server, so
    // the first gives up and its answer arrives while the second waits.
    server.HoldNth("620", 1);
    const Result first = Send(CMD_SQL_QUERY, L"select 'first'\x01" L"1\x01" L"5\x02", 1, 150);
    EXPECT_EQ(first.ok, 0);
    const Result second = Send(CMD_SQL_QUERY, L"select 'second'\x01" L"1\x01" L"5\x02", 1, 3000);
    EXPECT_EQ(second.ok, 1);
    EXPECT_EQ(second.Text().rfind(L"second", 0), 0u) << platform::ToUtf8(second.Text());
    server.Clear();
    const Result third = Send(CMD_SQL_QUERY, L"select 'third'\x01" L"1\x01" L"5\x02", 1, 3000);
    EXPECT_EQ(third.ok, 1);
    EXPECT_EQ(third.Text().rfind(L"third", 0), 0u);
}

TEST_F(HallgateTest, ReplyTextsUseThePlatformDecoder)
{
    ASSERT_TRUE(Connect());
    // A sequence cut short is one replacement character, as everywhere in the suite.
    server.Reply("620", 2, "a\xED\x95");
    const Result cut = Send(CMD_SQL_QUERY, L"q");
    EXPECT_EQ(cut.ok, 1);
    EXPECT_EQ(cut.Text(), L"a\uFFFD");
    server.Reply("620", 2, "\xE0\x80\x80z");
    const Result overlong = Send(CMD_SQL_QUERY, L"q");
    EXPECT_EQ(overlong.Text(), L"\uFFFD\uFFFD\uFFFDz");
}

TEST_F(HallgateTest, RequestTooLongForOnePacketIsRefused)
{
    ASSERT_TRUE(Connect());
    const std::wstring text(12801, L'한');  // 38403 bytes of UTF-8
    EXPECT_EQ(Send(CMD_SQL_QUERY, text.c_str()).ok, 0);
    EXPECT_EQ(server.Count("620"), 0);
}

TEST_F(HallgateTest, RequestsWaitForEachOther)
{
    ASSERT_TRUE(Connect());
    server.Delay("177", 400);
    Result slow;
    std::thread first([&] { slow = Send(CMD_SERVER_TIME, L"", 1, 3000); });
    // The slow request is at the server and waits for its answer.
    ASSERT_TRUE(ClassroomServer::WaitFor([&] { return server.Count("177") == 1; }, 3s));
    const Result fast = Send(CMD_KEEP_ALIVE, nullptr, 1, 3000);
    first.join();
    EXPECT_EQ(slow.ok, 1);
    EXPECT_EQ(slow.command, CMD_SERVER_TIME);
    EXPECT_EQ(fast.ok, 1);
    EXPECT_EQ(fast.command, CMD_KEEP_ALIVE);
}

TEST_F(HallgateTest, NotConnectedFailsAtOnce)
{
    EXPECT_EQ(Hallgate_IsConnected(), 0);
    EXPECT_EQ(Send(CMD_KEEP_ALIVE, nullptr).ok, 0);
    const unsigned closed = 1;
    EXPECT_EQ(Hallgate_ConnectToServer(L"127.0.0.1", closed), 0);
    const unsigned badPort = 70000;
    EXPECT_EQ(Hallgate_ConnectToServer(L"127.0.0.1", badPort), 0);
    const unsigned port = server.Port();
    EXPECT_EQ(Hallgate_ConnectToServer(std::wstring(64, L'h').c_str(), port), 0);
    EXPECT_EQ(Hallgate_ConnectToServer(nullptr, port), 0);
}

TEST_F(HallgateTest, ConnectingAgainKeepsTheConnection)
{
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Connect());
    EXPECT_EQ(server.Clients(), 1);
    EXPECT_EQ(server.Count("RCOP"), 2);
    EXPECT_EQ(server.Last("RCOP"), "0");
}

TEST_F(HallgateTest, UnansweredSessionIdFailsTheConnect)
{
    server.Refuse("RCOP");
    const auto start = Clock::now();
    EXPECT_FALSE(Connect());
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(kTimings.sessionIdWaitMs));
    EXPECT_EQ(Hallgate_IsConnected(), 0);
    EXPECT_TRUE(ClassroomServer::WaitFor([&] { return server.Count("DCON") == 1; }, 5s));
    EXPECT_TRUE(ClassroomServer::WaitFor([&] { return server.Clients() == 0; }, 5s));
}

// The goodbye goes out at once, however long the session's keep-alive would still wait:
// for the answer to a keep-alive the server is slow with, or for a request under way.
TEST_F(HallgateTest, GoodbyeDoesNotWaitForTheKeepAlive)
{
    // Every wait the goodbye must not sit through is far longer than the bound on it.
    platform::SessionTimings timings = kTimings;
    timings.keepAliveStartMs = 50;
    timings.keepAliveIdleMs = 50;
    timings.keepAliveReplyMs = 20000;
    timings.sessionIdWaitMs = 2000;
    platform::SetSessionTimings(timings);
    const auto bound = 8s;
    const int requestWaitMs = 15000;

    enum class Ending { Disconnect, RefusedSessionId, DisconnectDuringRequest };
    for (const Ending ending : {Ending::Disconnect, Ending::RefusedSessionId, Ending::DisconnectDuringRequest}) {
        SCOPED_TRACE(static_cast<int>(ending));
        ASSERT_TRUE(ClassroomServer::WaitFor([&] { return server.Clients() == 0; }, 30s));
        server.Clear();
        server.Refuse("97");
        std::thread request;
        if (ending == Ending::RefusedSessionId) {
            server.Refuse("RCOP");
            const auto start = Clock::now();
            EXPECT_FALSE(Connect());
            EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(timings.sessionIdWaitMs) + bound);
            // The keep-alive had gone out while the session id was awaited.
            ASSERT_GE(server.Count("97"), 1);
        } else {
            const auto connected = Clock::now();
            ASSERT_TRUE(Connect());
            if (ending == Ending::Disconnect) {
                ASSERT_TRUE(ClassroomServer::WaitFor([&] { return server.Count("97") == 1; }, 10s));
            } else {
                // A request waits for its answer; the keep-alive checks meanwhile find the
                // session idle.
                server.Refuse("177");
                request = std::thread([] { Send(CMD_SERVER_TIME, L"", 1, requestWaitMs); });
                ASSERT_TRUE(ClassroomServer::WaitFor([&] { return server.Count("177") == 1; }, 10s));
                const auto idle = std::chrono::milliseconds(timings.keepAliveStartMs + timings.keepAliveIdleMs +
                                                            2 * timings.keepAliveCheckMs);
                std::this_thread::sleep_until(connected + idle);
            }
            const auto start = Clock::now();
            Hallgate_DisconnectFromServer();
            EXPECT_LT(Clock::now() - start, bound);
        }
        EXPECT_TRUE(ClassroomServer::WaitFor([&] { return server.Count("DCON") == 1; }, bound));
        EXPECT_TRUE(ClassroomServer::WaitFor([&] { return server.Clients() == 0; }, bound));
        if (request.joinable())
            request.join();
    }
}

TEST_F(HallgateTest, ExplicitDisconnectReportsNothing)
{
    ASSERT_TRUE(Connect());
    Hallgate_DisconnectFromServer();
    EXPECT_EQ(Hallgate_IsConnected(), 0);
    // Sent before the link closed; the server counts it when it has read it.
    EXPECT_TRUE(ClassroomServer::WaitFor([&] { return server.Count("DCON") == 1; }, 2s));
    // The link's threads have ended when the disconnect returns, so nothing can be
    // reported later.
    EXPECT_TRUE(Notices().empty());
}

TEST_F(HallgateTest, KeepAliveOnceTheSessionIsIdleLongerThanTheIdleTime)
{
    using Ms = std::chrono::milliseconds;
    const auto start = Clock::now();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(ClassroomServer::WaitFor([&] { return server.Count("97") >= 1; }, 5s));
    EXPECT_GE(Clock::now() - start, Ms(std::max(kTimings.keepAliveStartMs, kTimings.keepAliveIdleMs)));

    // Requests keep the session busy for three idle times (the server takes a quarter
    // of one to answer each), then it is left idle until the next keep-alive.
    server.Delay("177", static_cast<int>(kTimings.keepAliveIdleMs / 4));
    const auto busyUntil = Clock::now() + Ms(3 * kTimings.keepAliveIdleMs);
    while (Clock::now() < busyUntil)
        ASSERT_EQ(Send(CMD_SERVER_TIME, L"").ok, 1);
    const auto requests = server.Times("177");
    ASSERT_TRUE(ClassroomServer::WaitFor([&] { return server.Times("97").back() > requests.back(); }, 5s));

    // An answered keep-alive and an answered request are activity: each keep-alive
    // after the first comes at least an idle time after the packet before it, whose
    // answer the session had by then. (The server's receipt times bound that from below
    // however late either side runs.)
    std::vector<std::pair<double, WORD>> packets;
    for (const double t : server.Times("97"))
        packets.emplace_back(t, CMD_KEEP_ALIVE);
    for (const double t : requests)
        packets.emplace_back(t, CMD_SERVER_TIME);
    std::sort(packets.begin(), packets.end());
    ASSERT_EQ(packets.front().second, CMD_KEEP_ALIVE);
    for (std::size_t i = 1; i < packets.size(); ++i) {
        if (packets[i].second == CMD_KEEP_ALIVE) {
            EXPECT_GE(packets[i].first - packets[i - 1].first, kTimings.keepAliveIdleMs) << "packet " << i;
        }
    }
}

TEST_F(HallgateTest, DropAndReconnect)
{
    const struct {
        const char* name;
        unsigned sessionId;
        bool clearAutoReconnect;  // after the session-id answer switched it on
        bool notify85;
        bool reconnects;
    } table[] = {
        {"session id 0, no notification", 0, false, false, false},
        {"switch off, no notification", 4242, true, false, false},
        {"switch off, notification 85", 4242, true, true, true},
        {"session id switches it on", 4343, false, false, true},
    };
    // Long enough that no pause of this process ends a reconnect that waits for a held answer.
    platform::SessionTimings timings = kTimings;
    timings.sessionIdWaitMs = 20000;
    platform::SetSessionTimings(timings);
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        SetUp();
        server.SetSessionId(row.sessionId);
        ASSERT_TRUE(Connect());
        if (row.clearAutoReconnect)
            Hallgate_SetUseAutoReconnect(0);
        if (row.notify85) {
            server.Push(85, 1, "");
            ASSERT_TRUE(ClassroomServer::WaitFor([] { return Noticed(85); }, 2s));
        }
        // The reconnect waits for its session id until the test lets the answer go.
        server.HoldNth("RCON", 1);
        ASSERT_EQ(server.DropClients(), 1);
        if (!row.reconnects) {
            ASSERT_TRUE(ClassroomServer::WaitFor([] { return Noticed(CMD_CONNECTION_LOST); }, 2s));
            EXPECT_EQ(server.Count("RCON"), 0);
            EXPECT_EQ(Hallgate_IsConnected(), 0);
            continue;
        }
        // While the reconnect is under way requests are refused without waiting.
        ASSERT_TRUE(ClassroomServer::WaitFor([&] { return server.Count("RCON") == 1; }, 5s));
        const auto start = Clock::now();
        EXPECT_EQ(Send(CMD_KEEP_ALIVE, nullptr, 1, 10000).ok, 0);
        EXPECT_LT(Clock::now() - start, 5s);
        ASSERT_EQ(server.Release("RCON"), 1);

        ASSERT_TRUE(ClassroomServer::WaitFor([&] { return Send(CMD_KEEP_ALIVE, nullptr, 1, 500).ok == 1; }, 5s));
        EXPECT_EQ(server.Count("RCON"), 1);
        EXPECT_EQ(server.Last("RCON"), std::to_string(row.sessionId));
        EXPECT_FALSE(Noticed(CMD_CONNECTION_LOST));
        Hallgate_DisconnectFromServer();
    }
}

TEST_F(HallgateTest, ReconnectReturnsToTheFirstEndpoint)
{
    // This server is the first one the process connected to.
    ASSERT_TRUE(Connect());
    Hallgate_DisconnectFromServer();

    ClassroomServer other;
    other.SetSessionId(5151);
    const unsigned otherPort = other.Port();
    ASSERT_EQ(Hallgate_ConnectToServer(L"localhost", otherPort), 1);
    ASSERT_EQ(other.DropClients(), 1);
    ASSERT_TRUE(ClassroomServer::WaitFor([&] { return server.Count("RCON") == 1; }, 5s));
    EXPECT_EQ(server.Last("RCON"), "5151");
    EXPECT_EQ(other.Count("RCON"), 0);
    EXPECT_TRUE(ClassroomServer::WaitFor([] { return Send(CMD_KEEP_ALIVE, nullptr, 1, 500).ok == 1; }, 3s));
    EXPECT_EQ(server.Count("97"), 1);
}

// The pause after "DCON" is only a ceiling: the link goes as soon as the goodbye is
// on its way, and the server still reads it.
TEST_F(HallgateTest, DisconnectEndsOnceTheGoodbyeIsSentNotAfterThePause)
{
    platform::SessionTimings longPause = kTimings;
    longPause.disconnectPauseMs = 20000;
    platform::SetSessionTimings(longPause);
    ASSERT_TRUE(Connect());
    const auto start = Clock::now();
    Hallgate_DisconnectFromServer();
    const auto took = Clock::now() - start;
    platform::SetSessionTimings(kTimings);
    EXPECT_LT(took, 10s);
    EXPECT_EQ(Hallgate_IsConnected(), 0);
    EXPECT_TRUE(ClassroomServer::WaitFor([&] { return server.Count("DCON") == 1; }, 5s));
    EXPECT_TRUE(ClassroomServer::WaitFor([&] { return server.Clients() == 0; }, 5s));
}
