#include "media/eyeglen/Eyeglen.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>

#include "media/eyeglen/CAudioDevice.h"
#include "media/eyeglen/CCamDeciveInfo.h"
#include "media/eyeglen/EyeglenHotPlug.h"
#include "media/eyeglen/HotPlugWatch.h"
#include "media/eyeglen/QtSettleTimer.h"
#include "media/eyeglen/UdevEventSource.h"

using eyeglen::CAudioDevice;
using eyeglen::CCamDeciveInfo;

namespace eyeglen {
namespace {

struct HotPlugState {
    std::unique_ptr<HotPlugWatch> watch;
    bool defaultTried = false;
};

HotPlugState& HotPlug()
{
    static HotPlugState state;
    return state;
}

// A settled arrival or removal: a headset or microphone may have come or gone, so the
// audio lists are checked and the observers told. (Cameras are listed once per
// process; checking them again would find nothing new.)
void OnSettled(DeviceEvent)
{
    CAudioDevice::Instance().ChangeDevice();
}

}  // namespace

void StartDefaultHotPlugWatch()
{
    HotPlugState& state = HotPlug();
    const QCoreApplication* app = QCoreApplication::instance();
    if (state.watch || state.defaultTried || !app || QThread::currentThread() != app->thread())
        return;
    state.defaultTried = true;
    auto watch = std::make_unique<HotPlugWatch>(std::make_unique<UdevEventSource>(), std::make_unique<QtSettleTimer>(),
                                                &OnSettled);
    // Without a monitor, hot-plug detection stays off; the lists work as before.
    if (watch->Start())
        state.watch = std::move(watch);
}

void UseHotPlugSource(std::unique_ptr<DeviceEventSource> source, std::unique_ptr<SettleTimer> timer)
{
    HotPlugState& state = HotPlug();
    state.watch.reset();
    state.defaultTried = true;
    auto watch = std::make_unique<HotPlugWatch>(std::move(source), std::move(timer), &OnSettled);
    if (watch->Start())
        state.watch = std::move(watch);
}

}  // namespace eyeglen

void Eyeglen_Refresh()
{
    eyeglen::StartDefaultHotPlugWatch();
    CAudioDevice::Instance().Refresh();
}

int Eyeglen_GetCount() { return CCamDeciveInfo::Instance().Count(); }
const wchar_t* Eyeglen_GetDeciveName(int camIdx) { return CCamDeciveInfo::Instance().NameOf(camIdx); }
const wchar_t* Eyeglen_GetDeciveName(int pos, int& camIdx) { return CCamDeciveInfo::Instance().NameAt(pos, camIdx); }
int Eyeglen_GetDeciveIndex(const wchar_t* name) { return name ? CCamDeciveInfo::Instance().IndexOf(name) : -1; }
int Eyeglen_GetResCount(int camIdx) { return CCamDeciveInfo::Instance().ResCount(camIdx); }
int Eyeglen_GetRes(int camIdx, int n, int& width, int& height)
{
    return CCamDeciveInfo::Instance().Res(camIdx, n, width, height) ? 1 : 0;
}

int Eyeglen_GetInputDeviceCount() { return CAudioDevice::Instance().Count(true); }
const wchar_t* Eyeglen_GetInputDeviceCaps(int pos, int& deviceId) { return CAudioDevice::Instance().Caps(true, pos, deviceId); }
int Eyeglen_GetInputDeviceIndex(const wchar_t* name) { return name ? CAudioDevice::Instance().IndexOf(true, name) : -1; }
int Eyeglen_GetInputDeviceNameByID(int deviceId, wchar_t* name, unsigned chars)
{
    return CAudioDevice::NameById(true, deviceId, name, chars) ? 1 : 0;
}

int Eyeglen_GetOutputDeviceCount() { return CAudioDevice::Instance().Count(false); }
const wchar_t* Eyeglen_GetOutputDeviceCaps(int pos, int& deviceId) { return CAudioDevice::Instance().Caps(false, pos, deviceId); }
int Eyeglen_GetOutputDeviceIndex(const wchar_t* name) { return name ? CAudioDevice::Instance().IndexOf(false, name) : -1; }
int Eyeglen_GetOutputDeviceNameByID(int deviceId, wchar_t* name, unsigned chars)
{
    return CAudioDevice::NameById(false, deviceId, name, chars) ? 1 : 0;
}
