#pragma once
// The FTP wrapper: single files to and from an FTP server. A connection handle comes
// from Ferrowire_Connect and is freed by Ferrowire_Disconnect; a handle is used by one
// thread at a time. Server paths are walked from the server root one folder at a time
// ('\' counts as '/'); an upload creates the missing folders on its way. Every
// operation writes a console line through Logger and a line to the library's daily
// log in the documents folder ("VarskFTP/Log/<year>/<mmdd>.log" unless
// Ferrowire_Init names another sub-folder). Results: 1 success, 0 failure.
#include "platform/WinTypes.h"

// Names the documents sub-folder of the daily log; null names none.
SUITE_EXPORT void Ferrowire_Init(const wchar_t* logFolderName);
// Logs on; the connection then makes active data connections. Null on failure.
// The last argument is not used.
SUITE_EXPORT void* Ferrowire_Connect(const wchar_t* host, int port, const wchar_t* user, const wchar_t* password,
                                     int reserved);
// As Ferrowire_Connect, for a connection that gives up when its caller does:
// `cancelled` (with `context`) is asked about once a second, and with every progress
// report, while the log-on or any later operation of the handle waits on the server;
// once it returns nonzero that wait ends and the operation fails. It is called on the
// thread that runs the operation. A null function makes this Ferrowire_Connect.
using FerrowireCancelFunc = int (*)(void* context);
SUITE_EXPORT void* Ferrowire_ConnectCancellable(const wchar_t* host, int port, const wchar_t* user,
                                                const wchar_t* password, FerrowireCancelFunc cancelled,
                                                void* context);
// Logs off and frees the handle; a null handle does nothing.
SUITE_EXPORT void Ferrowire_Disconnect(void* handle);
SUITE_EXPORT int Ferrowire_Download(void* handle, const wchar_t* serverPath, const wchar_t* localPath);
// Stores the file only under a name that is free on the server; a store that breaks
// off leaves no file under the name (kits::FtpClient::PutFile).
SUITE_EXPORT int Ferrowire_Upload(void* handle, const wchar_t* localPath, const wchar_t* serverPath);
// As Ferrowire_Upload, for a file of the caller's own (a student's page in that
// student's own submission folder, sent again): a file under the name is replaced,
// whole, as long as it is still the one the server held when the upload began;
// otherwise nothing is stored and Ferrowire_NameTaken tells so.
SUITE_EXPORT int Ferrowire_Replace(void* handle, const wchar_t* localPath, const wchar_t* serverPath);
// 1 when the handle's last Ferrowire_Upload or Ferrowire_Replace stored nothing because a file or folder
// had the name: the caller takes another name, asks, or says so.
SUITE_EXPORT int Ferrowire_NameTaken(void* handle);
// The size in bytes the server names for a stored file (the path from the server
// root): its answer to SIZE, or where it gives none, the file's line in a listing of
// its folder. -1 when it names none (no such file, a folder, no size on offer), so
// that a caller can confirm an upload or a download whole before relying on it.
SUITE_EXPORT long long Ferrowire_GetFileSize(void* handle, const wchar_t* serverPath);
// 1 when every folder of the path exists (missing ones are created) and could be entered.
SUITE_EXPORT int Ferrowire_CreateFolder(void* handle, const wchar_t* serverFolder);
// Removes the folder with everything in it. The server root is never removed.
SUITE_EXPORT int Ferrowire_DeleteFolder(void* handle, const wchar_t* serverFolder);
// Has no effect.
SUITE_EXPORT void Ferrowire_Release();
