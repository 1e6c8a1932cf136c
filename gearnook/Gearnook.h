#pragma once
// Gearnook: the suite's device-check wizard. A caller hands in its device settings,
// runs one of four wizards, and reads the settings back afterwards; the library keeps
// them for the life of the process and stores nothing on disk.
//
//   VarskDev_CheckModal      four steps (speaker, microphone, voice, camera), modal
//   VarskDev_CheckModal2     three steps (speaker, microphone, camera), modal, with the
//                            camera's size and frame rate
//   VarskDev_CheckOlympiad   the four-step wizard over the Olympiad engine, modal
//   VarskDev_CheckModaless2  the three-step wizard, modeless, reported to a status object
//   VarskDev_GetSetting      the settings as they are now
//
// Volumes are given and read on the scale 0 to 255. A modal export returns IDOK (1)
// when the user finished, IDCANCEL (2) when the user cancelled or closed the wizard, and
// -1 when no wizard could be opened: when a wizard of this library is already open (one
// wizard at a time per process), nothing of the settings changes then.
//
// Everything runs on the caller's UI thread with a QApplication; modal wizards run
// through the modal service (platform/ui/ModalService.h), so a test answers them. The
// camera list comes from Eyeglen, which reads it from Lensreel once Lensreel_Init ran.
#include "platform/WinTypes.h"

class QWidget;

// The settings record handed to a status object.
struct SUITE_EXPORT VarskDev_CheckData {
    int result = 0;  // 0 when the wizard opens; IDOK or IDCANCEL when it closes
    bool checkOption = false;
    int spkId = -1;
    int micId = -1;
    int micVol = 0;  // 0 to 255
    int spkVol = 0;
    int camIdx = 0;
    int fps = 0;
    int width = 0;
    int height = 0;
    wchar_t camName[256] = {};
    bool flipVertical = false;

    VarskDev_CheckData() = default;
    VarskDev_CheckData(const VarskDev_CheckData& other) = default;
    VarskDev_CheckData& operator=(const VarskDev_CheckData& other);
};

// The caller of VarskDev_CheckModaless2 derives from it to hear about its wizard.
class SUITE_EXPORT VarskDev_CheckStatus {
public:
    VarskDev_CheckStatus();
    VarskDev_CheckStatus(const VarskDev_CheckStatus& other);
    // Event 0 when the wizard has opened (result 0), event 3 when it closes (result 1
    // or 2); `data` lives for the call only.
    virtual void OnCheckStatus(int event, VarskDev_CheckData* data) = 0;
    // The window to own the wizard; null for a wizard without owner.
    virtual QWidget* GetParentWnd() = 0;
    virtual ~VarskDev_CheckStatus();
    // Changes nothing.
    VarskDev_CheckStatus& operator=(const VarskDev_CheckStatus& other);
};

SUITE_EXPORT int VarskDev_CheckModal(long camIdx, const wchar_t* camName, long width, long height, long micId,
                                     long spkId, long micVol, long spkVol, int checkOption, int flipVertical);
SUITE_EXPORT int VarskDev_CheckModal2(long camIdx, const wchar_t* camName, long width, long height, long fps,
                                      long micId, long spkId, long micVol, long spkVol, int checkOption,
                                      int flipVertical);
SUITE_EXPORT int VarskDev_CheckOlympiad(long camIdx, const wchar_t* camName, long width, long height, long fps,
                                        long micId, long spkId, long micVol, long spkVol, int checkOption,
                                        int flipVertical);
// Opens the modeless wizard and returns at once with 0 (as it does when a wizard is
// already open: the settings are then stored all the same unless a modal one runs).
SUITE_EXPORT int VarskDev_CheckModaless2(VarskDev_CheckStatus* status, long camIdx, const wchar_t* camName,
                                         long width, long height, long fps, long micId, long spkId, long micVol,
                                         long spkVol, int checkOption, int flipVertical);
// `camName` is a buffer of 256 characters; a null buffer is left out.
SUITE_EXPORT void VarskDev_GetSetting(long& camIdx, wchar_t* camName, long& width, long& height, long& fps,
                                      long& micId, long& spkId, long& micVol, long& spkVol, int& checkOption,
                                      int& flipVertical);
