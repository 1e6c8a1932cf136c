// inkvale-config: shows what the main program makes of a switch line, and with --save
// writes the user's client.yol as the main program does at start (where the person has
// folders of their own: else it says why, makes nothing and ends with exit code 1).
//
//   inkvale-config [--save] /UID:kim /SIP:10.1.1.1 /MQN:5 ...
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "inkvale/shell/ConfigFile.h"
#include "inkvale/shell/ShellText.h"
#include "inkvale/shell/SwitchLine.h"
#include "platform/NamedMutex.h"
#include "platform/TextCodec.h"

namespace {

constexpr std::string_view kSaveOption = "--save";
constexpr const char* kUsage =
    "usage: inkvale-config [--save] SWITCH...\n"
    "Prints the settings record the main program makes of the switch line (the password\n"
    "masked). With --save, also writes the user's client.yol as the program does at start.\n";

std::wstring Address(std::wstring_view host, int port) { return std::wstring(host) + L":" + std::to_wstring(port); }

const wchar_t* TaskName(const CClientConfig& c)
{
    if (IsExamTask(c))
        return L"exam task";
    if (IsQuestionTask(c))
        return L"question task";
    if (IsSiteQuestionTask(c))
        return L"site question task";
    if (IsSiteLectureTask(c))
        return L"site lecture task";
    return L"none";
}

std::vector<std::pair<const char*, std::wstring>> Record(const CClientConfig& c)
{
    return {
        {"user id", c.m_szUserId.str() + (c.m_bUserIdGiven ? L" (given)" : L"")},
        {"password", c.m_szPassword.empty() ? L"(none)" : L"********"},
        {"user name", c.m_szUserName.str()},
        {"owner id", c.m_szOwnerId.str()},
        {"owner", IsOwner(c) ? L"yes" : L"no"},
        {"product id", c.m_szProductId.str()},
        {"caption", c.m_szCaption.str()},
        {"language", std::to_wstring(c.m_wLangId)},
        {"server", Address(c.m_szServerAddr, c.m_nServerPort)},
        {"file server", Address(c.m_szFileServerAddr, c.m_nFileServerPort)},
        {"storage", Address(c.m_szStorageAddr, c.m_nStoragePort)},
        {"site code", c.m_szSiteCode.str()},
        {"site FTP", Address(c.m_szSiteFtpHost, c.m_nSiteFtpPort)},
        {"question", std::to_wstring(c.m_nQuestionNo)},
        {"question room", c.m_szQuestionRoom.str()},
        {"exam user", c.m_szExamUserId.str() + L" " + c.m_szExamUserName.str()},
        {"academy", std::to_wstring(c.m_nAcademyId)},
        {"estimate", std::to_wstring(c.m_nEstimateId)},
        {"task number", std::to_wstring(c.m_nTaskNo)},
        {"category", std::to_wstring(c.m_nCategoryId)},
        {"question category", std::to_wstring(c.m_nQuestionCategory)},
        {"task", TaskName(c)},
    };
}

}  // namespace

int main(int argc, char** argv)
{
    bool save = false;
    std::vector<std::string> switches = {argc > 0 ? argv[0] : "inkvale-config"};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == kSaveOption)
            save = true;
        else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else
            switches.emplace_back(arg);
    }
    std::vector<const char*> pieces;
    for (const std::string& s : switches)
        pieces.push_back(s.c_str());

    CClientConfig config;
    ParseCommandLine(config, CommandLineArgs(static_cast<int>(pieces.size()), pieces.data()));
    // One line a field: a value's control characters are written out, so that no value
    // can start a line of the report that looks like another field.
    for (const auto& [name, value] : Record(config))
        std::printf("%-18s %s\n", (std::string(name) + ":").c_str(), platform::ToUtf8(EscapeControls(value)).c_str());

    if (!save)
        return 0;
    // The file goes in the person's own folders: without folders of this account's own
    // (no HOME, or a folder another account can change) nothing is made.
    if (const std::wstring why = platform::OwnFoldersRefusal(L"inkvale-config"); !why.empty()) {
        std::fprintf(stderr, "%s\n", platform::ToUtf8(why).c_str());
        return 1;
    }
    InitUserFolders(config);
    const std::string file = platform::ToUtf8(EscapeControls(config.m_szConfigFile));
    if (!SaveConfig(config)) {
        std::fprintf(stderr, "inkvale-config: could not write %s\n", file.c_str());
        return 1;
    }
    std::printf("%-18s %s\n", "saved:", file.c_str());
    return 0;
}
