#pragma once
// The suite's one FTP client, over libcurl. Every module that speaks FTP uses it.
//
// A client holds one logged-on control connection. Remote paths are UTF-8 on the
// wire and given here as wide text: a path that starts with '/' is taken from the
// server root, any other from the client's current remote folder (RemoteDir). Empty
// and "." segments are skipped and ".." goes up one level, so the client always
// knows the absolute path it works on and sends absolute paths to the server; a
// path with a control character is refused. Local paths are the caller's.
//
// A client is used by one thread at a time. Every call blocks until the server has
// answered (or a time-out passed) and reports failure by its result; LastError
// then says why, and never contains the password.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace kits {

// One entry of a remote folder listing.
struct FtpEntry {
    std::wstring name;
    std::wstring attributes;    // the listing's permission column, such as "drwxr-xr-x"
    bool isFolder = false;      // attributes start with 'd'; links and files are not folders
    std::int64_t size = 0;      // bytes
    std::int64_t modified = 0;  // seconds since 1970, the listed time read as UTC; 0 when unknown
};

// How a store or a rename ended.
enum class FtpStore {
    Stored,     // the file has its name
    NameTaken,  // the name was not free (or no longer held the file the caller saw): nothing was stored
    Failed,     // anything else; LastError says what
};

// What the server names for a stored file: its size in bytes, its modification time
// (MDTM, seconds since 1970; 0 when the server names none) and, for a file small enough
// to read back (up to 4 MiB), the SHA-256 of its bytes (empty for a larger file).
struct FtpStamp {
    std::int64_t size = 0;
    std::int64_t modified = 0;
    std::string digest;
    bool operator==(const FtpStamp&) const = default;
};

// Whether the names of the files a folder holds are those of the form a caller's copies
// take (a hand-in's pages, each named for its essay): see FtpClient::RemoveAside.
using FtpFilesForm = std::function<bool(const std::vector<std::wstring>& names)>;

// Called while a file moves: bytes done and the total (0 while unknown). Returning
// false stops the transfer, which then fails.
using FtpProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

class SUITE_EXPORT FtpClient {
public:
    FtpClient();
    virtual ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Data connections: passive (the default) or active, where the server connects
    // back to the address of this side of the control connection. Takes effect from
    // the next transfer on.
    void SetPassive(bool passive);
    bool Passive() const;
    // Limits for opening the control connection, for waiting on any one server reply
    // (and on the server's connection in active mode), and for a transfer that moves
    // no byte at all. Defaults: 15 s, 60 s, 60 s.
    void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds reply,
                     std::chrono::milliseconds stalled);

    // Opens the control connection and logs on. A connected client is disconnected
    // first. The current remote folder becomes the folder the server logged on in.
    bool Connect(std::wstring_view host, int port, std::wstring_view user, std::wstring_view password);
    // Logs off and closes the connection; nothing happens when not connected.
    void Disconnect();
    // True while logged on and the server has not closed the control connection.
    bool IsConnected();

    // The current remote folder, an absolute path ("/" for the root).
    std::wstring RemoteDir() const;
    // Enters the folder when the server accepts it; otherwise the current folder stays.
    bool ChangeRemoteDir(std::wstring_view path);
    bool CreateRemoteDir(std::wstring_view path);
    // Removes an empty folder.
    bool RemoveRemoteDir(std::wstring_view path);
    // Removes every file and sub-folder inside the folder (the folder itself stays).
    // Links are removed, not followed. Stops at the first failure.
    bool DeleteTree(std::wstring_view path = L".");
    // Lists the folder. Lines the client cannot read, "." and ".." are left out.
    std::optional<std::vector<FtpEntry>> List(std::wstring_view path = L".");
    // Lists only the store's own entries of the folder, which List leaves out: part
    // files and folders (a new file on its way, a folder set aside) and locks; each name
    // carries the store's check (IsFtpStoreEntryName), so a person's own file that merely
    // starts alike is never among them. Listed by MLSD where the server offers it, so
    // that each time is the server's to the second; else by LIST.
    std::optional<std::vector<FtpEntry>> ListStoreEntries(std::wstring_view path = L".");
    // Whether the folder above `path` lists an entry of its name, the store's own
    // entries included; nothing when that folder cannot be listed, or when its listing
    // holds a line that cannot be read (which may be the name). Tells "not there"
    // apart from a refusal after a failed rename or removal.
    std::optional<bool> EntryThere(std::wstring_view path);

    // Fetches a remote file byte for byte. The local file is written under a
    // temporary name beside it and renamed into place once complete, so a failed
    // download leaves no partial file and an existing local file unchanged.
    bool GetFile(std::wstring_view remotePath, const std::wstring& localPath, const FtpProgress& progress = {});
    // Stores a local file byte for byte under a name that nothing holds. The bytes go
    // to a temporary name in the target's folder (a part file, left out of List; see
    // IsFtpStoreEntryName); the file takes its name only once the server confirms it
    // holds every byte (by SIZE or a listing: a server that names no size gives no
    // name), so a store that breaks off (a lost connection, a killed program) leaves no
    // file under the name. The name is looked up at the server before anything is sent
    // and again right before the rename, while the store holds the name's lock (a
    // folder beside it that every store and rename of this client takes, renewed while
    // held and taken over only when its holder left it unrenewed for longer than its
    // steps may take). After the rename the name must hold this file: its bytes read
    // back for a file of up to 4 MiB, its size beyond; a name found holding another
    // file (a writer that takes no lock) makes the store NameTaken too.
    // An account that may not make folders stores without the lock, and one that may
    // not rename stores under the name directly; StoreNotes says so.
    // On NameTaken the caller takes another name, asks, or says so.
    FtpStore PutFile(const std::wstring& localPath, std::wstring_view remotePath, const FtpProgress& progress = {});
    // As PutFile, but for a file that replaces the one under the name: it takes the
    // name only while the server still names the stamp `seen` (from FileStamp, taken
    // when the caller fetched the file) for it, and is NameTaken when the file changed
    // or went. The earlier file is replaced whole by the new one, never cut.
    FtpStore ReplaceFile(const std::wstring& localPath, std::wstring_view remotePath, const FtpStamp& seen,
                         const FtpProgress& progress = {});
    // The stamp of a stored file; nothing when the server names no size for it (SIZE, or
    // its line in a listing). A small file's bytes are read back for its digest; where
    // the server refuses to send them (an account that may not read), the size and time
    // alone, which ReplaceFile then compares.
    std::optional<FtpStamp> FileStamp(std::wstring_view path);
    // The same for a file the caller holds a whole copy of (just fetched or just stored):
    // the digest is the copy's, so the file is not read from the server again; nothing
    // when the copy is not the size the server names. Without a copy (empty), the size
    // and time alone.
    std::optional<FtpStamp> FileStampOfCopy(std::wstring_view path, const std::wstring& localCopy);
    bool DeleteRemoteFile(std::wstring_view path);
    // Renames a file or folder to a name that nothing holds (looked up under the
    // name's lock, as PutFile does); NameTaken when the name is there.
    FtpStore RenameRemoteFile(std::wstring_view from, std::wstring_view to);

    // The steps of a swap in which a new file or folder takes the place of the one
    // under `name`, each under the lock of `name`, which RenameRemoteFile to `name` takes
    // too, and each with its check made while the lock is held, so that two swaps of one
    // name on two computers never undo each other's earlier copy. `hidden` is a name of
    // the part form beside `name` (FtpSetAsideName; any other is refused).
    // SetAside moves what holds `name` to `hidden` only while `hidden` is free: NameTaken
    // when it is taken, Failed when `name` holds nothing (or another failure).
    FtpStore SetAside(std::wstring_view name, std::wstring_view hidden);
    // Removes `hidden` with everything in it only while `name` holds a later copy: the
    // earlier one was replaced. A later copy is a folder holding files alone, at least
    // one, whose names `form` accepts; what `hidden` holds must be of that form too. A
    // name that holds anything else (a plain file, a folder of other files) is no later
    // copy, nor is a hidden folder with a file of another form: Failed, said in
    // LastError and the notes, and `hidden` stays. NameTaken when `name` holds nothing:
    // what `hidden` holds is then the only copy of what had the name, and stays.
    FtpStore RemoveAside(std::wstring_view name, std::wstring_view hidden, const FtpFilesForm& form);

    // Part files on record: from now on each store writes a record of its part file (the
    // server, the account, the part's path) into `folder` on this computer before its
    // first byte leaves, holds the record's lock while it runs, and removes the record
    // once the part file has its name or is known gone (empty: no records). A store
    // whose record cannot be written fails. The caller gives a folder of this account's
    // own.
    void SetPartRecords(std::string folder);
    // Removes the part files that records in that folder name for this server and
    // account and whose store no longer runs (the record's lock can be taken): only
    // those are certainly abandoned. A part file that is not there counts as removed;
    // each record goes once its part is gone, and one that cannot be read or whose
    // part could not be removed now stays (logged). How many part files were removed.
    int SweepPartRecords();
    // Keeps this client's records (part files and locks) in the account's own data folder
    // on this computer (<LocalAppData>/FileClient/parts), made private when missing, and
    // sweeps what cut stores of this account left on the connected server: a lock of
    // this program's own that a kill left is taken back at once, not after its bound.
    // Every caller that stores calls it once connected. False (logged) when the folder
    // is not the account's own: stores then keep no records.
    bool KeepRecordsInAccountFolder();

    // The token the marks of this client's locks carry from now on (16 hex digits, see
    // NewFtpLockToken; empty or of another form: a token of its own for each lock), and the tokens of
    // holders that certainly ended. A caller that records its token on its own side
    // before it stores or renames can tell afterwards that a lock left behind by a cut
    // step is its own: a lock whose mark carries an ended token is taken over at once,
    // not after its bound. Any other lock, and one without a mark, is waited on as ever:
    // its holder may still be at work.
    void SetLockTokens(std::string token, std::vector<std::string> ended);
    // Removes the lock of `path` (the lock a store or rename to that name takes) when
    // its mark, or the file in it whose name carries its holder's token (which an
    // account that may not read files back tells by name), carries an ended token:
    // Stored when it is gone or was never there, NameTaken when it is another's or has
    // no mark (it stays), Failed when the server does not tell or refuses. The sweep
    // (SweepPartRecords) takes back too a lock without a mark that this program's
    // record says it made: a kill between the lock's folder and its mark.
    FtpStore ClearEndedLock(std::wstring_view path);

    // Transfers that continue where an earlier one stopped.
    //
    // The size of a remote file in bytes (SIZE); nothing when the server names no
    // size: no such file, a folder, or a server without the command.
    std::optional<std::int64_t> RemoteFileSize(std::wstring_view path);
    // The size of a stored file as the server names it: SIZE, or where the server
    // answers no size, the file's line in a listing of its folder (LIST, then MLSD).
    // Nothing when neither names it: no such file, a folder or a link, a server that
    // lists it with sizes that disagree, or no size on offer at all. Lets a caller
    // confirm that the server holds what was sent before it relies on the file.
    std::optional<std::int64_t> StoredFileSize(std::wstring_view path);
    // Fetches the remote file from byte `offset` on (REST, then RETR) and appends it to
    // the local file, which is created when missing and must hold exactly `offset`
    // bytes. The bytes that arrived stay in the local file when the transfer breaks
    // off, so a later call can continue. An offset equal to the remote size moves nothing.
    bool GetFileFrom(std::wstring_view remotePath, const std::wstring& localPath, std::int64_t offset,
                     const FtpProgress& progress = {});

    // Asked about once a second, and with every progress report, while any call waits
    // on the server; true ends that call at once with failure. Lets another thread
    // stop a client that waits on a server which does not answer.
    void SetCancelCheck(std::function<bool()> cancelled);

    // Why the last failed call failed (the server's reply or the transfer error).
    const std::wstring& LastError() const;
    // Forgets it: a caller that clears it before a call knows that words found after
    // that call's failure are its own.
    void ClearLastError();
    // What the last store or rename could not guard, could not confirm or left behind
    // on the server (each also logged); empty when every guard was taken.
    const std::vector<std::wstring>& StoreNotes() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// Whether a name is one of the store's own entries (a part file or a lock): a form
// that carries its own check digits, never a name a person gives.
SUITE_EXPORT bool IsFtpStoreEntryName(std::wstring_view name);
// A new name of the part form, for a caller that gathers files under a hidden name of
// its own before it gives them their name (39 bytes, whatever it stands for).
SUITE_EXPORT std::wstring NewFtpPartName();
// The name of the lock folder the store takes for `name` beside it.
SUITE_EXPORT std::wstring FtpLockName(std::wstring_view name);
// The hidden name (of the part form) an earlier folder of `name` steps aside to while a
// new one takes `name`: the same for every client, from the name's bytes, so that what a
// swap cut at that step left is found from any computer, by the name alone.
SUITE_EXPORT std::wstring FtpSetAsideName(std::wstring_view name);
// A new token for SetLockTokens.
SUITE_EXPORT std::string NewFtpLockToken();

// Reads one line of a LIST reply in the Unix form ("drwxr-xr-x 2 user group 4096
// Dec 13 14:02 name") or the DOS form Windows servers send ("12-18-26  04:54AM  4000
// name", "<DIR>" for a folder; no attributes). `now` (seconds since 1970) places dates
// listed without a year. False for lines of another form and for the entries "." and "..".
SUITE_EXPORT bool ParseFtpListLine(std::string_view line, std::int64_t now, FtpEntry& entry);

// Reads one line of facts as MLSD sends it ("type=file;size=40530;modify=20261215080000;
// name"): fact names in any case, the size from "size" (or "sizd" for a folder), the
// time from "modify" (UTC). False for lines of another form, for entries that are
// neither a file nor a folder (the listed folder itself, its parent, links) and for
// names that are no single safe name. `attributes` stays empty.
SUITE_EXPORT bool ParseFtpFactsLine(std::string_view line, FtpEntry& entry);

}  // namespace kits
