#pragma once
// Inside the FTP client: the commands the client puts to the server, as the store
// (FtpStore.h) uses them, and the small helpers both sides share. Only the client's
// own sources include this header.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kits/ftpclient/FtpClient.h"
#include "platform/TextCodec.h"

namespace kits::ftpdetail {

// A remote path as the client names it: its segments from the server root.
using Segments = std::vector<std::string>;

// A file up to this size is read back after a store to confirm the name holds it.
constexpr std::int64_t kReadBackBytes = 4 << 20;

inline bool HasControlCharacter(std::string_view text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

inline std::string AbsolutePath(const Segments& segments)
{
    std::string path;
    for (const std::string& s : segments)
        path += "/" + s;
    return path.empty() ? std::string("/") : path;
}

inline std::string ErrnoText(int error) { return std::strerror(error); }

inline std::string ToUtf8(const std::wstring& text) { return platform::ToUtf8(text); }

inline std::string Hex(std::uint64_t value, std::size_t digits)
{
    std::string text(digits, '0');
    for (std::size_t i = digits; i-- > 0; value >>= 4)
        text[i] = "0123456789abcdef"[value & 0xF];
    return text;
}

// Whether a refusal is one of the account's permissions ("550 Not enough privileges",
// "553 Permission denied", "550 Operation not permitted"), not of the name or the
// server's state. "Not allowed" is no such word: "550 SIZE not allowed in ASCII mode"
// is of the transfer type.
inline bool PermissionRefusal(const std::string& reply)
{
    if (reply.size() < 3 || (reply.rfind("550", 0) != 0 && reply.rfind("553", 0) != 0 && reply.rfind("532", 0) != 0))
        return false;
    std::string lower = reply;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* word : {"permission", "privilege", "not permitted", "denied"})
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

// The time of an MDTM reply ("213 20261216121500"), seconds since 1970; 0 when unread.
inline std::int64_t ReadMdtm(const std::string& reply)
{
    std::tm when{};
    if (reply.size() < 18 || reply.compare(0, 4, "213 ") != 0 ||
        std::sscanf(reply.c_str() + 4, "%4d%2d%2d%2d%2d%2d", &when.tm_year, &when.tm_mon, &when.tm_mday,
                    &when.tm_hour, &when.tm_min, &when.tm_sec) != 6)
        return 0;
    when.tm_year -= 1900;
    when.tm_mon -= 1;
    return static_cast<std::int64_t>(::timegm(&when));
}

// A file descriptor closed on scope exit.
class FileHandle {
public:
    explicit FileHandle(int fd = -1) : m_fd(fd) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return m_fd; }
    int Close()
    {
        const int rc = m_fd >= 0 ? ::close(m_fd) : 0;
        m_fd = -1;
        return rc;
    }

private:
    int m_fd;
};

// Whether a listing's line names no entry: empty, "total <n>", or the folder itself or
// its parent (FtpListLine.cpp). Any other line a listing's readers cannot read may hold
// any name, so a listing with one never says a name is absent.
bool IsListingFrameLine(std::string_view line);

// The SHA-256 of a local file's bytes, read from its start; nothing when it cannot be read.
std::optional<std::string> LocalDigest(int fd);

// A lock held while a call runs: the client renews it before each request when due.
class HeldLock {
public:
    virtual void RenewIfDue() = 0;

protected:
    ~HeldLock() = default;
};

// The client's commands on its one logged-on connection. Every path is absolute
// (Segments); each call blocks until the server answered, and a failed one says why
// in lastError.
class FtpCommands {
public:
    virtual ~FtpCommands() = default;

    std::wstring lastError;
    std::chrono::milliseconds replyTimeout{60000};
    std::function<bool()> cancelCheck;
    HeldLock* heldLock = nullptr;  // the lock held now, renewed before each request

    // False when not logged on or the server closed the connection at the last call.
    bool Connected() const { return m_connected; }
    // Connected, or fails with "not connected".
    virtual bool RequireConnection() = 0;

    bool Fail(const std::string& text)
    {
        lastError = platform::FromUtf8(text);
        return false;
    }
    FtpStore Failed(const std::string& text, FtpStore result = FtpStore::Failed)
    {
        Fail(text);
        return result;
    }

    // The server and the account logged on to, as a record on this computer names them.
    virtual std::string ServerUrl() const = 0;
    virtual std::string Account() const = 0;

    // Resolves a path against the current folder into absolute segments.
    virtual std::optional<Segments> Resolve(std::wstring_view path) = 0;
    // Runs FTP commands (each a command word and an absolute path) and succeeds when
    // the last one was accepted.
    virtual bool Command(const std::vector<std::pair<std::string, std::string>>& commands) = 0;
    // The code of the server's reply to one command on a path ("SIZE /a/b"), or
    // nothing when the command could not be put to the server at all.
    virtual std::optional<int> Ask(const std::string& word, const Segments& path) = 0;
    // The final reply line to the latest command sent as `command` ("RETR /a/b") in
    // the last call; empty when it was not sent.
    virtual std::string ReplyTo(const std::string& command) const = 0;
    // The last reply line of the last call (after a transfer: the server's word on it).
    virtual std::string LastReply() const = 0;

    enum class Presence { Absent, Present, Unknown };
    // Whether anything holds the name, asked of the server now: Absent only on the
    // server's word that nothing does; Unknown (said in lastError) when it did not tell.
    virtual Presence Lookup(const Segments& file) = 0;
    // The size SIZE reports.
    virtual std::optional<std::int64_t> RemoteSize(const Segments& file) = 0;
    // SIZE, or where the server answers no size, the file's line in a listing.
    virtual std::optional<std::int64_t> StoredSize(const Segments& file) = 0;
    // The size and time the server names for a file; nothing when it names no size.
    // With `readBytes`, a small file's digest too, read back from the server.
    virtual std::optional<FtpStamp> Stamp(const Segments& file, bool readBytes = true) = 0;
    // The SHA-256 of a remote file of at most kReadBackBytes, read back.
    virtual std::optional<std::string> RemoteDigest(const Segments& file, std::int64_t size) = 0;
    // A small file's bytes; nothing when it cannot be read.
    virtual std::optional<std::string> ReadSmallFile(const Segments& file) = 0;
    virtual bool WriteSmallFile(const Segments& file, const std::string& bytes) = 0;
    // The entries of a folder as a listing names them, the store's own too; nothing
    // when no listing completed. `unread`: how many of its lines could not be read.
    virtual std::optional<std::vector<FtpEntry>> ListEntries(const Segments& folder, std::size_t* unread = nullptr) = 0;
    // Removes a folder with everything in it (links removed, not followed).
    virtual bool RemoveTree(const Segments& folder) = 0;
    // Sends `size` bytes from the local file's current place under `target` (STOR);
    // `readError` is the errno when reading the local file failed.
    virtual bool Upload(int fd, std::int64_t size, const Segments& target, const FtpProgress& progress,
                        int& readError) = 0;

protected:
    bool m_connected = false;
};

// The caller's cancel check set aside while a stopped step clears away what it left
// (its part file, its lock), and put back after.
class CancelPaused {
public:
    explicit CancelPaused(FtpCommands& client) : m_client(client), m_check(std::move(client.cancelCheck))
    {
        m_client.cancelCheck = nullptr;
    }
    ~CancelPaused() { m_client.cancelCheck = std::move(m_check); }
    CancelPaused(const CancelPaused&) = delete;
    CancelPaused& operator=(const CancelPaused&) = delete;

private:
    FtpCommands& m_client;
    std::function<bool()> m_check;
};

}  // namespace kits::ftpdetail
