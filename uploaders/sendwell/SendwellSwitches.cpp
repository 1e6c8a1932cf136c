#include "uploaders/sendwell/SendwellSwitches.h"

#include "platform/Profile.h"
#include "platform/SpecialFolders.h"
#include "uploaders/common/UploaderSettings.h"

using Config = SendwellConfig;

void ReadSendwellSettings(const std::wstring& file, SendwellConfig& config)
{
    config.projectId = ReadProductString(file, L"PID", Config::kPathChars, config.projectId);
    config.caption = ReadProductString(file, L"CAP", Config::kPathChars, config.caption);
    config.serverAddress = ReadProductString(file, L"FIP", Config::kIdChars, config.serverAddress);
    config.serverPort = ReadProductInt(file, L"FSP", 0);
    config.rootFolder = ReadProductString(file, L"URF", Config::kPathChars, config.rootFolder);
}

void ReadSendwellSwitches(const std::vector<std::wstring>& arguments, SendwellConfig& config)
{
    struct TextSwitch {
        const wchar_t* name;
        std::wstring Config::*field;
        std::size_t width;
    };
    static const TextSwitch kTexts[] = {
        {L"/UID:", &Config::userId, Config::kIdChars},
        {L"/ALS:", &Config::userName, Config::kIdChars},
        {L"/SSI:", &Config::serverAddress, Config::kIdChars},
        {L"/MOI:", &Config::questionOwnerId, Config::kPathChars},
        {L"/QTA:", &Config::questionOwnerName, Config::kOwnerNameChars},
        {L"/MRN:", &Config::roomName, Config::kPathChars},
        {L"/MFP:", &Config::questionFile, Config::kPathChars},
    };
    for (const std::wstring& argument : arguments) {
        if (IsSwitch(argument, L"/RBN:"))
            config.hasRbn = true;
        else if (IsSwitch(argument, L"/SSP:"))
            config.serverPort = SwitchNumber(argument);
        else if (IsSwitch(argument, L"/MQN:"))
            config.questionSeq = SwitchNumber(argument);
        for (const TextSwitch& s : kTexts)
            if (IsSwitch(argument, s.name))
                config.*(s.field) = SwitchText(argument, s.width);
    }
    config.serverPort = InstalledFileServerPort();
}

int InstalledFileServerPort()
{
    constexpr const wchar_t* kName = L"/Sendwell.ini";
    std::wstring text = TrimBlanks(platform::ReadProfileString(
        platform::SpecialFolderW(platform::Folder::CommonSettings) + kName, L"FileServer", L"Port"));
    if (text.empty())
        text = TrimBlanks(platform::ReadProfileString(platform::SpecialFolderW(platform::Folder::Program) + kName,
                                                      L"FileServer", L"Port"));
    int port = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9' || port > 65535) {
            port = 0;
            break;
        }
        port = port * 10 + (c - L'0');
    }
    return port >= 1 && port <= 65535 ? port : Config::kFileServerPort;
}
