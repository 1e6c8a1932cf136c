#pragma once
// What the download and patch classes read of a run's launch values. The run's
// `CParam` fills it before a download starts; these classes never see `CParam` itself:
//
//     UpdateSettings s;
//     s.proxyEnabled = param.<proxy enabled> != 0;   s.proxyType = param.<proxy type>;
//     s.proxyUser = param.<proxy user>;               s.proxyPassword = param.<proxy password>;
//     s.allowedHosts = param's upgrade hosts (UIP) + lookup hosts (DIP)
//                      + the connected upgrade host + the company server address found by the lookup;
//     s.elevationProgram = a program named by the product settings for the second stage, or empty.
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

struct UpdateSettings {
    // The proxy of the run. The user name and password are offered to the web server
    // and to a proxy that asks for them, only when the proxy is enabled and of type 1
    // (HTTP); never sent unasked.
    bool proxyEnabled = false;
    WORD proxyType = 0;
    std::wstring proxyUser;
    std::wstring proxyPassword;

    // Hosts (names or dotted addresses, compared without case) that a downloaded
    // program may come from: an installer or an archive whose type-1 files are run.
    // A program fetched from any other web host is saved but never made runnable.
    std::vector<std::wstring> allowedHosts;

    // The second stage, which moves files into the install folder, is started through
    // this program (for example "pkexec") when it is set; otherwise it runs with the
    // rights of the first stage.
    std::wstring elevationProgram;
};

// True when `host` is one of the allowed hosts (compared without case); an empty host never is.
bool IsAllowedHost(const UpdateSettings& settings, std::wstring_view host);
