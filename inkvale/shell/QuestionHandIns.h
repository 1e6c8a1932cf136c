#pragma once
// The ways the shell hands in a recorded answer, and the download of a site
// question's image: through the lecture uploader Reelpost, or by FTP with an answer
// row or a self-lecture row of the partner site. UI thread only; the transfers run in
// the FTP transfer popup.
#include <string>

#include "platform/WinTypes.h"

class ShellContext;

// The person's own "VARSK_ZEPHA/TempUpload" (GetPersonalTempFolder); where question
// images are downloaded. Empty when it cannot be this account's alone.
std::wstring QuestionImageFolder();

// Runs the FTP transfer popup for one file; IDOK or IDCANCEL.
// `nameTaken`, when given, tells whether an upload failed because the server had a
// file of the name (which then stays as it is).
int RunFtpTransfer(int kind, const std::wstring& localPath, const std::wstring& serverPath, bool* nameTaken = nullptr);

// Downloads the site question's image into QuestionImageFolder() and keeps the local
// path in the question. FALSE when the image's name cannot be a local file name or the
// transfer failed.
BOOL DownloadSiteQuestionImage(ShellContext& context);

// Asks (text 1712 with the question's author) and starts Reelpost with the question's
// answer line. Nothing starts when the answer is No or a value cannot be carried.
void AnswerQuestionByRecording(ShellContext& context, const std::wstring& recordedFile);

// Asks (text 1712), uploads the file into the site's answer folder and stores the
// answer row; text 1714 when the transfer or the row failed.
void UploadSiteAnswer(ShellContext& context, const std::wstring& recordedFile);

// Asks, uploads the lecture into the user's folder of the day and stores the
// self-lecture row, then tells the outcome. The caller ends the program afterwards,
// whatever happened.
void RegisterSelfLecture(ShellContext& context, const std::wstring& unitTitle, const std::wstring& recordedFile);
