#include "inkvale/shell/DeviceSettingsStandIn.h"

namespace {

DeviceWizardChoice g_kept;
std::optional<DeviceWizardChoice> g_next;
int g_runs = 0;

}  // namespace

int VarskDev_CheckModal(long camIdx, const wchar_t*, long width, long height, long micId, long spkId, long micVol,
                        long spkVol, int checkOption, int flipVertical)
{
    ++g_runs;
    g_kept = g_next.value_or(
        DeviceWizardChoice{camIdx, width, height, g_kept.fps, micId, spkId, micVol, spkVol, checkOption, flipVertical});
    g_next.reset();
    return 1;
}

void VarskDev_GetSetting(long& camIdx, wchar_t* camName, long& width, long& height, long& fps, long& micId,
                         long& spkId, long& micVol, long& spkVol, int& checkOption, int& flipVertical)
{
    camIdx = g_kept.camIdx;
    if (camName)
        camName[0] = L'\0';
    width = g_kept.width;
    height = g_kept.height;
    fps = g_kept.fps;
    micId = g_kept.micId;
    spkId = g_kept.spkId;
    micVol = g_kept.micVol;
    spkVol = g_kept.spkVol;
    checkOption = g_kept.checkOption;
    flipVertical = g_kept.flipVertical;
}

namespace DeviceWizardStandIn {

void SetChoice(const DeviceWizardChoice& choice) { g_next = choice; }
int RunCount() { return g_runs; }

}  // namespace DeviceWizardStandIn
