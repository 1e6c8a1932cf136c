// The user's folders and "client.yol": the golden file, every option read back, the
// keys that are never written, bad values, the password that is never kept, and a
// failed save that keeps the old file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "inkvale/shell/ConfigFile.h"
#include "inkvale/shell/ProfileStruct.h"
#include "inkvale/shell/SwitchLine.h"
#include "inkvale/shell/tests/PrivateFolders.h"
#include "platform/Profile.h"
#include "platform/TextCodec.h"
#include "testing/FileSizeLimit.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

std::string WithoutCarriageReturns(std::string text)
{
    std::erase(text, '\r');
    return text;
}

// The golden file with its folder placeholder filled in.
std::string Golden(const std::string& name, const fs::path& documents)
{
    const char* source = std::getenv("SUITE_SOURCE_DIR");
    EXPECT_NE(source, nullptr);
    std::string text = TestFolder::Read(fs::path(source ? source : ".") / "inkvale/shell/tests/golden" / name);
    const std::string placeholder = "@DOCUMENTS@";
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder))
        text.replace(at, placeholder.size(), documents.string());
    return text;
}

std::string FaceName(const LOGFONTW& font) { return platform::ToUtf8(platform::FromUtf16(font.lfFaceName)); }

class ConfigFile : public ::testing::Test {
protected:
    CClientConfig Started(std::vector<std::wstring> switches)
    {
        switches.insert(switches.begin(), L"Inkvale");
        CClientConfig config;
        ParseCommandLine(config, switches);
        InitUserFolders(config);
        return config;
    }
    std::string FileText(const CClientConfig& config) const
    {
        return TestFolder::Read(platform::ToUtf8(config.m_szConfigFile));
    }
    void WriteFile(const CClientConfig& config, const std::string& text) const
    {
        TestFolder::Write(platform::ToUtf8(config.m_szConfigFile), text);
    }
    // Files in the user's folder other than the configuration file (a staging copy left behind).
    std::vector<std::string> StrayFiles(const CClientConfig& config) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fs::path(platform::ToUtf8(config.m_szUserDataDir))))
            if (entry.is_regular_file() && entry.path().filename() != "client.yol")
                names.push_back(entry.path().filename().string());
        return names;
    }

    PrivateFolders folders;
};

}  // namespace

TEST_F(ConfigFile, UserFoldersOfTheProduct)
{
    const CClientConfig config = Started({L"/PID:Prod"});
    EXPECT_EQ(config.m_szConfigFile.str(), (folders.Documents() / "Prod/client.yol").wstring());
    EXPECT_EQ(config.m_szUserDataDir.str(), (folders.Documents() / "Prod").wstring());
    EXPECT_EQ(config.m_szRecordPath.str(), (folders.Documents() / "Prod/record").wstring());
    EXPECT_EQ(config.m_szCommonDataDir.str(), (folders.Common() / "Prod").wstring());
    EXPECT_EQ(config.m_szBoardFilesDir.str(), (folders.Common() / "Prod/Board Files/").wstring());
    for (const fs::path& folder : {folders.Documents() / "Prod/record", folders.Common() / "Prod/Board Files"})
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
}

TEST_F(ConfigFile, ProductIdThatIsNoFolderNameIsNotUsed)
{
    for (const wchar_t* product : {L"", L"../../escape", L"..", L"a/b"}) {
        SCOPED_TRACE(platform::ToUtf8(product));
        const CClientConfig config = Started({std::wstring(L"/PID:") + product});
        EXPECT_EQ(config.m_szConfigFile.str(), (folders.Documents() / "client.yol").wstring());
        EXPECT_EQ(config.m_szCommonDataDir.str(), folders.Common().wstring());
        EXPECT_TRUE(SaveConfig(config));
    }
    EXPECT_FALSE(fs::exists(folders.Root().parent_path() / "escape"));
    EXPECT_FALSE(fs::exists(folders.Documents() / "a"));
}

// A product id that would push the settings file past the path field is refused at the
// switch line: no cut folder is made and the settings are saved where an empty id puts
// them. The longest id that fits is used whole.
TEST_F(ConfigFile, ProductIdTooLongForTheSettingsFileIsRefused)
{
    const std::size_t longest = 259 - folders.Documents().wstring().size() - std::wstring(L"//client.yol").size();
    struct Case {
        std::size_t length;
        bool used;
    } cases[] = {{longest, true}, {longest + 1, false}, {300, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::wstring id(c.length, L'p');
        const CClientConfig config = Started({L"/PID:" + id});
        const fs::path folder = c.used ? folders.Documents() / id : folders.Documents();
        EXPECT_EQ(config.m_szProductId.str(), c.used ? id : L"");
        EXPECT_EQ(config.m_szConfigFile.str(), (folder / "client.yol").wstring());
        EXPECT_EQ(config.m_szBoardFilesDir.str(),
                  ((c.used ? folders.Common() / id : folders.Common()) / "Board Files/").wstring());
        EXPECT_TRUE(SaveConfig(config));
        EXPECT_TRUE(fs::is_regular_file(folder / "client.yol"));
        fs::remove(folder / "client.yol");
    }
    std::size_t made = 0;
    for (const fs::path& root : {folders.Documents(), folders.Common()})
        for (const auto& entry : fs::directory_iterator(root))
            made += entry.path().filename().wstring().front() == L'p';
    EXPECT_EQ(made, 2u) << "only the fitting id's two folders";
}

TEST_F(ConfigFile, SavedFileEqualsTheGoldenFileWithoutThePassword)
{
    const CClientConfig config = Started({L"/uid:Kim", L"/SIP:10.1.1.1", L"/MQN:5"});
    ASSERT_TRUE(SaveConfig(config));
    const std::string text = FileText(config);
    EXPECT_EQ(WithoutCarriageReturns(text), Golden("client.yol", folders.Documents()));
    EXPECT_EQ(text.find("autoPass"), std::string::npos);
    EXPECT_TRUE(StrayFiles(config).empty());
}

TEST_F(ConfigFile, EveryWrittenOptionReadsBack)
{
    CClientConfig config = Started({L"/PID:Prod"});
    config.m_loginIds = {L"kim", L"HANBIT-S01", L"이민준"};
    config.m_bAutoLogin = TRUE;
    config.m_wContentListPos = 2;
    config.m_szRecordPath = L"/media/lessons/녹화";
    config.m_nRecAutoSave = 1;
    config.m_nRecResolution = 3;
    config.m_nRecQualityAvi = 9000;
    config.m_nRecQualityWmv = 7;
    config.m_nRecQualityMp4 = 24;
    config.m_nRecFrameRate = 25;
    config.m_nRecAllowMove = 1;
    config.m_nRecFormatType = 1;
    config.m_nRecTextPosition = 4;
    config.m_nRecTextColor = 0x123456;
    config.m_lfRecTextFont.lfHeight = -21;
    config.m_lfRecTextFont.lfWeight = FW_BOLD;
    config.m_lfRecTextFont.lfItalic = 1;
    std::u16string face = u"나눔고딕";
    std::fill(std::begin(config.m_lfRecTextFont.lfFaceName), std::end(config.m_lfRecTextFont.lfFaceName), u'\0');
    std::copy(face.begin(), face.end(), config.m_lfRecTextFont.lfFaceName);
    config.m_szRecTextValue = L"수업 중";
    config.m_nRecBackImageType = 2;
    config.m_nMicrophone = 3;
    config.m_nMicVolume = 100;
    config.m_nSpeaker = 1;
    config.m_nSpeakerVolume = 90;
    config.m_nVideoFlip = 1;
    config.m_nCamIndex = 2;
    config.m_nCamWidth = 1280;
    config.m_nCamHeight = 720;
    config.m_nHwpUse = 0;
    config.m_nHwpNote = 1;
    config.m_crBoardColor = {1, 2, 3, 0xFFFFFF, 0x00FF00};
    ASSERT_TRUE(SaveConfig(config));

    CClientConfig loaded = Started({L"/PID:Prod"});
    EXPECT_EQ(loaded.m_loginIds, config.m_loginIds);
    EXPECT_EQ(loaded.m_bAutoLogin, TRUE);
    EXPECT_EQ(loaded.m_wContentListPos, 2);
    EXPECT_EQ(loaded.m_szRecordPath, config.m_szRecordPath);
    EXPECT_EQ(loaded.m_nRecQualityMp4, 24);
    EXPECT_EQ(loaded.m_nRecTextColor, 0x123456);
    EXPECT_EQ(loaded.m_lfRecTextFont.lfHeight, -21);
    EXPECT_EQ(loaded.m_lfRecTextFont.lfWeight, FW_BOLD);
    EXPECT_EQ(loaded.m_lfRecTextFont.lfItalic, 1);
    EXPECT_EQ(FaceName(loaded.m_lfRecTextFont), "나눔고딕");
    EXPECT_EQ(loaded.m_szRecTextValue, L"수업 중");
    EXPECT_EQ(loaded.m_nMicrophone, 3);
    EXPECT_EQ(loaded.m_nSpeaker, 1);
    EXPECT_EQ(loaded.m_nCamWidth, 1280);
    EXPECT_EQ(loaded.m_nHwpUse, 0);
    EXPECT_EQ(loaded.m_nHwpNote, 1);
    EXPECT_EQ(loaded.m_crBoardColor, config.m_crBoardColor);

    // What was read is written back the same way.
    const std::string first = FileText(config);
    ASSERT_TRUE(SaveConfig(loaded));
    EXPECT_EQ(FileText(loaded), first);
    EXPECT_NE(first.find("option.device.microppone=3"), std::string::npos);
    EXPECT_NE(first.find("option.device.speackerphone=1"), std::string::npos);
}

TEST_F(ConfigFile, ValuesReadFromTheFile)
{
    struct Case {
        std::string line;
        std::function<void(const CClientConfig&)> check;
    } cases[] = {
        {"record.quality_mp4=23", [](const CClientConfig& c) { EXPECT_EQ(c.m_nRecQualityMp4, 28); }},
        {"record.quality_mp4=24", [](const CClientConfig& c) { EXPECT_EQ(c.m_nRecQualityMp4, 24); }},
        {"record.frame=12fps", [](const CClientConfig& c) { EXPECT_EQ(c.m_nRecFrameRate, 12); }},
        {"record.frame=fast", [](const CClientConfig& c) { EXPECT_EQ(c.m_nRecFrameRate, 30); }},
        {"record.frame=", [](const CClientConfig& c) { EXPECT_EQ(c.m_nRecFrameRate, 30); }},
        {"record.frame=-5", [](const CClientConfig& c) { EXPECT_EQ(c.m_nRecFrameRate, -5); }},
        {"record.audio_bitrate=128000", [](const CClientConfig& c) { EXPECT_EQ(c.m_nRecAudioBitRate, 128000); }},
        {"option.device.camwidth=99999999999", [](const CClientConfig& c) { EXPECT_EQ(c.m_nCamWidth, 2147483647); }},
        {"option.board.color2=16711680", [](const CClientConfig& c) { EXPECT_EQ(c.m_crBoardColor[1], 0xFF0000u); }},
        {"general.login.autoLogin=1", [](const CClientConfig& c) { EXPECT_EQ(c.m_bAutoLogin, 1); }},
        {"record.text_value=" + std::string(40, 'v'),
         [](const CClientConfig& c) { EXPECT_EQ(c.m_szRecTextValue.str(), std::wstring(31, L'v')); }},
        {"record.path=", [](const CClientConfig& c) { EXPECT_TRUE(c.m_szRecordPath.str().ends_with(L"/record")); }},
        {"record.text_font=ZZ",
         [](const CClientConfig& c) { EXPECT_EQ(FaceName(c.m_lfRecTextFont), "Arial"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CClientConfig config = Started({});
        WriteFile(config, "[OPTION]\r\n" + c.line + "\r\n");
        LoadConfig(config);
        c.check(config);
    }
}

TEST_F(ConfigFile, FontRecordReadsOnlyWhenItChecks)
{
    CClientConfig config = Started({});
    LOGFONTW font = DefaultRecTextFont();
    font.lfHeight = -30;
    config.m_lfRecTextFont = font;
    ASSERT_TRUE(SaveConfig(config));
    const std::wstring file = config.m_szConfigFile.str();
    const std::wstring saved = platform::ReadProfileString(file, L"OPTION", L"record.text_font");
    ASSERT_EQ(saved.size(), 186u);  // 92 bytes and the check byte, two digits each

    const struct {
        const char* name;
        std::wstring value;
        LONG height;
    } cases[] = {
        {"as written", saved, -30},
        {"lower-case digits", [&] {
             std::wstring lower = saved;
             for (wchar_t& ch : lower)
                 ch = static_cast<wchar_t>(std::towlower(ch));
             return lower;
         }(), -30},
        {"one byte changed", L"E3" + saved.substr(2), DefaultRecTextFont().lfHeight},
        {"check byte changed", saved.substr(0, 184) + (saved.substr(184) == L"00" ? L"01" : L"00"),
         DefaultRecTextFont().lfHeight},
        {"one byte short", saved.substr(2), DefaultRecTextFont().lfHeight},
        {"not hexadecimal", L"XY" + saved.substr(2), DefaultRecTextFont().lfHeight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(platform::WritePrivateProfileStringW(L"OPTION", L"record.text_font", c.value.c_str(), file.c_str()));
        CClientConfig loaded = config;
        loaded.m_lfRecTextFont.lfHeight = 1;
        LoadConfig(loaded);
        EXPECT_EQ(loaded.m_lfRecTextFont.lfHeight, c.height);
    }
}

TEST_F(ConfigFile, KeysThatAreNeverWrittenStayAsTheFileHasThem)
{
    CClientConfig config = Started({});
    WriteFile(config, "[OPTION]\r\nrecord.audio_bitrate=128000\r\n");
    LoadConfig(config);
    config.m_nRecAudioBitRate = 64000;
    config.m_nRecAudioChannels = 1;
    ASSERT_TRUE(SaveConfig(config));
    const std::string text = FileText(config);
    EXPECT_NE(text.find("record.audio_bitrate=128000"), std::string::npos);
    for (const char* key : {"record.audio_channel", "record.audio_samplerate", "record.video_bitrate"})
        EXPECT_EQ(text.find(key), std::string::npos) << key;
}

TEST_F(ConfigFile, PasswordIsNeverWrittenAndAnOldOneIsWiped)
{
    CClientConfig config = Started({});
    WriteFile(config, "[OPTION]\r\ngeneral.login.autoPass=old-secret\r\n");
    LoadConfig(config);
    config.m_szPassword = L"typed-secret";
    AddLoginIdToHistory(L"kim", config);
    ASSERT_TRUE(SaveConfig(config));
    const std::string text = FileText(config);
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    EXPECT_EQ(text.find("autoPass"), std::string::npos) << text;
    EXPECT_NE(text.find("log_id1=kim"), std::string::npos) << text;
}

TEST_F(ConfigFile, LoginIdsLoadInOrderSkippingEmptyKeys)
{
    CClientConfig config = Started({});
    WriteFile(config, "[USER]\r\nlog_id1=a\r\nlog_id2=\r\nlog_id3=c\r\nlog_id7=g\r\n");
    LoadConfig(config);
    EXPECT_EQ(config.m_loginIds, (std::vector<std::wstring>{L"a", L"c"}));
}

TEST_F(ConfigFile, MissingFileGivesDefaultsAndTheFirstSaveCreatesIt)
{
    CClientConfig config = Started({L"/PID:Fresh"});
    EXPECT_FALSE(fs::exists(platform::ToUtf8(config.m_szConfigFile)));
    EXPECT_EQ(config.m_nRecQualityMp4, 28);  // the default 23 reads as 28 like a stored one
    EXPECT_EQ(config.m_nCamWidth, 320);
    EXPECT_EQ(FaceName(config.m_lfRecTextFont), "Arial");
    ASSERT_TRUE(SaveConfig(config));
    EXPECT_TRUE(fs::exists(platform::ToUtf8(config.m_szConfigFile)));
}

TEST_F(ConfigFile, FailedSaveKeepsTheOldFile)
{
    CClientConfig config = Started({});
    AddLoginIdToHistory(L"kim", config);
    ASSERT_TRUE(SaveConfig(config));
    const std::string before = FileText(config);

    config.m_nCamWidth = 640;
    AddLoginIdToHistory(L"lee", config);
    {
        FileSizeLimit diskFull(256);
        EXPECT_FALSE(SaveConfig(config));
    }
    EXPECT_EQ(FileText(config), before);

    // A value the file cannot hold (a line break would start another key) fails the
    // whole save, not only its own key.
    config.m_szRecTextValue = L"line\r\nrecord.frame=1";
    EXPECT_FALSE(SaveConfig(config));
    EXPECT_EQ(FileText(config), before);
    EXPECT_TRUE(StrayFiles(config).empty()) << testing::PrintToString(StrayFiles(config));

    config.m_szRecTextValue = L"";
    ASSERT_TRUE(SaveConfig(config));
    EXPECT_NE(FileText(config).find("option.device.camwidth=640"), std::string::npos);
}

TEST(ProfileStruct, TextOfARecord)
{
    const std::uint8_t bytes[] = {0x00, 0x01, 0xFE, 0xFF};
    EXPECT_EQ(ProfileStructText(bytes), L"0001FEFFFE");  // 0x1FE modulo 256
    EXPECT_EQ(ParseProfileStruct(L"0001FEFFFE", 4), std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes)));
    EXPECT_FALSE(ParseProfileStruct(L"0001FEFFFE", 3));
    EXPECT_FALSE(ParseProfileStruct(L"0001FEFF00", 4));
    EXPECT_EQ(ParseProfileStruct(L"00", 0), std::vector<std::uint8_t>{});
}
