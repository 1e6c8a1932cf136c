#pragma once
// Eyeglen: the lists of audio inputs, audio outputs and cameras that the suite offers
// the user, and a watch on USB devices coming and going.
//
// - Audio devices come from the PulseAudio server (PULSE_SERVER, else the user's
//   default): its sources (monitors of outputs left out) and sinks. A device's id is
//   its position in the server's list (0 to 49), as wave device ids are; names are
//   cut to 31 characters. Eyeglen_Refresh reads them again.
// - Cameras come from the camera library (Lensreel), once per process, on the first
//   camera query after Lensreel_Init.
// - A USB device that arrives or leaves is settled (3 s after the last arrival, 2 s
//   after the last removal) and then the audio lists are checked again: observers
//   (classes derived from Device_Change) hear of a changed list through OnChangeInput,
//   on the thread of the Qt event loop that runs the watch.
//
// Returned names point into the lists: a camera name stays valid for the life of the
// process, an audio name until the Eyeglen_Refresh or check that replaces its list.
#include "platform/WinTypes.h"

// The observer base. Constructing an observer registers it (in order of construction),
// destroying it unregisters it; a copy is not registered. Observers are made and
// destroyed on the thread that runs the Qt event loop.
class SUITE_EXPORT Device_Change {
public:
    Device_Change();
    Device_Change(const Device_Change& other);
    Device_Change& operator=(const Device_Change& other);
    virtual ~Device_Change();

    // kind: 1 more devices than before, -1 fewer, 0 as many but a different list.
    virtual void OnChangeVideo(char kind) = 0;
    virtual void OnChangeInput(bool inChanged, char inKind, bool outChanged, char outKind) = 0;
};

SUITE_EXPORT void Eyeglen_Refresh();
SUITE_EXPORT int Eyeglen_GetCount();
SUITE_EXPORT const wchar_t* Eyeglen_GetDeciveName(int camIdx);
SUITE_EXPORT const wchar_t* Eyeglen_GetDeciveName(int pos, int& camIdx);
SUITE_EXPORT int Eyeglen_GetDeciveIndex(const wchar_t* name);
SUITE_EXPORT int Eyeglen_GetResCount(int camIdx);
SUITE_EXPORT int Eyeglen_GetRes(int camIdx, int n, int& width, int& height);

SUITE_EXPORT int Eyeglen_GetInputDeviceCount();
SUITE_EXPORT const wchar_t* Eyeglen_GetInputDeviceCaps(int pos, int& deviceId);
SUITE_EXPORT int Eyeglen_GetInputDeviceIndex(const wchar_t* name);
SUITE_EXPORT int Eyeglen_GetInputDeviceNameByID(int deviceId, wchar_t* name, unsigned chars);
SUITE_EXPORT int Eyeglen_GetOutputDeviceCount();
SUITE_EXPORT const wchar_t* Eyeglen_GetOutputDeviceCaps(int pos, int& deviceId);
SUITE_EXPORT int Eyeglen_GetOutputDeviceIndex(const wchar_t* name);
SUITE_EXPORT int Eyeglen_GetOutputDeviceNameByID(int deviceId, wchar_t* name, unsigned chars);
