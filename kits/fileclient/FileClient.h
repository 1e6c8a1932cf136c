#pragma once
// The file-sharing kit: a client of the file server's folders with sessions, folder
// and file operations, and uploads and downloads that report progress. It speaks FTP
// to the file server through the suite's FTP client (kits/ftpclient).
//
// The object is created on a thread that runs a Qt event loop (the user-interface
// thread) and is used from that thread only. Every operation is queued to the
// object's own worker thread and returns at once whether it was accepted. The
// outcome arrives later as events, delivered to the advised sinks on the creating
// thread as queued calls, in the order they happened:
//   - OpenSession ends in OnSessionOpen or OnSessionRejected (code);
//   - every accepted operation ends in exactly one done event with a result code,
//     0 for success, also when it failed, was cancelled or the session was lost;
//   - a listing gives one OnHaveListItem per entry before OnListFolderDone;
//   - a transfer gives progress events before its done event, the last one with the
//     whole size (also for a file of 0 bytes, as 0 of 0);
//   - a lost connection gives one OnSessionClosed (101).
// Events carry their arguments in the order of the event's parameters.
//
// Server paths are taken from the server root; '\' and '/' both separate folders.
// OpenSession with an empty user name logs on with the account of the kit's
// settings file, "<all-users data>/FileClient/fileclient.ini", section "Account",
// keys "User" and "Password" (anonymous when there is none).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/WinTypes.h"

namespace kits {

// The name the kit object is created by.
inline constexpr wchar_t kFileClientProgId[] = L"bsFileClientSDK.FileClient";

// Dispatch ids of the kit's methods.
namespace fcmethod {
inline constexpr int SecurityMode = 240;
inline constexpr int OpenSession = 209;
inline constexpr int CloseSession = 211;
inline constexpr int ListFolder = 215;
inline constexpr int CreateFolder = 210;
inline constexpr int DeleteFile = 212;
inline constexpr int DeleteFolder = 213;
inline constexpr int RenameFile = 222;
inline constexpr int RenameFolder = 223;
inline constexpr int Download = 214;
inline constexpr int Upload = 230;
inline constexpr int CancelDownload = 204;
inline constexpr int CancelUpload = 206;
inline constexpr int SetLockTokens = 241;
inline constexpr int ClearEndedLock = 242;
inline constexpr int ListHiddenEntries = 243;
inline constexpr int SetAsideFolder = 244;
inline constexpr int RemoveAsideFolder = 245;
}  // namespace fcmethod

// Dispatch ids of the events (IFileClientEvents) and their arguments. A done event of
// a failure carries, after its code, the kit's own words for it when it has any (a text:
// a server's reply, a lock another store holds and when it is taken over).
namespace fcevent {
inline constexpr int OnSessionRejected = 201;   // (code)
inline constexpr int OnSessionOpen = 203;       // ()
inline constexpr int OnCreateFolderDone = 204;  // (code)
inline constexpr int OnDeleteFileDone = 205;    // (code)
inline constexpr int OnDeleteFolderDone = 206;  // (code)
inline constexpr int OnSessionClosed = 207;     // (code)
inline constexpr int OnDownloadDone = 208;      // (code[, size low, size high, time low, time high])
inline constexpr int OnDownloadProgress = 209;  // (count low, count high, size low, size high)
inline constexpr int OnHaveListItem = 213;      // (name, folder flag, size low, size high, time low, time high)
inline constexpr int OnListFolderDone = 214;    // (code)
inline constexpr int OnRenameFileDone = 217;    // (code)
inline constexpr int OnRenameFolderDone = 218;  // (code)
inline constexpr int OnUploadDone = 228;        // (code[, size low, size high, time low, time high])
inline constexpr int OnUploadProgress = 229;    // (count low, count high, size low, size high)
inline constexpr int OnClearLockDone = 231;     // (code)
}  // namespace fcevent

// Result codes of the events.
namespace fcerror {
inline constexpr int Success = 0;
inline constexpr int IllegalOperation = 2;
inline constexpr int NotConnected = 3;
inline constexpr int BrokenConnection = 101;
inline constexpr int UserBreak = 200;
inline constexpr int InProgress = 205;
inline constexpr int CannotOpenClientFile = 212;
inline constexpr int CannotCreateClientFile = 213;
inline constexpr int CannotReadClientFile = 214;
inline constexpr int CannotWriteClientFile = 215;
inline constexpr int CannotRenameClientTemp = 216;
inline constexpr int AccessDenied = 302;
inline constexpr int CannotGetServerFileInfo = 308;
inline constexpr int CannotCreateServerFolder = 309;
inline constexpr int CannotDeleteServerFolder = 310;
inline constexpr int CannotDeleteServerFile = 311;
inline constexpr int CannotRenameServerFolder = 312;
inline constexpr int CannotRenameServerFile = 313;
inline constexpr int CannotOpenServerFile = 314;
inline constexpr int CannotCreateServerFile = 315;
// An upload or a rename found its name taken on the server; nothing was stored or renamed.
inline constexpr int ServerNameTaken = 316;
// A folder to rename or delete is not on the server (its folder lists no such name).
inline constexpr int ServerNotThere = 317;
// A folder set aside was not removed: the name it gave way to holds nothing now, so it
// is that name's only copy (RemoveAsideFolder).
inline constexpr int ServerNameFree = 318;
}  // namespace fcerror

// One argument of an event: a number or a text.
using FileClientArg = std::variant<std::int64_t, std::wstring>;
using FileClientArgs = std::vector<FileClientArg>;

// The number at `index`, 0 when there is none or it is a text.
SUITE_EXPORT std::int64_t ArgNumber(const FileClientArgs& args, std::size_t index);
// The text at `index`, empty when there is none or it is a number.
SUITE_EXPORT std::wstring ArgText(const FileClientArgs& args, std::size_t index);

// The receiver of the kit's events.
class IFileClientEvents {
public:
    virtual ~IFileClientEvents() = default;
    // One event, on the thread that created the kit object.
    virtual void Invoke(int dispId, const FileClientArgs& args) = 0;
};

class IFileClient {
public:
    virtual ~IFileClient() = default;

    // Connection point: a sink receives every event from the next one on until it is
    // unadvised; events still queued for it are then dropped. The cookie is never 0.
    virtual DWORD Advise(std::shared_ptr<IFileClientEvents> sink) = 0;
    virtual void Unadvise(DWORD cookie) = 0;

    // Kept for the callers; connections are plain FTP whatever the mode.
    virtual void SetSecurityMode(long mode) = 0;
    virtual long SecurityMode() const = 0;

    // Starts a session; the outcome arrives as an event. While a session is open or
    // opening, the request is answered with OnSessionRejected (205).
    virtual void OpenSession(std::wstring_view address, long port, std::wstring_view user,
                             std::wstring_view password) = 0;
    // Ends the session: queued and running operations end with their done event (200),
    // then OnSessionClosed (0).
    virtual void CloseSession() = 0;

    // Each returns TRUE when the operation was accepted: a session is open and the
    // paths are usable (not empty, no control character; a transferred file's name
    // is one safe path component).
    virtual BOOL ListFolder(std::wstring_view folder) = 0;
    virtual BOOL CreateFolder(std::wstring_view folder) = 0;
    virtual BOOL DeleteFile(std::wstring_view file) = 0;
    // Removes the folder with everything in it.
    virtual BOOL DeleteFolder(std::wstring_view folder) = 0;
    // A rename takes only a free name; a taken one ends in ServerNameTaken.
    virtual BOOL RenameFile(std::wstring_view from, std::wstring_view to) = 0;
    virtual BOOL RenameFolder(std::wstring_view from, std::wstring_view to) = 0;
    // Fetches a server file into the local folder under the file's name; a local
    // file of that name is replaced only once the whole file has arrived. A download
    // that succeeds reports with its code the size and time the server named for the
    // file before and after it (left out when they differ or are not named), for
    // UploadReplacing.
    virtual BOOL Download(std::wstring_view serverFile, std::wstring_view localFolder, BOOL compress) = 0;
    // Stores a local file in the server folder under the file's name, only when that
    // name is free: it ends in ServerNameTaken when a file or folder has it. A store
    // that breaks off leaves no file under the name (see kits::FtpClient::PutFile).
    // A store that succeeds reports with its code the size and time the server names
    // for the stored file (left out when it names none).
    virtual BOOL Upload(std::wstring_view localFile, std::wstring_view serverFolder, BOOL compress) = 0;
    // Stores a local file over the server file of its name that the caller fetched:
    // only while the server still names the size and time (seconds since 1970) that
    // the download's done event reported for it. Ends in ServerNameTaken when the file
    // changed or went since; the file there is then kept as it is. A size of -1 is for
    // a file of the caller's own folder that it sends again (a student's draft): the
    // stamp is what the server names when the upload begins (no file: a free name).
    virtual BOOL UploadReplacing(std::wstring_view localFile, std::wstring_view serverFolder, std::int64_t size,
                                 std::int64_t modified) = 0;
    // The tokens of the locks that the operations accepted from now on take, and of
    // holders that certainly ended (see kits::FtpClient::SetLockTokens): a caller that
    // records its token before it stores or renames can take back at once a lock that a
    // cut step of its own left, and never another's.
    virtual void SetLockTokens(std::wstring_view token, const std::vector<std::wstring>& ended) = 0;
    // Removes the lock that a store or rename of the server name left behind when its
    // mark carries an ended token: Success when it is gone or was not there,
    // ServerNameTaken when it is another's or has no mark (it stays),
    // CannotDeleteServerFolder when the server does not tell or refuses.
    virtual BOOL ClearEndedLock(std::wstring_view name) = 0;
    // Lists only the store's own hidden entries of the folder, which ListFolder leaves
    // out (see kits::FtpClient::ListStoreEntries): one OnHaveListItem each (name, folder
    // flag, size, time), then OnListFolderDone.
    virtual BOOL ListHiddenEntries(std::wstring_view folder) = 0;
    // The steps of a swap of the folder under `name` with a new one, each under the lock
    // of `name` with its check made while it is held (see kits::FtpClient::SetAside):
    // SetAsideFolder moves the folder under `name` to `hidden` (a name of the store's
    // part form beside it) and ends in OnRenameFolderDone: ServerNotThere when `name`
    // holds nothing, ServerNameTaken when `hidden` is taken. RemoveAsideFolder removes
    // `hidden` only while `name` holds a later copy, a folder of files whose names `form`
    // accepts, and `hidden` holds files of that form alone (see
    // kits::FtpClient::RemoveAside; otherwise `hidden` stays, said in the log, and the
    // code is CannotDeleteServerFolder), and ends in OnDeleteFolderDone:
    // ServerNameFree when `name` holds nothing (`hidden` stays), ServerNotThere when
    // `hidden` is not there.
    virtual BOOL SetAsideFolder(std::wstring_view name, std::wstring_view hidden) = 0;
    virtual BOOL RemoveAsideFolder(std::wstring_view name, std::wstring_view hidden,
                                   std::function<bool(const std::vector<std::wstring>& names)> form) = 0;
    // End every queued and running download (upload) with its done event (200).
    virtual void CancelDownload() = 0;
    virtual void CancelUpload() = 0;
};

// Creates the kit object for `progId` (kFileClientProgId); null for any other name,
// or when no Qt application exists to deliver the events.
SUITE_EXPORT std::shared_ptr<IFileClient> CreateFileClient(std::wstring_view progId);

}  // namespace kits
