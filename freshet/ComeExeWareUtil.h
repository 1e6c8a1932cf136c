#pragma once
// The proxy-settings component: the settings come from the environment's proxy
// variables; the settings dialog is the program named `ProxySettings` in "freshet.ini".
#include <string>

#include "platform/WinTypes.h"

class CComeExeWareUtil {
public:
    // False when no settings program is configured (the component cannot be created).
    bool Create();
    // Starts the settings program without waiting.
    bool ShowProxySettings();
    // The proxy of the environment (all_proxy, https_proxy, http_proxy, upper or lower
    // case): type 1 HTTP or the SOCKS type of the scheme, host, port, user, password.
    // `enabled` is set when one of them names a proxy.
    static bool GetProxySettings(bool& enabled, WORD& type, std::wstring& host, WORD& port, std::wstring& user,
                                 std::wstring& password);

private:
    std::wstring m_program;
};
