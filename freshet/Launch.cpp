// Launch requests: the payload of a launch URI or launch file, its checks, and the
// runs it asks for.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "common/NextField.h"
#include "freshet/AnsiText.h"
#include "freshet/Base64.h"
#include "freshet/FinishForward.h"
#include "freshet/Freshet.h"
#include "freshet/InstallNotice.h"
#include "freshet/MoveJournal.h"
#include "freshet/ProgressDlg.h"
#include "freshet/ServerHandler.h"
#include "freshet/ShellRun.h"
#include "freshet/StringTable.h"
#include "freshet/Timing.h"
#include "freshet/UnzipMove.h"
#include "freshet/UrlCoding.h"
#include "platform/Clock.h"
#include "platform/CommandLine.h"
#include "platform/FileLockWait.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/Profile.h"
#include "platform/ProgramLaunch.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"

namespace {

std::wstring ProgramFolderW() { return platform::FromUtf8(platform::MovableProgramFolder()); }

// Every part, empty ones and the one after the last separator included.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator)
{
    std::vector<std::wstring> parts;
    std::wstring_view rest = text;
    bool atEnd = false;
    while (const auto part = NextFieldView(rest, std::wstring_view(&separator, 1), atEnd))
        parts.emplace_back(*part);
    return parts;
}

std::wstring UpperKey(const std::wstring& key)
{
    std::wstring upper = key;
    for (wchar_t& c : upper)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return upper;
}

std::int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(platform::Now().time_since_epoch()).count();
}

}  // namespace

CUriParser::CUriParser(std::wstring text) : m_text(std::move(text)), m_bScheme(m_text.find(kLaunchScheme) != std::wstring::npos)
{
}

std::wstring ReadLaunchFile(const std::wstring& path)
{
    // Opened for reading and writing: a file marked read-only is not a launch file.
    std::fstream file(platform::ToUtf8(path), std::ios::in | std::ios::out | std::ios::binary);
    if (!file.is_open())
        return {};
    std::string line(4095, '\0');
    std::size_t used = 0;
    char c = 0;
    while (used < line.size() && file.get(c) && c != '\n')
        line[used++] = c;
    line.resize(used);
    return L"\"" + platform::FromUtf8(line) + L"\"";
}

void DecodeLaunchUri(const CUriParser& parser, CParam& param)
{
    if (!parser.HasScheme())
        return;
    const std::wstring& text = parser.GetText();
    const std::size_t scheme = text.find(kLaunchScheme);
    const std::size_t after = scheme + std::char_traits<wchar_t>::length(kLaunchScheme);
    if (after >= text.size())
        return;
    const std::size_t question = text.find(L'?', after);
    const std::size_t quote = text.rfind(L'"');
    if (question == std::wstring::npos || quote == std::wstring::npos || quote <= question)
        return;
    const std::wstring payload = text.substr(question + 1, quote - question - 1);
    const std::string decoded = Base64Coder::DecodeText(WideToAnsi(payload));
    ParseLaunchParams(param, AnsiToWide(std::string(decoded.c_str())));
}

void ParseLaunchParams(CParam& param, const std::wstring& text)
{
    bool decoding = false;
    std::wstring option;
    for (const std::wstring& pair : Split(text, L'&'))
        ParseLaunchParam(param, pair, decoding, option);
    param.SetOption(option);
}

void ParseLaunchParam(CParam& param, const std::wstring& pair, bool& decoding, std::wstring& option)
{
    const std::vector<std::wstring> parts = Split(pair, L'=');
    if (parts.size() < 2)
        return;
    const std::wstring& key = parts[0];
    std::wstring value = parts[1];
    if (decoding)
        value = platform::FromUtf8(UrlDecode(WideToAnsi(value)));

    using Setter = void (CParam::*)(std::wstring_view);
    struct Key {
        const wchar_t* key;
        Setter setter;
        const wchar_t* log;
    };
    static const Key keys[] = {
        {L"LID", &CParam::SetLangID, L"SetLangID : %s"},
        {L"PID", &CParam::SetProductID, L"SetProductID : %s"},
        {L"CID", &CParam::SetCompanyCode, L"SetCompanyCode : %s"},
        {L"GRP", &CParam::SetGroup, L"SetGroup : %s"},
        {L"FNM", &CParam::SetFileName, L"SetFileName : %s"},
        {L"DID", &CParam::SetDNSCode, L"SetDNSCode : %s"},
        {L"UID", &CParam::SetUserID, L"SetUserID : %s"},
        {L"ALS", &CParam::SetAlias, L"SetAlias : %s"},
        {L"MID", &CParam::SetMeeterID, L"SetMeeterID : %s"},
        {L"RNM", &CParam::SetRoomName, L"SetRoomName : %s"},
        {L"CAP", &CParam::SetTitle, L"SetTitle : %s"},
        {L"URL", &CParam::SetRegistURL, L"SetRegistURL : %s"},
        {L"UIP", &CParam::SetUpgradeHost, L"SetUpgradeHost : %s"},
        {L"DIP", &CParam::SetDNSHost, L"SetDNSHost : %s"},
        {L"PTP", &CParam::SetProductType, L"SetProductType : %s"},
        {L"MSP", &CParam::SetMSPort, L"SetMSPort : %s"},
        {L"FSP", &CParam::SetFSPort, L"SetFSPort : %s"},
        {L"WSP", &CParam::SetWSPort, L"SetWSPort : %s"},
        {L"UPP", &CParam::SetUpPort, L"SetUpPort : %s"},
        {L"MAX", &CParam::SetMaxUser, L"SetMaxUser : %s"},
        {L"UTP", &CParam::SetUserType, L"SetUserType : %s"},
        {L"RTP", &CParam::SetRunType, L"SetRunType : %s"},
        {L"QTP", &CParam::SetQueryType, L"SetQueryType : %s"},
        {L"QTO", &CParam::SetTimeOut, L"SetTimeOut : %s"},
        {L"VER", &CParam::SetVersion, L"SetVersion : %s"},
        {L"UDU", &CParam::SetUpdateURL, L"SetUpdateURL : %s"},
        {L"LAT", &CParam::SetLocalAuthTime, L"SetLocalAuthTime : %s"},
        {L"SAT", &CParam::SetServerAuthTime, L"SetServerAuthTime : %s"},
        {L"EAT", &CParam::SetExpireAuthTime, L"SetExpireAuthTime : %s"},
    };
    const std::wstring upper = UpperKey(key);
    if (upper == L"ENC") {
        decoding = value.empty() || value[0] != L'0';
        platform::LogWriteln(FALSE, L"Encoded : %s", value.c_str());
        return;
    }
    for (const Key& k : keys) {
        if (upper == k.key) {
            (param.*k.setter)(value);
            platform::LogWriteln(FALSE, k.log, value.c_str());
            return;
        }
    }
    if (!option.empty())
        option += L" ";
    option += L"/" + key + L":" + value;
}

bool CheckAuthTime(const std::wstring& launchFile, const CParam& param)
{
    const std::int64_t lat = param.GetLocalAuthTime();
    if (lat == 0 || param.GetServerAuthTime() == 0)
        return true;
    if (launchFile.empty() || param.GetExpireAuthTime() == -1)
        return false;
    struct stat st {};
    if (::stat(platform::ToUtf8(launchFile).c_str(), &st) != 0)
        return true;  // the launch file went away: nothing to check it by
    const std::int64_t written = st.st_mtim.tv_sec;
    if (written < lat - 60 || written > lat + 60)
        return true;
    return NowSeconds() > lat + static_cast<std::int64_t>(param.GetExpireAuthTime()) * 60;
}

std::vector<std::wstring> AllowedLaunchHosts()
{
    std::vector<std::wstring> hosts;
    const std::wstring config = CParam::GetConfigFilePath();
    if (!config.empty()) {
        for (const wchar_t* key : {L"UIP", L"DIP"}) {
            const std::wstring value = platform::ReadProfileString(config, CParam::kConfigSection, key, L"");
            for (std::wstring& host : platform::SplitCommandLine(value))
                hosts.push_back(std::move(host));
        }
    }
    std::ifstream list(platform::ToUtf8(ProgramFolderW() + L"/" + kHostListFile));
    for (std::string line; std::getline(list, line);) {
        if (const std::size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        for (std::wstring& host : platform::SplitCommandLine(platform::FromUtf8(line)))
            hosts.push_back(std::move(host));
    }
    return hosts;
}

bool CheckLaunchHosts(const CParam& param)
{
    UpdateSettings allowed;
    allowed.allowedHosts = AllowedLaunchHosts();
    bool ok = true;
    for (const auto* list : {&param.GetUpgradeHosts(), &param.GetDNSHosts()}) {
        for (const std::wstring& host : *list) {
            if (!IsAllowedHost(allowed, host)) {
                platform::LogWriteln(TRUE, L"RunLaunchUri : host %s is not allowed, request refused", host.c_str());
                ok = false;
            }
        }
    }
    return ok;
}

namespace {

bool IsControl(wchar_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// A value that can stand inside one switch of the product line.
bool Carriable(std::wstring_view value, bool quoteAllowed)
{
    for (const wchar_t c : value) {
        if (IsControl(c) || (!quoteAllowed && c == L'"'))
            return false;
    }
    return true;
}

// The address a host switch of the option text names, or none for any other switch.
std::optional<std::wstring> HostSwitchValue(const std::wstring& piece)
{
    for (const wchar_t* name : kProductHostSwitches) {
        if (piece.size() >= 5 && platform::EqualNoCase(std::wstring_view(piece).substr(0, 5), name)) {
            // The product takes the value with surrounding white space removed.
            std::wstring value = piece.substr(5);
            const std::size_t first = value.find_first_not_of(L" \t");
            const std::size_t last = value.find_last_not_of(L" \t");
            return first == std::wstring::npos ? std::wstring() : value.substr(first, last - first + 1);
        }
    }
    return std::nullopt;
}

}  // namespace

bool CheckLaunchValues(const CParam& param)
{
    struct Value {
        const wchar_t* key;
        std::wstring_view text;
    };
    const Value values[] = {
        {L"PID", param.GetProductID()},  {L"CID", param.GetCompanyCode()}, {L"FNM", param.GetFileName()},
        {L"CAP", param.GetTitle()},      {L"GRP", param.GetGroup()},       {L"URL", param.GetRegistURL()},
        {L"DID", param.GetDNSCode()},    {L"UID", param.GetUserID()},      {L"ALS", param.GetAlias()},
        {L"MID", param.GetMeeterID()},   {L"RNM", param.GetRoomName()},    {L"VER", param.GetVersion()},
        {L"UDU", param.GetUpdateURL()},  {L"OPT", param.GetOption()},
    };
    for (const Value& value : values) {
        if (!Carriable(value.text, false)) {
            platform::LogWriteln(TRUE, L"RunLaunchUri : %s holds a double quote or a control character, request refused",
                                 value.key);
            return false;
        }
    }
    // The host lists are split like a command line: their quotes only group.
    for (const auto* list : {&param.GetUpgradeHosts(), &param.GetDNSHosts()}) {
        for (const std::wstring& host : *list) {
            if (!Carriable(host, true)) {
                platform::LogWriteln(TRUE, L"RunLaunchUri : a host holds a control character, request refused");
                return false;
            }
        }
    }
    UpdateSettings allowed;
    bool listRead = false;
    for (const std::wstring& piece : platform::SplitCommandLine(param.GetOption())) {
        const std::optional<std::wstring> host = HostSwitchValue(piece);
        if (!host)
            continue;
        if (!listRead) {
            allowed.allowedHosts = AllowedLaunchHosts();
            listRead = true;
        }
        if (!IsAllowedHost(allowed, *host)) {
            platform::LogWriteln(TRUE, L"RunLaunchUri : option %s names a host that is not allowed, request refused",
                                 piece.c_str());
            return false;
        }
    }
    return true;
}

bool IsElevated() { return ::geteuid() == 0; }

std::wstring FreshetProgramSetting(const wchar_t* key)
{
    return platform::ReadProfileString(ProgramFolderW() + L"/freshet.ini", L"Programs", key, L"");
}

bool RestartElevated(QWidget* /*owner*/, const std::wstring& parameters)
{
    const std::wstring elevation = FreshetProgramSetting(L"Elevation");
    if (elevation.empty())
        return false;
    std::vector<std::wstring> argv = {elevation, OwnProgramPath()};
    for (std::wstring& word : platform::SplitCommandLine(parameters))
        argv.push_back(std::move(word));
    return platform::SpawnProgram(argv) > 0;
}

bool OpenWebPage(const std::wstring& url)
{
    if (url.empty())
        return false;
    return QDesktopServices::openUrl(QUrl(QString::fromStdWString(url)));
}

bool StartLockedProduct(const CMoveJournal* lock, const CParam& param, const wchar_t* who, std::string& why)
{
    const std::wstring file = param.GetFilePath();
    if (file.empty() || !param.GetFileName()[0]) {
        why = "no program to start is named";
        return false;
    }
    if (!lock || lock->Folder() < 0) {
        why = "the install folder " + platform::ToUtf8(param.GetInstallPath()) + " is not open";
        return false;
    }
    std::wstring line;
    param.BuildRunParams(line);
    platform::LogWriteln(FALSE, L"%s lpFilePath=%s lpParam=%s", who, file.c_str(), line.c_str());
    // Started through the locked folder, not by its path: the path may lead to another
    // folder by now (renamed into its place, a link re-pointed), one whose update may be
    // under way.
    std::string error;
    if (RunProgramInFolder(lock->Folder(), platform::ToUtf8(param.GetFileName()), file.c_str(), line.c_str(), error))
        return true;
    // The file by its place: the install folder the start locked.
    why = platform::ToUtf8(file) + ": " + error;
    return false;
}

void TellNotStarted(const AskBox& ask, const wchar_t* who, const std::string& why)
{
    platform::LogWriteln(TRUE, L"%s : the product does not start: %hs", who, why.c_str());
    ask(FreshetString(215) + L"\n" + platform::FromUtf8(why), MB_OK | MB_ICONSTOP);
}

namespace {

// `hosts` at `port`, for a message: "host:port", separated by commas.
std::string ServersAt(const std::vector<std::wstring>& hosts, WORD port)
{
    std::string names;
    for (const std::wstring& host : hosts)
        names += (names.empty() ? "" : ", ") + platform::ToUtf8(host) + ":" + std::to_string(port);
    return names.empty() ? std::string("(none named)") : names;
}

}  // namespace

std::string LookupUnanswered(const CParam& param)
{
    return "the classroom lookup server " + ServersAt(param.GetDNSHosts(), param.GetMSPort()) + " did not answer";
}

std::string LookupFoundNone(const CParam& param)
{
    return "the classroom lookup server " + ServersAt(param.GetDNSHosts(), param.GetMSPort()) +
           " gave no classroom server for " + platform::ToUtf8(param.GetDNSCode());
}

std::string UpgradeServers(const CParam& param) { return ServersAt(param.GetUpgradeHosts(), param.GetUpPort()); }

bool RunProduct(QWidget* /*owner*/, CParam& param, const CMoveJournal* lock, std::string& why)
{
    bool connected = false;
    bool found = false;
    {
        CServerHandler lookup(&param, CServerHandler::MODE_LOOKUP);
        connected = lookup.IsLinkUp() || lookup.Connect();
        std::this_thread::sleep_for(std::chrono::milliseconds(GetFreshetTiming().lookupSettleMs));
        if (connected) {
            found = lookup.GetCompanyServerInfo();
            lookup.Close();
        }
    }
    if (!connected) {
        why = LookupUnanswered(param);
        return false;
    }
    if (!found) {
        why = LookupFoundNone(param);
        return false;
    }
    return StartLockedProduct(lock, param, L"RunProduct", why);
}

std::optional<InstallCheck> GateInstall(const CParam& param, DamagedInstall damaged, const AskBox& ask, bool waitMore,
                                        std::unique_ptr<ForwardRun>* forwardRun)
{
    InstallCheck check;
    const std::wstring install = param.GetInstallPath();
    if (install.empty())
        return check;
    check.lock = std::make_unique<CMoveJournal>(platform::ToUtf8(install));
    // The lock is taken without waiting: an update may have taken it since the caller
    // found the install free, and a wait here would hold the caller's window or bus.
    const CMoveJournal::Recovery recovery = check.lock->FinishEarlier(0);
    if (recovery == CMoveJournal::Recovery::UnderWay && waitMore)
        return std::nullopt;
    // Under the lock: what a cut run of this install left in the download folder goes.
    if (recovery != CMoveJournal::Recovery::UnderWay && recovery != CMoveJournal::Recovery::Failed)
        ClearDownloadFolders(param, *check.lock, recovery);
    // A damaged install is finished forward from the archive of the update that was cut
    // short while that is still in the download folder, beside the caller; else the boxes
    // say why not.
    std::string forward;
    if (recovery == CMoveJournal::Recovery::Damaged) {
        std::string why;
        if (forwardRun && *forwardRun && (*forwardRun)->Ended()) {
            // This start's run has ended and left the install damaged.
            why = (*forwardRun)->Finished() ? "it was finished forward, and is damaged again" : (*forwardRun)->Why();
        } else if (const std::optional<std::string> archive = ForwardArchive(param, check.lock->Archive(), why)) {
            if (forwardRun) {
                // The lock goes with the object: the second stage takes it.
                check.lock.reset();
                *forwardRun = std::make_unique<ForwardRun>(param, *archive);
                return std::nullopt;
            }
            if (waitMore)
                return std::nullopt;  // the caller waits beside its window, which runs it
            why = "the start did not wait for it";
        }
        // A reason that is a sentence of its own (the box of a refused write) ends as it is.
        const bool ended = why.ends_with('.') || why.ends_with("\u3002");
        forward = "It cannot be finished from its download: " + why + (ended ? "" : ".");
    }
    const std::string reason = check.lock->Error();
    // The box says what happened, why, and what stays and what the person can do; the
    // log says the same.
    const std::wstring notice = InstallNotice(*check.lock, recovery, install);
    const std::wstring why = platform::FromUtf8(reason) + (notice.empty() ? L"" : L"\n" + notice) +
                             (forward.empty() ? L"" : L"\n" + platform::FromUtf8(forward));
    const std::wstring english = InstallNotice(*check.lock, recovery, install, kLogLanguage);
    if (!english.empty())
        platform::LogWriteln(TRUE, L"GateInstall : %s", english.c_str());
    switch (recovery) {
    case CMoveJournal::Recovery::Nothing:
    case CMoveJournal::Recovery::TakenBack:
    case CMoveJournal::Recovery::Kept:
        return check;
    case CMoveJournal::Recovery::Damaged:
        check.lock.reset();
        switch (damaged) {
        case DamagedInstall::GoForward:
            platform::LogWriteln(TRUE, L"GateInstall : %hs; it is updated now", reason.c_str());
            ask(FreshetString(220) + L"\n" + why, MB_OK | MB_ICONWARNING);
            check.gate = InstallGate::Update;
            return check;
        case DamagedInstall::Ask: {
            const bool update = ask(FreshetString(221) + L"\n" + why, MB_YESNO | MB_ICONQUESTION) == IDYES;
            platform::LogWriteln(TRUE, L"GateInstall : %hs; %hs", reason.c_str(),
                                 update ? "it is updated now" : "nothing is started");
            check.gate = update ? InstallGate::Update : InstallGate::Stop;
            return check;
        }
        case DamagedInstall::Refuse:
            platform::LogWriteln(TRUE, L"GateInstall : nothing is started: %hs", reason.c_str());
            ask(FreshetString(222) + L"\n" + why, MB_OK | MB_ICONSTOP);
            check.gate = InstallGate::Stop;
            return check;
        }
        break;
    case CMoveJournal::Recovery::UnderWay:
    case CMoveJournal::Recovery::Failed:
        break;
    }
    // An update under way past the bound, or a journal this program would not write (or
    // a change it cannot make): nothing runs, and the person is told why.
    check.lock.reset();
    platform::LogWriteln(TRUE, L"GateInstall : nothing is started: %hs", reason.c_str());
    ask(FreshetString(recovery == CMoveJournal::Recovery::UnderWay ? 223 : 210) + L"\n" + why, MB_OK | MB_ICONSTOP);
    check.gate = InstallGate::Stop;
    return check;
}

namespace {

// Whether an update of the folder `folder` (open) holds its lock now: the lock is taken
// without waiting and dropped at once.
bool UpdateHolds(int folder)
{
    int result;
    while ((result = ::flock(folder, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0)
        return errno == EWOULDBLOCK;
    ::flock(folder, LOCK_UN);
    return false;
}

}  // namespace

std::optional<InstallCheck> TryGateInstall(const CParam& param, DamagedInstall damaged, const AskBox& ask,
                                           bool waitMore, std::unique_ptr<ForwardRun>* forward)
{
    const std::wstring install = param.GetInstallPath();
    if (install.empty())
        return InstallCheck{};
    // The gate itself waits for an update under way; it is taken only once none is.
    const int folder = ::open(platform::ToUtf8(install).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool underWay = folder >= 0 && UpdateHolds(folder);
    // The update's process, named for the person: one that hung holds the install for ever.
    const std::string holders = underWay ? platform::ToUtf8(platform::FlockHolders(folder)) : std::string();
    if (folder >= 0)
        ::close(folder);
    if (!underWay)
        return GateInstall(param, damaged, ask, waitMore, forward);
    if (waitMore)
        return std::nullopt;
    // Past the bound: nothing runs, and the person is told why.
    const std::string reason = "an update of " + platform::ToUtf8(install) + " is under way (" + holders + ")";
    platform::LogWriteln(TRUE, L"GateInstall : nothing is started: %hs", reason.c_str());
    ask(FreshetString(223) + L"\n" + platform::FromUtf8(reason), MB_OK | MB_ICONSTOP);
    InstallCheck check;
    check.gate = InstallGate::Stop;
    return check;
}

CGateWait::CGateWait() : m_ends(std::chrono::steady_clock::now() + std::chrono::milliseconds(GetFreshetTiming().updateWaitMs))
{
}

CGateWait::~CGateWait()
{
    if (m_watch >= 0)
        ::close(m_watch);
}

std::optional<InstallCheck> CGateWait::Try(const CParam& param, DamagedInstall damaged, const AskBox& ask)
{
    // The install finished forward by this start: waited for to its end.
    if (m_forward && !m_forward->Ended())
        return std::nullopt;
    const std::wstring install = param.GetInstallPath();
    if (m_watch >= 0) {
        // The wait is for the update of the folder found busy, as a waiting lock is: the
        // install path is not looked at again until that update has ended.
        if (UpdateHolds(m_watch) && std::chrono::steady_clock::now() < m_ends)
            return std::nullopt;
        // The gate takes the lock of the folder the path names now, which may be another
        // one (renamed into its place, a link re-pointed) whose update may be under way.
        struct stat watched {}, named {};
        if (::fstat(m_watch, &watched) == 0 && ::stat(platform::ToUtf8(install).c_str(), &named) == 0 &&
            (watched.st_dev != named.st_dev || watched.st_ino != named.st_ino))
            platform::LogWriteln(TRUE, L"GateInstall : the install folder %s was replaced while this start waited; it "
                                       L"waits for the folder the path names now",
                                 install.c_str());
        ::close(m_watch);
        m_watch = -1;
    }
    std::optional<InstallCheck> check =
        TryGateInstall(param, damaged, ask, std::chrono::steady_clock::now() < m_ends, &m_forward);
    if (!check && m_forward && !m_forward->Ended())
        return std::nullopt;  // finishing forward, no update of another
    if (!check) {
        m_watch = ::open(platform::ToUtf8(install).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (!m_told) {
            m_told = true;
            platform::LogWriteln(TRUE, L"GateInstall : an update of %s is under way; waiting up to %u ms for it to end",
                                 install.c_str(), static_cast<unsigned>(GetFreshetTiming().updateWaitMs));
        }
    }
    return check;
}

namespace {

// Runs the request's dialog or road by its run type; a dialog is owned by the active
// window. The process exit code (RunLaunchUri).
int RunByType(CParam& param)
{
    DWORD type = param.GetRunType();
    if (type > 3)
        return 0;  // runs nothing
    // A run that may download (an update or a setup) does so only into a folder of this
    // account's alone: without one it does not start, says why, and ends with an error. A
    // start of the product alone downloads nothing and goes on.
    if (type != 2) {
        if (const std::wstring problem = param.UpgradePathProblem(); !problem.empty()) {
            platform::LogWriteln(TRUE, L"RunByType : nothing is started: %s %s", FreshetString(232, kLogLanguage).c_str(),
                                 problem.c_str());
            platform::MessageBox(nullptr, FreshetString(232) + L"\n" + problem, param.GetWindowTitle(), MB_ICONSTOP);
            return 1;
        }
    }
    // An update cut short in the install folder is finished before anything there is
    // read or started; one under way is waited for. Over a damaged install the update
    // runs (asked first where the request was not for one) and finishes it forward.
    const DamagedInstall damaged = type == 0 ? DamagedInstall::GoForward : DamagedInstall::Ask;
    const AskBox ask = [&](const std::wstring& text, UINT style) {
        return platform::MessageBox(nullptr, text, param.GetWindowTitle(), style);
    };
    InstallCheck check;
    std::optional<DamagedInstall> gateFirst;
    if (type == 2) {
        // The start-only road has no dialog of its own: while an update of the install is
        // under way a dialog says so, with its cancel button, until that update has ended.
        std::optional<InstallCheck> tried = TryGateInstall(param, damaged, ask, true);
        if (!tried) {
            CVarskUpdaterDlg wait(&param);
            wait.GateOnly(damaged, [&](InstallCheck answer) { tried = std::move(answer); });
            wait.DoModal(QApplication::activeWindow());
            if (!tried)
                return 0;  // cancelled
        }
        check = std::move(*tried);
    } else {
        // The run's dialog goes through the gate first: it opens at once, its boxes belong
        // to it, and it waits for an update under way beside its window, saying so, with
        // its cancel button.
        gateFirst = damaged;
    }
    if (check.gate == InstallGate::Stop)
        return 0;
    if (check.gate == InstallGate::Update)
        type = 0;
    // Only the start-only road keeps the lock, until the product has started.
    if (type != 2)
        check.lock.reset();
    QWidget* owner = QApplication::activeWindow();
    switch (type) {
    case 0: {
        CVarskUpdaterDlg dialog(&param);
        if (gateFirst)
            dialog.GateFirst(*gateFirst);
        dialog.DoModal(owner);
        break;
    }
    case 1: {
        CVarskSetupDlg dialog(&param);
        if (gateFirst)
            dialog.GateFirst(*gateFirst);
        dialog.DoModal(owner);
        break;
    }
    case 2: {
        // The lock is held until the product has started; the box comes after it goes.
        std::string why;
        const bool started = RunProduct(nullptr, param, check.lock.get(), why);
        check.lock.reset();
        if (!started)
            TellNotStarted(ask, L"RunProduct", why);
        break;
    }
    case 3: {
        CVarskSetupExDlg dialog(&param);
        if (gateFirst)
            dialog.GateFirst(*gateFirst);
        dialog.DoModal(owner);
        break;
    }
    default:
        break;
    }
    return 0;
}

}  // namespace

int RunLaunchUri(const std::wstring& launchText, const std::wstring& launchFile)
{
    if (!IsElevated() && RestartElevated(nullptr, launchText))
        return 0;
    CParam param;
    const CUriParser parser(launchText);
    DecodeLaunchUri(parser, param);
    param.SetModal(TRUE);
    if (CheckAuthTime(launchFile, param))
        return 0;
    // The hosts come from a web page: only the product's own servers may be named.
    if (!CheckLaunchHosts(param) || !CheckLaunchValues(param))
        return 0;
    if (!param.IsLauncherVersion(kFreshetVersion)) {
        const std::wstring text = FreshetString(219);
        if (platform::MessageBox(nullptr, text, param.GetWindowTitle(), MB_YESNO | MB_ICONQUESTION) == IDYES)
            OpenWebPage(param.GetUpdateURL());
        return 0;
    }
    return RunByType(param);
}

int RunLoader()
{
    if (!IsElevated() && RestartElevated(nullptr, L"/Loader"))
        return 0;
    CParam param;
    CParam::LoadConfigFile(param);
    param.SetLoaderMode(TRUE);
    param.SetModal(TRUE);
    return RunByType(param);
}
