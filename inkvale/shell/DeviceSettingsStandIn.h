#pragma once
// The device-check wizard's two calls, standing in until the device settings library
// exports them: the wizard is not shown; what the user chooses is what a caller set
// with DeviceWizardStandIn::SetChoice (once, for the next run), otherwise the values
// the wizard was started with. The main program's device settings command is written
// against these two calls as they will stay.
#include <optional>

#include "platform/WinTypes.h"

int VarskDev_CheckModal(long camIdx, const wchar_t* camName, long width, long height, long micId, long spkId,
                        long micVol, long spkVol, int checkOption, int flipVertical);
void VarskDev_GetSetting(long& camIdx, wchar_t* camName, long& width, long& height, long& fps, long& micId,
                         long& spkId, long& micVol, long& spkVol, int& checkOption, int& flipVertical);

struct DeviceWizardChoice {
    long camIdx = 0;
    long width = 0;
    long height = 0;
    long fps = 30;
    long micId = 0;
    long spkId = 0;
    long micVol = 0;
    long spkVol = 0;
    int checkOption = 0;
    int flipVertical = 0;
};

namespace DeviceWizardStandIn {
// What the next wizard run ends with.
void SetChoice(const DeviceWizardChoice& choice);
// How often the wizard was started.
int RunCount();
}  // namespace DeviceWizardStandIn
