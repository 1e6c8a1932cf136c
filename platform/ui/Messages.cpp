#include "platform/ui/Messages.h"

#include "platform/ui/CopyDataChannel.h"
#include "platform/ui/WindowRegistry.h"

namespace platform {
namespace {

using detail::CopyDataChannel;
using detail::Registry;

bool Local(HWND window)
{
    const auto prefix = static_cast<std::uint32_t>(window.Value()) >> 16;
    return window && prefix <= 0x7FFF && Registry::Instance().OwnsPrefix(static_cast<std::uint16_t>(prefix));
}

std::optional<LRESULT> Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                            std::optional<std::chrono::milliseconds> timeout)
{
    if (!window)
        return std::nullopt;
    if (Local(window))
        return Registry::Instance().Send(window.Value(), message, wParam, lParam, timeout);
    if (message == WM_COPYDATA && lParam)
        return CopyDataChannel::Instance().Send(window, wParam, *reinterpret_cast<const COPYDATASTRUCT*>(lParam),
                                                timeout);
    return std::nullopt;
}

}  // namespace

BOOL IsLocalHandle(HWND window) { return Local(window); }

BOOL IsWindow(HWND window)
{
    if (!window)
        return FALSE;
    if (Local(window))
        return Registry::Instance().IsLive(window.Value());
    return CopyDataChannel::Instance().Probe(window);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Local(window) && Registry::Instance().Post(window.Value(), message, wParam, lParam);
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Send(window, message, wParam, lParam, std::nullopt).value_or(0);
}

LRESULT SendMessageTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT /*flags*/, UINT timeoutMs,
                           DWORD_PTR* result)
{
    const auto handled = Send(window, message, wParam, lParam, std::chrono::milliseconds(timeoutMs));
    if (!handled)
        return 0;
    if (result)
        *result = static_cast<DWORD_PTR>(*handled);
    return 1;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs)
{
    if (!id || !Local(window))
        return 0;
    auto* dispatcher = Registry::Instance().Dispatcher(window.Value());
    return dispatcher && dispatcher->SetTimer(id, elapseMs) ? id : 0;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    if (!Local(window))
        return FALSE;
    auto* dispatcher = Registry::Instance().Dispatcher(window.Value());
    return dispatcher && dispatcher->KillTimer(id);
}

}  // namespace platform
