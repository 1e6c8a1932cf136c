#include "gearnook/CheckData.h"

#include <algorithm>
#include <cwchar>

#include "gearnook/DeviceSettings.h"

namespace gearnook {

std::wstring SettingName(const wchar_t* name)
{
    if (!name)
        return {};
    return std::wstring(name, std::wcslen(name)).substr(0, kSettingNameChars - 1);
}

}  // namespace gearnook

VarskDev_CheckData& VarskDev_CheckData::operator=(const VarskDev_CheckData& other) = default;

VarskDev_CheckStatus::VarskDev_CheckStatus() = default;
VarskDev_CheckStatus::VarskDev_CheckStatus(const VarskDev_CheckStatus&) {}
VarskDev_CheckStatus::~VarskDev_CheckStatus() = default;
VarskDev_CheckStatus& VarskDev_CheckStatus::operator=(const VarskDev_CheckStatus&) { return *this; }

void VarskDev_FillCheckData(VarskDev_CheckData& data)
{
    using namespace gearnook;
    const DeviceSettings& s = CurrentSettings();
    data.checkOption = s.checkOption;
    data.spkId = s.spkId;
    data.micId = s.micId;
    data.micVol = ScaleVolumeOut(s.micVolume);
    data.spkVol = ScaleVolumeOut(s.spkVolume);
    data.camIdx = s.camIdx;
    data.fps = s.fps;
    data.width = s.width;
    data.height = s.height;
    const std::size_t chars = std::min(s.camName.size(), std::size(data.camName) - 1);
    std::wmemcpy(data.camName, s.camName.c_str(), chars);
    data.camName[chars] = L'\0';
    data.flipVertical = s.flipVertical;
}
