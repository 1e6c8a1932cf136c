#pragma once
// Ferrylink: plain FTP calls over one connection that the whole process shares, and
// two batch calls that move a list of files through the file-sharing kit under a
// small modal progress dialog.
//
// FTP side: every text is a NUL-terminated wide string; "connected" means the shared
// client's control connection is open. Calls are made from one thread at a time.
// A download continues an existing local file from its size (REST). An upload or a
// rename takes only a name that is free on the server, and an upload that breaks off
// leaves no file under its name (kits::FtpClient::PutFile); Ferrylink_NameTaken tells
// a refused name from other failures.
#include <cstdint>

#include "platform/StringArray.h"
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

// Logs on when not connected: 1 when logged on, 0 when already connected or the
// log-on failed. The last argument is not used.
SUITE_EXPORT int Ferrylink_Login(const wchar_t* host, int port, const wchar_t* user, const wchar_t* password,
                                 int reserved);
// Logs off and closes the connection when connected.
SUITE_EXPORT void Ferrylink_Logout();
// Lists the remote folder into the entry list: the entry count, or -1 when not
// connected or the listing failed (the list is then empty).
SUITE_EXPORT int Ferrylink_GetList(const wchar_t* remoteFolder);
// Entry `index` of the last listing: its name into `name`, which holds MAX_PATH
// characters; isFolder 1 when the attribute text starts with 'd'; size in bytes and
// the modification time (seconds since 1970). 0 for an index out of range, or for a
// name that does not fit MAX_PATH characters with its NUL (nothing is written then).
SUITE_EXPORT int Ferrylink_GetAt(int index, wchar_t* name, int& isFolder, long& size, std::int64_t& time);
// The same with the size of the caller's name buffer in characters.
SUITE_EXPORT int Ferrylink_GetAtEx(int index, wchar_t* name, int nameSize, int& isFolder, long& size,
                                   std::int64_t& time);
// Makes each level of the path from the root ("a/b": /a, then /a/b); 1 whatever the
// server answered, 0 when not connected or the path does not fit 259 characters.
SUITE_EXPORT int Ferrylink_CreateFolder(const wchar_t* remoteFolder);
SUITE_EXPORT int Ferrylink_Download(const wchar_t* remoteFile, const wchar_t* localFile);
SUITE_EXPORT int Ferrylink_Upload(const wchar_t* localFile, const wchar_t* remoteFile);
SUITE_EXPORT int Ferrylink_Rename(const wchar_t* from, const wchar_t* to);
// 1 when the last Ferrylink_Upload or Ferrylink_Rename failed because a file or
// folder on the server had the name: the caller takes another name, asks, or says so.
SUITE_EXPORT int Ferrylink_NameTaken();
SUITE_EXPORT int Ferrylink_Delete(const wchar_t* remoteFile);

// Batch calls: run the progress dialog modally over `parent` on the calling thread
// (which runs the Qt application) and move the files one after another through the
// file-sharing kit at host:port, into the local folder (download) or the server
// folder (upload). 1 when every file moved, 0 when the batch failed or was cancelled.
SUITE_EXPORT int Ferrylink_DownloadEx(const wchar_t* host, int port, CStringArray& files, const wchar_t* localFolder,
                                      const wchar_t* caption, const wchar_t* label, HWND parent);
SUITE_EXPORT int Ferrylink_UploadEx(const wchar_t* host, int port, CStringArray& files, const wchar_t* serverFolder,
                                    const wchar_t* caption, const wchar_t* label, HWND parent);
