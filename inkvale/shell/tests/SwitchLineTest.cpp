// The switch line, the task predicates, the owner rule and the login history.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/SwitchLine.h"
#include "testing/TestFolder.h"

namespace {

CClientConfig Parse(std::vector<std::wstring> switches)
{
    switches.insert(switches.begin(), L"/opt/inkvale/Inkvale");
    CClientConfig config;
    EXPECT_TRUE(ParseCommandLine(config, switches));
    return config;
}

}  // namespace

TEST(SwitchLine, Table)
{
    struct Case {
        const char* name;
        std::vector<std::wstring> switches;
        std::function<void(const CClientConfig&)> check;
    } cases[] = {
        {"user id in any case",
         {L"/uid:AbC"},
         [](const CClientConfig& c) {
             EXPECT_EQ(c.m_szUserId, L"AbC");
             EXPECT_EQ(c.m_szPassword, L"abc");
             EXPECT_TRUE(c.m_bUserIdGiven);
         }},
        {"empty user id",
         {L"/UID:"},
         [](const CClientConfig& c) {
             EXPECT_TRUE(c.m_szUserId.empty());
             EXPECT_TRUE(c.m_szPassword.empty());
             EXPECT_FALSE(c.m_bUserIdGiven);
         }},
        {"storage follows the server",
         {L"/SSI:x", L"/SSP:1", L"/SIP:10.1.1.1"},
         [](const CClientConfig& c) {
             EXPECT_EQ(c.m_szStorageAddr, L"10.1.1.1");
             EXPECT_EQ(c.m_nStoragePort, 10445);
             EXPECT_EQ(c.m_szServerAddr, L"10.1.1.1");
             EXPECT_EQ(c.m_szFileServerAddr, L"10.1.1.1");
         }},
        {"leading digits", {L"/MQN:12abc"}, [](const CClientConfig& c) { EXPECT_EQ(c.m_nQuestionNo, 12); }},
        {"no digits", {L"/MQN:abc"}, [](const CClientConfig& c) { EXPECT_EQ(c.m_nQuestionNo, 0); }},
        {"no question", {}, [](const CClientConfig& c) { EXPECT_EQ(c.m_nQuestionNo, -1); }},
        {"last one wins", {L"/MQN:1", L"/MQN:2"}, [](const CClientConfig& c) { EXPECT_EQ(c.m_nQuestionNo, 2); }},
        {"blanks around the value",
         {L"/ALS:  Kim Min \t", L"/MQN: 7 "},
         [](const CClientConfig& c) {
             EXPECT_EQ(c.m_szUserName, L"Kim Min");
             EXPECT_EQ(c.m_nQuestionNo, 7);
         }},
        {"texts cut to their field",
         {L"/ALS:" + std::wstring(50, L'n'), L"/SIP:" + std::wstring(150, L'h'), L"/uid:" + std::wstring(70, L'U')},
         [](const CClientConfig& c) {
             EXPECT_EQ(c.m_szUserName.str(), std::wstring(39, L'n'));
             EXPECT_EQ(c.m_szServerAddr.str(), std::wstring(99, L'h'));
             EXPECT_EQ(c.m_szStorageAddr.str(), std::wstring(99, L'h'));
             EXPECT_EQ(c.m_szUserId.str(), std::wstring(39, L'U'));
             EXPECT_EQ(c.m_szPassword.str(), std::wstring(59, L'u'));
         }},
        {"proxy, unknown switches and short arguments skipped",
         {L"/proxy", L"/PROXY:/UID:x", L"/FOO:1", L"/UI", L"/MQN", L"/PTP:7"},
         [](const CClientConfig& c) {
             EXPECT_FALSE(c.m_bUserIdGiven);
             EXPECT_EQ(c.m_nQuestionNo, -1);
         }},
        {"every field",
         {L"/LID:1042", L"/PID:Prod", L"/CID:c", L"/CAP:Demo", L"/GRP:g", L"/URL:u", L"/MSP:7000", L"/FSP:7085",
          L"/ALS:Kim Min", L"/MID:T01", L"/RNM:r", L"/MAX:2", L"/UTP:1", L"/MRN:room 5", L"/XSK:DORVAN",
          L"/XSI:ftp.site", L"/XSP:21", L"/EUI:e01", L"/EUN:Exam User", L"/EAD:3", L"/EID:9", L"/ETN:2", L"/ECD:4",
          L"/QCI:6"},
         [](const CClientConfig& c) {
             EXPECT_EQ(c.m_wLangId, 1042);
             EXPECT_EQ(c.m_szProductId, L"Prod");
             EXPECT_EQ(c.m_szCaption, L"Demo");
             EXPECT_EQ(c.m_nServerPort, 7000);
             EXPECT_EQ(c.m_nFileServerPort, 7085);
             EXPECT_EQ(c.m_szUserName, L"Kim Min");
             EXPECT_EQ(c.m_szOwnerId, L"T01");
             EXPECT_EQ(c.m_szQuestionRoom, L"room 5");
             EXPECT_EQ(c.m_szSiteCode, L"DORVAN");
             EXPECT_EQ(c.m_szSiteFtpHost, L"ftp.site");
             EXPECT_EQ(c.m_nSiteFtpPort, 21);
             EXPECT_EQ(c.m_szExamUserId, L"e01");
             EXPECT_EQ(c.m_szExamUserName, L"Exam User");
             EXPECT_EQ(c.m_nAcademyId, 3);
             EXPECT_EQ(c.m_nEstimateId, 9);
             EXPECT_EQ(c.m_nTaskNo, 2);
             EXPECT_EQ(c.m_nCategoryId, 4);
             EXPECT_EQ(c.m_nQuestionCategory, 6);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(Parse(c.switches));
    }
}

// The storage server's port is the installation's: the shipped Inkvale.ini beside the
// program, a key in the all-users Inkvale.ini first; "/SSP:" never sets it.
TEST(SwitchLine, TheStoragePortIsTheInstallations)
{
    TestFolder program;
    TestFolder common;
    ::setenv("VARSK_PROGRAM_DIR", program.Path().c_str(), 1);
    ::setenv("VARSK_COMMON_APPDATA", common.Path().c_str(), 1);
    const std::vector<std::wstring> line = {L"Inkvale", L"/SIP:10.1.1.1", L"/SSP:999"};
    EXPECT_EQ(Parse(line).m_nStoragePort, 10445) << "no settings";
    TestFolder::Write(program / "Inkvale.ini", "[SERVER]\nSitePort=10446\nStoragePort=2121\n");
    EXPECT_EQ(Parse(line).m_nStoragePort, 2121);
    EXPECT_EQ(Parse(line).m_szStorageAddr, L"10.1.1.1");
    const struct {
        const char* value;
        int port;
    } overrides[] = {{"3131", 3131}, {" 4141 ", 4141}, {"0", 10445}, {"70000", 10445}, {"12x", 10445}};
    for (const auto& o : overrides) {
        TestFolder::Write(common / "Inkvale.ini", std::string("[SERVER]\nStoragePort=") + o.value + "\n");
        EXPECT_EQ(Parse(line).m_nStoragePort, o.port) << o.value;
    }
    ::unsetenv("VARSK_PROGRAM_DIR");
    ::unsetenv("VARSK_COMMON_APPDATA");
}

TEST(SwitchLine, TaskFieldsClearedBeforeParsing)
{
    CClientConfig config = Parse({L"/MQN:5", L"/XSK:VELQUOR", L"/MRN:r", L"/EAD:1", L"/EID:7", L"/EUI:e"});
    ParseCommandLine(config, {L"Inkvale", L"/UID:kim"});
    EXPECT_EQ(config.m_nQuestionNo, -1);
    EXPECT_TRUE(config.m_szSiteCode.empty());
    EXPECT_TRUE(config.m_szQuestionRoom.empty());
    EXPECT_TRUE(config.m_szExamUserId.empty());
    EXPECT_EQ(config.m_nAcademyId, 0);
    EXPECT_EQ(config.m_nEstimateId, 0);
}

TEST(SwitchLine, TaskPredicates)
{
    struct Case {
        std::vector<std::wstring> switches;
        bool exam, question, siteQuestion, siteLecture;
    } cases[] = {
        {{L"/MQN:5"}, false, true, false, false},
        {{L"/MQN:5", L"/XSK:VELQUOR"}, false, false, true, false},
        {{L"/EAD:1", L"/EID:7"}, true, false, false, false},
        {{L"/EAD:1"}, false, false, false, false},
        {{L"/XSK:VELQUOR", L"/EAD:3", L"/ECD:4"}, false, false, false, true},
        {{L"/XSK:VELQUOR", L"/EAD:3", L"/ECD:4", L"/MQN:1"}, false, false, true, false},
        {{L"/EAD:3", L"/ECD:4"}, false, false, false, false},
        {{}, false, false, false, false},
    };
    for (const Case& c : cases) {
        const CClientConfig config = Parse(c.switches);
        SCOPED_TRACE(testing::PrintToString(c.switches));
        EXPECT_EQ(IsExamTask(config), c.exam);
        EXPECT_EQ(IsQuestionTask(config) != 0, c.question);
        EXPECT_EQ(IsSiteQuestionTask(config) != 0, c.siteQuestion);
        EXPECT_EQ(IsSiteLectureTask(config) != 0, c.siteLecture);
    }
}

TEST(SwitchLine, OwnerIsTheUserIgnoringCase)
{
    EXPECT_TRUE(IsOwner(Parse({L"/UID:Kim", L"/MID:KIM"})));
    EXPECT_FALSE(IsOwner(Parse({L"/UID:Kim", L"/MID:Lee"})));
    EXPECT_FALSE(IsOwner(Parse({L"/UID:Kim"})));
}

TEST(LoginHistory, SevenIdsKeepTheNewestSixAndReloginMovesToTheFront)
{
    CClientConfig config;
    for (const wchar_t* id : {L"a", L"b", L"c", L"d", L"e", L"f"})
        AddLoginIdToHistory(id, config);
    EXPECT_EQ(config.m_loginIds, (std::vector<std::wstring>{L"f", L"e", L"d", L"c", L"b", L"a"}));

    AddLoginIdToHistory(L"g", config);
    EXPECT_EQ(config.m_loginIds, (std::vector<std::wstring>{L"g", L"f", L"e", L"d", L"c", L"b"}));

    AddLoginIdToHistory(L"E", config);  // a re-login, in another case
    EXPECT_EQ(config.m_loginIds, (std::vector<std::wstring>{L"E", L"g", L"f", L"d", L"c", L"b"}));

    AddLoginIdToHistory(L"", config);
    EXPECT_EQ(config.m_loginIds.size(), 6u);
    EXPECT_EQ(config.m_loginIds.front(), L"E");
}
