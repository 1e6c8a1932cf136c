#include "freshet/Timing.h"

#include <mutex>

#include "platform/Profile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace {

std::mutex g_timingMutex;
bool g_timingLoaded = false;
FreshetTiming g_timing;

}  // namespace

FreshetTiming LoadFreshetTiming(const std::wstring& file)
{
    FreshetTiming t;
    const auto read = [&](const wchar_t* key, DWORD& value) {
        value = platform::GetPrivateProfileIntW(L"Timing", key, static_cast<int>(value), file.c_str());
    };
    read(L"ReplyWaitMs", t.replyWaitMs);
    read(L"RequestDelayMs", t.requestDelayMs);
    read(L"WritableWaitMs", t.writableWaitMs);
    read(L"ConnectWaitMs", t.connectWaitMs);
    read(L"ProxyWaitMs", t.proxyWaitMs);
    read(L"ProxyRetryMs", t.proxyRetryMs);
    read(L"LookupSettleMs", t.lookupSettleMs);
    read(L"WorkerStartMs", t.workerStartMs);
    read(L"LoaderIdleMs", t.loaderIdleMs);
    read(L"UpdateWaitMs", t.updateWaitMs);
    return t;
}

FreshetTiming GetFreshetTiming()
{
    std::lock_guard lock(g_timingMutex);
    if (!g_timingLoaded) {
        g_timing = LoadFreshetTiming(platform::FromUtf8(platform::MovableProgramFolder()) + L"/freshet.ini");
        g_timingLoaded = true;
    }
    return g_timing;
}

void SetFreshetTiming(const FreshetTiming& timing)
{
    std::lock_guard lock(g_timingMutex);
    g_timing = timing;
    g_timingLoaded = true;
}
