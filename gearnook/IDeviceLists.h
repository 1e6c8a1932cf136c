#pragma once
// The device lists the engine fills its controls from: Eyeglen's lists, or a test's.
#include <memory>

class IDeviceLists {
public:
    virtual ~IDeviceLists() = default;
    virtual int InputCount() = 0;
    virtual const wchar_t* InputCaps(int pos, int& deviceId) = 0;
    virtual int InputIndex(const wchar_t* name) = 0;
    virtual int OutputCount() = 0;
    virtual const wchar_t* OutputCaps(int pos, int& deviceId) = 0;
    virtual int OutputIndex(const wchar_t* name) = 0;
    virtual int CameraCount() = 0;
    virtual const wchar_t* CameraNameAt(int pos, int& camIdx) = 0;
    virtual const wchar_t* CameraName(int camIdx) = 0;
    virtual int CameraIndex(const wchar_t* name) = 0;
    virtual int ResCount(int camIdx) = 0;
    virtual int Res(int camIdx, int n, int& width, int& height) = 0;
    // Whether a sound server answers at all: empty sound lists without one are no
    // finding about the machine's devices.
    virtual bool SoundServerAnswers() { return true; }
};

// The lists of Eyeglen.
std::unique_ptr<IDeviceLists> MakeEyeglenLists();
