#pragma once
// The outside programs the wizard starts: the sound settings (voice page) and the camera
// tool (failed camera pages). They are named in "gearnook.ini" beside the program,
// section "Programs", each key a command line:
//
//   [Programs]
//   SoundSettings=pavucontrol --tab=3   ; the sound devices, on NT 6 or later
//   Mixer=pavucontrol                   ; the volume mixer, on older systems
//   CameraTool=guvcview
//
// A program is started detached: the wizard never waits for it. One that cannot be
// started shows a message (through the modal service) instead.
//
// Which sound program opens follows the version of the system, given as a version
// record: the record of this system is read once and, as this is no Windows system,
// is all 0 (version code 0), which opens the mixer.
#include <QString>
#include <QStringList>

#include <string>

#include "platform/WinTypes.h"

class QWidget;

namespace gearnook {

constexpr DWORD kPlatformWin9x = 1;
constexpr DWORD kPlatformNt = 2;
constexpr DWORD kPlatformCe = 3;

struct OsVersionRecord {
    DWORD platformId = 0;
    DWORD major = 0;
    DWORD minor = 0;
    DWORD build = 0;  // the low 16 bits count on 9x
};

// 101 to 105 for NT 3.51 to 5.2, 1 to 7 for the 9x releases, 201 for platform 3, else 0.
int GetWindowsVersionCode(const OsVersionRecord& version);
// NT 6 or later: platform NT, a major version above 5 (or 5 with a minor version other
// than 0 and 2), and not version code 104.
bool IsNt6OrLater(const OsVersionRecord& version);
const OsVersionRecord& HostOsVersion();

struct DeviceTools {
    std::wstring soundSettings;
    std::wstring mixer;
    std::wstring cameraTool;
};

// The settings of `iniPath`, each missing or empty key with its default.
DeviceTools ReadDeviceTools(const std::wstring& iniPath);
// "gearnook.ini" in the program folder.
std::wstring DeviceToolsFile();

struct ToolCommand {
    QString program;  // empty when the command line is empty
    QStringList arguments;
};
ToolCommand ParseCommand(const std::wstring& commandLine);
ToolCommand SoundSettingsCommand(const OsVersionRecord& version, const DeviceTools& tools);
ToolCommand CameraToolCommand(const DeviceTools& tools);

// Starts the command detached. A program that cannot be started: the message of text
// 1546 naming it, over `parent`, and false.
bool StartTool(const ToolCommand& command, QWidget* parent);

}  // namespace gearnook
