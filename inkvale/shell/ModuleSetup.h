#pragma once
// The set-up of the media and answer-sheet libraries once the user has logged in, and
// the main program's shipped settings file "Inkvale.ini".
#include <string>

#include "inkvale/shell/InstallSettings.h"
#include "platform/ui/WindowHandle.h"

class ShellContext;

// The site server's port (section "SERVER", key "SitePort"); 10446 when neither file
// holds a port from 1 to 65535.
int SiteServerPort();

// Once per run, after the login: the media-info store, the camera and audio device
// lists, the camera engine on `mainDlg`, and the answer-sheet library's server and site.
void InitModules(ShellContext& context, HWND mainDlg);
