// The switch line, the task predicates, the owner rule and the login history.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/SwitchLine.h"
#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"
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

// A number outside its field's range is no value: the field keeps its default, as for
// a garbled one, instead of a cut or saturated number.
TEST(SwitchLine, NumbersOutsideTheirRangeGiveTheDefault)
{
    struct Case {
        std::wstring arg;
        std::function<int(const CClientConfig&)> field;
        int expected;
    } cases[] = {
        {L"/MSP:99999999999", [](const CClientConfig& c) { return c.m_nServerPort; }, 0},
        {L"/MSP:-1", [](const CClientConfig& c) { return c.m_nServerPort; }, 0},
        {L"/MSP:65535", [](const CClientConfig& c) { return c.m_nServerPort; }, 65535},
        {L"/FSP:65536", [](const CClientConfig& c) { return c.m_nFileServerPort; }, 0},
        {L"/XSP:4294967317", [](const CClientConfig& c) { return c.m_nSiteFtpPort; }, 0},
        {L"/XSP:21", [](const CClientConfig& c) { return c.m_nSiteFtpPort; }, 21},
        {L"/LID:70000", [](const CClientConfig& c) { return static_cast<int>(c.m_wLangId); }, 0},
        {L"/LID:1042", [](const CClientConfig& c) { return static_cast<int>(c.m_wLangId); }, 1042},
        {L"/MQN:-7", [](const CClientConfig& c) { return c.m_nQuestionNo; }, -1},
        {L"/MQN:2147483648", [](const CClientConfig& c) { return c.m_nQuestionNo; }, -1},
        {L"/MQN:0", [](const CClientConfig& c) { return c.m_nQuestionNo; }, 0},
        {L"/EAD:-3", [](const CClientConfig& c) { return c.m_nAcademyId; }, 0},
        {L"/EID:2147483648", [](const CClientConfig& c) { return c.m_nEstimateId; }, 0},
        {L"/EID:2147483647", [](const CClientConfig& c) { return c.m_nEstimateId; }, 2147483647},
        {L"/ETN:-1", [](const CClientConfig& c) { return c.m_nTaskNo; }, 0},
        {L"/ECD:99999999999999999999999", [](const CClientConfig& c) { return c.m_nCategoryId; }, 0},
        {L"/QCI:-2147483649", [](const CClientConfig& c) { return c.m_nQuestionCategory; }, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.field(Parse({c.arg})), c.expected) << platform::ToUtf8(c.arg);
}

// The log a person reads shows the switch line with its control characters written
// out: a value cannot forge a line of its own.
TEST(SwitchLine, LoggedLineWritesControlCharactersOut)
{
    using UseFileFn = void (*)(BOOL, const wchar_t*);
    const auto useFile = reinterpret_cast<UseFileFn>(platform::LoggerExport("Logger_UseFile"));
    ASSERT_NE(useFile, nullptr) << "the Logger library beside the test";
    TestFolder folder;
    useFile(TRUE, folder.Path().wstring().c_str());
    Parse({L"/ALS:Kim\nserver: 6.6.6.6:1", L"/UID:a\r\x1b[2Jb"});
    useFile(FALSE, nullptr);
    const std::string log = TestFolder::Read(folder / "log" / "logger.log");
    EXPECT_NE(log.find("GetCommandLine=/opt/inkvale/Inkvale /ALS:Kim\\nserver: 6.6.6.6:1 /UID:a\\r\\x1b[2Jb\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Value(1)=Kim\\nserver: 6.6.6.6:1\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("\nserver:"), std::string::npos) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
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
