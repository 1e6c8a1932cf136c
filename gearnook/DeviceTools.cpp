#include "gearnook/DeviceTools.h"

#include <QProcess>

#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/SpecialFolders.h"
#include "platform/ui/ModalService.h"
#include "uikit/Language.h"

namespace gearnook {

namespace {

constexpr const wchar_t* kSection = L"Programs";
constexpr const wchar_t* kDefaultSoundSettings = L"pavucontrol --tab=3";
constexpr const wchar_t* kDefaultMixer = L"pavucontrol";
constexpr const wchar_t* kDefaultCameraTool = L"guvcview";
constexpr UINT kMessageCaptionText = 1501;
constexpr UINT kCannotStartText = 1546;

constexpr int kNtVersionCodes[][3] = {{3, 51, 101}, {4, 0, 102}, {5, 0, 103}, {5, 1, 104}, {5, 2, 105}};

int Win9xVersionCode(const OsVersionRecord& v)
{
    const DWORD build = v.build & 0xFFFF;
    if (v.major == 4 && v.minor == 0) {
        if (build == 950)
            return 1;
        if (build > 950 && build <= 1080)
            return 2;
        return build > 1080 ? 3 : 0;
    }
    if (v.major == 4 && v.minor == 10) {
        if (build == 1998)
            return 4;
        if (build > 1998 && build <= 2182)
            return 5;
        return build > 2182 ? 6 : 0;
    }
    return v.major == 4 && v.minor == 90 ? 7 : 0;
}

std::wstring ReadTool(const std::wstring& iniPath, const wchar_t* key, const wchar_t* defaultValue)
{
    const std::wstring value = platform::ReadProfileString(iniPath, kSection, key);
    return value.empty() ? defaultValue : value;
}

}  // namespace

int GetWindowsVersionCode(const OsVersionRecord& version)
{
    switch (version.platformId) {
    case kPlatformNt:
        for (const auto& [major, minor, code] : kNtVersionCodes)
            if (version.major == static_cast<DWORD>(major) && version.minor == static_cast<DWORD>(minor))
                return code;
        return 0;
    case kPlatformWin9x: return Win9xVersionCode(version);
    case kPlatformCe: return 201;
    default: return 0;
    }
}

bool IsNt6OrLater(const OsVersionRecord& version)
{
    if (version.platformId != kPlatformNt)
        return false;
    const bool newEnough = version.major > 5 || (version.major == 5 && version.minor != 0 && version.minor != 2);
    return newEnough && GetWindowsVersionCode(version) != 104;
}

const OsVersionRecord& HostOsVersion()
{
    static const OsVersionRecord version{};
    return version;
}

DeviceTools ReadDeviceTools(const std::wstring& iniPath)
{
    return DeviceTools{ReadTool(iniPath, L"SoundSettings", kDefaultSoundSettings),
                       ReadTool(iniPath, L"Mixer", kDefaultMixer),
                       ReadTool(iniPath, L"CameraTool", kDefaultCameraTool)};
}

std::wstring DeviceToolsFile() { return platform::SpecialFolderW(platform::Folder::Program) + L"/gearnook.ini"; }

ToolCommand ParseCommand(const std::wstring& commandLine)
{
    QStringList words = QProcess::splitCommand(QString::fromStdWString(commandLine));
    if (words.isEmpty())
        return {};
    ToolCommand command;
    command.program = words.takeFirst();
    command.arguments = words;
    return command;
}

ToolCommand SoundSettingsCommand(const OsVersionRecord& version, const DeviceTools& tools)
{
    return ParseCommand(IsNt6OrLater(version) ? tools.soundSettings : tools.mixer);
}

ToolCommand CameraToolCommand(const DeviceTools& tools) { return ParseCommand(tools.cameraTool); }

bool StartTool(const ToolCommand& command, QWidget* parent)
{
    if (!command.program.isEmpty() && QProcess::startDetached(command.program, command.arguments))
        return true;
    const std::wstring text = platform::FormatW(LangText(kCannotStartText).c_str(), command.program.toStdWString().c_str());
    platform::MessageBox(parent, text, LangText(kMessageCaptionText), MB_OK | MB_ICONWARNING);
    return false;
}

}  // namespace gearnook
