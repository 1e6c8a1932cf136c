#pragma once
// The device wizard's skin: 23 pictures under skins/device in the running program's
// folder, two fonts (9 point and 9 point bold) in the face of language text 200, and the
// layout table: one record for every control id from 4097 to 4230
// (gearnook/skin/DeviceLayout.csv, made into C++ by the build). The pictures are
// loaded before a wizard opens and freed when the library unloads. UI thread only.
#include <span>

#include "uikit/SkinTables.h"

namespace gearnook {

// A layout record: the kit's, whose two text colours are 0 in every record here.
using DeviceLayoutItem = SkinLayoutItem;

constexpr UINT kFirstDeviceLayoutId = 4097;
constexpr UINT kLastDeviceLayoutId = 4230;
constexpr std::size_t kDeviceLayoutCount = kLastDeviceLayoutId - kFirstDeviceLayoutId + 1;

// The picture list, by index.
enum DeviceSkinImage : int {
    kImgBackground = 0,
    kImgCancel = 1,
    kImgFinish = 2,
    kImgSpeakerCardOff = 3,
    kImgSpeakerCardOn = 4,
    kImgMicCardOff = 5,
    kImgMicCardOn = 6,
    kImgVideoCardOff = 7,
    kImgVideoCardOn = 8,
    kImgStepTest = 9,
    kImgStepNext = 10,
    kImgPlay = 11,
    kImgYesNo = 12,
    kImgSuccess = 13,
    kImgFail = 14,
    kImgVolumeBack = 15,
    kImgVolumeBar = 16,
    kImgMicIcon = 17,
    kImgMicSign = 18,
    kImgSpeakerSign = 19,
    kImgLevelBack = 20,
    kImgLevelBack2 = 21,
    kImgPassedMark = 22,
    kDeviceImageCount = 23,
};

// The two fonts.
enum DeviceSkinFont : int { kFontNormal = 0, kFontBold = 1 };

const SkinTableSet& GearnookSkinTables();
// The layout records as the table file gives them (made by the build).
std::span<const SkinLayoutRow> DeviceLayoutRows();

// At library load: the kit's tables become the wizard's, nothing loaded yet.
void InitDeviceSkin();
// Before a wizard opens: loads the pictures and the font face unless they are loaded
// with the face the language module gives now (a new face loads them again).
void LoadDeviceSkin();
bool IsDeviceSkinLoaded();
// Frees pictures and fonts; the layout table forgets the pictures with them, so a
// later LoadDeviceSkin gives every record its picture again.
void FreeDeviceSkin();

// The layout record of `id` (the module's GetSkinLayout); null for an id outside 4097
// to 4230.
const DeviceLayoutItem* GetDeviceLayout(UINT id);
// A skin font (kFontNormal, kFontBold); the system's font when none could be made.
QFont SkinFontOf(int index);

}  // namespace gearnook
