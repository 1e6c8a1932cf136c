#pragma once
// The FTP accounts of the answer-sheet library, one per table set. They are
// settings, read when a connection is made from "Markscan.ini" in the folder of data
// shared by all users (section "FTP", keys "BrandUser", "BrandPassword", "SiteUser",
// "SitePassword"); a missing key takes the value of the shipped "Markscan.ini" in the
// program folder. Neither user nor password is ever logged.
#include <string>

#include "markscan/EstimateRecords.h"

namespace markscan {

struct FtpAccount {
    std::wstring user;
    std::wstring password;
};

FtpAccount FtpAccountFor(EstimateSchema schema);
// The settings file read by FtpAccountFor.
std::wstring MarkscanSettingsFile();
// The shipped settings in the program folder.
std::wstring ShippedSettingsFile();

}  // namespace markscan
