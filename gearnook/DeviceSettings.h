#pragma once
// The current device settings of the process: handed in before a device check runs,
// changed by the check, read back afterwards. The UI thread owns them; the one value
// the camera thread reads (flipVertical) is atomic.
#include <atomic>
#include <string>

namespace gearnook {

// Texts hold at most 255 characters.
constexpr std::size_t kSettingNameChars = 256;

struct DeviceSettings {
    int camIdx = 0;
    std::wstring camName;
    int width = 160;
    int height = 120;
    int fps = 5;
    int micId = -1;
    int spkId = -1;
    int micVolume = 0;  // 0 to 65535
    int spkVolume = 0;
    bool checkOption = false;
    std::atomic<bool> flipVertical{false};
    std::wstring micName;
    std::wstring spkName;
};

DeviceSettings& CurrentSettings();

}  // namespace gearnook
