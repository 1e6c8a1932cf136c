#include "gearnook/Gearnook.h"

#include <clocale>
#include <cwchar>

#include "gearnook/CDeviceCheckDlg.h"
#include "gearnook/CDeviceCheckExDlg.h"
#include "gearnook/CDeviceMainDlg.h"
#include "gearnook/CDeviceOlympiadExDlg.h"
#include "gearnook/CheckData.h"
#include "gearnook/DeviceSettings.h"
#include "gearnook/DeviceTools.h"
#include "gearnook/EngineSlot.h"
#include "gearnook/GearnookSkin.h"
#include "gearnook/StepState.h"
#include "uikit/Language.h"

using namespace gearnook;

namespace {

constexpr int kNotOpened = -1;

// The library's application object. At load: the system's version is read, the C
// run-time takes the user's locale, the skin tables are taken and the language module
// is loaded. The skin pictures are read when the first wizard opens (the host makes its
// QApplication after loading the library), and everything is freed at unload, an open
// modeless wizard first.
class CGearnookApp {
public:
    CGearnookApp()
    {
        // The module's state is made before the application object, so that it is still
        // there when the object goes at unload (statics go in the reverse order).
        CurrentSettings();
        PlainEngineSlot();
        OlympiadEngineSlot();
        StepState();
        CDeviceCheckExDlg::OpenWizard();
        HostOsVersion();
        std::setlocale(LC_ALL, "");
        InitDeviceSkin();
        GetLanguageModule();
    }
    ~CGearnookApp() { ExitInstance(); }
    CGearnookApp(const CGearnookApp&) = delete;
    CGearnookApp& operator=(const CGearnookApp&) = delete;

    void InitInstance() { LoadDeviceSkin(); }

private:
    void ExitInstance()
    {
        CDeviceCheckExDlg::DestroyWizards();
        FreeDeviceSkin();
        ReleaseSkinTables();
    }
};

CGearnookApp theApp;

// The arguments every wizard export takes; fps and the camera name only where it takes them.
struct WizardArguments {
    long camIdx;
    const wchar_t* camName;
    bool withName;
    long width, height;
    long fps;
    bool withFps;
    long micId, spkId, micVol, spkVol;
    int checkOption, flipVertical;
};

void StoreSettings(const WizardArguments& a)
{
    DeviceSettings& s = CurrentSettings();
    s.camIdx = static_cast<int>(a.camIdx);
    s.width = static_cast<int>(a.width);
    s.height = static_cast<int>(a.height);
    s.micId = static_cast<int>(a.micId);
    s.spkId = static_cast<int>(a.spkId);
    s.micVolume = ScaleVolumeIn(a.micVol);
    s.spkVolume = ScaleVolumeIn(a.spkVol);
    s.checkOption = a.checkOption != 0;
    s.flipVertical = a.flipVertical != 0;
    if (a.withFps)
        s.fps = static_cast<int>(a.fps);
    if (a.withName)
        s.camName = SettingName(a.camName);
}

// One wizard at a time: the engines and the wizard state exist once per process.
bool WizardOpen() { return StepState() != nullptr || CDeviceCheckExDlg::OpenWizard() != nullptr; }

template <typename Wizard>
int RunModalWizard(const WizardArguments& arguments)
{
    if (WizardOpen())
        return kNotOpened;
    theApp.InitInstance();
    StoreSettings(arguments);
    Wizard wizard;
    return wizard.DoModal();
}

}  // namespace

int VarskDev_CheckModal(long camIdx, const wchar_t* camName, long width, long height, long micId, long spkId,
                        long micVol, long spkVol, int checkOption, int flipVertical)
{
    // The camera name stays the one of an earlier run, which selects the camera again.
    return RunModalWizard<CDeviceMainDlg>(
        {camIdx, camName, false, width, height, 0, false, micId, spkId, micVol, spkVol, checkOption, flipVertical});
}

int VarskDev_CheckModal2(long camIdx, const wchar_t* camName, long width, long height, long fps, long micId,
                         long spkId, long micVol, long spkVol, int checkOption, int flipVertical)
{
    return RunModalWizard<CDeviceCheckDlg>(
        {camIdx, camName, true, width, height, fps, true, micId, spkId, micVol, spkVol, checkOption, flipVertical});
}

int VarskDev_CheckOlympiad(long camIdx, const wchar_t* camName, long width, long height, long fps, long micId,
                           long spkId, long micVol, long spkVol, int checkOption, int flipVertical)
{
    return RunModalWizard<CDeviceOlympiadExDlg>(
        {camIdx, camName, true, width, height, fps, true, micId, spkId, micVol, spkVol, checkOption, flipVertical});
}

int VarskDev_CheckModaless2(VarskDev_CheckStatus* status, long camIdx, const wchar_t* camName, long width,
                            long height, long fps, long micId, long spkId, long micVol, long spkVol, int checkOption,
                            int flipVertical)
{
    // A modal wizard runs on these settings: they are left alone.
    if (StepState() && !CDeviceCheckExDlg::OpenWizard())
        return 0;
    theApp.InitInstance();
    StoreSettings(
        {camIdx, camName, true, width, height, fps, true, micId, spkId, micVol, spkVol, checkOption, flipVertical});
    if (CDeviceCheckExDlg::OpenWizard())
        return 0;
    auto* wizard = new CDeviceCheckExDlg(status, status ? status->GetParentWnd() : nullptr);
    wizard->CreateWizard();
    return 0;
}

void VarskDev_GetSetting(long& camIdx, wchar_t* camName, long& width, long& height, long& fps, long& micId,
                         long& spkId, long& micVol, long& spkVol, int& checkOption, int& flipVertical)
{
    const DeviceSettings& s = CurrentSettings();
    camIdx = s.camIdx;
    if (camName) {
        const std::size_t chars = std::min(s.camName.size(), kSettingNameChars - 1);
        std::wmemcpy(camName, s.camName.c_str(), chars);
        camName[chars] = L'\0';
    }
    width = s.width;
    height = s.height;
    fps = s.fps;
    micId = s.micId;
    spkId = s.spkId;
    micVol = ScaleVolumeOut(s.micVolume);
    spkVol = ScaleVolumeOut(s.spkVolume);
    checkOption = s.checkOption ? 1 : 0;
    flipVertical = s.flipVertical ? 1 : 0;
}
