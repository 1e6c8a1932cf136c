#pragma once
// The credentials dialog: a user name and a password for a web server (HTTP 401) or a
// proxy (407) that asked for them. It runs through the modal service (ModalService.h) as a Dialog request
// whose text is the prompt; an answerer fills the two line edits, named "user" and
// "password", and answers IDOK to retry with them.
//
// Callable from any thread: a download worker waits while the dialog runs on the GUI
// thread, and gives up (as Cancel) once `stop` says so, so that an owner can end the
// worker while the dialog waits. Without a display and without an answerer the
// request is cancelled, as every modal request is.
#include <functional>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

namespace platform {

struct Credentials {
    std::wstring user;
    std::wstring password;
};

// The prompt for `status` (401 or 407) from `host`.
SUITE_EXPORT std::wstring CredentialsPrompt(long status, std::wstring_view host);

// True when the user chose to retry; `credentials` then holds what was typed (it
// starts the dialog's fields).
SUITE_EXPORT bool AskCredentials(HWND owner, std::wstring_view prompt, Credentials& credentials,
                                 const std::function<bool()>& stop = {});

}  // namespace platform
