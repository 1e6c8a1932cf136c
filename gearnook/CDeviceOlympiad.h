#pragma once
// The device test engine of the Olympiad wizard: the plain engine, with its own engine
// pointer and camera index, whose camera list leaves out "e2eSoft VCam (WDM)".
#include "gearnook/CDevicePack.h"

class CDeviceOlympiad : public CDevicePack {
public:
    explicit CDeviceOlympiad(std::unique_ptr<IDeviceLists> lists = MakeEyeglenLists());

protected:
    bool SkipsCamera(const wchar_t* name) const override;

private:
    static void VideoCallBack(BITMAPINFO* info, BYTE* bits);
};
