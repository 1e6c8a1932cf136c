#pragma once
// Reading the content uploader's settings: the product section of its configuration
// file, then the switches of its line. Other switches ("/proxy", "/LID:", "/PID:",
// "/CID:", "/CAP:", "/GRP:", "/URL:", "/MSP:", "/FSP:", "/MID:", "/RNM:", "/MAX:",
// "/UTP:") and any other argument are ignored.
#include <string>
#include <vector>

#include "uploaders/common/SendwellConfig.h"

// "PID", "CAP", "FIP" (as "/SSI:"), "FSP" (as "/SSP:") and "URF".
void ReadSendwellSettings(const std::wstring& file, SendwellConfig& config);
// Every argument in turn; afterwards the file server port is the installation's one,
// whatever the file and the line said.
void ReadSendwellSwitches(const std::vector<std::wstring>& arguments, SendwellConfig& config);
// The installation's file server port: section "FileServer", key "Port" of
// "Sendwell.ini" in the folder of data shared by all users, else of the one beside the
// program (as shipped, 10445); SendwellConfig::kFileServerPort when neither holds a port
// from 1 to 65535.
int InstalledFileServerPort();
