#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "kits/reelgate/Reelgate.h"
#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"
#include "testing/HttpServer.h"
#include "testing/TestFolder.h"

namespace {

class ReelgateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Running()) << server.Error();
        ::setenv("VARSK_COMMON_APPDATA", common.Path().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("VARSK_COMMON_APPDATA"); }

    void SetUrl(const std::string& url, const char* gate = "Reelgate")
    {
        std::filesystem::create_directories(common.Path() / gate);
        TestFolder::Write(common.Path() / gate / "gate.ini", "[Gate]\nURL=" + url + "\n");
    }
    void PointAtServer() { Portreeve_SetServerInfo(platform::FromUtf8(server.Host()).c_str(), server.Port()); }

    TestFolder common;
    HttpServer server;
};

}  // namespace

TEST_F(ReelgateTest, RequestsArePostedAsUtf8ToTheServerAndA2xxAcceptsThem)
{
    PointAtServer();
    const std::wstring json = L"{\n   \"OWNERNAME\" : \"김선생\"\n}\n";
    EXPECT_EQ(Portreeve_ToMP4V3(json.c_str()), 1);
    EXPECT_EQ(Portreeve_UpdateVCTableV3(L"{}"), 1);
    EXPECT_EQ(server.RequestPaths(), (std::vector<std::string>{"/ToMP4V3", "/UpdateVCTableV3"}));
    EXPECT_EQ(server.PostBodies(), (std::vector<std::string>{platform::ToUtf8(json), "{}"}));
    EXPECT_EQ(Portreeve_ToMP4V3(nullptr), 0);
}

TEST_F(ReelgateTest, TheSettingsUrlWinsOverTheServerAndARefusalIsZero)
{
    Portreeve_SetServerInfo(L"127.0.0.1", 9);  // nothing listens there
    SetUrl(server.BaseUrl() + "refuse");
    EXPECT_EQ(Portreeve_ToMP4V3(L"{}"), 0);
    SetUrl(server.BaseUrl() + "svc/");
    EXPECT_EQ(Portreeve_UpdateVCTableV3(L"{}"), 1);
    SetUrl(server.BaseUrl(), "PortreeveEx");  // another gate's settings are not this gate's
    SetUrl("ftp://127.0.0.1/x/");             // only http and https
    EXPECT_EQ(Portreeve_ToMP4V3(L"{}"), 0);
    EXPECT_EQ(server.RequestPaths(), (std::vector<std::string>{"/refuse/ToMP4V3", "/svc/UpdateVCTableV3"}));
}

// The installation's settings file beside the program names the gate's address as
// shipped; the all-users settings take precedence over it.
TEST_F(ReelgateTest, TheInstallationsSettingsNameTheAddressUnlessTheAllUsersSettingsDo)
{
    TestFolder program;
    ::setenv("VARSK_PROGRAM_DIR", program.Path().c_str(), 1);
    Portreeve_SetServerInfo(L"127.0.0.1", 9);  // nothing listens there
    TestFolder::Write(program / "PortreeveEx.ini", "[Gate]\nURL=" + server.BaseUrl() + "other/\n");
    TestFolder::Write(program / "Reelgate.ini", "[Gate]\nURL=" + server.BaseUrl() + "shipped\n");
    EXPECT_EQ(Portreeve_ToMP4V3(L"{}"), 1);
    SetUrl(server.BaseUrl() + "common/");
    EXPECT_EQ(Portreeve_ToMP4V3(L"{}"), 1);
    SetUrl("");
    TestFolder::Write(program / "Reelgate.ini", "[Gate]\nURL=\n");  // as shipped: the server of SetServerInfo
    EXPECT_EQ(Portreeve_ToMP4V3(L"{}"), 0);
    PointAtServer();
    EXPECT_EQ(Portreeve_ToMP4V3(L"{}"), 1);
    ::unsetenv("VARSK_PROGRAM_DIR");
    EXPECT_EQ(server.RequestPaths(), (std::vector<std::string>{"/shipped/ToMP4V3", "/common/ToMP4V3", "/ToMP4V3"}));
}

TEST_F(ReelgateTest, HostsThatAreNoPlainAddressAndServersThatAreDownRefuse)
{
    for (const wchar_t* host : {L"", L"127.0.0.1/refuse", L"user@127.0.0.1", L"127.0.0.1:80", L"a b", L"[::1]"}) {
        Portreeve_SetServerInfo(host, server.Port());
        EXPECT_EQ(Portreeve_ToMP4V3(L"{}"), 0) << platform::ToUtf8(host);
    }
    Portreeve_SetServerInfo(L"127.0.0.1", 0);
    EXPECT_EQ(Portreeve_ToMP4V3(L"{}"), 0);
    Portreeve_SetServerInfo(nullptr, server.Port());
    EXPECT_EQ(Portreeve_ToMP4V3(L"{}"), 0);
    EXPECT_TRUE(server.RequestPaths().empty());

    HttpServer down;
    ASSERT_TRUE(down.Running()) << down.Error();
    down.Stop();
    Portreeve_SetServerInfo(L"127.0.0.1", down.Port());
    EXPECT_EQ(Portreeve_ToMP4V3(L"{}"), 0);
    PointAtServer();
    EXPECT_EQ(Portreeve_ToMP4V3(L"{}"), 1);
}

// A reply cut short or too slow is no refusal: the request reached the server whole, so
// the caller and the log learn that it may have gone through, and a retry could ask twice.
TEST_F(ReelgateTest, AnswerCutShortOrTooSlowIsToldApartFromARefusal)
{
    using UseFileFn = void (*)(BOOL, const wchar_t*);
    const auto useFile = reinterpret_cast<UseFileFn>(platform::LoggerExport("Logger_UseFile"));
    ASSERT_NE(useFile, nullptr) << "the Logger library beside the test";
    TestFolder logs;
    useFile(TRUE, logs.Path().wstring().c_str());
    // The slow server needs 17 s for its status line; the limit is well below that and
    // well above what sending the request takes.
    HttpServer::Options slowOptions;
    slowOptions.pauseSeconds = 1.0;
    HttpServer slow(slowOptions);
    ASSERT_TRUE(slow.Running()) << slow.Error();
    ::setenv("VARSK_GATE_TIMEOUT_MS", "4000", 1);
    struct Case {
        HttpServer& peer;
        const char* prefix;
        int returned;
        int outcome;
        const char* logged;
    } cases[] = {
        {server, "", 1, kGateAccepted, ""},
        {server, "refuse/", 0, kGateRefused, "Reelgate ToMP4V3: refused (answered, status 500)"},
        {server, "truncated/", 0, kGateNoAnswer, "Reelgate ToMP4V3: sent, but no complete answer ("},
        {slow, "slow/", 0, kGateNoAnswer, "Reelgate ToMP4V3: sent, but no complete answer (Timeout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        SetUrl(c.peer.BaseUrl() + c.prefix);
        EXPECT_EQ(Portreeve_ToMP4V3(L"{\"A\":1}"), c.returned);
        EXPECT_EQ(Portreeve_GetLastResult(), c.outcome);
        EXPECT_NE(TestFolder::Read(logs / "log" / "logger.log").find(c.logged), std::string::npos)
            << TestFolder::Read(logs / "log" / "logger.log");
    }
    EXPECT_EQ(server.PostBodies(), std::vector<std::string>(3, "{\"A\":1}")) << "each request arrived whole";
    EXPECT_EQ(slow.PostBodies(), std::vector<std::string>{"{\"A\":1}"});

    // A server that is not there never got the request: that is a refusal.
    HttpServer down;
    ASSERT_TRUE(down.Running()) << down.Error();
    down.Stop();
    SetUrl(down.BaseUrl());
    EXPECT_EQ(Portreeve_UpdateVCTableV3(L"{}"), 0);
    EXPECT_EQ(Portreeve_GetLastResult(), kGateRefused);
    ::unsetenv("VARSK_GATE_TIMEOUT_MS");
    useFile(FALSE, nullptr);
}
