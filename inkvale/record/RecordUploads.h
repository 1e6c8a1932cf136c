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

// The folder the assignment folder browser opens: the owner's "\DocFiles\_NOTE_\<owner>\",
// which holds a folder "<name>(<id>)_<owner>" for each student. A member's own is looked
// up there by the member's id, as the server lists it: the display name may differ from
// the name the folder was made with.
std::wstring AssignmentRootFolder(const CClientConfig& config);

// What follows a stopped recording: nothing in the exam task or without a login
// account, the task's own upload in a question, site question or site lecture task,
// otherwise the offer to upload it into an assignment folder.
enum class AfterRecording { Nothing, TaskUpload, AssignmentUpload };
AfterRecording AfterRecordingStops(const CClientConfig& config);

// Starts Sendwell; FALSE when it did not start.
BOOL LaunchSendwell(const CClientConfig& config);

// Offers to upload `path` (the last recording when null) into an assignment folder:
// asks (a file that is gone is told without a question), lets the user pick the folder,
// copies the file into the shared temporary folder as "<name>-<n+1>.<ext>", the name
// being the folder's with its "_<owner>" taken off (an apostrophe or comma of the name,
// which the uploader refuses, written as ’ or ，; one too long for a file name or for
// the uploader's path cut before the student's id) and n the highest number of the
// folder's videos, counted without a bound of its own so that no name repeats one there.
// It starts Reelpost and waits for its result with the upload notice. The video goes
// only into a folder the server listed, never one the upload would make. Every refusal
// uploads nothing, leaves no copy and names the recording, which stays where it is (no
// account, no folder of the student's, one the file server's paths or the uploader's
// line cannot carry, a folder whose highest number none can follow, no copy, no
// uploader); so does an upload that failed, and one whose result was lost also names the
// folder to look in. `handedOver` is called once the uploader has started with the copy:
// from then on the hand-in no longer depends on this program.
void UploadRecordedVideo(QWidget* window, const wchar_t* path, const std::function<void()>& handedOver = {});

// The person's own "VARSK_ZEPHA/TempUpload" (PersonalTempPath), where the copies are
// made; empty without a local data folder.
std::wstring TempUploadFolder();
