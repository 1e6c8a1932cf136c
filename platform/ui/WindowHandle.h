#pragma once
// The window handle of the suite: a number that names a window across module and
// process boundaries. Handles are issued by the window registry (platform/ui/Window.h)
// and never reused within a process, so a handle whose window has gone is detected
// and never reaches a destroyed widget. A handle is printed and parsed in decimal
// ("%d" of Value()), as command lines and copy-data texts carry it.
#include <cstdint>

#include "platform/WinTypes.h"

class WindowHandle {
public:
    constexpr WindowHandle() = default;
    constexpr explicit WindowHandle(std::int32_t value) : m_value(value) {}

    constexpr std::int32_t Value() const { return m_value; }
    constexpr explicit operator bool() const { return m_value != 0; }
    friend constexpr bool operator==(WindowHandle, WindowHandle) = default;

    // The handle carried in a WPARAM or LPARAM (the sender of WM_COPYDATA, a
    // handle number read from a text) and back.
    constexpr WPARAM ToWParam() const { return static_cast<WPARAM>(static_cast<std::uint32_t>(m_value)); }
    static constexpr WindowHandle FromNumber(long long number)
    {
        return WindowHandle(static_cast<std::int32_t>(static_cast<std::uint32_t>(number)));
    }

private:
    std::int32_t m_value = 0;
};

using HWND = WindowHandle;
