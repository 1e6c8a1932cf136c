#pragma once
// Reading the lecture-content uploader's settings: the product section of its
// configuration file first, then the switches of its line, which replace what the
// file gave for the same field.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "uploaders/common/ReelpostConfig.h"

// "PID", "CAP", "UAR", "FIP" (as "/SSI:"), "FSP" (as "/SSP:") and "FRF".
void ReadReelpostSettings(const std::wstring& file, ReelpostConfig& config);
// Takes one argument of the line into its field; false when it is no switch of the
// program (it is then ignored, "/RBN:" among them).
bool ReadLectureSwitch(std::wstring_view argument, ReelpostConfig& config);
// Every argument in turn.
void ReadLectureSwitches(const std::vector<std::wstring>& arguments, ReelpostConfig& config);

// Where the file goes: the server folder and the local file.
struct LectureUploadTarget {
    std::wstring serverFolder;
    std::wstring file;
};
// A question (above 0) and a self lecture go into a folder of the user and the day
// below "TOVALA_CONTNT" or "SELE_LECTURE_CONTNT", ordinary content into "/NUF:",
// a lecture into a folder of the user and the day below the root folder "FRF".
LectureUploadTarget ChooseUploadTarget(const ReelpostConfig& config, const platform::LocalTime& today);

// The server the conversion request goes to.
struct LectureGate {
    std::wstring host;
    int port = 0;
};
// "/CSI:" and "/CSP:" for ordinary content when both are given (an address of more
// than six characters); otherwise the file server "/SSI:", at port 10443 for ordinary
// content and "/SSP:" for the rest.
LectureGate ChooseGate(const ReelpostConfig& config);
