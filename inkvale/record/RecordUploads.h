#pragma once
// The uploads after and beside recording: the content uploader Sendwell from the
// menu, and a recorded video handed to Reelpost for an assignment folder. Both are
// started detached with a switch line; a value that holds a double quote (which would
// end its quotes and become switches of its own) starts nothing and is logged.
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "platform/WinTypes.h"

struct CClientConfig;

// The Sendwell line: user id, user name, storage address and port, "ZEPHA".
std::optional<std::wstring> BuildSendwellLine(const CClientConfig& config);

// The Reelpost line of an assignment video: the copy to upload, the member whose
// folder it goes to (the owner id for a member, the chosen member for the owner) and
// the server folder, written last with its opening quote only.
std::optional<std::wstring> BuildAssignmentUploadLine(const CClientConfig& config, const std::wstring& memberId,
                                                      const std::wstring& copyPath, const std::wstring& serverFolder);

// The assignment folder of the user: "\DocFiles\_NOTE_\<owner>\" for the owner,
// "\DocFiles\_NOTE_\<owner>\<name>(<id>)_<owner>\" for a member.
std::wstring AssignmentRootFolder(const CClientConfig& config);

// What follows a stopped recording: nothing in the exam task or without a login
// account, the task's own upload in a question, site question or site lecture task,
// otherwise the offer to upload it into an assignment folder.
enum class AfterRecording { Nothing, TaskUpload, AssignmentUpload };
AfterRecording AfterRecordingStops(const CClientConfig& config);

// Starts Sendwell; FALSE when it did not start.
BOOL LaunchSendwell(const CClientConfig& config);

// Offers to upload `path` (the last recording when null) into an assignment folder:
// asks, lets the user pick the folder, copies the file into the shared temporary
// folder as "<name>-<n+1>.<ext>" (an apostrophe or comma of the name, which the
// uploader refuses, written as ’ or ，), starts Reelpost and waits for its result with the
// upload notice. Every failure shows its text and uploads nothing. `handedOver` is
// called once the uploader has started with the copy: from then on the hand-in no
// longer depends on this program.
void UploadRecordedVideo(QWidget* window, const wchar_t* path, const std::function<void()>& handedOver = {});

// <common application data>/VARSK_ZEPHA/TempUpload.
std::wstring TempUploadFolder();
