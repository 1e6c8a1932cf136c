#pragma once
// The switch line of the main program: arguments such as "/UID:kim" that name the
// user, the servers and the task. An argument is matched on its first five characters
// without regard to case ("/proxy" on its first six); its value is the rest, with the
// white space around it removed. Numbers are read like wtol; a number outside its
// field's range (ports and the language id 0 to 65535, the question number and the
// task's ids not negative) gives the field's default, as a garbled one does. A text
// longer than its field is cut to the field, except the product id: one that would
// make the user's folders too long is refused (ProductIdFitsFolders). The line and its
// values are logged with their control characters written out, a switch given twice takes the last value, and anything
// else (the program path among them) is skipped.
#include <string>
#include <vector>

#include "inkvale/shell/ClientConfig.h"

// Fills the switch fields of `config` from the arguments, the program path included.
// The exam fields, the question number (-1), the question room and the site code are
// cleared first; the storage server is always the "/SIP:" address on the
// installation's storage port. Always TRUE.
BOOL ParseCommandLine(CClientConfig& config, const std::vector<std::wstring>& args);

// The installation's storage (file) server port: section "SERVER", key "StoragePort" of
// "Inkvale.ini" in the folder of data shared by all users, else of the shipped one in
// the program folder; 10445 when neither holds a port from 1 to 65535.
int StorageServerPort();

// The arguments of main() as wide texts (UTF-8 decoded).
std::vector<std::wstring> CommandLineArgs(int argc, const char* const* argv);
