#pragma once
// The user's configuration file "client.yol" (<documents>/<product id>/client.yol):
// section "USER" holds the recent login ids ("log_id1" .. "log_id6", most recent
// first), section "OPTION" the options of the settings record.
#include "inkvale/shell/ClientConfig.h"

// Builds the user's folders from the product id and creates them, then loads the
// configuration file: <documents>/<product>, its "record" folder, <common data>/<product>
// and its "Board Files/" folder. A product id that is not a plain folder name (it
// comes from the switch line) is not used: the folders then lie straight in the
// documents and common data folders, as for an empty one. A folder that cannot be made
// is left to fail where it is used.
void InitUserFolders(CClientConfig& config);

// Whether every folder and file InitUserFolders derives from `productId` (the settings
// file and the "Board Files/" folder the longest of them) stays within the path fields
// of the settings record (259 characters), so that none of them is cut.
bool ProductIdFitsFolders(std::wstring_view productId);

// Reads the configuration file into the record. A key that is missing, empty or not
// readable (a number that does not start with digits, a font record that does not
// check) leaves its member at the default. A missing file leaves every option there.
void LoadConfig(CClientConfig& config);

// Writes the login ids and the options back, all or nothing: the file is replaced only
// when every value was written, so a failed save keeps the old file. The password is
// never written: an old "general.login.autoPass" value is removed. Four recording keys
// are read but never written. FALSE when the file could not be replaced.
BOOL SaveConfig(const CClientConfig& config);
