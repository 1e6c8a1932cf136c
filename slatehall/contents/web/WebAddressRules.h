#pragma once
// The address and status-text rules of the shared web view, without a browser.
#include <string_view>

#include "platform/WinTypes.h"

namespace webshare {

// A page may be captured when its address is at least six characters long and begins
// with "http" (any case).
BOOL IsCaptureAddress(std::wstring_view address);

// Only http and https addresses with a host are opened from a record another board
// sent: a peer must not make this board open local files, run script or hand the
// address to another protocol handler.
bool IsShareableWebAddress(std::wstring_view address);

// A web page record the view follows: an address of more than two characters that
// IsShareableWebAddress accepts (it also ignores the address already shown).
bool IsFollowedWebAddress(std::wstring_view address);

// The browser's idle and busy status texts ("Done", "완료"; "Waiting for ...",
// "기다리는 중").
bool IsIdleOrBusyStatus(std::wstring_view status);

enum class NewWindowAction {
    Allow,           // the browser opens its window
    Cancel,          // no window
    NavigateInView,  // no window: the view goes to the status text (the link's address)
};
// What becomes of a new window the page asks for, by the last status text and the
// new-window flag (WEBTOOL_SYNC).
NewWindowAction DecideNewWindow(std::wstring_view status, BOOL newWindowFlag);

}  // namespace webshare
