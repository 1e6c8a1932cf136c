#pragma once
// The uploaders' requests to the server, sent through the request gate the program
// links (kits/reelgate): the conversion of an uploaded video to MP4, and the video-table
// updates that follow a rename or a delete on the file server. Each Build* function
// gives the JSON text (empty when there is nothing to send); each Request* function
// sends it and gives the gate's result, 0 for a request that was refused or not sent
// and also for one that went out whole without a complete answer (LastRequestOutcome
// tells those apart).
#include <string>
#include <string_view>

#include "kits/reelgate/Reelgate.h"
#include "uploaders/common/ReelpostConfig.h"
#include "uploaders/common/SendwellConfig.h"

// The lecture-content uploader's conversion request for the file uploaded into
// `serverFolder` (a trailing separator is dropped). Not sent without a file.
std::wstring BuildLectureConvert(const ReelpostConfig& config, std::wstring_view serverFolder,
                                 std::wstring_view uploadedFile);
int RequestLectureConvert(const ReelpostConfig& config, std::wstring_view serverFolder,
                          std::wstring_view uploadedFile);

// The content uploader's video types (its combo box): video lectures, live lectures,
// assessment commentaries. Another index counts as the first.
enum class VideoType : int { Lecture = 0, Live = 1, Assessment = 2 };

// The content uploader's conversion request for the file uploaded into `openFolder`,
// which ends in a backslash: the server names carry two backslashes before the file.
// Not sent without a file; the log then says so.
std::wstring BuildConvert(const SendwellConfig& config, int videoType, std::wstring_view openFolder,
                          std::wstring_view uploadedFile);
int RequestConvert(const SendwellConfig& config, int videoType, std::wstring_view openFolder,
                   std::wstring_view uploadedFile);

// The table updates. Folders are server paths without a trailing separator; every
// backslash is sent as "/". Each logs its line with the gate's result.
std::wstring BuildVccDeleteFolder(const SendwellConfig& config, int videoType, std::wstring_view folder);
int RequestVccDeleteFolder(const SendwellConfig& config, int videoType, std::wstring_view folder);
std::wstring BuildVccRenameFolder(const SendwellConfig& config, int videoType, std::wstring_view oldFolder,
                                  std::wstring_view newFolder);
int RequestVccRenameFolder(const SendwellConfig& config, int videoType, std::wstring_view oldFolder,
                           std::wstring_view newFolder);
std::wstring BuildVccDeleteFile(const SendwellConfig& config, int videoType, std::wstring_view folder,
                                std::wstring_view fileName);
int RequestVccDeleteFile(const SendwellConfig& config, int videoType, std::wstring_view folder,
                         std::wstring_view fileName);
std::wstring BuildVccRenameFile(const SendwellConfig& config, int videoType, std::wstring_view folder,
                                std::wstring_view oldName, std::wstring_view newName);
int RequestVccRenameFile(const SendwellConfig& config, int videoType, std::wstring_view folder,
                         std::wstring_view oldName, std::wstring_view newName);

// What became of the calling thread's last Request* call: kGateAccepted, kGateRefused
// (also when nothing was sent) or kGateNoAnswer. The last is a request that went out
// whole but got no complete answer: the server may have taken it, so the person is
// told so rather than asked to send it again, and the log says so too.
int LastRequestOutcome();
