#pragma once
// The lecture-content uploader's two result files.
//  - "fu_result.ini" in <local application data>/Inkvale/Temp: section "INFO", key the
//    "/CFP:" path written as platform::ProfileKeyOf writes a text as a key (so that every
//    file name has its own key), value "OK" or "FAIL"; written only for ordinary
//    content ("/INC:").
//    The client shell writes "NONE" there before it starts the program and waits for
//    another value.
//  - the error-count file of "/ACF:": section "UPDATE", keys "ERROR" and "ERRORCOUNT";
//    written only when the file exists (the program never creates it).
#include <string>

#include "uploaders/common/ReelpostConfig.h"

// "<local application data>/Inkvale/Temp/fu_result.ini"; the folder is created.
std::wstring UploadResultFile();

// [INFO] <CFP> = "OK" or "FAIL", for ordinary content only; false (and a log line)
// when the file was not written.
bool WriteUploadResult(const ReelpostConfig& config, bool success);
// A check of the line failed: "FAIL"; error 1, error count 100.
void ReportStartFailure(const ReelpostConfig& config);
// Error 9999; "OK".
void ReportUploadSuccess(const ReelpostConfig& config);
// Error 1, the stored error count plus one (1 when none is stored); "FAIL".
void ReportUploadFailure(const ReelpostConfig& config);
