#include "gearnook/IDeviceLists.h"
#include "media/eyeglen/Eyeglen.h"
#include "platform/audio/AudioEndpoints.h"

namespace {

class EyeglenLists : public IDeviceLists {
public:
    int InputCount() override { return Eyeglen_GetInputDeviceCount(); }
    const wchar_t* InputCaps(int pos, int& id) override { return Eyeglen_GetInputDeviceCaps(pos, id); }
    int InputIndex(const wchar_t* name) override { return Eyeglen_GetInputDeviceIndex(name); }
    int OutputCount() override { return Eyeglen_GetOutputDeviceCount(); }
    const wchar_t* OutputCaps(int pos, int& id) override { return Eyeglen_GetOutputDeviceCaps(pos, id); }
    int OutputIndex(const wchar_t* name) override { return Eyeglen_GetOutputDeviceIndex(name); }
    int CameraCount() override { return Eyeglen_GetCount(); }
    const wchar_t* CameraNameAt(int pos, int& camIdx) override { return Eyeglen_GetDeciveName(pos, camIdx); }
    const wchar_t* CameraName(int camIdx) override { return Eyeglen_GetDeciveName(camIdx); }
    int CameraIndex(const wchar_t* name) override { return Eyeglen_GetDeciveIndex(name); }
    int ResCount(int camIdx) override { return Eyeglen_GetResCount(camIdx); }
    int Res(int camIdx, int n, int& width, int& height) override { return Eyeglen_GetRes(camIdx, n, width, height); }
    bool SoundServerAnswers() override { return platform::QueryAudioEndpoints().answered; }
};

}  // namespace

std::unique_ptr<IDeviceLists> MakeEyeglenLists()
{
    return std::make_unique<EyeglenLists>();
}
