#include "freshet/Param.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cwchar>
#include <filesystem>

#include "freshet/StringTable.h"
#include "freshet/Timing.h"
#include "platform/AccountFolders.h"
#include "platform/CommandLine.h"
#include "platform/FileOps.h"
#include "platform/Fnv1a.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/NamedMutex.h"
#include "platform/PathText.h"
#include "platform/Profile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace {

constexpr WORD kDefaultSubLanguage = 0x400;

// _wtoi64: leading blanks, an optional sign, decimal digits up to the first other
// character; no digits give 0.
std::int64_t DecimalOf(std::wstring_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = value * 10 + static_cast<std::uint64_t>(text[i] - L'0');
    const auto signedValue = static_cast<std::int64_t>(value);
    return negative ? -signedValue : signedValue;
}

// _wtoi: the 32-bit part of the same conversion.
std::int32_t IntOf(std::wstring_view text) { return static_cast<std::int32_t>(DecimalOf(text)); }

template <std::size_t N>
void Store(wchar_t (&field)[N], std::wstring_view text)
{
    platform::CopyToBuffer(field, N, text);
}

std::vector<std::wstring> SplitHosts(std::wstring_view text) { return platform::SplitCommandLine(text); }

bool CreateFolder(const std::wstring& path)
{
    std::error_code ec;
    const std::filesystem::path p(platform::ToUtf8(path));
    if (std::filesystem::is_directory(p, ec))
        return true;
    ::mkdir(p.c_str(), platform::FolderModeIn(p.string(), 0777));
    return std::filesystem::is_directory(p, ec);
}

// A name from the launch values that becomes one folder or file level.
bool UsableName(const wchar_t* name) { return !*name || platform::IsSafeName(name); }

}  // namespace

CParam::CParam()
    : m_wLangID(1042),
      m_szProductID{},
      m_szCompanyCode{},
      m_szFileName{},
      m_szTitle{},
      m_szGroup{},
      m_wProductType(0),
      m_szDNSCode{},
      m_szUpgradeHost{},
      m_wMSPort(7084),
      m_wFSPort(7085),
      m_wWSPort(80),
      m_wUpPort(7085),
      m_szServerIP{},
      m_szUserID{},
      m_szAlias{},
      m_szMeeterID{},
      m_szRoomName{},
      m_wMaxUser(2),
      m_wUserType(0),
      m_dwTimeOut(GetFreshetTiming().replyWaitMs),
      m_dwRunType(0),
      m_dwQueryType(0),
      m_szWindowTitle{},
      m_wInstalled(0),
      m_bProxyEnable(0),
      m_wProxyType(0),
      m_szProxyHost{},
      m_wProxyPort(0),
      m_szProxyUser{},
      m_szProxyPass{},
      m_bLoaderMode(0),
      m_bModal(0),
      m_szVersion{},
      m_szUpdateURL{},
      m_llLocalAuthTime(0),
      m_llServerAuthTime(0),
      m_nExpireAuthTime(0)
{
}

CParam::~CParam() = default;

void CParam::SetLangID(std::wstring_view primary) { SetLangID(static_cast<WORD>(IntOf(primary))); }
void CParam::SetLangID(WORD primary) { m_wLangID = static_cast<WORD>(primary | kDefaultSubLanguage); }
void CParam::SetProductID(std::wstring_view text) { Store(m_szProductID, text); }
void CParam::SetProductType(std::wstring_view text) { m_wProductType = static_cast<WORD>(IntOf(text)); }
void CParam::SetProductType(WORD type) { m_wProductType = type; }
void CParam::SetCompanyCode(std::wstring_view text) { Store(m_szCompanyCode, text); }

void CParam::SetTitle(std::wstring_view text)
{
    Store(m_szTitle, text);
    const std::wstring format = FreshetString(200);
    Store(m_szWindowTitle, platform::FormatW(format.c_str(), m_szTitle));
}

void CParam::SetGroup(std::wstring_view text) { Store(m_szGroup, text); }
void CParam::SetRegistURL(std::wstring_view text) { m_strRegistURL = text; }
void CParam::SetFileName(std::wstring_view text) { Store(m_szFileName, text); }
void CParam::SetUpgradeHost(std::wstring_view hosts) { m_UpgradeHosts = SplitHosts(hosts); }
void CParam::SetDNSHost(std::wstring_view hosts) { m_DNSHosts = SplitHosts(hosts); }
void CParam::SetDNSCode(std::wstring_view text) { Store(m_szDNSCode, text); }
void CParam::SetMSPort(std::wstring_view text) { m_wMSPort = static_cast<WORD>(IntOf(text)); }
void CParam::SetMSPort(WORD port) { m_wMSPort = port; }
void CParam::SetFSPort(std::wstring_view text) { m_wFSPort = static_cast<WORD>(IntOf(text)); }
void CParam::SetFSPort(WORD port) { m_wFSPort = port; }
void CParam::SetWSPort(std::wstring_view text) { m_wWSPort = static_cast<WORD>(IntOf(text)); }
void CParam::SetWSPort(WORD port) { m_wWSPort = port; }
void CParam::SetUpPort(std::wstring_view text) { m_wUpPort = static_cast<WORD>(IntOf(text)); }
void CParam::SetUpPort(WORD port) { m_wUpPort = port; }
void CParam::SetUserID(std::wstring_view text) { Store(m_szUserID, text); }
void CParam::SetAlias(std::wstring_view text) { Store(m_szAlias, text); }
void CParam::SetMeeterID(std::wstring_view text) { Store(m_szMeeterID, text); }
void CParam::SetRoomName(std::wstring_view text) { Store(m_szRoomName, text); }
void CParam::SetMaxUser(std::wstring_view text) { m_wMaxUser = static_cast<WORD>(IntOf(text)); }
void CParam::SetMaxUser(WORD max) { m_wMaxUser = max; }
void CParam::SetUserType(std::wstring_view text) { m_wUserType = static_cast<WORD>(IntOf(text)); }
void CParam::SetUserType(WORD type) { m_wUserType = type; }
void CParam::SetOption(std::wstring_view text) { m_strOption = text; }
void CParam::SetTimeOut(std::wstring_view text) { SetTimeOut(static_cast<DWORD>(IntOf(text))); }

void CParam::SetTimeOut(DWORD ms)
{
    if (ms != 0)
        m_dwTimeOut = ms;
}

void CParam::SetRunType(std::wstring_view text) { m_dwRunType = static_cast<DWORD>(IntOf(text)); }
void CParam::SetRunType(DWORD type) { m_dwRunType = type; }
void CParam::SetQueryType(std::wstring_view text) { m_dwQueryType = static_cast<DWORD>(IntOf(text)); }
void CParam::SetQueryType(DWORD type) { m_dwQueryType = type; }
void CParam::SetVersion(std::wstring_view text) { Store(m_szVersion, text); }
void CParam::SetUpdateURL(std::wstring_view text) { Store(m_szUpdateURL, text); }
void CParam::SetLocalAuthTime(std::wstring_view milliseconds) { m_llLocalAuthTime = DecimalOf(milliseconds) / 1000; }
void CParam::SetServerAuthTime(std::wstring_view milliseconds) { m_llServerAuthTime = DecimalOf(milliseconds) / 1000; }
void CParam::SetExpireAuthTime(std::wstring_view minutes) { m_nExpireAuthTime = IntOf(minutes); }

void CParam::SetUpgradeHostConnected(std::wstring_view host) { Store(m_szUpgradeHost, host); }
void CParam::SetServerIP(std::wstring_view address) { Store(m_szServerIP, address); }
void CParam::SetPatchURL(std::wstring_view path) { m_strPatchURL = path; }
void CParam::SetSetupURL(std::wstring_view path) { m_strSetupURL = path; }
void CParam::SetInstallType(WORD installed) { m_wInstalled = installed; }
void CParam::SetDownloadPath(std::wstring_view path) { m_strDownloadPath = path; }

void CParam::SetProxy(BOOL enabled, WORD type, std::wstring_view host, WORD port, std::wstring_view user,
                      std::wstring_view password)
{
    m_bProxyEnable = enabled;
    m_wProxyType = type;
    Store(m_szProxyHost, host);
    m_wProxyPort = port;
    Store(m_szProxyUser, user);
    Store(m_szProxyPass, password);
}

void CParam::SetLoaderMode(BOOL on) { m_bLoaderMode = on; }
void CParam::SetModal(BOOL on) { m_bModal = on; }

bool CParam::IsLauncherVersion(std::wstring_view ownVersion) const
{
    return m_szVersion[0] != 0 && platform::EqualNoCase(m_szVersion, ownVersion);
}

std::wstring CParam::GetConfigFilePath()
{
    const std::string program = platform::MovableProgramFolder();
    if (program.empty())
        return {};
    return platform::FromUtf8(program) + L"/" + kConfigFolder + L"/" + kConfigFile;
}

void CParam::LoadConfigFile(CParam& param)
{
    using Setter = void (CParam::*)(std::wstring_view);
    struct Key {
        const wchar_t* key;
        Setter setter;
        const wchar_t* log;
    };
    static const Key keys[] = {
        {L"LID", &CParam::SetLangID, L"SetLangID()=%s"},
        {L"PTP", &CParam::SetProductType, L"SetProductType()=%s"},
        {L"CAP", &CParam::SetTitle, L"SetTitle()=%s"},
        {L"GRP", &CParam::SetGroup, L"SetGroup()=%s"},
        {L"CID", &CParam::SetCompanyCode, L"SetCompanyCode()=%s"},
        {L"PID", &CParam::SetProductID, L"SetProductID()=%s"},
        {L"FNM", &CParam::SetFileName, L"SetFileName()=%s"},
        {L"URL", &CParam::SetRegistURL, L"SetRegistURL()=%s"},
        {L"UIP", &CParam::SetUpgradeHost, L"SetUpgradeHost()=%s"},
        {L"DIP", &CParam::SetDNSHost, L"SetDNSHost()=%s"},
        {L"DID", &CParam::SetDNSCode, L"SetDNSCode()=%s"},
        {L"MSP", &CParam::SetMSPort, L"SetMSPort()=%s"},
        {L"FSP", &CParam::SetFSPort, L"SetFSPort()=%s"},
        {L"WSP", &CParam::SetWSPort, L"SetWSPort()=%s"},
        {L"UPP", &CParam::SetUpPort, L"SetUpPort()=%s"},
        {L"UID", &CParam::SetUserID, L"SetUserID()=%s"},
        {L"ALS", &CParam::SetAlias, L"SetAlias()=%s"},
        {L"MID", &CParam::SetMeeterID, L"SetMeeterID()=%s"},
        {L"RNM", &CParam::SetRoomName, L"SetRoomName()=%s"},
        {L"MAX", &CParam::SetMaxUser, L"SetMaxUser()=%s"},
        {L"UTP", &CParam::SetUserType, L"SetUserType()=%s"},
        {L"OPT", &CParam::SetOption, L"SetOption()=%s"},
        {L"QTO", &CParam::SetTimeOut, L"SetTimeOut()=%s"},
        {L"RTP", &CParam::SetRunType, L"SetRunType()=%s"},
        {L"QTP", &CParam::SetQueryType, L"SetQueryType()=%s"},
    };
    const std::wstring file = GetConfigFilePath();
    for (const Key& k : keys) {
        wchar_t value[501] = {};
        platform::GetPrivateProfileStringW(kConfigSection, k.key, L"", value, 501, file.c_str());
        if (value[0] != 0)
            (param.*k.setter)(value);
        platform::LogWriteln(FALSE, k.log, value);
    }
}

std::wstring CParam::GetInstallPath() const
{
    if (!UsableName(m_szGroup) || !UsableName(m_szProductID))
        return {};
    std::wstring path;
    if (m_bLoaderMode) {
        path = platform::FromUtf8(platform::MovableProgramFolder());
        if (path.empty())
            return {};
        if (m_szGroup[0])
            path += std::wstring(L"/") + m_szGroup;
        return path;
    }
    path = platform::SpecialFolderW(platform::Folder::ProgramFiles);
    if (path.empty())
        return {};
    if (m_szGroup[0])
        path += std::wstring(L"/") + m_szGroup;
    if (m_szProductID[0])
        path += std::wstring(L"/") + m_szProductID;
    return path;
}

std::wstring CParam::GetFilePath() const
{
    std::wstring path = GetInstallPath();
    if (path.empty() || !UsableName(m_szFileName))
        return {};
    if (m_szFileName[0])
        path += std::wstring(L"/") + m_szFileName;
    return path;
}

std::wstring CParam::GetConfigPath() const
{
    const std::wstring install = GetInstallPath();
    if (install.empty())
        return {};
    const std::wstring path = install + L"/" + kConfigFolder;
    CreateFolder(path);
    return path;
}

std::wstring InstallDownloadKey(const std::wstring& install)
{
    std::string path = std::filesystem::path(platform::ToUtf8(install)).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // A name of fixed length for any path, the same at every start and in every version.
    return platform::FromUtf8(platform::Fnv1aHex(path));
}

namespace {

// "<shared data>/<product>/upgrade", and with `install` the folder of that install's key
// below it; empty where a name is unusable or a folder is not known.
std::wstring UpgradeFolder(const wchar_t* productId, const std::wstring& install)
{
    if (!UsableName(productId))
        return {};
    std::wstring path = platform::SpecialFolderW(platform::Folder::CommonAppData);
    if (path.empty())
        return {};
    if (productId[0])
        path += std::wstring(L"/") + productId;
    path += L"/upgrade";
    if (!install.empty())
        path += L"/" + InstallDownloadKey(install);
    return path;
}

}  // namespace

std::wstring CParam::GetUpgradePath() const
{
    // Each install of the product downloads into a folder of its own: what one install
    // removes as spent or left over (its archive, its unpack folders) is never what
    // another install still needs to finish its own update. The folder is this
    // account's alone: another account that made it (or a folder above it) first, the
    // key being known from the install path, could rename its own archive over the one
    // downloaded, and its files would be installed and its programs run as this person.
    const std::wstring install = GetInstallPath();
    if (install.empty())
        return {};
    const std::wstring path = UpgradeFolder(m_szProductID, install);
    if (path.empty())
        return {};
    return platform::FromUtf8(platform::OwnFolder(platform::ToUtf8(path)));
}

std::wstring CParam::UpgradePathProblem() const
{
    const std::wstring install = GetInstallPath();
    const std::wstring path = install.empty() ? std::wstring() : UpgradeFolder(m_szProductID, install);
    if (path.empty() || !GetUpgradePath().empty())
        return {};
    // The folder rule's own words name the first folder or link on the way that does
    // not hold to it.
    std::string why;
    if (platform::NoOtherAccountMoves(platform::ToUtf8(path), ::geteuid(), why) || why.empty())
        why = "it cannot be made this account's alone";
    return platform::FormatW(L"the download folder %s is not this account's alone: %s", path.c_str(),
                             platform::FromUtf8(why).c_str());
}

std::wstring CParam::GetEarlierUpgradePath() const { return UpgradeFolder(m_szProductID, {}); }

void CParam::BuildRunParams(std::wstring& line) const
{
    // Each switch is appended whole: a value is never cut, so a long URL or option
    // text cannot lose its closing quote.
    const auto add = [&](const wchar_t* format, auto value) { line += platform::FormatW(format, value); };
    if (m_wLangID != 0)
        add(L"/LID:%d ", static_cast<int>(m_wLangID));
    if (m_szProductID[0])
        add(L"/PID:\"%s\" ", m_szProductID);
    if (m_szCompanyCode[0])
        add(L"/CID:\"%s\" ", m_szCompanyCode);
    add(L"/PTP:%d ", static_cast<int>(m_wProductType));
    if (m_szTitle[0])
        add(L"/CAP:\"%s\" ", m_szTitle);
    if (m_szGroup[0])
        add(L"/GRP:\"%s\" ", m_szGroup);
    if (!m_strRegistURL.empty())
        add(L"/URL:\"%s\" ", m_strRegistURL.c_str());
    if (m_wMSPort != 0)
        add(L"/MSP:%d ", static_cast<int>(m_wMSPort));
    if (m_wFSPort != 0)
        add(L"/FSP:%d ", static_cast<int>(m_wFSPort));
    if (m_szUserID[0])
        add(L"/UID:\"%s\" ", m_szUserID);
    if (m_szAlias[0])
        add(L"/ALS:\"%s\" ", m_szAlias);
    if (m_szMeeterID[0])
        add(L"/MID:\"%s\" ", m_szMeeterID);
    if (m_szRoomName[0])
        add(L"/RNM:\"%s\" ", m_szRoomName);
    if (m_wMaxUser != 0)
        add(L"/MAX:%d ", static_cast<int>(m_wMaxUser));
    if (m_wUserType != 0)
        add(L"/UTP:%d ", static_cast<int>(m_wUserType));
    if (m_szServerIP[0])
        add(L"/SIP:%s ", m_szServerIP);
    if (!m_strOption.empty())
        add(L"%s ", m_strOption.c_str());
}
