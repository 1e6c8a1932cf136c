#include "inkvale/shell/SwitchLine.h"

#include <cwctype>
#include <optional>
#include <string_view>

#include "inkvale/shell/ConfigFile.h"
#include "inkvale/shell/ShellText.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/Profile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "platform/TextNumber.h"

namespace {

constexpr std::size_t kNameLength = 5;
constexpr std::wstring_view kProxy = L"/proxy";

using Apply = void (*)(CClientConfig&, std::wstring_view);

struct Switch {
    std::wstring_view name;
    Apply apply;
};

void Ignore(CClientConfig&, std::wstring_view) {}

// A number switch's value when it lies in [low, high]; otherwise `fallback`, the
// field's default, as for a value that is no number at all. Read like wtol (leading
// blanks, a sign, the digits up to the first other character), without saturating: a
// value too large for its field is out of range, never cut to a nearby one.
int Ranged(std::wstring_view text, long long low, long long high, int fallback)
{
    const std::optional<long long> value = platform::LeadingWideNumber(text);
    if (!value)
        return low <= 0 && 0 <= high ? 0 : fallback;  // no digits: wtol's 0
    return *value < low || *value > high ? fallback : static_cast<int>(*value);
}

constexpr long long kIntMax = 2147483647LL;
constexpr long long kPortMax = 65535;

// Ports and language ids are 16-bit; the ids and numbers of a task are not negative.
int Port(std::wstring_view v) { return Ranged(v, 0, kPortMax, 0); }
int TaskNumber(std::wstring_view v) { return Ranged(v, 0, kIntMax, 0); }

// Every switch the program knows; the ones it takes but does not use are listed so that
// they are recognised all the same.
constexpr Switch kSwitches[] = {
    {L"/LID:", [](CClientConfig& c, std::wstring_view v) { c.m_wLangId = static_cast<WORD>(Ranged(v, 0, 0xFFFF, 0)); }},
    {L"/PID:",
     [](CClientConfig& c, std::wstring_view v) {
         // An id that would make the user's folders or settings file too long for
         // their fields is refused, as an id that is no folder name is not used.
         if (!ProductIdFitsFolders(v)) {
             platform::LogWriteln(TRUE, L"ParseCommandLine: product id of %d characters is too long, refused",
                                  static_cast<int>(v.size()));
             return;
         }
         c.m_szProductId = v;
     }},
    {L"/CID:", Ignore},
    {L"/CAP:", [](CClientConfig& c, std::wstring_view v) { c.m_szCaption = v; }},
    {L"/GRP:", Ignore},
    {L"/URL:", Ignore},
    {L"/MSP:", [](CClientConfig& c, std::wstring_view v) { c.m_nServerPort = Port(v); }},
    {L"/FSP:", [](CClientConfig& c, std::wstring_view v) { c.m_nFileServerPort = Port(v); }},
    {L"/UID:",
     [](CClientConfig& c, std::wstring_view v) {
         if (v.empty())
             return;
         c.m_szUserId = v;
         c.m_szPassword = LowerCase(v);
         c.m_bUserIdGiven = TRUE;
     }},
    {L"/ALS:", [](CClientConfig& c, std::wstring_view v) { c.m_szUserName = v; }},
    {L"/MID:", [](CClientConfig& c, std::wstring_view v) { c.m_szOwnerId = v; }},
    {L"/RNM:", Ignore},
    {L"/MAX:", Ignore},
    {L"/UTP:", Ignore},
    {L"/SIP:",
     [](CClientConfig& c, std::wstring_view v) {
         c.m_szServerAddr = v;
         c.m_szFileServerAddr = v;
     }},
    {L"/SSI:", Ignore},  // the storage server follows "/SIP:" (after the loop)
    {L"/SSP:", Ignore},
    {L"/MQN:", [](CClientConfig& c, std::wstring_view v) { c.m_nQuestionNo = Ranged(v, 0, kIntMax, -1); }},
    {L"/MRN:", [](CClientConfig& c, std::wstring_view v) { c.m_szQuestionRoom = v; }},
    {L"/XSK:", [](CClientConfig& c, std::wstring_view v) { c.m_szSiteCode = v; }},
    {L"/XSI:", [](CClientConfig& c, std::wstring_view v) { c.m_szSiteFtpHost = v; }},
    {L"/XSP:", [](CClientConfig& c, std::wstring_view v) { c.m_nSiteFtpPort = Port(v); }},
    {L"/EUI:", [](CClientConfig& c, std::wstring_view v) { c.m_szExamUserId = v; }},
    {L"/EUN:", [](CClientConfig& c, std::wstring_view v) { c.m_szExamUserName = v; }},
    {L"/EAD:", [](CClientConfig& c, std::wstring_view v) { c.m_nAcademyId = TaskNumber(v); }},
    {L"/EID:", [](CClientConfig& c, std::wstring_view v) { c.m_nEstimateId = TaskNumber(v); }},
    {L"/ETN:", [](CClientConfig& c, std::wstring_view v) { c.m_nTaskNo = TaskNumber(v); }},
    {L"/ECD:", [](CClientConfig& c, std::wstring_view v) { c.m_nCategoryId = TaskNumber(v); }},
    {L"/QCI:", [](CClientConfig& c, std::wstring_view v) { c.m_nQuestionCategory = TaskNumber(v); }},
};

std::wstring_view Trimmed(std::wstring_view text)
{
    const auto blank = [](wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() && platform::EqualNoCase(text.substr(0, prefix.size()), prefix);
}

void ClearTask(CClientConfig& config)
{
    config.m_szExamUserId.clear();
    config.m_szExamUserName.clear();
    config.m_nAcademyId = 0;
    config.m_nEstimateId = 0;
    config.m_nTaskNo = 0;
    config.m_nCategoryId = 0;
    config.m_nQuestionCategory = 0;
    config.m_nQuestionNo = -1;
    config.m_szQuestionRoom.clear();
    config.m_szSiteCode.clear();
}

std::wstring WholeLine(const std::vector<std::wstring>& args)
{
    std::wstring line;
    for (const std::wstring& arg : args)
        line += (line.empty() ? L"" : L" ") + arg;
    return line;
}

}  // namespace

int StorageServerPort()
{
    constexpr const wchar_t* kName = L"/Inkvale.ini";
    const std::wstring shipped =
        platform::ReadProfileString(platform::FromUtf8(platform::MovableProgramFolder()) + kName, L"SERVER", L"StoragePort");
    const std::wstring value = platform::ReadProfileString(
        platform::SpecialFolderW(platform::Folder::CommonSettings) + kName, L"SERVER", L"StoragePort", shipped);
    const std::wstring_view text = Trimmed(value);
    if (text.empty() || text.size() > 5 || text.find_first_not_of(L"0123456789") != std::wstring_view::npos)
        return kStoragePort;
    const int port = Wtol(text);
    return port >= 1 && port <= 65535 ? port : kStoragePort;
}

BOOL ParseCommandLine(CClientConfig& config, const std::vector<std::wstring>& args)
{
    // The line comes from whoever started the program: written out, never raw, so that
    // no value can add a line of its own to the log.
    platform::LogWriteln(TRUE, L"GetCommandLine=%s", EscapeControls(WholeLine(args)).c_str());
    ClearTask(config);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::wstring_view arg = args[i];
        const std::wstring value(arg.size() > kNameLength ? Trimmed(arg.substr(kNameLength)) : std::wstring_view());
        platform::LogWriteln(TRUE, L"Value(%d)=%s", static_cast<int>(i), EscapeControls(value).c_str());
        if (StartsWithNoCase(arg, kProxy))
            continue;
        for (const Switch& s : kSwitches) {
            if (StartsWithNoCase(arg, s.name)) {
                s.apply(config, value);
                break;
            }
        }
    }
    config.m_szStorageAddr = config.m_szServerAddr;
    config.m_nStoragePort = StorageServerPort();
    return TRUE;
}

std::vector<std::wstring> CommandLineArgs(int argc, const char* const* argv)
{
    std::vector<std::wstring> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(platform::FromUtf8(argv[i] ? argv[i] : ""));
    return args;
}
