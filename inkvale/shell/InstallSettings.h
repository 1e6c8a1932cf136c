#pragma once
// The main program's install settings "Inkvale.ini": the copy shipped in the program
// folder and the one in the folder of data shared by all users, whose keys take
// precedence. The install writes them; a person's own "client.yol" cannot change them.
// Both folders may be named by the environment (for tests and demo runs): they hold only
// keys that decide nothing for anyone (ports, the video player, the FTP account). What
// decides who a person is comes from the running program's own settings file alone
// (platform/InstallFiles.h).
#include <string>

// The settings files: the shipped one and the shared one.
std::wstring ShippedInkvaleSettingsFile();
std::wstring InkvaleSettingsFile();

// The address of the web login page (section "SERVER", key "WebLoginUrl" of the
// "Inkvale.ini" in the running program's own folder, only when that file is the install's
// as platform::InstallFile tells); empty when the install names none or none that may be
// asked. Only an https page is taken, or an http page of this computer's loopback (a test
// server): a file: page, any other scheme or a plain http page elsewhere would let
// whoever serves it report any member as logged in. No environment variable, copy of the program folder
// or link makes another file count.
std::wstring WebLoginAddress();
// Whether `address` is one the web login may load (the rules above).
bool IsWebLoginAddress(const std::wstring& address);
