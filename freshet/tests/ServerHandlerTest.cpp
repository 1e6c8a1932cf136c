// The update protocol against the update test server (tools/update-server) on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "freshet/Param.h"
#include "freshet/ServerHandler.h"
#include "freshet/Timing.h"
#include "testing/TestFolder.h"
#include "UpdatePeers.h"

using namespace std::string_literals;

namespace {

FreshetTiming FastTiming()
{
    FreshetTiming t;
    t.replyWaitMs = 2000;
    t.requestDelayMs = 1;
    t.writableWaitMs = 2000;
    t.connectWaitMs = 2000;
    t.proxyWaitMs = 1500;
    t.proxyRetryMs = 1;
    return t;
}

// The wire header written out byte by byte: command, status, reserved 0, length.
std::string Header(int command, int status, std::size_t length)
{
    const auto le = [](int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; };
    return le(command) + le(status) + le(0) + le(static_cast<int>(length));
}

class UpdateProtocol : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SetFreshetTiming(FastTiming());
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
        setenv("VARSK_PROGRAM_FILES", (m_folder / "Program Files").c_str(), 1);
        setenv("VARSK_COMMON_APPDATA", (m_folder / "ProgramData").c_str(), 1);
        s_server->Serve(m_param);
        m_param.SetDNSCode(L"D77");
        m_param.SetProductID(L"LumoraPlus");
        m_param.SetProductType(WORD{3});
        m_param.SetTimeOut(DWORD{1500});
        m_configFolder = m_folder / "Program Files" / "LumoraPlus" / "config";
        std::filesystem::create_directories(m_configFolder);
    }
    void TearDown() override
    {
        unsetenv("VARSK_PROGRAM_FILES");
        unsetenv("VARSK_COMMON_APPDATA");
    }

    // An upgrade handler that has sent both file lists successfully.
    std::unique_ptr<CServerHandler> ListsSent()
    {
        auto handler = std::make_unique<CServerHandler>(&m_param, CServerHandler::MODE_UPGRADE);
        EXPECT_TRUE(handler->Connect());
        EXPECT_TRUE(handler->SendMasterXML());
        EXPECT_TRUE(handler->SendProductXML());
        return handler;
    }

    static TestFolder* s_folder;
    static peers::UpdateServer* s_server;
    TestFolder m_folder;
    std::filesystem::path m_configFolder;
    CParam m_param;
};

TestFolder* UpdateProtocol::s_folder = nullptr;
peers::UpdateServer* UpdateProtocol::s_server = nullptr;

TEST_F(UpdateProtocol, LookupSendsTheExactStatementAndTakesTheFirstField)
{
    s_server->Control("company D'7\\7 10.0.0.5 1.0.2.9");
    m_param.SetDNSCode(L"D'7\\7");
    CServerHandler lookup(&m_param, CServerHandler::MODE_LOOKUP);
    ASSERT_TRUE(lookup.Connect());
    ASSERT_TRUE(lookup.GetCompanyServerInfo());
    EXPECT_STREQ(m_param.GetServerIP(), L"10.0.0.5");
    // The company code is a quoted literal: its apostrophe and backslash are escaped.
    const std::string body =
        "select serverip,checkerversion from companyserverinfo where companycode='D''7\\\\7'\x01" "2\x02";
    EXPECT_EQ(s_server->LastPacket(620), Header(620, 1, body.size()) + body);
    EXPECT_EQ(s_server->Count(129), 0);
}

TEST_F(UpdateProtocol, QueryTypeOneSendsTheCodeAndTypeTwoSendsNothing)
{
    s_server->Control("company D77 10.0.0.7 1.0");
    m_param.SetQueryType(DWORD{1});
    CServerHandler lookup(&m_param, CServerHandler::MODE_LOOKUP);
    ASSERT_TRUE(lookup.Connect());
    ASSERT_TRUE(lookup.GetCompanyServerInfo());
    EXPECT_STREQ(m_param.GetServerIP(), L"10.0.0.7");
    EXPECT_EQ(s_server->LastPacket(129), Header(129, 1, 4) + "D77\x02");

    m_param.SetQueryType(DWORD{2});
    ASSERT_TRUE(lookup.GetCompanyServerInfo());
    EXPECT_STREQ(m_param.GetServerIP(), L"127.0.0.1");  // the lookup host itself
    EXPECT_EQ(s_server->Count(129), 1);
    EXPECT_EQ(s_server->Count(620), 0);
}

TEST_F(UpdateProtocol, LookupReplyRules)
{
    const struct {
        int status;
        std::string body;
        bool ok;
        const wchar_t* address;
    } cases[] = {
        {2, "1.2.3.4\x01v\x01\x02", true, L"1.2.3.4"},
        {2, "\x01\x02", true, L""},
        {2, "", false, L""},                       // status 2 with an empty body
        {2, "1.2.3.4", false, L""},                // no separator: no token
        {3, "1.2.3.4\x01\x02", false, L""},        // another status
        {4, "1.2.3.4\x01\x02", false, L""},
        {2, std::string(50, '9') + "\x01\x02", false, L""},  // longer than the field
        {2, std::string(49, '9') + "\x01\x02", true, nullptr},
    };
    CServerHandler lookup(&m_param, CServerHandler::MODE_LOOKUP);
    ASSERT_TRUE(lookup.Connect());
    for (const auto& c : cases) {
        m_param.SetServerIP(L"old");
        s_server->Reply(620, c.status, c.body);
        EXPECT_EQ(lookup.GetCompanyServerInfo(), c.ok) << c.status << " " << peers::Hex(c.body);
        if (c.address)
            EXPECT_STREQ(m_param.GetServerIP(), c.address);
        else
            EXPECT_EQ(std::wstring(m_param.GetServerIP()), std::wstring(49, L'9'));
    }
}

TEST_F(UpdateProtocol, FileListsAreSentWithTheirNamesAndContent)
{
    peers::WriteFile(m_configFolder / "master_3.xml", "<files_info ver=\"1.0\"/>");
    peers::WriteFile(m_configFolder / "LumoraPlus.xml", "<files_info ver=\"2.0\">\xea\xb0\x80</files_info>");
    CServerHandler upgrade(&m_param, CServerHandler::MODE_UPGRADE);
    ASSERT_TRUE(upgrade.Connect());
    EXPECT_STREQ(m_param.GetUpgradeHostConnected(), L"127.0.0.1");
    ASSERT_TRUE(upgrade.SendMasterXML());
    ASSERT_TRUE(upgrade.SendProductXML());
    const std::string master = "master_3.xml\x01<files_info ver=\"1.0\"/>\x02";
    const std::string product = "LumoraPlus.xml\x01<files_info ver=\"2.0\">\xea\xb0\x80</files_info>\x02";
    EXPECT_EQ(s_server->LastPacket(2001), Header(2001, 1, master.size()) + master);
    EXPECT_EQ(s_server->LastPacket(2002), Header(2002, 1, product.size()) + product);

    // A missing list is still sent, with its name and an empty content.
    std::filesystem::remove(m_configFolder / "master_3.xml");
    ASSERT_TRUE(upgrade.SendMasterXML());
    EXPECT_EQ(s_server->LastBody(2001), "master_3.xml\x01\x02");

    // Any status but 2 is a failure.
    s_server->Reply(2002, 4, "");
    EXPECT_FALSE(upgrade.SendProductXML());
}

TEST_F(UpdateProtocol, AListTooLargeForOnePacketIsNotSent)
{
    peers::WriteFile(m_configFolder / "master_3.xml", std::string(38399, 'x'));
    CServerHandler upgrade(&m_param, CServerHandler::MODE_UPGRADE);
    ASSERT_TRUE(upgrade.Connect());
    EXPECT_FALSE(upgrade.SendMasterXML());
    EXPECT_EQ(s_server->Count(2001), 0);
    peers::WriteFile(m_configFolder / "master_3.xml", std::string(38400 - 15, 'x'));  // name, 2 separators
    EXPECT_TRUE(upgrade.SendMasterXML());
}

TEST_F(UpdateProtocol, UpdateUrlRules)
{
    {
        // 2003 goes out only after both lists were accepted on this connection.
        CServerHandler upgrade(&m_param, CServerHandler::MODE_UPGRADE);
        ASSERT_TRUE(upgrade.Connect());
        ASSERT_TRUE(upgrade.SendMasterXML());
        s_server->Reply(2002, 3, "");
        EXPECT_FALSE(upgrade.SendProductXML());
        EXPECT_FALSE(upgrade.GetUpdateURL());
        EXPECT_EQ(s_server->Count(2003), 0);
        s_server->Clear();
    }
    const auto handler = ListsSent();

    const struct {
        int status;
        std::string body;
        bool ok;
        std::wstring patch;
    } cases[] = {
        {2, "/pkg/update.zip", true, L"/pkg/update.zip"},
        {4, "", true, L""},  // up to date
        {4, "/ignored", true, L""},
        {3, "/pkg/update.zip", false, L""},
        {2, "/" + std::string(998, 'p'), true, L"/" + std::wstring(998, L'p')},
        {2, "/" + std::string(999, 'p'), false, L""},  // 1000 bytes: refused, not cut
    };
    for (const auto& c : cases) {
        m_param.SetPatchURL(L"stale");
        s_server->Reply(2003, c.status, c.body);
        EXPECT_EQ(handler->GetUpdateURL(), c.ok) << c.status << " " << c.body.size();
        EXPECT_EQ(m_param.GetPatchURL(), c.patch);
    }
    EXPECT_EQ(s_server->LastPacket(2003), Header(2003, 1, 0));
}

TEST_F(UpdateProtocol, SetupUrlRules)
{
    const auto handler = ListsSent();
    s_server->Control("setup /setup/LumoraPlusSetup.exe");
    ASSERT_TRUE(handler->GetSetupURL());
    EXPECT_EQ(m_param.GetSetupURL(), L"/setup/LumoraPlusSetup.exe");
    EXPECT_EQ(s_server->LastPacket(2004), Header(2004, 1, 11) + "LumoraPlus\x02");

    s_server->Control("setup -");
    EXPECT_FALSE(handler->GetSetupURL());
    EXPECT_EQ(m_param.GetSetupURL(), L"");

    // 2006: 2 and 4 need no installer, 5 asks 2004 on the same connection.
    s_server->Control("setup /setup/x.exe");
    const struct {
        int status;
        bool ok;
        const wchar_t* setup;
        int count2004;
    } cases[] = {{2, true, L"", 2}, {4, true, L"", 2}, {5, true, L"/setup/x.exe", 3}, {3, false, L"", 3}};
    for (const auto& c : cases) {
        s_server->Control("setupex " + std::to_string(c.status));
        m_param.SetSetupURL(L"stale");
        EXPECT_EQ(handler->GetSetupExURL(), c.ok) << c.status;
        EXPECT_EQ(m_param.GetSetupURL(), c.setup) << c.status;
        EXPECT_EQ(s_server->Count(2004), c.count2004) << c.status;
    }
    EXPECT_EQ(s_server->LastPacket(2006), Header(2006, 1, 11) + "LumoraPlus\x02");
}

TEST_F(UpdateProtocol, OnlyTheReplyOfTheAwaitedCommandEndsTheWait)
{
    const auto handler = ListsSent();
    // A stray packet of another command comes first; the wait goes on for 2003's reply.
    s_server->Rule(2003, "before 2004 2 " + peers::Hex("/wrong.exe"));
    s_server->Reply(2003, 2, "/right.zip");
    ASSERT_TRUE(handler->GetUpdateURL());
    EXPECT_EQ(m_param.GetPatchURL(), L"/right.zip");

    // A packet whose length field exceeds 38400 is read past and dropped.
    s_server->Clear();
    const std::string oversized = Header(2003, 2, 40000) + std::string(40000, 'z');
    const std::string good = Header(2003, 2, 6) + "/a.zip";
    s_server->Rule(2003, "raw " + peers::Hex(oversized + good));
    ASSERT_TRUE(handler->GetUpdateURL());
    EXPECT_EQ(m_param.GetPatchURL(), L"/a.zip");

    // Only a stray packet: the request times out.
    s_server->Clear();
    s_server->Rule(2003, "raw " + peers::Hex(Header(2004, 2, 4) + "/x.z"));
    m_param.SetTimeOut(DWORD{300});
    EXPECT_FALSE(handler->GetUpdateURL());
}

TEST_F(UpdateProtocol, NoReplyAndLostConnections)
{
    CServerHandler lookup(&m_param, CServerHandler::MODE_LOOKUP);
    std::string body;
    // Never connected: every command fails at once, nothing is sent.
    EXPECT_FALSE(lookup.GetQueryResult(body));
    EXPECT_FALSE(lookup.GetCompanyServerInfo());
    EXPECT_FALSE(lookup.SendMasterXML());
    EXPECT_EQ(s_server->Count(620), 0);

    ASSERT_TRUE(lookup.Connect());
    m_param.SetTimeOut(DWORD{300});
    s_server->Rule(620, "silent");
    EXPECT_FALSE(lookup.GetQueryResult(body));
    EXPECT_EQ(s_server->Count(620), 1);

    // The server closes the connection: the request fails, and later ones fail at once.
    s_server->Clear();
    s_server->Rule(620, "close");
    m_param.SetTimeOut(DWORD{30000});
    EXPECT_FALSE(lookup.GetQueryResult(body));
    EXPECT_FALSE(lookup.IsLinkUp());
    EXPECT_FALSE(lookup.GetQueryResult(body));
    EXPECT_EQ(s_server->Count(620), 1);

    // A new connect works again.
    s_server->Clear();
    s_server->Control("company D77 10.9.9.9 1");
    ASSERT_TRUE(lookup.Connect());
    EXPECT_TRUE(lookup.GetCompanyServerInfo());
    EXPECT_STREQ(m_param.GetServerIP(), L"10.9.9.9");
}

TEST_F(UpdateProtocol, HostsAreTriedInOrder)
{
    // 127.0.0.2 is loopback too, but nothing listens there; a name that cannot resolve fails.
    m_param.SetUpgradeHost(L"no-such-host.invalid 127.0.0.2 127.0.0.1");
    CServerHandler upgrade(&m_param, CServerHandler::MODE_UPGRADE);
    ASSERT_TRUE(upgrade.Connect());
    EXPECT_STREQ(m_param.GetUpgradeHostConnected(), L"127.0.0.1");

    m_param.SetUpgradeHost(L"127.0.0.2");
    m_param.SetUpgradeHostConnected(L"");
    EXPECT_FALSE(upgrade.Connect());
    EXPECT_STREQ(m_param.GetUpgradeHostConnected(), L"");
    m_param.SetUpgradeHost(L"");
    EXPECT_FALSE(upgrade.Connect());
}

TEST_F(UpdateProtocol, UnsafeProductNamesReadNoFile)
{
    peers::WriteFile(m_folder / "Program Files" / "secret.xml", "secret");
    m_param.SetProductID(L"../secret");
    CServerHandler upgrade(&m_param, CServerHandler::MODE_UPGRADE);
    ASSERT_TRUE(upgrade.Connect());
    EXPECT_EQ(upgrade.SetXMLData(L"../secret.xml"), "");
    EXPECT_EQ(upgrade.SetXMLData(L"master_3.xml"), "");  // no config folder for that product
    ASSERT_TRUE(upgrade.SendProductXML());
    EXPECT_EQ(s_server->LastBody(2002), "../secret.xml\x01\x02");
}

}  // namespace
