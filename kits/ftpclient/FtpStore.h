#pragma once
// Inside the FTP client: how a file takes its name on the server (PutFile, ReplaceFile,
// RenameRemoteFile) through part files, the name's lock and its mark (FtpNameLock.h),
// the records on this computer of what a cut store left (FtpStoreRecords.h), and the
// check after the rename. It speaks to the server only through the client's commands
// (FtpCommands.h). FtpStoreRights.h holds the table of every command it sends, the right
// each needs, and what it does when the server refuses one.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kits/ftpclient/FtpClient.h"
#include "kits/ftpclient/FtpCommands.h"

namespace kits::ftpdetail {

// The store's own entries in a server folder (FtpStore.cpp): a new part file's name, the
// lock's name of a name, and whether a name is of the part form.
std::string TemporaryName();
std::string LockName(std::string_view name);
bool IsPartName(std::string_view name);

class FtpStoreProtocol {
public:
    explicit FtpStoreProtocol(FtpCommands& client) : m_client(client) {}
    FtpStoreProtocol(const FtpStoreProtocol&) = delete;
    FtpStoreProtocol& operator=(const FtpStoreProtocol&) = delete;

    // Sends a local file under a temporary name in the target's folder and gives it
    // the target's name once the server holds it whole: when `seen` is null only if
    // the name is free, otherwise only if the file there is still the one `seen` names.
    FtpStore Store(const std::string& local, const Segments& remote, const FtpStamp* seen,
                   const FtpProgress& progress);
    // Gives a file or folder a new name that is free.
    FtpStore Rename(const Segments& source, const Segments& target);
    // Removes the lock of `file` when a holder that certainly ended left it.
    FtpStore ClearEndedLock(const Segments& file, bool madeHere = false);
    // The steps of a swap that gives a name's entry way to a new one, each under the lock
    // of that name (the same lock its rename to the name takes), with its check made
    // while the lock is held: what holds `name` moves to `hidden` (a name of the part
    // form beside it) only while `hidden` is free; `hidden` is removed only while `name`
    // holds something (NameTaken otherwise: it is then the name's only earlier copy).
    FtpStore SetAside(const Segments& name, const Segments& hidden);
    FtpStore RemoveAside(const Segments& name, const Segments& hidden, const FtpFilesForm& form);
    // The part files of records of this server and account whose store ended, removed.
    int SweepPartRecords();

    // What the last store could not guard or left behind, each also logged.
    std::vector<std::wstring> notes;
    std::string partRecords;               // the folder of records; empty: no records
    std::string lockToken;                 // the token of this client's locks; empty: one per lock
    std::vector<std::string> endedTokens;  // tokens of holders that certainly ended

private:
    class NameLock;

    bool MarkOfEnded(const std::optional<std::string>& mark) const;
    std::chrono::steady_clock::time_point FirstSight(const Segments& lock, const std::optional<std::string>& seen,
                                                     std::chrono::steady_clock::time_point now);
    void ForgetSight(const Segments& lock);
    std::string SightPath(const Segments& lock) const;
    bool RemoveLock(const Segments& lock, const std::string& name, const std::string& token);
    std::string EndedHolderIn(const Segments& lock);
    void Note(const std::string& text);
    std::string AccountKey() const;
    std::string RecordText(const Segments& part) const;
    int RecordPart(const Segments& part, std::string& path);
    std::string LockRecordText(const Segments& name, const std::string& token) const;
    int WriteRecord(const std::string& text, const char* suffix, const char* what, std::string& path);
    bool RemovePart(const Segments& part, bool& refused);
    void SweepLockRecords();
    bool TakeOrNote(NameLock& lock, const Segments& name);
    std::optional<bool> NameHeldUnderItsLock(NameLock& lock, const Segments& name, const Segments& hidden);
    bool Send(int fd, const std::string& local, std::int64_t size, const Segments& temp, const Segments& remote,
              const FtpProgress& progress);
    FtpStore StoreDirectly(int fd, const std::string& local, std::int64_t size, const Segments& remote,
                           const FtpStamp* seen, const FtpProgress& progress);
    FtpStore ConfirmHolds(const Segments& remote, int fd, const std::string& local, std::int64_t size);
    bool ReadRefused(const Segments& file) const;
    FtpStore NameFree(const Segments& remote, const FtpStamp* seen);
    std::string NotOfTheForm(const Segments& folder, const FtpFilesForm& form);

    FtpCommands& m_client;
    std::vector<std::string> m_sweptTokens;  // tokens of this account's records whose holder ended
    bool m_storeRefused = false;             // the last Send's STOR was refused outright: no file was made
    std::string m_mayNotRename;              // the server and account (AccountKey) that was refused a rename
};

}  // namespace kits::ftpdetail
