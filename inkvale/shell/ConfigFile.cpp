#include "inkvale/shell/ConfigFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "inkvale/shell/ProfileStruct.h"
#include "inkvale/shell/ShellText.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/Profile.h"
#include "platform/RegularFile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace {

constexpr const wchar_t* kUserSection = L"USER";
constexpr const wchar_t* kOptionSection = L"OPTION";
constexpr const wchar_t* kConfigFileName = L"client.yol";
// Longest value read from the file; a text member then keeps what fits its width.
constexpr std::size_t kMaxValueChars = 499;
constexpr std::size_t kLogFontBytes = 92;
// The web login page was once a key of this file. It is the install's now: whoever
// names the page decides who is logged in, so a person's own entry is never read.
constexpr const wchar_t* kOwnWebLoginKey = L"general.login.webUrl";

using IntMember = int CClientConfig::*;
using WordMember = WORD CClientConfig::*;
template <std::size_t N>
using TextMember = FixedText<N> CClientConfig::*;
struct BoardColor {
    std::size_t index;
};
struct RecTextFont {};
using Field = std::variant<IntMember, WordMember, TextMember<260>, TextMember<60>, TextMember<32>, BoardColor,
                           RecTextFont>;

enum class Saved {
    Number,   // "%d"
    Flag,     // "1" or "0"
    Text,     // as it is
    Struct,   // the profile struct of its bytes
    Never,    // read, never written
    Removed,  // never written; a value left by an older version is removed
};

struct OptionKey {
    const wchar_t* name;
    Field field;
    Saved saved;
    // The default is what InitUserFolders made, not the record's initial value.
    bool folderDefault = false;
};

// The options in the order they are read and written.
const OptionKey kOptionKeys[] = {
    {L"general.login.autoLogin", &CClientConfig::m_bAutoLogin, Saved::Flag},
    // The password is not kept here in the clear; the login keeps it elsewhere.
    {L"general.login.autoPass", &CClientConfig::m_szPassword, Saved::Removed},
    {L"option.general.layout.content_list_pos", &CClientConfig::m_wContentListPos, Saved::Number},
    {L"record.path", &CClientConfig::m_szRecordPath, Saved::Text, true},
    {L"record.auto_save", &CClientConfig::m_nRecAutoSave, Saved::Number},
    {L"record.resolution", &CClientConfig::m_nRecResolution, Saved::Number},
    {L"record.quality_avi", &CClientConfig::m_nRecQualityAvi, Saved::Number},
    {L"record.quality_wmv", &CClientConfig::m_nRecQualityWmv, Saved::Number},
    {L"record.quality_mp4", &CClientConfig::m_nRecQualityMp4, Saved::Number},
    {L"record.frame", &CClientConfig::m_nRecFrameRate, Saved::Number},
    {L"record.allow_move", &CClientConfig::m_nRecAllowMove, Saved::Number},
    {L"record.rec_format_type", &CClientConfig::m_nRecFormatType, Saved::Number},
    {L"record.audio_channel", &CClientConfig::m_nRecAudioChannels, Saved::Never},
    {L"record.audio_bitrate", &CClientConfig::m_nRecAudioBitRate, Saved::Never},
    {L"record.audio_samplerate", &CClientConfig::m_nRecAudioSampleRate, Saved::Never},
    {L"record.video_bitrate", &CClientConfig::m_nRecVideoBitRate, Saved::Never},
    {L"record.text_position", &CClientConfig::m_nRecTextPosition, Saved::Number},
    {L"record.text_color", &CClientConfig::m_nRecTextColor, Saved::Number},
    {L"record.text_font", RecTextFont{}, Saved::Struct},
    {L"record.text_value", &CClientConfig::m_szRecTextValue, Saved::Text},
    {L"record.backimagetype", &CClientConfig::m_nRecBackImageType, Saved::Number},
    // The key names are spelled this way in every existing file.
    {L"option.device.microppone", &CClientConfig::m_nMicrophone, Saved::Number},
    {L"option.device.micvolume", &CClientConfig::m_nMicVolume, Saved::Number},
    {L"option.device.speackerphone", &CClientConfig::m_nSpeaker, Saved::Number},
    {L"option.device.spkvolume", &CClientConfig::m_nSpeakerVolume, Saved::Number},
    {L"option.device.videoflip", &CClientConfig::m_nVideoFlip, Saved::Number},
    {L"option.device.camindex", &CClientConfig::m_nCamIndex, Saved::Number},
    {L"option.device.camwidth", &CClientConfig::m_nCamWidth, Saved::Number},
    {L"option.device.camheight", &CClientConfig::m_nCamHeight, Saved::Number},
    {L"option.hwpctrl.use", &CClientConfig::m_nHwpUse, Saved::Number},
    {L"option.hwpctrl.menu", &CClientConfig::m_nHwpMenu, Saved::Number},
    {L"option.hwpctrl.standard", &CClientConfig::m_nHwpStandard, Saved::Number},
    {L"option.hwpctrl.format", &CClientConfig::m_nHwpFormat, Saved::Number},
    {L"option.hwpctrl.image", &CClientConfig::m_nHwpImage, Saved::Number},
    {L"option.hwpctrl.draw", &CClientConfig::m_nHwpDraw, Saved::Number},
    {L"option.hwpctrl.table", &CClientConfig::m_nHwpTable, Saved::Number},
    {L"option.hwpctrl.numberbullet", &CClientConfig::m_nHwpNumberBullet, Saved::Number},
    {L"option.hwpctrl.headerfooter", &CClientConfig::m_nHwpHeaderFooter, Saved::Number},
    {L"option.hwpctrl.masterpage", &CClientConfig::m_nHwpMasterPage, Saved::Number},
    {L"option.hwpctrl.note", &CClientConfig::m_nHwpNote, Saved::Number},
    {L"option.board.color1", BoardColor{0}, Saved::Number},
    {L"option.board.color2", BoardColor{1}, Saved::Number},
    {L"option.board.color3", BoardColor{2}, Saved::Number},
    {L"option.board.color4", BoardColor{3}, Saved::Number},
    {L"option.board.color5", BoardColor{4}, Saved::Number},
};

// An mp4 quality of 23 was the old default; files holding it get the current one.
constexpr int kOldMp4Quality = 23;
constexpr int kMp4Quality = 28;

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// ---- the font record: LOGFONTW as its 92 little-endian bytes ----

void Put32(std::uint8_t* out, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::int32_t Get32(const std::uint8_t* in)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t{in[i]} << (8 * i);
    return static_cast<std::int32_t>(v);
}

std::array<std::uint8_t, kLogFontBytes> LogFontBytes(const LOGFONTW& font)
{
    std::array<std::uint8_t, kLogFontBytes> out{};
    const LONG longs[] = {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight};
    for (std::size_t i = 0; i < std::size(longs); ++i)
        Put32(&out[4 * i], longs[i]);
    const BYTE bytes[] = {font.lfItalic,       font.lfUnderline,     font.lfStrikeOut, font.lfCharSet,
                          font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,   font.lfPitchAndFamily};
    std::copy(std::begin(bytes), std::end(bytes), &out[20]);
    for (int i = 0; i < LF_FACESIZE; ++i) {
        out[28 + 2 * i] = static_cast<std::uint8_t>(font.lfFaceName[i] & 0xFF);
        out[29 + 2 * i] = static_cast<std::uint8_t>(font.lfFaceName[i] >> 8);
    }
    return out;
}

LOGFONTW LogFontFromBytes(const std::array<std::uint8_t, kLogFontBytes>& in)
{
    LOGFONTW font{};
    LONG* longs[] = {&font.lfHeight, &font.lfWidth, &font.lfEscapement, &font.lfOrientation, &font.lfWeight};
    for (std::size_t i = 0; i < std::size(longs); ++i)
        *longs[i] = Get32(&in[4 * i]);
    BYTE* bytes[] = {&font.lfItalic,       &font.lfUnderline,     &font.lfStrikeOut, &font.lfCharSet,
                     &font.lfOutPrecision, &font.lfClipPrecision, &font.lfQuality,   &font.lfPitchAndFamily};
    for (std::size_t i = 0; i < std::size(bytes); ++i)
        *bytes[i] = in[20 + i];
    for (int i = 0; i < LF_FACESIZE; ++i)
        font.lfFaceName[i] = static_cast<char16_t>(in[28 + 2 * i] | in[29 + 2 * i] << 8);
    font.lfFaceName[LF_FACESIZE - 1] = 0;  // a face name always ends inside its field
    return font;
}

// ---- reading ----

void LoadOption(CClientConfig& config, const CClientConfig& defaults, const OptionKey& key)
{
    const wchar_t* file = config.m_szConfigFile.c_str();
    std::wstring value = platform::ReadProfileString(file, kOptionSection, key.name);
    value.resize(std::min(value.size(), kMaxValueChars));
    const auto number = [&](auto fallback) { return LeadingNumber(value).value_or(static_cast<int>(fallback)); };
    std::visit(Overloaded{
                   [&](IntMember m) { config.*m = number(defaults.*m); },
                   [&](WordMember m) { config.*m = static_cast<WORD>(number(defaults.*m)); },
                   [&](auto m) requires std::is_member_object_pointer_v<decltype(m)> {
                       if (!value.empty())
                           config.*m = value;
                       else if (!key.folderDefault)
                           config.*m = defaults.*m;
                   },
                   [&](BoardColor c) {
                       config.m_crBoardColor[c.index] =
                           static_cast<COLORREF>(number(defaults.m_crBoardColor[c.index]));
                   },
                   [&](RecTextFont) {
                       std::array<std::uint8_t, kLogFontBytes> bytes{};
                       config.m_lfRecTextFont = GetPrivateProfileStructW(kOptionSection, key.name, bytes, file)
                                                    ? LogFontFromBytes(bytes)
                                                    : DefaultRecTextFont();
                   },
               },
               key.field);
}

// ---- writing ----

// The value written for a key; none for a key that is not written.
std::optional<std::wstring> SavedValue(const CClientConfig& config, const OptionKey& key)
{
    switch (key.saved) {
    case Saved::Never:
    case Saved::Removed:
        return std::nullopt;
    case Saved::Struct:
        return ProfileStructText(LogFontBytes(config.m_lfRecTextFont));
    default:
        break;
    }
    return std::visit(Overloaded{
                          [&](IntMember m) {
                              return key.saved == Saved::Flag ? std::wstring(config.*m ? L"1" : L"0")
                                                              : std::to_wstring(config.*m);
                          },
                          [&](WordMember m) { return std::to_wstring(config.*m); },
                          [&](auto m) requires std::is_member_object_pointer_v<decltype(m)> {
                              return (config.*m).str();
                          },
                          [&](BoardColor c) {
                              return std::to_wstring(static_cast<int>(config.m_crBoardColor[c.index]));
                          },
                          [&](RecTextFont) { return std::wstring(); },
                      },
                      key.field);
}

bool WriteValues(const CClientConfig& config, const wchar_t* file)
{
    for (std::size_t i = 0; i < config.m_loginIds.size(); ++i) {
        const std::wstring key = platform::FormatW(L"log_id%d", static_cast<int>(i + 1));
        if (!platform::WritePrivateProfileStringW(kUserSection, key.c_str(), config.m_loginIds[i].c_str(), file))
            return false;
        platform::LogWriteln(FALSE, L"SaveConfig %s=%s", key.c_str(), config.m_loginIds[i].c_str());
    }
    for (const OptionKey& key : kOptionKeys) {
        if (key.saved == Saved::Removed) {
            if (!platform::WritePrivateProfileStringW(kOptionSection, key.name, nullptr, file))
                return false;
            continue;
        }
        const auto value = SavedValue(config, key);
        if (value && !platform::WritePrivateProfileStringW(kOptionSection, key.name, value->c_str(), file))
            return false;
    }
    return true;
}

bool SyncFile(const std::string& path)
{
    // Whatever lies at the name now, the open does not wait on it.
    const int fd = platform::OpenRegularFile(path, true);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

std::wstring JoinFolder(const std::wstring& folder, const std::wstring& name)
{
    return name.empty() ? folder : folder + L"/" + name;
}

void MakeFolder(const std::wstring& folder) { platform::CreateFolderChain(platform::ToUtf8(folder)); }

}  // namespace

bool ProductIdFitsFolders(std::wstring_view productId)
{
    constexpr std::size_t kMostChars = decltype(CClientConfig::m_szConfigFile)::kMaxLength;
    const std::size_t id = productId.empty() ? 0 : productId.size() + 1;
    const std::size_t user = platform::SpecialFolderW(platform::Folder::Documents).size() + id;
    const std::size_t common = platform::SpecialFolderW(platform::Folder::CommonAppData).size() + id;
    return productId.size() <= kMostChars && user + 1 + std::wstring_view(kConfigFileName).size() <= kMostChars &&
           user + std::wstring_view(L"/record").size() <= kMostChars &&
           common + std::wstring_view(L"/Board Files/").size() <= kMostChars;
}

void InitUserFolders(CClientConfig& config)
{
    const std::wstring product = platform::IsSafeName(config.m_szProductId) ? config.m_szProductId.str() : L"";
    if (product != config.m_szProductId.str())
        platform::LogWriteln(FALSE, L"InitUserFolders: product id \"%s\" is not a folder name, not used",
                             config.m_szProductId.c_str());

    config.m_szUserDataDir = JoinFolder(platform::SpecialFolderW(platform::Folder::Documents), product);
    MakeFolder(config.m_szUserDataDir.str());
    config.m_szConfigFile = config.m_szUserDataDir.str() + L"/" + kConfigFileName;

    config.m_szCommonDataDir = JoinFolder(platform::SpecialFolderW(platform::Folder::CommonAppData), product);
    MakeFolder(config.m_szCommonDataDir.str());

    config.m_szRecordPath = config.m_szUserDataDir.str() + L"/record";
    MakeFolder(config.m_szRecordPath.str());
    config.m_szBoardFilesDir = config.m_szCommonDataDir.str() + L"/Board Files/";
    MakeFolder(config.m_szBoardFilesDir.str());

    LoadConfig(config);
}

void LoadConfig(CClientConfig& config)
{
    const wchar_t* file = config.m_szConfigFile.c_str();
    config.m_loginIds.clear();
    for (int n = 1; n <= static_cast<int>(kMaxLoginIds); ++n) {
        std::wstring id = platform::ReadProfileString(file, kUserSection, platform::FormatW(L"log_id%d", n));
        id.resize(std::min(id.size(), kMaxValueChars));
        if (!id.empty())
            config.m_loginIds.push_back(std::move(id));
    }
    const CClientConfig defaults;
    for (const OptionKey& key : kOptionKeys)
        LoadOption(config, defaults, key);
    static bool ownWebLoginLogged = false;
    if (!ownWebLoginLogged && !platform::ReadProfileString(file, kOptionSection, kOwnWebLoginKey).empty()) {
        ownWebLoginLogged = true;
        platform::LogWriteln(FALSE, L"LoadConfig => %s in %s is ignored: the web login page is the install's",
                             kOwnWebLoginKey, file);
    }
    if (config.m_nRecQualityMp4 == kOldMp4Quality)
        config.m_nRecQualityMp4 = kMp4Quality;
}

BOOL SaveConfig(const CClientConfig& config)
{
    if (config.m_szConfigFile.empty())
        return FALSE;
    const std::string target = platform::ToUtf8(config.m_szConfigFile);
    const std::string staging = target + ".saving" + std::to_string(::getpid());
    std::error_code ec;
    std::filesystem::remove(staging, ec);
    // The settings lie in the person's data folder: only a regular file is copied, and a
    // FIFO at its name fails the save at once.
    if (std::filesystem::exists(target, ec) && !platform::CopyFilePrivate(target, staging, true))
        return FALSE;
    const bool saved = WriteValues(config, platform::FromUtf8(staging).c_str()) && SyncFile(staging) &&
                       std::rename(staging.c_str(), target.c_str()) == 0;
    if (!saved)
        std::filesystem::remove(staging, ec);
    return saved ? TRUE : FALSE;
}
