#pragma once
// The lecture-content uploader's two result files.
//  - "fu_result.ini" in <local application data>/Inkvale/Temp: section "INFO", key the
//    "/CFP:" path written as platform::ProfileKeyOf writes a text as a key (so that every
//    file name has its own key), value "OK", "FAIL", or "NOANSWER" when the file was
//    uploaded and the conversion request went out whole without a complete answer (the
//    server may have taken it, so the file must not be sent again); written only for
//    ordinary content ("/INC:").
//    The client shell writes "NONE" there before it starts the program and waits for
//    another value.
//  - the error-count file of "/ACF:": section "UPDATE", keys "ERROR" and "ERRORCOUNT";
//    written only when the file exists (the program never creates it).
#include <string>

#include "uploaders/common/ReelpostConfig.h"

// "<local application data>/Inkvale/Temp/fu_result.ini"; the folder is created.
std::wstring UploadResultFile();

// What a run reports under its file.
enum class UploadResult { Uploaded, Failed, RequestUnanswered };

// [INFO] <CFP> = "OK", "FAIL" or "NOANSWER", for ordinary content only; false (and a log
// line) when the file was not written.
bool WriteUploadResult(const ReelpostConfig& config, UploadResult result);
// A check of the line failed: "FAIL"; error 1, error count 100.
void ReportStartFailure(const ReelpostConfig& config);
// Error 9999; "OK".
void ReportUploadSuccess(const ReelpostConfig& config);
// Error 1, the stored error count plus one (1 when none is stored); "FAIL".
void ReportUploadFailure(const ReelpostConfig& config);
// The file was uploaded but its conversion request got no complete answer: counted in
// the error-count file as a failure (the conversion is not known to run), "NOANSWER".
void ReportRequestUnanswered(const ReelpostConfig& config);
