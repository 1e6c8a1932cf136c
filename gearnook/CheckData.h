#pragma once
// The exported settings record filled from the current settings, and the volume scale
// of the exports: 0 to 255 outside, 0 to 65535 inside (integer divisions, so 255 and
// 65535 meet, and 128 goes in as 32896 and comes back as 128).
#include <string>

#include "gearnook/Gearnook.h"

namespace gearnook {

constexpr int ScaleVolumeIn(long volume) { return static_cast<int>(volume * 65535 / 255); }
constexpr int ScaleVolumeOut(int volume) { return volume * 255 / 65535; }

// A device or camera name as the settings keep it: a null name is empty, and a name of
// 256 characters or more is cut to 255.
std::wstring SettingName(const wchar_t* name);

}  // namespace gearnook

// Fills `data` from the current settings, all but `result`.
void VarskDev_FillCheckData(VarskDev_CheckData& data);
