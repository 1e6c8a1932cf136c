// Connections through real proxies (tinyproxy, dante) and the scripted proxy, all
// started by the test on 127.0.0.1 with private configuration files.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "freshet/Base64.h"
#include "freshet/Param.h"
#include "freshet/ServerHandler.h"
#include "freshet/Timing.h"
#include "testing/TestFolder.h"
#include "UpdatePeers.h"

namespace {

class ProxyConnect : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FreshetTiming t;
        t.replyWaitMs = 2000;
        t.requestDelayMs = 1;
        t.writableWaitMs = 2000;
        t.connectWaitMs = 2000;
        t.proxyWaitMs = 1500;
        t.proxyRetryMs = 1;
        SetFreshetTiming(t);
        s_folder = new TestFolder;
        s_server = new peers::UpdateServer(s_folder->Path());
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        delete s_folder;
    }
    void SetUp() override
    {
        s_server->Clear();
        s_server->Control("company D77 10.0.0.5 1.0");
        s_server->Control("patch /pkg/update.zip");
        s_server->Serve(m_param);
        m_param.SetDNSCode(L"D77");
        m_param.SetProductID(L"LumoraPlus");
    }
    void UseProxy(WORD type, int port, const std::wstring& user = L"", const std::wstring& password = L"")
    {
        m_param.SetProxy(TRUE, type, L"127.0.0.1", static_cast<WORD>(port), user, password);
    }
    // The whole upgrade exchange through the configured connection.
    void ExpectUpgradeWorks()
    {
        CServerHandler upgrade(&m_param, CServerHandler::MODE_UPGRADE);
        ASSERT_TRUE(upgrade.Connect());
        EXPECT_TRUE(upgrade.SendMasterXML());
        EXPECT_TRUE(upgrade.SendProductXML());
        EXPECT_TRUE(upgrade.GetUpdateURL());
        EXPECT_EQ(m_param.GetPatchURL(), L"/pkg/update.zip");
        EXPECT_STREQ(m_param.GetUpgradeHostConnected(), L"127.0.0.1");
    }
    bool LookupConnects()
    {
        CServerHandler lookup(&m_param, CServerHandler::MODE_LOOKUP);
        return lookup.Connect();
    }

    static TestFolder* s_folder;
    static peers::UpdateServer* s_server;
    TestFolder m_folder;
    CParam m_param;
};

TestFolder* ProxyConnect::s_folder = nullptr;
peers::UpdateServer* ProxyConnect::s_server = nullptr;

TEST_F(ProxyConnect, TinyproxyWithBasicAuthorisation)
{
    peers::TinyProxy proxy(m_folder.Path(), "alice", "s3cret");
    UseProxy(CMngrSocket::PROXY_HTTP, proxy.Port(), L"alice", L"s3cret");
    ExpectUpgradeWorks();
    EXPECT_EQ(s_server->Count(2003), 1);

    UseProxy(CMngrSocket::PROXY_HTTP, proxy.Port(), L"alice", L"wrong");
    EXPECT_FALSE(LookupConnects());
    UseProxy(CMngrSocket::PROXY_HTTP, proxy.Port());  // no user: 407
    EXPECT_FALSE(LookupConnects());
}

TEST_F(ProxyConnect, DanteSocks5WithoutUser)
{
    peers::DanteProxy proxy(m_folder.Path(), "", "");
    UseProxy(CMngrSocket::PROXY_SOCKS5, proxy.Port());
    ExpectUpgradeWorks();
    CServerHandler lookup(&m_param, CServerHandler::MODE_LOOKUP);
    ASSERT_TRUE(lookup.Connect());
    ASSERT_TRUE(lookup.GetCompanyServerInfo());
    EXPECT_STREQ(m_param.GetServerIP(), L"10.0.0.5");
}

TEST_F(ProxyConnect, DanteSocks5WithUserAndPassword)
{
    if (!peers::DanteProxy::UserFilesAvailable())
        GTEST_SKIP() << "no private mount namespace on this machine for dante's password file";
    peers::DanteProxy proxy(m_folder.Path(), "proxyuser", "p4ss word");
    UseProxy(CMngrSocket::PROXY_SOCKS5, proxy.Port(), L"proxyuser", L"p4ss word");
    ExpectUpgradeWorks();
    UseProxy(CMngrSocket::PROXY_SOCKS5, proxy.Port(), L"proxyuser", L"wrong");
    EXPECT_FALSE(LookupConnects());
    UseProxy(CMngrSocket::PROXY_SOCKS5, proxy.Port());  // offers no user method
    EXPECT_FALSE(LookupConnects());
}

TEST_F(ProxyConnect, ScriptedHandshakes)
{
    const std::string target = "127.0.0.1:" + std::to_string(s_server->LookupPort());
    const std::string basic = Base64Coder::EncodeText("alice:s3cret");
    const struct {
        const char* name;
        const char* protocol;
        const char* action;
        std::string answer;
        WORD type;
        const wchar_t* user;
        bool connects;
        std::string request;
    } cases[] = {
        {"407 only", "http", "answer", "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n",
         1, L"", false, "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n"},
        {"200 anywhere", "http", "answer", "HTTP/1.1 403 Forbidden\r\nX-Code: 200\r\n\r\n", 1, L"alice", true,
         "CONNECT " + target + " HTTP/1.1\r\nProxy-Authorization: Basic " + basic + "\r\n\r\n"},
        {"200 established", "http", "answer", "HTTP/1.0 200 Connection established\r\n\r\n", 1, L"", true,
         "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n"},
        {"closed", "http", "close", "", 1, L"", false, "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n"},
        {"silent", "http", "silent", "", 1, L"", false, "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n"},
        {"method 0 with a user", "socks", "answer", std::string("\x05\x00", 2), 5, L"alice", false,
         std::string("\x05\x02\x02\x00", 4)},
        {"wrong version", "socks", "answer", std::string("\x04\x00", 2), 5, L"", false, std::string("\x05\x01\x00", 3)},
        {"socks closed", "socks", "close", "", 4, L"", false, std::string("\x04\x01\x00", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peers::ScriptedProxy proxy(m_folder.Path(), c.protocol, c.action, c.answer);
        UseProxy(c.type, proxy.Port(), c.user, L"s3cret");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(LookupConnects(), c.connects);
        // Every handshake ends within the proxy wait (1.5 s here) however the proxy behaves.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        const auto requests = proxy.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0], c.request);
    }
}

}  // namespace
