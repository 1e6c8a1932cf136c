#include "gearnook/GearnookSkin.h"

#include "uikit/Language.h"

namespace gearnook {

namespace {

constexpr SkinImageEntry kImages[] = {
    {1, kSkinNoColour, kImgBackground, L"/skins/device/dc_bg.png"},
    {4, kSkinNoColour, kImgCancel, L"/skins/device/step_exit1.png"},
    {4, kSkinNoColour, kImgFinish, L"/skins/device/step_exit2.png"},
    {4, kSkinNoColour, kImgSpeakerCardOff, L"/skins/device/step_speaker_off.png"},
    {4, kSkinNoColour, kImgSpeakerCardOn, L"/skins/device/step_speaker_on.png"},
    {4, kSkinNoColour, kImgMicCardOff, L"/skins/device/step_mic_off.png"},
    {4, kSkinNoColour, kImgMicCardOn, L"/skins/device/step_mic_on.png"},
    {4, kSkinNoColour, kImgVideoCardOff, L"/skins/device/step_video_off.png"},
    {4, kSkinNoColour, kImgVideoCardOn, L"/skins/device/step_video_on.png"},
    {4, kSkinNoColour, kImgStepTest, L"/skins/device/step_test.png"},
    {4, kSkinNoColour, kImgStepNext, L"/skins/device/step_next.png"},
    {4, kSkinNoColour, kImgPlay, L"/skins/device/spk_play.png"},
    {4, kSkinNoColour, kImgYesNo, L"/skins/device/btn_yesno.png"},
    {1, kSkinNoColour, kImgSuccess, L"/skins/device/step_success.png"},
    {1, kSkinNoColour, kImgFail, L"/skins/device/step_fail.png"},
    {1, kSkinNoColour, kImgVolumeBack, L"/skins/device/spk_volume_bg.png"},
    {1, kSkinNoColour, kImgVolumeBar, L"/skins/device/spk_volume_bar.png"},
    {1, kSkinNoColour, kImgMicIcon, L"/skins/device/step_mic_ico.png"},
    {1, kSkinNoColour, kImgMicSign, L"/skins/device/mic_vol_on.png"},
    {1, kSkinNoColour, kImgSpeakerSign, L"/skins/device/spk_vol_on.png"},
    {1, kSkinNoColour, kImgLevelBack, L"/skins/device/record_level1.png"},
    {1, kSkinNoColour, kImgLevelBack2, L"/skins/device/record_level2.png"},
    {1, kSkinNoColour, kImgPassedMark, L"/skins/device/device_check.png"},
};
static_assert(std::size(kImages) == kDeviceImageCount);

constexpr SkinFontSpec kFonts[] = {{9, 400}, {9, 700}};

bool g_loaded = false;
constexpr std::size_t kFaceChars = 31;

}  // namespace

const SkinTableSet& GearnookSkinTables()
{
    static const SkinTableSet tables{
        kImages,
        SkinImageEntry{1, kSkinNoColour, kDeviceImageCount, L""},
        SkinImageEntry{1, kSkinNoColour, kDeviceImageCount + 1, L""},
        kFonts,
        DeviceLayoutRows(),
    };
    return tables;
}

void InitDeviceSkin()
{
    InitSkinTables(GearnookSkinTables());
    g_loaded = false;
}

void LoadDeviceSkin()
{
    // The font face is language text 200, read before every wizard: a face change in the
    // language module (another UI language of the host) shows at the next wizard.
    if (g_loaded && LangText(200).substr(0, kFaceChars) == GetSkinFontFace())
        return;
    // The layout table takes its pictures when it is filled: it is emptied first, so that
    // it fills again with these.
    InitSkinTables(GearnookSkinTables());
    InitSkinResources();
    g_loaded = true;
}

bool IsDeviceSkinLoaded() { return g_loaded; }

void FreeDeviceSkin()
{
    FreeSkinResources();
    // The layout table copied the pictures when it was filled; taking the tables again
    // empties it, so no record keeps a freed picture.
    InitDeviceSkin();
}

const DeviceLayoutItem* GetDeviceLayout(UINT id)
{
    if (id < kFirstDeviceLayoutId || id > kLastDeviceLayoutId)
        return nullptr;
    return &::GetSkinLayout(static_cast<int>(id));
}

QFont SkinFontOf(int index)
{
    const SkinFont& record = GetSkinFont(index);
    return record.font ? *record.font : QFont();
}

}  // namespace gearnook
