#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "freshet/Param.h"
#include "freshet/StringTable.h"
#include "freshet/Timing.h"
#include "platform/Locale.h"
#include "platform/TextCodec.h"
#include "testing/TestFolder.h"

namespace {

// Points the program, Program Files and all-users folders into a private folder.
class ParamFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_folder / "bin");
        setenv("VARSK_PROGRAM_DIR", (m_folder / "bin").c_str(), 1);
        setenv("VARSK_PROGRAM_FILES", (m_folder / "Program Files").c_str(), 1);
        setenv("VARSK_COMMON_APPDATA", (m_folder / "ProgramData").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("VARSK_PROGRAM_DIR");
        unsetenv("VARSK_PROGRAM_FILES");
        unsetenv("VARSK_COMMON_APPDATA");
        platform::SetThreadUILanguage(0);
    }
    void WriteConfig(const std::string& text)
    {
        std::filesystem::create_directories(m_folder / "bin" / "config");
        TestFolder::Write(m_folder / "bin" / "config" / "yolclient.yol", text);
    }
    std::wstring W(const std::filesystem::path& p) { return platform::FromUtf8(p.string()); }

    TestFolder m_folder;
};

std::wstring Line(const CParam& param)
{
    std::wstring line;
    param.BuildRunParams(line);
    return line;
}

}  // namespace

TEST_F(ParamFolders, GoldenProductLineFromTheConfigFile)
{
    WriteConfig("[PRODUCT]\r\n"
                "LID=18\r\nPTP=3\r\nCAP=Lumora Class\r\nGRP=Quorvel\r\nCID=C01\r\nPID=LumoraPlus\r\n"
                "FNM=LumoraPlus.exe\r\nURL=http://reg.example/join?x=1\r\nUIP=127.0.0.1 \"up two\"\r\n"
                "DIP=dns.example\r\nDID=D77\r\nMSP=7100\r\nFSP=7101\r\nWSP=8080\r\nUPP=7102\r\nUID=kim\r\n"
                "ALS=\xea\xb9\x80\xec\x84\xa0\xec\x83\x9d\r\nMID=m1\r\nRNM=Room 1\r\nMAX=30\r\nUTP=1\r\n"
                "OPT=/ABC:1 /XYZ:2\r\nQTO=5000\r\nRTP=1\r\nQTP=2\r\n"
                "VER=1.0.2.9\r\nLAT=1700000000000\r\nEAT=5\r\n");
    CParam param;
    CParam::LoadConfigFile(param);
    param.SetServerIP(L"10.0.0.5");
    EXPECT_EQ(Line(param),
              L"/LID:1042 /PID:\"LumoraPlus\" /CID:\"C01\" /PTP:3 /CAP:\"Lumora Class\" /GRP:\"Quorvel\" "
              L"/URL:\"http://reg.example/join?x=1\" /MSP:7100 /FSP:7101 /UID:\"kim\" /ALS:\"\xAE40\xC120\xC0DD\" "
              L"/MID:\"m1\" /RNM:\"Room 1\" /MAX:30 /UTP:1 /SIP:10.0.0.5 /ABC:1 /XYZ:2 ");
    // Values that are never passed on.
    EXPECT_EQ(param.GetUpgradeHosts(), (std::vector<std::wstring>{L"127.0.0.1", L"up two"}));
    EXPECT_EQ(param.GetDNSHosts(), std::vector<std::wstring>{L"dns.example"});
    EXPECT_STREQ(param.GetDNSCode(), L"D77");
    EXPECT_EQ(param.GetWSPort(), 8080);
    EXPECT_EQ(param.GetUpPort(), 7102);
    EXPECT_EQ(param.GetTimeOut(), 5000u);
    EXPECT_EQ(param.GetRunType(), 1u);
    EXPECT_EQ(param.GetQueryType(), 2u);
    // VER, LAT and EAT are never read from the file.
    EXPECT_STREQ(param.GetVersion(), L"");
    EXPECT_EQ(param.GetLocalAuthTime(), 0);
    EXPECT_EQ(param.GetExpireAuthTime(), 0);
}

TEST_F(ParamFolders, MissingOrEmptyKeysKeepTheDefaults)
{
    CParam untouched;
    CParam::LoadConfigFile(untouched);  // no file at all
    EXPECT_EQ(Line(untouched), L"/LID:1042 /PTP:0 /MSP:7084 /FSP:7085 /MAX:2 ");

    WriteConfig("[PRODUCT]\nLID=\nMSP=\nQTO=0\nPID=P1\n[OTHER]\nCID=X\n");
    CParam param;
    param.SetCompanyCode(L"before");
    CParam::LoadConfigFile(param);
    EXPECT_EQ(Line(param), L"/LID:1042 /PID:\"P1\" /CID:\"before\" /PTP:0 /MSP:7084 /FSP:7085 /MAX:2 ");
    EXPECT_EQ(param.GetTimeOut(), 30000u);
}

TEST(Param, Pins)
{
    CParam param;
    param.SetLangID(L"18");
    EXPECT_EQ(param.GetLangID(), 1042);
    EXPECT_EQ(Line(param).rfind(L"/LID:1042 ", 0), 0u);
    param.SetLangID(L"0");
    EXPECT_EQ(param.GetLangID(), 1024);
    EXPECT_EQ(Line(param).rfind(L"/LID:1024 /PTP:0 ", 0), 0u);

    for (const wchar_t* qto : {L"0", L"abc", L""}) {
        CParam p;
        p.SetTimeOut(qto);
        EXPECT_EQ(p.GetTimeOut(), 30000u) << qto;
    }
    param.SetTimeOut(L" 250x");
    EXPECT_EQ(param.GetTimeOut(), 250u);
    param.SetMSPort(L"abc");
    EXPECT_EQ(param.GetMSPort(), 0);

    param.SetOption(L"/ABC:1 /XYZ:2");
    const std::wstring line = Line(param);
    EXPECT_EQ(line.substr(line.size() - 15), L" /ABC:1 /XYZ:2 ");

    param.SetUpgradeHost(L"a.example  \"b c\"\t10.1.1.1");
    EXPECT_EQ(param.GetUpgradeHosts(), (std::vector<std::wstring>{L"a.example", L"b c", L"10.1.1.1"}));
    param.SetUpgradeHost(L"");
    EXPECT_TRUE(param.GetUpgradeHosts().empty());
    param.SetDNSHost(L"d1");
    param.SetDNSHost(L"   ");
    EXPECT_TRUE(param.GetDNSHosts().empty());

    param.SetLocalAuthTime(L"1700000000999");
    EXPECT_EQ(param.GetLocalAuthTime(), 1700000000);
    param.SetExpireAuthTime(L"-1");
    EXPECT_EQ(param.GetExpireAuthTime(), -1);
}

TEST(Param, FieldsKeepTheirCapacity)
{
    CParam param;
    param.SetProductID(std::wstring(150, L'p'));
    EXPECT_EQ(std::wstring(param.GetProductID()).size(), 99u);
    param.SetRoomName(std::wstring(250, L'r'));
    EXPECT_EQ(std::wstring(param.GetRoomName()).size(), 199u);
    param.SetServerIP(std::wstring(60, L'1'));
    EXPECT_EQ(std::wstring(param.GetServerIP()).size(), 49u);
}

TEST(Param, TitleIsStringTwoHundredInTheThreadsLanguage)
{
    const struct {
        LANGID language;
        const wchar_t* title;
    } cases[] = {
        {1033, L"Lumora Updater"},
        {1042, L"Lumora \xC5C5\xB370\xC774\xD130"},
        {1041, L"Lumora \x30A2\x30C3\x30D7\x30C7\x30FC\x30C8"},
        {2052, L"Lumora Updater"},
    };
    for (const auto& c : cases) {
        platform::SetThreadUILanguage(c.language);
        CParam param;
        param.SetTitle(L"Lumora");
        EXPECT_STREQ(param.GetTitle(), L"Lumora");
        EXPECT_STREQ(param.GetWindowTitle(), c.title) << c.language;
    }
    platform::SetThreadUILanguage(0);
    EXPECT_EQ(FreshetString(217, 1041), L"%s");
    EXPECT_EQ(FreshetString(199, 1033), L"");
}

TEST(Param, LauncherVersionComparesWithoutCase)
{
    CParam param;
    EXPECT_FALSE(param.IsLauncherVersion(L"1.0.2.9"));  // an absent VER differs
    param.SetVersion(L"1.0.2.9a");
    EXPECT_TRUE(param.IsLauncherVersion(L"1.0.2.9A"));
    EXPECT_FALSE(param.IsLauncherVersion(L"1.0.2.9"));
}

TEST_F(ParamFolders, PathRules)
{
    CParam param;
    param.SetGroup(L"Quorvel");
    param.SetProductID(L"LumoraPlus");
    param.SetFileName(L"LumoraPlus.exe");
    const auto installed = m_folder / "Program Files" / "Quorvel" / "LumoraPlus";
    EXPECT_EQ(param.GetInstallPath(), W(installed));
    EXPECT_EQ(param.GetFilePath(), W(installed / "LumoraPlus.exe"));
    EXPECT_EQ(param.GetConfigPath(), W(installed / "config"));
    EXPECT_FALSE(std::filesystem::exists(installed / "config"));  // its parent does not exist yet

    std::filesystem::create_directories(installed);
    EXPECT_EQ(param.GetConfigPath(), W(installed / "config"));
    EXPECT_TRUE(std::filesystem::is_directory(installed / "config"));

    // The download folder is the install's own: another install of the product (another
    // group) downloads into another one; another spelling of the same path, the same.
    const std::wstring key = InstallDownloadKey(W(installed));
    EXPECT_EQ(key.size(), 16u);
    EXPECT_EQ(key, InstallDownloadKey(W(installed) + L"/"));
    EXPECT_EQ(key, InstallDownloadKey(W(m_folder / "Program Files" / "Quorvel" / "." / "LumoraPlus")));
    EXPECT_EQ(param.GetUpgradePath(), W(m_folder / "ProgramData" / "LumoraPlus" / "upgrade") + L"/" + key);
    EXPECT_TRUE(std::filesystem::is_directory(m_folder / "ProgramData" / "LumoraPlus" / "upgrade" / key));
    CParam other;
    other.SetGroup(L"Other");
    other.SetProductID(L"LumoraPlus");
    EXPECT_NE(other.GetUpgradePath(), param.GetUpgradePath());
    EXPECT_EQ(other.GetUpgradePath(), W(m_folder / "ProgramData" / "LumoraPlus" / "upgrade") + L"/" +
                                          InstallDownloadKey(W(m_folder / "Program Files" / "Other" / "LumoraPlus")));

    // Loader mode: the program's own folder, with GRP when set.
    param.SetLoaderMode(TRUE);
    EXPECT_EQ(param.GetInstallPath(), W(m_folder / "bin" / "Quorvel"));
    param.SetGroup(L"");
    EXPECT_EQ(param.GetInstallPath(), W(m_folder / "bin"));
    EXPECT_EQ(param.GetFilePath(), W(m_folder / "bin" / "LumoraPlus.exe"));
}

TEST_F(ParamFolders, TheConfigFolderHasOneSpelling)
{
    // The loader reads its configuration from the same folder that holds the installed
    // lists: "config" beside the program, never a second "Config".
    CParam param;
    param.SetLoaderMode(TRUE);
    const std::wstring folder = param.GetConfigPath();
    EXPECT_EQ(CParam::GetConfigFilePath(), folder + L"/yolclient.yol");
    WriteConfig("[PRODUCT]\nPID=FromConfig\n");
    CParam::LoadConfigFile(param);
    EXPECT_STREQ(param.GetProductID(), L"FromConfig");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "bin" / "Config"));
}

TEST_F(ParamFolders, NamesFromAPageStayInsideTheirFolder)
{
    const struct {
        const wchar_t* group;
        const wchar_t* product;
        const wchar_t* file;
    } cases[] = {
        {L"..", L"P", L"a.exe"},
        {L"G", L"../../etc", L"a.exe"},
        {L"G", L"P", L"../a.exe"},
        {L"a/b", L"P", L"a.exe"},
        {L"G", L"P\\x", L"a.exe"},
    };
    for (const auto& c : cases) {
        CParam param;
        param.SetGroup(c.group);
        param.SetProductID(c.product);
        param.SetFileName(c.file);
        EXPECT_EQ(param.GetFilePath(), L"") << c.group << L" " << c.product << L" " << c.file;
    }
    CParam param;
    param.SetProductID(L"..");
    EXPECT_EQ(param.GetUpgradePath(), L"");
    EXPECT_EQ(param.GetConfigPath(), L"");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "upgrade"));
}

TEST(Timing, SettingsFileChangesOnlyTheKeysItHolds)
{
    TestFolder folder;
    const auto file = folder / "freshet.ini";
    TestFolder::Write(file, "[Timing]\nReplyWaitMs=250\nProxyWaitMs = 75\n[Other]\nConnectWaitMs=1\n");
    const FreshetTiming t = LoadFreshetTiming(platform::FromUtf8(file.string()));
    EXPECT_EQ(t.replyWaitMs, 250u);
    EXPECT_EQ(t.proxyWaitMs, 75u);
    const FreshetTiming defaults;
    EXPECT_EQ(t.connectWaitMs, defaults.connectWaitMs);
    EXPECT_EQ(t.requestDelayMs, 100u);
    EXPECT_EQ(t.writableWaitMs, 30000u);
    EXPECT_EQ(LoadFreshetTiming(L"/nonexistent/freshet.ini").replyWaitMs, 30000u);
}
