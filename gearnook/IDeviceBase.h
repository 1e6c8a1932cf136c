#pragma once
// The interface between the device wizard's dialogs and panels and the device test
// engine. Controls are named by their window handles; every operation runs on the UI
// thread.
#include "platform/ui/WindowHandle.h"

class IDeviceBase {
public:
    virtual ~IDeviceBase() = default;
    virtual BOOL Initialize(HWND owner) = 0;
    virtual void Uninitialize() = 0;
    virtual void FillMicList(HWND combo) = 0;
    virtual void FillSpeakerList(HWND combo) = 0;
    virtual BOOL FillCameraList(HWND combo) = 0;
    virtual BOOL SelectResolution(int camIdx) = 0;
    virtual BOOL FillResolutionList(int camIdx, HWND combo) = 0;
    virtual void SetPreviewWnd(HWND preview) = 0;
    virtual HWND GetPreviewWnd() = 0;
    virtual void SetSpeakerVolume(UINT volume) = 0;
    virtual BOOL CheckOutputVolume(bool start, HWND slider, int spkId) = 0;
    virtual void SetMicVolume(UINT volume) = 0;
    virtual BOOL CheckInputVolume(bool start, HWND slider, int micId) = 0;
    virtual void SetLoopback(BOOL on) = 0;
    virtual BOOL GetLoopback() = 0;
    virtual void CheckOutput(bool start, int spkId) = 0;
    virtual void CheckInput(bool start, HWND levelBar, UINT device) = 0;
    virtual void CheckVideo(bool start, int camIdx) = 0;
    virtual void PlaySample(bool loop) = 0;
    virtual HWND GetMicVolumeWnd() = 0;
    virtual HWND GetSpeakerVolumeWnd() = 0;
};
