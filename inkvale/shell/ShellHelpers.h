#pragma once
// The small services the shell's parts share: the file-sharing kit's registration,
// path and INI helpers, the upload result file, the site's server web root and the
// language texts.
#include <string>
#include <string_view>

#include "platform/SpecialFolders.h"
#include "platform/WinTypes.h"

// Loads the file-sharing kit (libFileClient.so) and runs its "DllRegisterServer" when
// it has one. TRUE when the kit loaded; a failure is otherwise silent.
BOOL RegisterFileClientKit();

// The program's folder, without a trailing separator.
std::wstring GetModuleFolder();
std::wstring GetSpecialFolderPath(platform::Folder folder);
// The text after the last "."; empty when there is none.
std::wstring GetFileExtension(std::wstring_view path);
// The text after the last path separator; the whole path when there is none.
std::wstring GetFileNameFromPath(std::wstring_view path);
// The text after the last "/" of a server path; the whole path when there is none.
std::wstring GetFileNameFromServerPath(std::wstring_view path);

// The value of `key` in section "INFO" of `iniFile` (at most 260 characters); TRUE
// when it is not empty.
BOOL ReadInfoValue(const std::wstring& iniFile, const std::wstring& key, std::wstring& value);

// The server web root of a site code, compared without regard to case; empty for a
// code the shell does not know.
std::wstring GetSiteWebRoot(std::wstring_view siteCode);

// The language text of `id` in the thread's UI language; empty when there is none.
std::wstring GetLangText(UINT id);

// <local application data>/Inkvale/Temp, the shell's temporary folder; created.
std::wstring GetShellTempFolder();

// <local application data>/VARSK_ZEPHA: the copies on their way to a server and the
// pictures made for a question, this account's alone (0700; the common data folder is
// every account's). Made with `sub` ("TempUpload", "Images") below it; empty when it
// cannot be this account's alone. A run removes it when it ends and when it starts
// (what a killed run left).
std::wstring GetPersonalTempFolder(const wchar_t* sub);
// The path of that folder's `sub`, made or not; empty without a local data folder.
std::wstring PersonalTempPath(const wchar_t* sub);
// Removes the folder with everything in it; a link in its place is removed itself.
// FALSE when something of it is left.
BOOL RemovePersonalTempFolder();

// The upload result file: the uploaders write, under the uploaded file's local path in
// section "INFO", "OK" (or any other text) after success, "FAIL" after a failure and
// "NOANSWER" when the file was uploaded but the conversion request that followed got no
// complete answer (the server may have taken it); the shell writes "NONE" before it
// starts an upload.
constexpr int kUploadDone = 0;
constexpr int kUploadUnknown = 1;  // no value for the file
constexpr int kUploadPending = 2;
constexpr int kUploadFailed = 3;
constexpr int kUploadRequestUnanswered = 5;

// fu_result.ini in the shell's temporary folder. The uploader and the shell both name
// a file by its path written as platform::ProfileKeyOf writes a key; a result written
// by an earlier version under the path as it stands is read too.
std::wstring GetUploadResultFile();
// Writes "NONE" for the file; FALSE when it was not written.
BOOL MarkUploadPending(const std::wstring& file);
// The state of the file's upload: kUploadUnknown when no value is kept, kUploadPending
// for "NONE", kUploadFailed for "FAIL", kUploadRequestUnanswered for "NOANSWER" (all
// without regard to case), else kUploadDone.
int ReadUploadResult(const std::wstring& file);
