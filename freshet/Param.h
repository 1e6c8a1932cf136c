#pragma once
// CParam: the launch values of one updater run. Filled from the launch payload, the
// configuration file "config/yolclient.yol" beside the program ("/Loader") or the
// loader object's setters; read by every part of the updater. It also owns the path
// rules of an installation and builds the switch line the product is started with.
//
// Paths: Program Files is the folder named by VARSK_PROGRAM_FILES (default /opt), the
// all-users data folder is VARSK_COMMON_APPDATA (platform::Folder::CommonAppData), the
// program's own folder VARSK_PROGRAM_DIR (default the executable's folder). GRP, PID and
// FNM come from a web page: each must be one plain path component, or the paths that
// use it are empty (the product then counts as not installed).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

// The name of an install's own download folder: 16 hexadecimal digits drawn from the
// install path (lexically normal, no trailing slash). A path, not the folder's identity:
// the first setup downloads before the folder exists, and a folder removed and installed
// again finds what the earlier one left there, to clear it.
std::wstring InstallDownloadKey(const std::wstring& install);

class CParam {
public:
    // Field capacities in wide characters, terminating zero included.
    static constexpr std::size_t kTextLen = 100;
    static constexpr std::size_t kServerIPLen = 50;
    static constexpr std::size_t kRoomNameLen = 200;
    static constexpr std::size_t kProxyTextLen = 256;
    static constexpr std::size_t kVersionLen = 200;
    static constexpr std::size_t kUpdateURLLen = 2048;

    static constexpr const wchar_t* kConfigFolder = L"config";
    static constexpr const wchar_t* kConfigFile = L"yolclient.yol";
    static constexpr const wchar_t* kConfigSection = L"PRODUCT";

    CParam();
    virtual ~CParam();

    // Setters named as their log lines name them. Text forms convert numbers like
    // _wtoi: leading blanks, a sign and decimal digits; anything else gives 0.
    void SetLangID(std::wstring_view primary);  // stored as number | 0x400
    void SetLangID(WORD primary);
    void SetProductID(std::wstring_view text);
    void SetProductType(std::wstring_view text);
    void SetProductType(WORD type);
    void SetCompanyCode(std::wstring_view text);
    void SetTitle(std::wstring_view text);  // also the window title (string 200)
    void SetGroup(std::wstring_view text);
    void SetRegistURL(std::wstring_view text);
    void SetFileName(std::wstring_view text);
    void SetUpgradeHost(std::wstring_view hosts);  // split like a command line
    void SetDNSHost(std::wstring_view hosts);
    void SetDNSCode(std::wstring_view text);
    void SetMSPort(std::wstring_view text);
    void SetMSPort(WORD port);
    void SetFSPort(std::wstring_view text);
    void SetFSPort(WORD port);
    void SetWSPort(std::wstring_view text);
    void SetWSPort(WORD port);
    void SetUpPort(std::wstring_view text);
    void SetUpPort(WORD port);
    void SetUserID(std::wstring_view text);
    void SetAlias(std::wstring_view text);
    void SetMeeterID(std::wstring_view text);
    void SetRoomName(std::wstring_view text);
    void SetMaxUser(std::wstring_view text);
    void SetMaxUser(WORD max);
    void SetUserType(std::wstring_view text);
    void SetUserType(WORD type);
    void SetOption(std::wstring_view text);
    void SetTimeOut(std::wstring_view text);  // 0 keeps the old value
    void SetTimeOut(DWORD ms);
    void SetRunType(std::wstring_view text);
    void SetRunType(DWORD type);
    void SetQueryType(std::wstring_view text);
    void SetQueryType(DWORD type);
    void SetVersion(std::wstring_view text);
    void SetUpdateURL(std::wstring_view text);
    void SetLocalAuthTime(std::wstring_view milliseconds);  // stored in seconds
    void SetServerAuthTime(std::wstring_view milliseconds);
    void SetExpireAuthTime(std::wstring_view minutes);

    // Values set by the run itself.
    void SetUpgradeHostConnected(std::wstring_view host);
    void SetServerIP(std::wstring_view address);
    void SetPatchURL(std::wstring_view path);
    void SetSetupURL(std::wstring_view path);
    void SetInstallType(WORD installed);
    void SetDownloadPath(std::wstring_view path);
    void SetProxy(BOOL enabled, WORD type, std::wstring_view host, WORD port, std::wstring_view user,
                  std::wstring_view password);
    void SetLoaderMode(BOOL on);
    void SetModal(BOOL on);

    WORD GetLangID() const { return m_wLangID; }
    const wchar_t* GetProductID() const { return m_szProductID; }
    const wchar_t* GetCompanyCode() const { return m_szCompanyCode; }
    const wchar_t* GetFileName() const { return m_szFileName; }
    const wchar_t* GetTitle() const { return m_szTitle; }
    const wchar_t* GetGroup() const { return m_szGroup; }
    WORD GetProductType() const { return m_wProductType; }
    const std::vector<std::wstring>& GetDNSHosts() const { return m_DNSHosts; }
    const std::vector<std::wstring>& GetUpgradeHosts() const { return m_UpgradeHosts; }
    const wchar_t* GetDNSCode() const { return m_szDNSCode; }
    const wchar_t* GetUpgradeHostConnected() const { return m_szUpgradeHost; }
    const std::wstring& GetRegistURL() const { return m_strRegistURL; }
    WORD GetMSPort() const { return m_wMSPort; }
    WORD GetFSPort() const { return m_wFSPort; }
    WORD GetWSPort() const { return m_wWSPort; }
    WORD GetUpPort() const { return m_wUpPort; }
    const wchar_t* GetServerIP() const { return m_szServerIP; }
    const wchar_t* GetUserID() const { return m_szUserID; }
    const wchar_t* GetAlias() const { return m_szAlias; }
    const wchar_t* GetMeeterID() const { return m_szMeeterID; }
    const wchar_t* GetRoomName() const { return m_szRoomName; }
    WORD GetMaxUser() const { return m_wMaxUser; }
    WORD GetUserType() const { return m_wUserType; }
    DWORD GetTimeOut() const { return m_dwTimeOut; }
    DWORD GetRunType() const { return m_dwRunType; }
    DWORD GetQueryType() const { return m_dwQueryType; }
    const std::wstring& GetOption() const { return m_strOption; }
    const wchar_t* GetWindowTitle() const { return m_szWindowTitle; }
    const std::wstring& GetPatchURL() const { return m_strPatchURL; }
    const std::wstring& GetSetupURL() const { return m_strSetupURL; }
    WORD GetInstallType() const { return m_wInstalled; }
    const std::wstring& GetDownloadPath() const { return m_strDownloadPath; }
    BOOL GetProxyEnable() const { return m_bProxyEnable; }
    WORD GetProxyType() const { return m_wProxyType; }
    const wchar_t* GetProxyHost() const { return m_szProxyHost; }
    WORD GetProxyPort() const { return m_wProxyPort; }
    const wchar_t* GetProxyUser() const { return m_szProxyUser; }
    const wchar_t* GetProxyPass() const { return m_szProxyPass; }
    BOOL GetLoaderMode() const { return m_bLoaderMode; }
    BOOL GetModal() const { return m_bModal; }
    const wchar_t* GetVersion() const { return m_szVersion; }
    const wchar_t* GetUpdateURL() const { return m_szUpdateURL; }
    std::int64_t GetLocalAuthTime() const { return m_llLocalAuthTime; }
    std::int64_t GetServerAuthTime() const { return m_llServerAuthTime; }
    std::int32_t GetExpireAuthTime() const { return m_nExpireAuthTime; }

    // True when the launcher version expected by the page (VER) equals `ownVersion`,
    // compared without regard to case; an absent VER never matches.
    bool IsLauncherVersion(std::wstring_view ownVersion) const;

    // Reads "<program folder>/config/yolclient.yol", section "PRODUCT", into `param`.
    // Only keys with a non-empty text change a field.
    static void LoadConfigFile(CParam& param);
    // The configuration file's full path.
    static std::wstring GetConfigFilePath();

    // Path rules (empty when a folder cannot be found or a name is not one plain
    // path component).
    std::wstring GetInstallPath() const;
    std::wstring GetFilePath() const;
    std::wstring GetConfigPath() const;   // created when missing
    // The download folder of this install: "<shared data>/<product>/upgrade/<key>", the
    // key InstallDownloadKey of the install path; created when missing. It is this
    // account's alone (0700, not a link) in a place no other account can move it from
    // (platform::OwnFolder): what is downloaded there, unpacked and installed is what
    // this run wrote. Empty where it cannot be had so (UpgradePathProblem says why).
    std::wstring GetUpgradePath() const;
    // Why GetUpgradePath is empty for want of a folder of this account's alone (a folder
    // on the way another account made, a link, one another account may change), in
    // English words for the log and the box; empty when it is not empty, or empty for
    // another reason (no install path).
    std::wstring UpgradePathProblem() const;
    // Where the releases before this one downloaded every install's updates:
    // "<shared data>/<product>/upgrade", shared by every install of the product. Looked at,
    // never made; empty where a name is not one plain path component.
    std::wstring GetEarlierUpgradePath() const;

    // Appends the product's switch line to `line`.
    void BuildRunParams(std::wstring& line) const;

private:
    WORD m_wLangID;
    wchar_t m_szProductID[kTextLen];
    wchar_t m_szCompanyCode[kTextLen];
    wchar_t m_szFileName[kTextLen];
    wchar_t m_szTitle[kTextLen];
    wchar_t m_szGroup[kTextLen];
    WORD m_wProductType;
    std::vector<std::wstring> m_DNSHosts;
    std::vector<std::wstring> m_UpgradeHosts;
    wchar_t m_szDNSCode[kTextLen];
    wchar_t m_szUpgradeHost[kTextLen];
    std::wstring m_strRegistURL;
    WORD m_wMSPort;
    WORD m_wFSPort;
    WORD m_wWSPort;
    WORD m_wUpPort;
    wchar_t m_szServerIP[kServerIPLen];
    wchar_t m_szUserID[kTextLen];
    wchar_t m_szAlias[kTextLen];
    wchar_t m_szMeeterID[kTextLen];
    wchar_t m_szRoomName[kRoomNameLen];
    WORD m_wMaxUser;
    WORD m_wUserType;
    DWORD m_dwTimeOut;
    DWORD m_dwRunType;
    DWORD m_dwQueryType;
    std::wstring m_strOption;
    wchar_t m_szWindowTitle[kTextLen];
    std::wstring m_strPatchURL;
    std::wstring m_strSetupURL;
    WORD m_wInstalled;
    std::wstring m_strDownloadPath;
    BOOL m_bProxyEnable;
    WORD m_wProxyType;
    wchar_t m_szProxyHost[kProxyTextLen];
    WORD m_wProxyPort;
    wchar_t m_szProxyUser[kProxyTextLen];
    wchar_t m_szProxyPass[kProxyTextLen];
    BOOL m_bLoaderMode;
    BOOL m_bModal;
    wchar_t m_szVersion[kVersionLen];
    wchar_t m_szUpdateURL[kUpdateURLLen];
    std::int64_t m_llLocalAuthTime;
    std::int64_t m_llServerAuthTime;
    std::int32_t m_nExpireAuthTime;
};
