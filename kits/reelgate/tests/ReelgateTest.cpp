#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "kits/reelgate/Reelgate.h"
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
