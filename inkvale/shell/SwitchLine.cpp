#include "inkvale/shell/SwitchLine.h"

#include <cwctype>
#include <string_view>

#include "inkvale/shell/ShellText.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/Profile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace {

constexpr std::size_t kNameLength = 5;
constexpr std::wstring_view kProxy = L"/proxy";

using Apply = void (*)(CClientConfig&, std::wstring_view);

struct Switch {
    std::wstring_view name;
    Apply apply;
};

void Ignore(CClientConfig&, std::wstring_view) {}

// Every switch the program knows; the ones it takes but does not use are listed so that
// they are recognised all the same.
constexpr Switch kSwitches[] = {
    {L"/LID:", [](CClientConfig& c, std::wstring_view v) { c.m_wLangId = static_cast<WORD>(Wtol(v)); }},
    {L"/PID:", [](CClientConfig& c, std::wstring_view v) { c.m_szProductId = v; }},
    {L"/CID:", Ignore},
    {L"/CAP:", [](CClientConfig& c, std::wstring_view v) { c.m_szCaption = v; }},
    {L"/GRP:", Ignore},
    {L"/URL:", Ignore},
    {L"/MSP:", [](CClientConfig& c, std::wstring_view v) { c.m_nServerPort = Wtol(v); }},
    {L"/FSP:", [](CClientConfig& c, std::wstring_view v) { c.m_nFileServerPort = Wtol(v); }},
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
    {L"/MQN:", [](CClientConfig& c, std::wstring_view v) { c.m_nQuestionNo = Wtol(v); }},
    {L"/MRN:", [](CClientConfig& c, std::wstring_view v) { c.m_szQuestionRoom = v; }},
    {L"/XSK:", [](CClientConfig& c, std::wstring_view v) { c.m_szSiteCode = v; }},
    {L"/XSI:", [](CClientConfig& c, std::wstring_view v) { c.m_szSiteFtpHost = v; }},
    {L"/XSP:", [](CClientConfig& c, std::wstring_view v) { c.m_nSiteFtpPort = Wtol(v); }},
    {L"/EUI:", [](CClientConfig& c, std::wstring_view v) { c.m_szExamUserId = v; }},
    {L"/EUN:", [](CClientConfig& c, std::wstring_view v) { c.m_szExamUserName = v; }},
    {L"/EAD:", [](CClientConfig& c, std::wstring_view v) { c.m_nAcademyId = Wtol(v); }},
    {L"/EID:", [](CClientConfig& c, std::wstring_view v) { c.m_nEstimateId = Wtol(v); }},
    {L"/ETN:", [](CClientConfig& c, std::wstring_view v) { c.m_nTaskNo = Wtol(v); }},
    {L"/ECD:", [](CClientConfig& c, std::wstring_view v) { c.m_nCategoryId = Wtol(v); }},
    {L"/QCI:", [](CClientConfig& c, std::wstring_view v) { c.m_nQuestionCategory = Wtol(v); }},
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
        platform::ReadProfileString(platform::FromUtf8(platform::ProgramFolder()) + kName, L"SERVER", L"StoragePort");
    const std::wstring value = platform::ReadProfileString(
        platform::SpecialFolderW(platform::Folder::CommonAppData) + kName, L"SERVER", L"StoragePort", shipped);
    const std::wstring_view text = Trimmed(value);
    if (text.empty() || text.size() > 5 || text.find_first_not_of(L"0123456789") != std::wstring_view::npos)
        return kStoragePort;
    const int port = Wtol(text);
    return port >= 1 && port <= 65535 ? port : kStoragePort;
}

BOOL ParseCommandLine(CClientConfig& config, const std::vector<std::wstring>& args)
{
    platform::LogWriteln(TRUE, L"GetCommandLine=%s", WholeLine(args).c_str());
    ClearTask(config);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::wstring_view arg = args[i];
        const std::wstring value(arg.size() > kNameLength ? Trimmed(arg.substr(kNameLength)) : std::wstring_view());
        platform::LogWriteln(TRUE, L"Value(%d)=%s", static_cast<int>(i), value.c_str());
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
