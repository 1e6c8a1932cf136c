#pragma once
// The main program's install settings "Inkvale.ini": the copy shipped in the program
// folder and the one in the folder of data shared by all users, whose keys take
// precedence. The install writes them; a person's own "client.yol" cannot change them.
#include <string>

// The settings files: the shipped one and the shared one.
std::wstring ShippedInkvaleSettingsFile();
std::wstring InkvaleSettingsFile();

// The address of the web login page (section "SERVER", key "WebLoginUrl", beside the
// site port); empty when the install names none or none that may be asked. Only an
// https page is taken, or an http page of this computer's loopback (a test server): a
// file: page, any other scheme or a plain http page elsewhere would let whoever serves
// it report any member as logged in. A settings file that another account than the
// install's could have written (owned by someone else, writable by others, a link) is
// not read for it.
std::wstring WebLoginAddress();
// Whether `address` is one the web login may load (the rules above).
bool IsWebLoginAddress(const std::wstring& address);
