#pragma once
// Test lists for the device engine and an owner window that records its codes.
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include "gearnook/CDevicePack.h"
#include "gearnook/IDeviceLists.h"
#include "platform/PathText.h"
#include "platform/ui/Window.h"

struct FakeDevice {
    int id;
    std::wstring name;
};
struct FakeCamera {
    int camIdx;
    std::wstring name;
    std::vector<std::pair<int, int>> sizes;
};

class FakeLists : public IDeviceLists {
public:
    std::vector<FakeDevice> inputs;
    std::vector<FakeDevice> outputs;
    std::vector<FakeCamera> cameras;
    bool soundServer = true;  // whether a sound server answers

    int InputCount() override { return static_cast<int>(inputs.size()); }
    const wchar_t* InputCaps(int pos, int& id) override { return Caps(inputs, pos, id); }
    int InputIndex(const wchar_t* name) override { return Index(inputs, name); }
    int OutputCount() override { return static_cast<int>(outputs.size()); }
    const wchar_t* OutputCaps(int pos, int& id) override { return Caps(outputs, pos, id); }
    int OutputIndex(const wchar_t* name) override { return Index(outputs, name); }
    int CameraCount() override { return static_cast<int>(cameras.size()); }
    const wchar_t* CameraNameAt(int pos, int& camIdx) override
    {
        if (pos < 0 || pos >= CameraCount())
            return nullptr;
        camIdx = cameras[static_cast<std::size_t>(pos)].camIdx;
        return cameras[static_cast<std::size_t>(pos)].name.c_str();
    }
    const wchar_t* CameraName(int camIdx) override
    {
        const FakeCamera* c = Find(camIdx);
        return c ? c->name.c_str() : nullptr;
    }
    int CameraIndex(const wchar_t* name) override
    {
        for (const FakeCamera& c : cameras)
            if (platform::EqualNoCase(c.name, name))
                return c.camIdx;
        return -1;
    }
    int ResCount(int camIdx) override
    {
        const FakeCamera* c = Find(camIdx);
        return c ? static_cast<int>(c->sizes.size()) : 0;
    }
    bool SoundServerAnswers() override { return soundServer; }
    int Res(int camIdx, int n, int& width, int& height) override
    {
        const FakeCamera* c = Find(camIdx);
        if (!c || n < 0 || n >= static_cast<int>(c->sizes.size()))
            return 0;
        std::tie(width, height) = c->sizes[static_cast<std::size_t>(n)];
        return 1;
    }

private:
    static const wchar_t* Caps(const std::vector<FakeDevice>& list, int pos, int& id)
    {
        if (pos < 0 || pos >= static_cast<int>(list.size()))
            return nullptr;
        id = list[static_cast<std::size_t>(pos)].id;
        return list[static_cast<std::size_t>(pos)].name.c_str();
    }
    static int Index(const std::vector<FakeDevice>& list, const wchar_t* name)
    {
        for (const FakeDevice& d : list)
            if (platform::EqualNoCase(d.name, name))
                return d.id;
        return -1;
    }
    const FakeCamera* Find(int camIdx) const
    {
        for (const FakeCamera& c : cameras)
            if (c.camIdx == camIdx)
                return &c;
        return nullptr;
    }
};

// The wizard dialog's stand-in: keeps the engine's (code, lParam) pairs.
class EngineOwner : public QWidget, public platform::MessageWindow {
public:
    EngineOwner() : MessageWindow(this) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UM_DEVICE_ENGINE)
            codes.emplace_back(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    }
    std::vector<std::pair<int, int>> codes;
};
