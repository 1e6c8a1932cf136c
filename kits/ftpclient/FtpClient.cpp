#include "kits/ftpclient/FtpClient.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>
#include <cctype>

#include <openssl/evp.h>

#include "platform/FileOps.h"
#include "platform/ModuleLog.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "kits/ftpclient/CurlLibrary.h"

namespace kits {
namespace {

using Segments = std::vector<std::string>;

constexpr std::size_t kMaxListingBytes = 64u << 20;  // a listing beyond this is refused
constexpr int kMaxTreeDepth = 64;

long CeilSeconds(std::chrono::milliseconds ms) { return static_cast<long>(std::max<long long>(1, (ms.count() + 999) / 1000)); }

bool HasControlCharacter(std::string_view text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

std::string AbsolutePath(const Segments& segments)
{
    std::string path;
    for (const std::string& s : segments)
        path += "/" + s;
    return path.empty() ? std::string("/") : path;
}

std::string ErrnoText(int error) { return std::strerror(error); }

// Names of the store's own entries in a server folder: a file on its way to its name,
// and the lock of a name being taken. Each is its prefix, 24 hex digits and 8 hex digits
// that check the rest, so that a person's file that merely starts alike (".~lock-notes.txt")
// is never hidden nor read as a lock, and each has one length whatever the name it
// stands for: a name of 255 bytes has a part file and a lock as any other.
constexpr std::string_view kPartPrefix = ".~part-";
constexpr std::string_view kLockPrefix = ".~lock-";
constexpr std::size_t kEntryBodyDigits = 24;
constexpr std::size_t kEntryCheckDigits = 8;
constexpr std::string_view kLockMark = "mark";  // the file inside a lock that says whose it is
// How often a store waiting for a lock looks at it, and how long a lock whose mark
// cannot be read (its holder broke off right after it made the folder) stays its own.
constexpr std::chrono::milliseconds kLockLookInterval{200};
constexpr std::chrono::milliseconds kUnmarkedLockBound{120000};

std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325ULL)
{
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 0x100000001b3ULL;
    return hash;
}

std::string Hex(std::uint64_t value, std::size_t digits)
{
    std::string text(digits, '0');
    for (std::size_t i = digits; i-- > 0; value >>= 4)
        text[i] = "0123456789abcdef"[value & 0xF];
    return text;
}

std::string EntryName(std::string_view prefix, const std::string& body)
{
    std::string name(prefix);
    name += body;
    return name + Hex(Fnv1a(name), kEntryCheckDigits);
}

template <typename Text>
bool IsEntryOf(std::string_view prefix, const Text& name)
{
    if (name.size() != prefix.size() + kEntryBodyDigits + kEntryCheckDigits)
        return false;
    std::string narrow;
    for (auto c : name) {
        const auto code = static_cast<unsigned long>(c);
        if (code > 0x7F)
            return false;
        narrow += static_cast<char>(code);
    }
    if (narrow.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string body = narrow.substr(prefix.size(), kEntryBodyDigits);
    if (body.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    return EntryName(prefix, body) == narrow;
}

bool IsStoreEntry(std::wstring_view name) { return IsEntryOf(kPartPrefix, name) || IsEntryOf(kLockPrefix, name); }

std::string TemporaryName()
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return EntryName(kPartPrefix, Hex(random(), 16) + Hex(random(), kEntryBodyDigits - 16));
}

// The lock of a name: the same for every client, from the name's bytes.
std::string LockName(std::string_view name)
{
    return EntryName(kLockPrefix, Hex(Fnv1a(name), 16) + Hex(Fnv1a(name, 0x84222325cbf29ce4ULL), kEntryBodyDigits - 16));
}

// The time of an MDTM reply ("213 20261216121500"), seconds since 1970; 0 when unread.
std::int64_t ReadMdtm(const std::string& reply)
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

// A file path ends in a name: not in '/', ".", ".." or nothing.
bool EndsInName(std::wstring_view path)
{
    const std::size_t slash = path.rfind(L'/');
    const std::wstring_view last = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
    return !last.empty() && last != L"." && last != L"..";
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

// A file up to this size is read back after a store to confirm the name holds it.
constexpr std::int64_t kReadBackBytes = 4 << 20;

std::string ToUtf8(const std::wstring& text) { return platform::ToUtf8(text); }

// Whether a refusal is one of the account's permissions ("550 Not enough privileges",
// "553 Permission denied"), not of the name or the server's state.
bool PermissionRefusal(const std::string& reply)
{
    if (reply.size() < 3 || (reply.rfind("550", 0) != 0 && reply.rfind("553", 0) != 0 && reply.rfind("532", 0) != 0))
        return false;
    std::string lower = reply;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* word : {"permission", "privilege", "not allowed", "denied"})
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

// Whether the server will not do a command for this account at all: a refusal of its
// rights, or a command it does not offer (500, 502, 504).
bool Refusal(const std::string& reply)
{
    return PermissionRefusal(reply) || reply.rfind("500", 0) == 0 || reply.rfind("502", 0) == 0 ||
           reply.rfind("504", 0) == 0;
}

// SHA-256 of bytes given in pieces.
class Digest {
public:
    Digest() : m_context(EVP_MD_CTX_new())
    {
        if (m_context)
            EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr);
    }
    ~Digest() { EVP_MD_CTX_free(m_context); }
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;
    void Add(std::string_view bytes)
    {
        if (m_context)
            EVP_DigestUpdate(m_context, bytes.data(), bytes.size());
    }
    std::string Hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!m_context || EVP_DigestFinal_ex(m_context, digest, &length) != 1)
            return {};
        std::string text;
        for (unsigned int i = 0; i < length; ++i)
            text += kits::Hex(digest[i], 2);
        return text;
    }

private:
    EVP_MD_CTX* m_context;
};

struct FileSink {
    int fd = -1;
    int error = 0;
};

struct FileSource {
    int fd = -1;
    int error = 0;
};

struct TextSource {
    const std::string& text;
    std::size_t done = 0;
};

struct TextSink {
    std::string text;
    bool tooLong = false;
};

// The mark inside a lock: "<token> <bound ms> <count>", then spaces up to a size that
// the token alone sets (64 to 255 bytes), so that an account that may not read files
// back tells its own mark from another's by the size the server names for it.
std::size_t MarkSize(const std::string& token) { return 64 + Fnv1a(token) % 192; }

std::string MarkText(const std::string& token, std::chrono::milliseconds bound, std::uint64_t count)
{
    std::string text = token + " " + std::to_string(bound.count()) + " " + std::to_string(count);
    if (text.size() + 1 < MarkSize(token))
        text.append(MarkSize(token) - 1 - text.size(), ' ');
    return text + "\n";
}

// A lock's mark as an account sees it (see FtpClient::Impl::ViewMark).
struct MarkView {
    enum class Kind { Text, SizeOnly, Absent, Unknown } kind = Kind::Unknown;
    std::string text;           // Text
    std::int64_t size = -1;     // SizeOnly
    std::int64_t modified = 0;  // SizeOnly: the time the server names, 0 when none
    std::string refusal;        // SizeOnly: how the server refused to send it
    // What a waiter compares between two looks: a renewal changes the text, or the
    // size or time; nothing when there is no mark to see.
    std::optional<std::string> Seen() const
    {
        if (kind == Kind::Text)
            return text;
        if (kind == Kind::SizeOnly)
            return "size " + std::to_string(size) + " time " + std::to_string(modified);
        return std::nullopt;
    }
};

}  // namespace

// What a store (PutFile, ReplaceFile, RenameRemoteFile) sends, the right each command
// needs (pyftpdlib's letters), and what the store does when the server refuses it for
// the account (550, 553 in words of rights) or does not offer it (500, 502, 504). Each
// row is a case of FtpStoreTest.EachRefusedCommandOrMissingRightEndsAsItsRowSays.
//
//   command  what for                          right  refused (550 or 502)
//   SIZE     look the name up; confirm sizes   l      the name is looked up by MDTM and a
//                                                      listing; sizes come from the listing
//   MDTM     look the name up; a stamp's time  l      looked up by the listing; no time
//   LIST     look the name up; listed sizes    l      MLSD instead
//   MLSD     as LIST                           l      LIST alone
//   STOR     the part file; the lock's mark    w      the store fails and says so
//   MKD      take the name's lock              m      stored without the lock, noted
//   CWD      look into a lock held by another  e      a held lock is not told from no lock:
//                                                      the store fails, said (free names store)
//   RETR     read a lock's mark; read the      r      the mark is known by its size, which
//            stored file back                          its token sets; the file by its size;
//                                                      both noted
//   DELE     remove the mark, the part file    d      stored without the lock (its mark
//            (asked first of a name not there)         could not be removed), noted; a part
//                                                      that cannot go stays, noted
//   RMD      remove the lock (asked first)     d      stored without the lock, noted
//   RNFR     give the part file its name       f      stored under the name directly, noted
//   RNTO     as RNFR                           f      as RNFR
class FtpClient::Impl {
public:
    Impl() = default;
    ~Impl() { Close(); }

    bool passive = true;
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds replyTimeout{60000};
    std::chrono::milliseconds stallTimeout{60000};
    std::wstring lastError;
    Segments cwd;
    std::function<bool()> cancelCheck;

    bool Connect(std::wstring_view host, int port, std::wstring_view user, std::wstring_view password)
    {
        Close();
        m_lib = CurlLibrary::Get();
        if (!m_lib)
            return Fail(CurlLibrary::LoadError());
        if (port < 1 || port > 65535)
            return Fail("invalid port " + std::to_string(port));
        if (!SetBaseUrl(platform::ToUtf8(host), port))
            return Fail("invalid host name");
        m_user = platform::ToUtf8(user);
        m_password = platform::ToUtf8(password);
        if (HasControlCharacter(m_user) || HasControlCharacter(m_password)) {
            Close();
            return Fail("invalid user name or password");
        }
        m_curl = m_lib->easy_init();
        m_multi = m_lib->multi_init();
        if (!m_curl || !m_multi) {
            Close();
            return Fail("cannot create a transfer handle");
        }
        Prepare(m_baseUrl);
        m_lib->easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
        if (!Perform("log on")) {
            Close();
            return false;
        }
        cwd.clear();
        char* entry = nullptr;
        if (m_lib->easy_getinfo(m_curl, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry && entry[0] == '/') {
            if (auto segments = Resolve(platform::FromUtf8(entry)))
                cwd = *segments;
        }
        m_connected = true;
        return true;
    }

    void Close()
    {
        // The connection lives in the multi handle's cache; its cleanup sends QUIT on a
        // live connection.
        if (m_multi)
            m_lib->multi_cleanup(m_multi);
        m_multi = nullptr;
        m_controlSocket = CURL_SOCKET_BAD;
        if (m_curl)
            m_lib->easy_cleanup(m_curl);
        m_curl = nullptr;
        m_connected = false;
        std::fill(m_password.begin(), m_password.end(), '\0');
        m_password.clear();
        cwd.clear();
    }

    bool IsConnected()
    {
        if (!m_connected || !m_curl)
            return false;
        const curl_socket_t sock = m_controlSocket;
        if (sock == CURL_SOCKET_BAD)
            return true;  // dropped by the client after a failed command: the next call logs on again
        pollfd p{sock, POLLIN | POLLRDHUP, 0};
        if (::poll(&p, 1, 0) <= 0)
            return true;
        char byte = 0;
        // A closed socket, or an unasked reply (a server says 421 before it hangs up).
        if ((p.revents & (POLLERR | POLLHUP | POLLRDHUP | POLLNVAL)) ||
            ::recv(sock, &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0) {
            Close();
            lastError = L"the server closed the connection";
            return false;
        }
        return true;
    }

    // Resolves a path against the current folder into absolute segments.
    std::optional<Segments> Resolve(std::wstring_view path)
    {
        Segments segments;
        if (path.empty() || path.front() != L'/')
            segments = cwd;
        std::size_t start = 0;
        while (start <= path.size()) {
            std::size_t end = path.find(L'/', start);
            if (end == std::wstring_view::npos)
                end = path.size();
            const std::wstring_view piece = path.substr(start, end - start);
            start = end + 1;
            if (piece.empty() || piece == L".")
                continue;
            if (piece == L"..") {
                if (!segments.empty())
                    segments.pop_back();
                continue;
            }
            std::string utf8 = platform::ToUtf8(piece);
            if (HasControlCharacter(utf8)) {
                Fail("invalid character in the path");
                return std::nullopt;
            }
            segments.push_back(std::move(utf8));
        }
        return segments;
    }

    // Resolves a path that must end in a file name.
    std::optional<Segments> ResolveFile(std::wstring_view path)
    {
        auto target = Resolve(path);
        if (target && !EndsInName(path)) {
            Fail("not a file path");
            return std::nullopt;
        }
        return target;
    }

    // Runs FTP commands on the connection (each a command word and an absolute path)
    // and succeeds when the last one was accepted.
    bool Command(const std::vector<std::pair<std::string, std::string>>& commands)
    {
        if (!RequireConnection())
            return false;
        curl_slist* list = nullptr;
        for (const auto& [word, argument] : commands)
            list = m_lib->slist_append(list, ("*" + word + " " + argument).c_str());  // '*': go on after a refusal
        Prepare(m_baseUrl);
        m_lib->easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
        m_lib->easy_setopt(m_curl, CURLOPT_QUOTE, list);
        const std::string& last = commands.back().first;
        bool ok = Perform(last.c_str());
        m_lib->easy_setopt(m_curl, CURLOPT_QUOTE, nullptr);
        m_lib->slist_free_all(list);
        if (!ok)
            return false;
        const std::string sent = last + " " + commands.back().second;
        const std::string reply = ReplyTo(sent);
        if (reply.empty() || reply[0] != '2')
            return Fail(sent + ": " + (reply.empty() ? std::string("no reply") : reply));
        return true;
    }

    // The text of a folder listing: LIST, or the listing command named (MLSD).
    std::optional<std::string> ListingText(const Segments& folder, const char* command)
    {
        if (!RequireConnection())
            return std::nullopt;
        TextSink sink;
        Prepare(FolderUrl(folder));
        if (std::string_view(command) != "LIST")
            m_lib->easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, command);
        m_lib->easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &Impl::WriteText);
        m_lib->easy_setopt(m_curl, CURLOPT_WRITEDATA, &sink);
        if (!Perform(command)) {
            if (sink.tooLong)
                Fail("the listing is too long");
            return std::nullopt;
        }
        return std::move(sink.text);
    }

    // The entries of a listing text that `parse` reads, in listed order.
    template <typename Parse>
    static std::vector<FtpEntry> Entries(std::string_view text, Parse parse)
    {
        std::vector<FtpEntry> entries;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            FtpEntry entry;
            if (parse(text.substr(start, end - start), entry))
                entries.push_back(std::move(entry));
            start = end + 1;
        }
        return entries;
    }

    std::optional<std::vector<FtpEntry>> List(const Segments& folder)
    {
        const std::optional<std::string> text = ListingText(folder, "LIST");
        if (!text)
            return std::nullopt;
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        return Entries(*text, [now](std::string_view line, FtpEntry& entry) { return ParseFtpListLine(line, now, entry); });
    }

    // A folder's listing by `command` (LIST or MLSD), each line read in either form: the
    // Unix form, or lines of facts as MLSD sends and some servers send to LIST too.
    // Nothing when the listing did not complete.
    std::optional<std::vector<FtpEntry>> AnyFormListing(const Segments& folder, const char* command)
    {
        const std::optional<std::string> text = ListingText(folder, command);
        if (!text)
            return std::nullopt;
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        return Entries(*text, [now](std::string_view line, FtpEntry& entry) {
            return ParseFtpListLine(line, now, entry) || ParseFtpFactsLine(line, entry);
        });
    }

    // The size of a file as a listing of its folder names it: LIST (the Unix form, or
    // lines of facts as some servers send), else MLSD. A listing that names the file
    // more than once with different sizes names no size; so does a link.
    std::optional<std::int64_t> ListedSize(const Segments& file)
    {
        if (file.empty())
            return std::nullopt;
        const Segments folder(file.begin(), file.end() - 1);
        const std::wstring name = platform::FromUtf8(file.back());
        for (const char* command : {"LIST", "MLSD"}) {
            const std::optional<std::vector<FtpEntry>> entries = AnyFormListing(folder, command);
            if (!entries)
                continue;
            std::optional<std::int64_t> size;
            bool contradicted = false;
            for (const FtpEntry& entry : *entries) {
                if (entry.name != name)
                    continue;
                const bool plainFile = !entry.isFolder && (entry.attributes.empty() || entry.attributes[0] == L'-');
                if (!plainFile || (size && *size != entry.size))
                    contradicted = true;
                size = entry.size;
            }
            if (size && !contradicted)
                return size;
            if (contradicted)
                break;
        }
        Fail("no listed size for " + AbsolutePath(file));
        return std::nullopt;
    }

    bool DeleteTree(const Segments& folder, int depth)
    {
        if (depth > kMaxTreeDepth)
            return Fail("the folder tree is too deep");
        const auto entries = List(folder);
        if (!entries)
            return false;
        for (const FtpEntry& entry : *entries) {
            Segments child = folder;
            child.push_back(platform::ToUtf8(entry.name));
            if (HasControlCharacter(child.back()))
                return Fail("invalid character in a listed name");
            const bool ok = entry.isFolder
                                ? DeleteTree(child, depth + 1) && Command({{"RMD", AbsolutePath(child)}})
                                : Command({{"DELE", AbsolutePath(child)}});
            if (!ok)
                return false;
        }
        return true;
    }

    bool GetFile(const Segments& remote, const std::string& local, const FtpProgress& progress)
    {
        if (!RequireConnection())
            return false;
        if (local.empty())
            return Fail("no local file named");
        std::string temp;
        FileHandle file(CreateTemporaryBeside(local, temp));
        if (file.Get() < 0)
            return Fail("cannot create " + local + ": " + ErrnoText(errno));
        FileSink sink{file.Get(), 0};
        Prepare(FileUrl(remote));
        m_lib->easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &Impl::WriteFile);
        m_lib->easy_setopt(m_curl, CURLOPT_WRITEDATA, &sink);
        SetProgress(progress);
        bool ok = Perform("RETR");
        if (!ok && sink.error)
            Fail("cannot write " + local + ": " + ErrnoText(sink.error));
        if (ok && (::fsync(file.Get()) != 0 || file.Close() != 0))
            ok = Fail("cannot write " + local + ": " + ErrnoText(errno));
        if (ok && ::rename(temp.c_str(), local.c_str()) != 0)
            ok = Fail("cannot replace " + local + ": " + ErrnoText(errno));
        if (!ok)
            ::unlink(temp.c_str());
        return ok;
    }

    // The code of the server's reply to one command on a path ("SIZE /a/b"), or
    // nothing when the command could not be put to the server at all.
    std::optional<int> Ask(const std::string& word, const Segments& path)
    {
        if (!RequireConnection())
            return std::nullopt;
        const std::string argument = AbsolutePath(path);
        Command({{word, argument}});
        const std::string reply = ReplyTo(word + " " + argument);
        if (reply.size() < 3 || !std::isdigit(static_cast<unsigned char>(reply[0])))
            return std::nullopt;
        return std::stoi(reply.substr(0, 3));
    }

    enum class Presence { Absent, Present, Unknown };

    // Whether anything (a file, a folder, a link) holds the name, asked of the server
    // now. Any sign of it counts: SIZE or MDTM naming it, or a listing of its folder
    // naming it. The name is free only when a listing completed without it, or where
    // the server lists nothing, when SIZE and MDTM answer 550 (no such file), one of
    // them possibly not known to the server.
    Presence Lookup(const Segments& file)
    {
        const std::optional<int> size = Ask("SIZE", file);
        if (!size)
            return Presence::Unknown;
        if (*size == 213)
            return Presence::Present;
        const std::optional<int> time = Ask("MDTM", file);
        if (!time)
            return Presence::Unknown;
        if (*time == 213)
            return Presence::Present;
        const Segments folder(file.begin(), file.end() - 1);
        const std::wstring name = platform::FromUtf8(file.back());
        for (const char* command : {"LIST", "MLSD"}) {
            const std::optional<std::vector<FtpEntry>> entries = AnyFormListing(folder, command);
            if (!entries) {
                if (!m_connected)
                    return Presence::Unknown;
                continue;
            }
            for (const FtpEntry& entry : *entries)
                if (entry.name == name)
                    return Presence::Present;
            return Presence::Absent;
        }
        // A command the server does not have (500, 502) tells nothing either way.
        const auto absentOrMissing = [](int code) { return code == 550 || code == 500 || code == 502; };
        if ((*size == 550 || *time == 550) && absentOrMissing(*size) && absentOrMissing(*time))
            return Presence::Absent;
        Fail("cannot tell whether " + AbsolutePath(file) + " exists (SIZE " + std::to_string(*size) + ", MDTM " +
             std::to_string(*time) + ")");
        return Presence::Unknown;
    }

    // The size and time the server names for a file; nothing when it names no size.
    // With `readBytes`, a small file's digest too, read back from the server.
    std::optional<FtpStamp> Stamp(const Segments& file, bool readBytes = true)
    {
        const std::optional<std::int64_t> size = RemoteSize(file);
        if (!size)
            return std::nullopt;
        FtpStamp stamp;
        stamp.size = *size;
        if (Ask("MDTM", file) == 213)
            stamp.modified = ReadMdtm(ReplyTo("MDTM " + AbsolutePath(file)));
        // Size and seconds do not tell a file from another stored within the same
        // second: a small file is known by its bytes too.
        if (readBytes && *size <= kReadBackBytes) {
            const std::optional<std::string> digest = RemoteDigest(file, *size);
            if (!digest)
                return std::nullopt;
            stamp.digest = *digest;
        }
        return stamp;
    }

    // Every store and rename that gives a file its name holds the name's lock while it
    // looks the name up and renames: a folder beside it that MKD makes for one client
    // only. Inside it a mark says whose the lock is and how long its holder may go
    // without renewing it ("<token> <bound ms> <count>"); the holder writes the mark
    // anew at least once a reply time-out while it holds the lock. A lock counts as left
    // behind, and is taken over, only when its mark stayed as it was for longer than
    // that bound, seen on the waiter's own clock: a holder that is slow or held up
    // keeps its lock. The holder reads its mark right before it renames, so that one
    // whose lock was taken over stores nothing under the name.
    class NameLock {
    public:
        explicit NameLock(Impl& impl) : m_impl(impl) {}
        ~NameLock()
        {
            Release();
            // The record stays (for the next sweep) only while this holder's lock may
            // still be on the server.
            EndRecord(m_record, m_recordPath, !m_mayStay);
        }
        NameLock(const NameLock&) = delete;
        NameLock& operator=(const NameLock&) = delete;

        bool Take(const Segments& file)
        {
            m_name = AbsolutePath(file);
            m_path.assign(file.begin(), file.end() - 1);
            m_path.push_back(LockName(file.back()));
            m_mark = m_path;
            m_mark.push_back(std::string(kLockMark));
            m_token = m_impl.lockToken.empty() ? Hex(Random(), 16) : m_impl.lockToken;
            // On record before the lock is made, so that a kill at any step after leaves
            // a record that names the lock as this holder's.
            if (!m_impl.partRecords.empty()) {
                m_record = m_impl.WriteRecord(m_impl.LockRecordText(file, m_token), kLockRecordSuffix, "the lock",
                                              m_recordPath);
                if (m_record < 0)
                    return false;
            }
            // A holder may let go between the refused MKD and the CWD that looks for its
            // lock: only a refusal with no lock folder twice in a row means the folder
            // takes no lock.
            bool refusedWithoutLock = false;
            std::optional<std::string> seen;
            auto seenSince = std::chrono::steady_clock::now();
            bool looked = false;
            for (;;) {
                const std::optional<int> made = m_impl.Ask("MKD", m_path);
                if (!made)
                    return false;
                if (*made / 100 == 2) {
                    m_held = true;
                    Renew();
                    m_impl.m_lock = this;
                    return true;
                }
                if (const std::string reply = m_impl.ReplyTo("MKD " + AbsolutePath(m_path)); Refusal(reply)) {
                    m_refusedByPermission = true;
                    return m_impl.Fail("the account may not make the lock folder: MKD answered " + reply);
                }
                // MKD refused: either another store holds the lock, or the folder takes no lock at all.
                const std::optional<int> held = m_impl.Ask("CWD", m_path);
                if (!held)
                    return false;
                if (*held / 100 != 2) {
                    if (refusedWithoutLock)
                        return m_impl.Fail("cannot lock the name " + m_name + ": MKD answered " +
                                           std::to_string(*made));
                    refusedWithoutLock = true;
                    continue;
                }
                refusedWithoutLock = false;
                if (m_impl.cancelCheck && m_impl.cancelCheck())
                    return m_impl.Fail("cancelled");
                // The mark as this account can see it now; nothing when there is none or
                // the server tells nothing of it.
                const MarkView view = m_impl.ViewMark(m_mark);
                if (!m_impl.m_connected)
                    return false;
                const std::optional<std::string> mark = view.Seen();
                const auto now = std::chrono::steady_clock::now();
                if (view.kind == MarkView::Kind::Text && m_impl.MarkOfEnded(mark)) {
                    // Its holder certainly ended: the lock is taken back at once.
                    if (!m_impl.RemoveLock(m_path, m_name))
                        return false;
                    looked = false;
                    continue;
                }
                if (!looked || mark != seen) {
                    looked = true;
                    seen = mark;
                    seenSince = now;
                } else if (now - seenSince > BoundOf(mark)) {
                    // Nobody renewed it for longer than its holder may take for a step.
                    if (!m_impl.RemoveLock(m_path, m_name))
                        return false;
                    looked = false;
                    continue;
                }
                std::this_thread::sleep_for(kLockLookInterval);
            }
        }

        // Writes the mark anew when a reply time-out has gone by since it was last
        // written, once it is seen as still this holder's: a holder held up past its
        // bound whose lock was taken over (or removed) meanwhile finds another's mark, or
        // none, and lets go. A mark the server tells nothing of is not written over: it
        // may be another's.
        void RenewIfDue()
        {
            if (!m_held || std::chrono::steady_clock::now() - m_renewed < m_impl.replyTimeout)
                return;
            m_impl.m_lock = nullptr;  // the look and the write renew nothing themselves
            const std::wstring error = m_impl.lastError;
            const std::optional<bool> mine = Mine(m_impl.ViewMark(m_mark));
            m_impl.lastError = error;
            if (mine == false)
                Lose();
            else if (mine == true)
                Renew();
            else if (m_held)
                m_impl.m_lock = this;
        }

        // True while the mark is still this holder's; otherwise the lock is another's
        // now (or gone), and this holder no longer touches it.
        bool StillHeld()
        {
            if (m_held) {
                if (Mine(m_impl.ViewMark(m_mark)) == true)
                    return true;
                if (!m_impl.m_connected)
                    return false;
                Lose();
            }
            if (!m_lost)
                return false;
            return m_impl.Fail("the lock of " + m_name +
                               " was taken over by another store while this one was held up; nothing was stored under "
                               "the name");
        }

        // Removes the lock only while its mark is still this holder's: a holder whose
        // lock was taken over during its last request (held up past its bound) leaves
        // the taker's lock as it is.
        void Release()
        {
            if (!m_held)
                return;
            const std::wstring error = m_impl.lastError;  // the outcome's reason stays
            Drop();
            const MarkView view = m_impl.ViewMark(m_mark);
            const std::optional<bool> mine = Mine(view);
            if (mine == true) {
                m_impl.Ask("DELE", m_mark);
                const std::optional<int> removed = m_impl.Ask("RMD", m_path);
                m_mayStay = !removed || *removed / 100 != 2;
                if (removed && *removed / 100 != 2)
                    m_impl.Note("the lock of " + m_name + " stays on the server: RMD " + AbsolutePath(m_path) +
                                " answered " + std::to_string(*removed));
            } else if (mine == false && view.kind != MarkView::Kind::Absent) {
                m_impl.Note("the lock of " + m_name + " was taken over by another store while this one was held "
                            "up; it is that store's now and stays");
            } else if (mine != false) {
                m_mayStay = true;
                m_impl.Note("the lock of " + m_name + " stays on the server: the server did not say whether it "
                            "is still this store's (" + ToUtf8(m_impl.lastError) + ")");
            }
            m_impl.lastError = error;
        }

        bool Held() const { return m_held; }
        // The lock could not be taken because the account may not make folders.
        bool RefusedByPermission() const { return m_refusedByPermission; }

    private:
        // Whether the mark seen is this holder's: by its text, or where the account may
        // not read it, by its size, which is the holder's own (see MarkText); nothing
        // when the server did not tell.
        std::optional<bool> Mine(const MarkView& view)
        {
            switch (view.kind) {
            case MarkView::Kind::Text: return view.text.rfind(m_token + " ", 0) == 0;
            case MarkView::Kind::Absent: return false;
            case MarkView::Kind::Unknown: return std::nullopt;
            case MarkView::Kind::SizeOnly: break;
            }
            if (view.size != static_cast<std::int64_t>(MarkSize(m_token)))
                return false;
            if (!m_toldBySize) {
                m_toldBySize = true;
                m_impl.Note("the lock of " + m_name + " was told to be this store's by its mark's size alone: this "
                            "account may not read files back (" + view.refusal + ")");
            }
            return true;
        }

        void Lose()
        {
            m_lost = true;
            Drop();
        }

        void Drop()
        {
            m_held = false;
            if (m_impl.m_lock == this)
                m_impl.m_lock = nullptr;
        }

        // How long the holder of a lock may go without renewing it: a step of up to
        // eight replies, each within its reply time-out, as the holder declares it in its
        // mark. A lock without a mark that reads is given the longest of the bounds.
        std::chrono::milliseconds Bound() const { return 8 * m_impl.replyTimeout + std::chrono::seconds(2); }
        static std::chrono::milliseconds BoundOf(const std::optional<std::string>& mark)
        {
            unsigned long long token = 0, bound = 0, count = 0;
            if (mark && std::sscanf(mark->c_str(), "%16llx %llu %llu", &token, &bound, &count) == 3 && bound > 0)
                return std::chrono::milliseconds(static_cast<std::int64_t>(bound));
            return kUnmarkedLockBound;
        }

        void Renew()
        {
            m_impl.m_lock = nullptr;  // the write itself renews nothing
            const std::wstring error = m_impl.lastError;
            m_impl.WriteSmallFile(m_mark, MarkText(m_token, Bound(), ++m_count));
            m_impl.lastError = error;
            m_renewed = std::chrono::steady_clock::now();
            if (m_held)
                m_impl.m_lock = this;
        }

        static std::uint64_t Random()
        {
            static thread_local std::mt19937_64 random{std::random_device{}()};
            return random();
        }

        Impl& m_impl;
        std::string m_name;
        Segments m_path;
        Segments m_mark;
        std::string m_token;
        std::uint64_t m_count = 0;
        std::chrono::steady_clock::time_point m_renewed;
        bool m_held = false;
        bool m_refusedByPermission = false;
        bool m_lost = false;
        bool m_toldBySize = false;
        bool m_mayStay = false;  // this holder's lock may be on the server still
        int m_record = -1;       // the lock's record on this computer, held while it runs
        std::string m_recordPath;
    };

    // A lock's mark as this account can see it: its text when it may read it; its size
    // (and time) when the server refuses to send it but names its size; that it is
    // not there; or nothing, when the server tells neither.
    MarkView ViewMark(const Segments& mark)
    {
        MarkView view;
        if (std::optional<std::string> text = ReadSmallFile(mark)) {
            view.kind = MarkView::Kind::Text;
            view.text = std::move(*text);
            return view;
        }
        if (!m_connected)
            return view;
        const std::wstring error = lastError;
        if (const std::optional<std::int64_t> size = StoredSize(mark)) {
            view.kind = MarkView::Kind::SizeOnly;
            view.size = *size;
            view.refusal = "RETR answered " + ReplyTo("RETR " + AbsolutePath(mark));
            if (Ask("MDTM", mark) == 213)
                view.modified = ReadMdtm(ReplyTo("MDTM " + AbsolutePath(mark)));
        } else if (m_connected && Lookup(mark) == Presence::Absent) {
            view.kind = MarkView::Kind::Absent;
        }
        lastError = error;
        return view;
    }

    NameLock* m_lock = nullptr;  // the lock this client holds now, renewed before each request
    std::string lockToken;                 // the token of this client's locks; empty: one per lock
    std::vector<std::string> endedTokens;  // tokens of holders that certainly ended

    // Whether a lock's mark carries the token of a holder that certainly ended.
    bool MarkOfEnded(const std::optional<std::string>& mark) const
    {
        const auto ended = [&](const std::string& token) { return !token.empty() && mark->rfind(token + " ", 0) == 0; };
        return mark && (std::any_of(endedTokens.begin(), endedTokens.end(), ended) ||
                        std::any_of(sweptTokens.begin(), sweptTokens.end(), ended));
    }

    // Removes a lock folder whose holder is gone (`name`: what it locks, for the text).
    bool RemoveLock(const Segments& lock, const std::string& name)
    {
        Segments mark = lock;
        mark.push_back(std::string(kLockMark));
        const std::wstring error = lastError;
        Ask("DELE", mark);
        lastError = error;
        const std::optional<int> removed = Ask("RMD", lock);
        if (!removed)
            return false;
        if (*removed / 100 != 2 && Ask("CWD", lock) == 250)
            return Fail("the name " + name + " stays locked by a store that broke off, and this account may not "
                        "remove its lock (RMD answered " + std::to_string(*removed) + ")");
        return true;
    }

    // Removes the lock of `file` when a holder that certainly ended left it.
    FtpStore ClearEndedLock(const Segments& file)
    {
        if (!RequireConnection())
            return FtpStore::Failed;
        Segments lock(file.begin(), file.end() - 1);
        lock.push_back(LockName(file.back()));
        const std::optional<int> entered = Ask("CWD", lock);
        if (!entered)
            return FtpStore::Failed;
        if (*entered / 100 != 2) {
            // No lock to look into: "not there" only when its folder lists none.
            switch (Lookup(lock)) {
            case Presence::Absent: return FtpStore::Stored;
            case Presence::Present: return Failed("the lock of " + AbsolutePath(file) + " cannot be looked into");
            case Presence::Unknown: return FtpStore::Failed;
            }
        }
        Segments mark = lock;
        mark.push_back(std::string(kLockMark));
        const std::optional<std::string> text = ReadSmallFile(mark);
        if (!m_connected)
            return FtpStore::Failed;
        if (!MarkOfEnded(text))
            return Failed("the lock of " + AbsolutePath(file) + " is another's", FtpStore::NameTaken);
        return RemoveLock(lock, AbsolutePath(file)) ? FtpStore::Stored : FtpStore::Failed;
    }

    // A small file's bytes (a lock's mark); nothing when it cannot be read.
    std::optional<std::string> ReadSmallFile(const Segments& file)
    {
        if (!RequireConnection())
            return std::nullopt;
        TextSink sink;
        Prepare(FileUrl(file));
        m_lib->easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &Impl::WriteText);
        m_lib->easy_setopt(m_curl, CURLOPT_WRITEDATA, &sink);
        // RETR alone: a server that refuses SIZE (550) still sends the file, and the
        // reply to RETR itself says whether the account may read.
        m_lib->easy_setopt(m_curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        if (!Perform("RETR"))
            return std::nullopt;
        return std::move(sink.text);
    }

    bool WriteSmallFile(const Segments& file, const std::string& bytes)
    {
        if (!RequireConnection())
            return false;
        TextSource source{bytes, 0};
        Prepare(FileUrl(file));
        m_lib->easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
        m_lib->easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
        m_lib->easy_setopt(m_curl, CURLOPT_READFUNCTION, &Impl::ReadText);
        m_lib->easy_setopt(m_curl, CURLOPT_READDATA, &source);
        return Perform("STOR");
    }

    // What the last store could not guard or left behind, each also logged.
    std::vector<std::wstring> notes;

    void Note(const std::string& text)
    {
        notes.push_back(platform::FromUtf8(text));
        platform::LogWriteln(TRUE, L"file server store: %ls", notes.back().c_str());
    }

    // Part files on record. Before a store sends its first byte it writes a record of its
    // part file into the caller's folder on this computer ("<random>.part-record": the
    // server, the account and the part's path) and holds flock on it while it runs; the
    // record goes once the part file has its name or is known gone. A record whose lock
    // can be taken is of a store that ended without that (a killed program, a lost
    // connection): its part file is certainly abandoned. Nothing else ever names a part
    // file as abandoned: another client's may be on its way at this moment.
    std::string partRecords;  // the folder; empty: no records
    static constexpr char kRecordSuffix[] = ".part-record";
    static constexpr char kRecordHead[] = "part record 1";

    std::string RecordText(const Segments& part) const
    {
        return std::string(kRecordHead) + "\nserver " + m_baseUrl + "\nuser " + m_user + "\npart " +
               AbsolutePath(part) + "\n";
    }

    // The record of a part file, locked; -1 with the failure said when it cannot be made.
    int RecordPart(const Segments& part, std::string& path)
    {
        return WriteRecord(RecordText(part), kRecordSuffix, "the part file", path);
    }

    // Locks on record: each lock a store takes is recorded the same way before its MKD
    // ("<random>.lock-record": the server, the account, the token its mark carries and
    // the name it locks) and the record goes once the lock is removed or known to be
    // another's. A record whose lock can be taken is of a holder that certainly ended (a
    // killed program): its token is an ended token from then on, and its lock is taken
    // back at once by the next sweep or store, not after its bound.
    static constexpr char kLockRecordSuffix[] = ".lock-record";
    static constexpr char kLockRecordHead[] = "lock record 1";
    std::vector<std::string> sweptTokens;  // tokens of this account's records whose holder ended

    std::string LockRecordText(const Segments& name, const std::string& token) const
    {
        return std::string(kLockRecordHead) + "\nserver " + m_baseUrl + "\nuser " + m_user + "\ntoken " + token +
               "\nname " + AbsolutePath(name) + "\n";
    }

    // A record of `text` in the records folder, locked; -1 with the failure said.
    int WriteRecord(const std::string& text, const char* suffix, const char* what, std::string& path)
    {
        static thread_local std::mt19937_64 random{std::random_device{}()};
        int fd = -1;
        // A name drawn again (a forked process draws what its parent would) is drawn anew.
        for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
            path = partRecords + "/" + Hex(random(), 16) + Hex(random(), 16) + suffix;
            fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0) {
            Fail("cannot record " + std::string(what) + " of the store in " + path + ": " + ErrnoText(errno));
            return -1;
        }
        // A sweep may hold the lock for a moment while it finds the record empty (it
        // then removes it): the store waits for it, and finds out below.
        int error = 0;
        struct stat st{};
        if (::flock(fd, LOCK_EX) != 0 || !platform::WriteAll(fd, text.data(), text.size(), &error) ||
            ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            const int why = error != 0 ? error : errno;
            ::close(fd);
            ::unlink(path.c_str());
            Fail("cannot record " + std::string(what) + " of the store in " + path + ": " +
                 (why != 0 ? ErrnoText(why) : std::string("removed while it was written")));
            return -1;
        }
        // Written through the page cache, which a killed program does not lose; a record
        // lost to a power cut leaves a part file unswept, never a wrong one swept.
        return fd;
    }

    // Ends a store's record: removed when its part file is gone, otherwise left (unlocked)
    // for the next sweep.
    static void EndRecord(int fd, const std::string& path, bool partGone)
    {
        if (fd < 0)
            return;
        if (partGone && ::unlink(path.c_str()) != 0 && errno != ENOENT)
            platform::LogWriteln(TRUE, L"file server store: cannot remove %hs: %hs", path.c_str(),
                                 ErrnoText(errno).c_str());
        ::close(fd);
    }

    // Removes a part file of the store's own: true once it is known gone (deleted, or
    // not there); `refused` when the server refused by permission, so that it stays
    // for good.
    bool RemovePart(const Segments& part, bool& refused)
    {
        const std::wstring error = lastError;
        bool gone = Command({{"DELE", AbsolutePath(part)}});
        refused = !gone && m_connected && Refusal(ReplyTo("DELE " + AbsolutePath(part)));
        if (!gone && !refused && m_connected)
            gone = Lookup(part) == Presence::Absent;
        lastError = error;
        return gone;
    }

    // The part files of records of this server and account whose store ended, removed.
    int SweepPartRecords()
    {
        if (partRecords.empty() || !RequireConnection())
            return 0;
        SweepLockRecords();
        if (!m_connected)
            return 0;
        int removed = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(partRecords, ec)) {
            const std::string path = entry.path().string();
            if (!path.ends_with(kRecordSuffix))
                continue;
            std::string text;
            const int fd = OpenEndedRecord(path, text);
            if (fd < 0)
                continue;
            const std::optional<Segments> part = RecordedPart(text);
            if (!part) {
                platform::LogWriteln(TRUE, L"file server store: the record %hs cannot be read; it is left as it is",
                                     path.c_str());
                ::close(fd);
                continue;
            }
            if (text != RecordText(*part)) {
                ::close(fd);  // of another server or account
                continue;
            }
            bool refused = false;
            if (RemovePart(*part, refused)) {
                ++removed;
                EndRecord(fd, path, true);
            } else if (refused) {
                platform::LogWriteln(TRUE, L"file server store: the part file %hs stays on the server: this account "
                                     L"may not remove it", AbsolutePath(*part).c_str());
                EndRecord(fd, path, true);
            } else {
                platform::LogWriteln(TRUE, L"file server store: the part file %hs could not be removed now: %ls",
                                     AbsolutePath(*part).c_str(), lastError.c_str());
                EndRecord(fd, path, false);
                if (!m_connected)
                    break;
            }
        }
        return removed;
    }

    // A record whose store ended (its lock taken here, -1 otherwise) and its text; an
    // empty record (a store killed before it wrote a word, which sent nothing) is removed.
    static int OpenEndedRecord(const std::string& path, std::string& text)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT)
                platform::LogWriteln(TRUE, L"file server store: cannot open %hs: %hs", path.c_str(),
                                     ErrnoText(errno).c_str());
            return -1;
        }
        // A lock that cannot be taken is a store that still runs.
        struct stat held{}, named{};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 ||
            held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
            ::close(fd);
            return -1;
        }
        if (held.st_size == 0) {
            ::unlink(path.c_str());
            ::close(fd);
            return -1;
        }
        text.assign(static_cast<std::size_t>(std::min<off_t>(held.st_size, 8192)), '\0');
        const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
        text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return fd;
    }

    // The locks that holders of this account on this computer left when they ended:
    // their tokens count as ended from now on, and each such lock still marked with its
    // token is removed; a record goes once its lock is gone or another's.
    void SweepLockRecords()
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(partRecords, ec)) {
            const std::string path = entry.path().string();
            if (!path.ends_with(kLockRecordSuffix))
                continue;
            std::string text;
            const int fd = OpenEndedRecord(path, text);
            if (fd < 0)
                continue;
            const std::size_t tokenAt = text.find("\ntoken ");
            const std::size_t nameAt = text.find("\nname /");
            std::optional<Segments> name;
            std::string token;
            if (text.rfind(std::string(kLockRecordHead) + "\n", 0) == 0 && tokenAt != std::string::npos &&
                nameAt != std::string::npos && text.back() == '\n') {
                token = text.substr(tokenAt + 7, 16);
                name = Resolve(platform::FromUtf8(text.substr(nameAt + 6, text.size() - 1 - nameAt - 6)));
            }
            if (!name || name->empty() || text != LockRecordText(*name, token)) {
                ::close(fd);  // of another server or account, or not a record this kit writes
                continue;
            }
            if (std::find(sweptTokens.begin(), sweptTokens.end(), token) == sweptTokens.end())
                sweptTokens.push_back(token);
            const FtpStore cleared = ClearEndedLock(*name);
            if (cleared == FtpStore::Failed)
                platform::LogWriteln(TRUE, L"file server store: the lock of %hs left by an ended store could not be "
                                     L"removed now: %ls", AbsolutePath(*name).c_str(), lastError.c_str());
            EndRecord(fd, path, cleared != FtpStore::Failed);
            if (!m_connected)
                break;
        }
    }

    // The part file a record names; nothing when the record is not one a store writes
    // whole, or names anything but a file of the part form.
    static std::optional<Segments> RecordedPart(const std::string& text)
    {
        const std::string marker = "\npart /";
        const auto at = text.find(marker);
        if (text.rfind(std::string(kRecordHead) + "\n", 0) != 0 || at == std::string::npos || text.back() != '\n')
            return std::nullopt;
        const std::string path = text.substr(at + marker.size(), text.size() - 1 - at - marker.size());
        Segments part;
        std::size_t start = 0;
        while (start <= path.size()) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            part.push_back(path.substr(start, end - start));
            start = end + 1;
        }
        for (const std::string& segment : part)
            if (segment.empty() || segment == "." || segment == ".." || HasControlCharacter(segment))
                return std::nullopt;
        if (!IsEntryOf(kPartPrefix, part.back()))
            return std::nullopt;
        return part;
    }

    // Sends a local file under a temporary name in the target's folder and gives it
    // the target's name once the server holds it whole: when `seen` is null only if
    // the name is free, otherwise only if the file there is still the one `seen` names.
    FtpStore Store(const std::string& local, const Segments& remote, const FtpStamp* seen,
                   const FtpProgress& progress)
    {
        notes.clear();
        if (!RequireConnection())
            return FtpStore::Failed;
        if (local.empty())
            return Failed("no local file named");
        FileHandle file(::open(local.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat st{};
        if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0)
            return Failed("cannot open " + local + ": " + ErrnoText(errno));
        if (!S_ISREG(st.st_mode))
            return Failed("not a file: " + local);
        // Asked first too, so a taken name costs no transfer.
        if (const FtpStore free = NameFree(remote, seen); free != FtpStore::Stored)
            return free;
        Segments temp(remote.begin(), remote.end() - 1);
        temp.push_back(TemporaryName());
        std::string recordPath;
        const int record = partRecords.empty() ? -1 : RecordPart(temp, recordPath);
        if (!partRecords.empty() && record < 0)
            return FtpStore::Failed;
        bool ok = Send(file.Get(), local, st.st_size, temp, remote, progress);
        FtpStore result = ok ? FtpStore::Stored : FtpStore::Failed;
        bool renamed = false;
        if (ok) {
            NameLock lock(*this);
            if (!TakeOrNote(lock, remote))
                result = FtpStore::Failed;
            if (result == FtpStore::Stored)
                result = NameFree(remote, seen);
            if (result == FtpStore::Stored && lock.Held() && !lock.StillHeld())
                result = FtpStore::Failed;
            if (result == FtpStore::Stored) {
                renamed = Command({{"RNFR", AbsolutePath(temp)}, {"RNTO", AbsolutePath(remote)}});
                if (!renamed && m_connected &&
                    (Refusal(ReplyTo("RNFR " + AbsolutePath(temp))) || Refusal(ReplyTo("RNTO " + AbsolutePath(remote))))) {
                    // An account that may not rename stores under the name itself.
                    Note("the file could not be given its name by a rename (" + ToUtf8(lastError) +
                         "): it was stored under " + AbsolutePath(remote) + " directly, so a store cut short there "
                         "leaves a cut file under the name");
                    result = StoreDirectly(file.Get(), local, st.st_size, remote, seen, progress);
                } else if (!renamed) {
                    result = FtpStore::Failed;
                } else {
                    result = ConfirmHolds(remote, file.Get(), local, st.st_size);
                }
            }
        }
        bool refused = false;
        const bool gone = renamed || RemovePart(temp, refused);
        if (refused)
            Note("the part file " + AbsolutePath(temp) + " stays on the server: this account may not remove it");
        // A part file nothing can remove is on record no longer; one that could not be
        // removed now is, for the next sweep.
        EndRecord(record, recordPath, gone || refused);
        return result;
    }

    // Takes the name's lock; an account that may not make folders goes on without it,
    // and the note says so.
    bool TakeOrNote(NameLock& lock, const Segments& name)
    {
        // A lock this account could not remove again would keep every later store of
        // the name waiting: asked first by removing a name that is surely not there,
        // which such a server refuses by permission before it looks.
        Segments probe(name.begin(), name.end() - 1);
        probe.push_back(TemporaryName());
        // RMD too: the lock is a folder, and some servers take the two rights apart.
        const std::optional<int> removed = Ask("DELE", probe);
        if (!removed)
            return false;
        bool mayNotRemove = Refusal(ReplyTo("DELE " + AbsolutePath(probe)));
        if (!mayNotRemove) {
            if (!Ask("RMD", probe))
                return false;
            mayNotRemove = Refusal(ReplyTo("RMD " + AbsolutePath(probe)));
        }
        if (mayNotRemove) {
            Note("no lock was taken for " + AbsolutePath(name) + ": this account may not remove what it makes on "
                 "the server, so its lock would stay; the name was looked up free right before the rename instead");
            return true;
        }
        if (lock.Take(name))
            return true;
        if (!lock.RefusedByPermission())
            return false;
        Note("no lock could be taken for " + AbsolutePath(name) + " (" + ToUtf8(lastError) +
             "): the name was looked up free right before the rename, with no guard against another store of it "
             "at that moment");
        return true;
    }

    // Sends the file under `temp` and confirms that the server holds every byte of it.
    bool Send(int fd, const std::string& local, std::int64_t size, const Segments& temp, const Segments& remote,
              const FtpProgress& progress)
    {
        if (::lseek(fd, 0, SEEK_SET) != 0)
            return Fail("cannot read " + local + ": " + ErrnoText(errno));
        FileSource source{fd, 0};
        Prepare(FileUrl(temp));
        m_lib->easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
        m_lib->easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
        m_lib->easy_setopt(m_curl, CURLOPT_READFUNCTION, &Impl::ReadFile);
        m_lib->easy_setopt(m_curl, CURLOPT_READDATA, &source);
        SetProgress(progress);
        if (!Perform("STOR")) {
            if (source.error)
                return Fail("cannot read " + local + ": " + ErrnoText(source.error));
            const std::string reply = ReplyTo("STOR " + AbsolutePath(temp));
            if (reply.rfind("452", 0) == 0 || reply.rfind("552", 0) == 0)
                return Fail("the server has no room for " + AbsolutePath(remote) +
                            ": its disk or the account's space is full (" + reply + ")");
            // A server that broke the transfer off while it answered: how far it took the file says why.
            const std::wstring error = lastError;
            const std::optional<std::int64_t> kept = m_connected ? RemoteSize(temp) : std::nullopt;
            lastError = error;
            if (kept && *kept < size)
                return Fail("the server stopped taking " + AbsolutePath(remote) + " after " + std::to_string(*kept) +
                            " of " + std::to_string(size) + " bytes; its disk or the account's space may be full (" +
                            ToUtf8(error) + ")");
            return false;
        }
        // A server that confirms less than it keeps is caught here, before the name is
        // taken; one that names no size at all gives no name either.
        const std::optional<std::int64_t> stored = StoredSize(temp);
        if (!stored) {
            if (m_connected && Lookup(temp) == Presence::Absent)
                return Fail("the server kept nothing of " + AbsolutePath(remote) + " though it said it was stored");
            return Fail("the server does not say how much of " + AbsolutePath(remote) +
                        " it holds, so the file was not given its name (" + ToUtf8(lastError) + ")");
        }
        if (*stored != size)
            return Fail("the server kept only " + std::to_string(*stored) + " of " + std::to_string(size) +
                        " bytes of " + AbsolutePath(remote) + "; its disk or the account's space may be full");
        return true;
    }

    // Stores the file under its name itself, for an account that may not rename: the
    // name is looked up free (or still holding `seen`) right before, and the size
    // checked after.
    FtpStore StoreDirectly(int fd, const std::string& local, std::int64_t size, const Segments& remote,
                           const FtpStamp* seen, const FtpProgress& progress)
    {
        if (const FtpStore free = NameFree(remote, seen); free != FtpStore::Stored)
            return free;
        if (!Send(fd, local, size, remote, remote, progress))
            return FtpStore::Failed;
        return ConfirmHolds(remote, fd, local, size);
    }

    // Whether the name holds this store's file, as exactly as the server lets a client
    // tell: the bytes read back for a file up to kReadBackBytes, the size beyond. A
    // name that holds another file is NameTaken; one the server cannot tell about is
    // Stored with a note that says so.
    FtpStore ConfirmHolds(const Segments& remote, int fd, const std::string& local, std::int64_t size)
    {
        const std::optional<std::int64_t> there = StoredSize(remote);
        if (!there)
            return Failed("the server does not say what " + AbsolutePath(remote) + " holds after the store: it "
                          "could not be confirmed");
        if (*there != size)
            return Failed("the name " + AbsolutePath(remote) + " was taken while it was stored", FtpStore::NameTaken);
        if (size > kReadBackBytes) {
            Note("the store of " + AbsolutePath(remote) + " could not be confirmed beyond its size: the server "
                 "offers no way to tell a file from another of the same size");
            return FtpStore::Stored;
        }
        const std::optional<std::string> mine = LocalDigest(fd);
        if (!mine)
            return Failed("cannot read " + local + ": " + ErrnoText(errno));
        const std::optional<std::string> theirs = RemoteDigest(remote, size);
        if (!theirs && m_connected && ReadRefused(remote)) {
            Note("the store of " + AbsolutePath(remote) + " was confirmed by its size alone: this account may not "
                 "read files back (RETR answered " + ReplyTo("RETR " + AbsolutePath(remote)) + ")");
            return FtpStore::Stored;
        }
        if (!theirs)
            return Failed("the file under " + AbsolutePath(remote) + " could not be read back, so the store could "
                          "not be confirmed (" + ToUtf8(lastError) + ")");
        if (*theirs != *mine)
            return Failed("the name " + AbsolutePath(remote) + " was taken while it was stored", FtpStore::NameTaken);
        return FtpStore::Stored;
    }

    // Whether the last RETR of `file` was refused outright (an account without the right
    // to read, a server without the command), not cut short.
    bool ReadRefused(const Segments& file) const { return Refusal(ReplyTo("RETR " + AbsolutePath(file))); }

    // The SHA-256 of a local file's bytes, read from its start.
    static std::optional<std::string> LocalDigest(int fd)
    {
        Digest digest;
        if (::lseek(fd, 0, SEEK_SET) != 0)
            return std::nullopt;
        char block[65536];
        for (;;) {
            const ssize_t n = ::read(fd, block, sizeof block);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return std::nullopt;
            if (n == 0)
                break;
            digest.Add(std::string_view(block, static_cast<std::size_t>(n)));
        }
        return digest.Hex();
    }

    // The SHA-256 of a remote file of at most kReadBackBytes, read back.
    std::optional<std::string> RemoteDigest(const Segments& file, std::int64_t size)
    {
        if (size > kReadBackBytes)
            return std::nullopt;
        const std::optional<std::string> bytes = ReadSmallFile(file);
        if (!bytes)
            return std::nullopt;
        Digest digest;
        digest.Add(*bytes);
        return digest.Hex();
    }

    // Stored when the name may be taken now, NameTaken when it may not, Failed when
    // the server does not tell.
    FtpStore NameFree(const Segments& remote, const FtpStamp* seen)
    {
        if (!seen) {
            switch (Lookup(remote)) {
            case Presence::Absent: return FtpStore::Stored;
            case Presence::Present: return Failed("the name is taken: " + AbsolutePath(remote), FtpStore::NameTaken);
            case Presence::Unknown: return FtpStore::Failed;
            }
        }
        std::optional<FtpStamp> now = Stamp(remote);
        if (!now && m_connected && ReadRefused(remote)) {
            // An account that may not read: the file is known by its size and time.
            now = Stamp(remote, false);
            if (now) {
                Note("the file under " + AbsolutePath(remote) + " was known as the one fetched by its size and time "
                     "alone: this account may not read files back");
                now->digest = seen->digest;
            }
        }
        if (!now) {
            if (Lookup(remote) == Presence::Absent)
                return Failed("the file is gone: " + AbsolutePath(remote), FtpStore::NameTaken);
            return FtpStore::Failed;
        }
        if (now->size != seen->size || now->modified != seen->modified ||
            (!seen->digest.empty() && now->digest != seen->digest))
            return Failed("the file has changed on the server: " + AbsolutePath(remote), FtpStore::NameTaken);
        return FtpStore::Stored;
    }

    // Gives a file or folder a new name that is free.
    FtpStore Rename(const Segments& source, const Segments& target)
    {
        notes.clear();
        NameLock lock(*this);
        if (!TakeOrNote(lock, target))
            return FtpStore::Failed;
        if (const FtpStore free = NameFree(target, nullptr); free != FtpStore::Stored)
            return free;
        if (lock.Held() && !lock.StillHeld())
            return FtpStore::Failed;
        return Command({{"RNFR", AbsolutePath(source)}, {"RNTO", AbsolutePath(target)}}) ? FtpStore::Stored
                                                                                         : FtpStore::Failed;
    }

    std::optional<std::int64_t> StoredSize(const Segments& file)
    {
        if (const std::optional<std::int64_t> size = RemoteSize(file))
            return size;
        if (!m_connected)
            return std::nullopt;
        return ListedSize(file);
    }

    FtpStore Failed(const std::string& text, FtpStore result = FtpStore::Failed)
    {
        Fail(text);
        return result;
    }

    // The size SIZE reports, asked the way libcurl asks before a download.
    std::optional<std::int64_t> RemoteSize(const Segments& remote)
    {
        if (!RequireConnection())
            return std::nullopt;
        Prepare(FileUrl(remote));
        m_lib->easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
        if (!Perform("SIZE"))
            return std::nullopt;
        curl_off_t size = -1;
        const std::string reply = ReplyTo("SIZE " + AbsolutePath(remote));
        if (reply.rfind("213", 0) != 0 ||
            m_lib->easy_getinfo(m_curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) != CURLE_OK || size < 0) {
            Fail("SIZE: " + (reply.empty() ? std::string("no size") : reply));
            return std::nullopt;
        }
        return static_cast<std::int64_t>(size);
    }

    bool GetFileFrom(const Segments& remote, const std::string& local, std::int64_t offset,
                     const FtpProgress& progress)
    {
        if (!RequireConnection())
            return false;
        if (local.empty() || offset < 0)
            return Fail("no local file named");
        FileHandle file(::open(local.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
        struct stat st{};
        if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0)
            return Fail("cannot open " + local + ": " + ErrnoText(errno));
        if (!S_ISREG(st.st_mode))
            return Fail("not a file: " + local);
        if (st.st_size != offset)
            return Fail("the local file does not hold " + std::to_string(offset) + " bytes: " + local);
        FileSink sink{file.Get(), 0};
        Prepare(FileUrl(remote));
        m_lib->easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &Impl::WriteFile);
        m_lib->easy_setopt(m_curl, CURLOPT_WRITEDATA, &sink);
        m_lib->easy_setopt(m_curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
        SetProgress(progress);
        bool ok = Perform("RETR");
        if (!ok && sink.error)
            Fail("cannot write " + local + ": " + ErrnoText(sink.error));
        // What arrived stays, also after a failure: it is where the next call goes on.
        const bool flushed = ::fsync(file.Get()) == 0;
        if (file.Close() != 0 || !flushed)
            ok = ok && Fail("cannot write " + local + ": " + ErrnoText(errno));
        return ok;
    }

    bool Fail(const std::string& text)
    {
        lastError = platform::FromUtf8(text);
        return false;
    }

private:
    bool RequireConnection() { return m_connected && m_curl ? true : Fail("not connected"); }

    bool SetBaseUrl(const std::string& host, int port)
    {
        if (host.empty() || HasControlCharacter(host))
            return false;
        CURLU* url = m_lib->url();
        if (!url)
            return false;
        const bool literal6 = host.find(':') != std::string::npos && host.front() != '[';
        const std::string hostPart = literal6 ? "[" + host + "]" : host;
        char* text = nullptr;
        const bool ok = m_lib->url_set(url, CURLUPART_SCHEME, "ftp", 0) == CURLUE_OK &&
                        m_lib->url_set(url, CURLUPART_HOST, hostPart.c_str(), 0) == CURLUE_OK &&
                        m_lib->url_set(url, CURLUPART_PORT, std::to_string(port).c_str(), 0) == CURLUE_OK &&
                        m_lib->url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK;
        if (ok) {
            m_baseUrl = text;
            if (m_baseUrl.empty() || m_baseUrl.back() != '/')
                m_baseUrl += '/';
        }
        m_lib->free(text);
        m_lib->url_cleanup(url);
        return ok;
    }

    // "%2F" makes the path absolute: the client never changes folder on the
    // server, it names every file and folder from the root.
    std::string EscapedPath(const Segments& segments) const
    {
        std::string path = "%2F";
        for (std::size_t i = 0; i < segments.size(); ++i) {
            char* escaped = m_lib->easy_escape(m_curl, segments[i].data(), static_cast<int>(segments[i].size()));
            path += (i ? "/" : "") + std::string(escaped ? escaped : "");
            m_lib->free(escaped);
        }
        return path;
    }
    std::string FileUrl(const Segments& file) const { return m_baseUrl + EscapedPath(file); }
    std::string FolderUrl(const Segments& folder) const { return m_baseUrl + EscapedPath(folder) + "/"; }

    // Every call starts from the same settings; the connection stays. A lock held
    // while the call runs is renewed first when it is due.
    void Prepare(const std::string& url)
    {
        if (m_lock)
            m_lock->RenewIfDue();
        m_lib->easy_reset(m_curl);
        m_lib->easy_setopt(m_curl, CURLOPT_URL, url.c_str());
        m_lib->easy_setopt(m_curl, CURLOPT_USERNAME, m_user.c_str());
        m_lib->easy_setopt(m_curl, CURLOPT_PASSWORD, m_password.c_str());
        m_lib->easy_setopt(m_curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
        m_lib->easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        m_lib->easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout.count()));
        m_lib->easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, CeilSeconds(replyTimeout));
        m_lib->easy_setopt(m_curl, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(replyTimeout.count()));
        m_lib->easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        m_lib->easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, CeilSeconds(stallTimeout));
        m_lib->easy_setopt(m_curl, CURLOPT_FTPPORT, passive ? nullptr : "-");
        m_lib->easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_errorBuffer);
        // The dialogue is kept to match replies to commands; it is never written out.
        m_lib->easy_setopt(m_curl, CURLOPT_VERBOSE, 1L);
        m_lib->easy_setopt(m_curl, CURLOPT_DEBUGFUNCTION, &Impl::OnDialogue);
        m_lib->easy_setopt(m_curl, CURLOPT_DEBUGDATA, this);
        m_lib->easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &Impl::Discard);
        m_progress = nullptr;
    }

    void SetProgress(const FtpProgress& progress) { m_progress = progress ? &progress : nullptr; }

    bool Perform(const char* what)
    {
        m_errorBuffer[0] = '\0';
        m_dialogue.clear();
        if (m_progress || cancelCheck) {
            m_lib->easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
            m_lib->easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
            m_lib->easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
        }
        const CURLcode rc = RunTransfer();
        if (rc == CURLE_OK)
            return true;
        std::string text = m_errorBuffer[0] ? m_errorBuffer : m_lib->easy_strerror(rc);
        if (const std::string reply = LastReply(); !reply.empty())
            text += " (" + reply + ")";
        Fail(std::string(what) + ": " + text);
        // The connection could not be opened again, or the server refused the account.
        if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_LOGIN_DENIED)
            m_connected = false;
        return false;
    }

    // Runs the prepared request to its end on the client's own multi handle, which
    // keeps the logged-on connection between calls. Waits are short steps: on a reused
    // FTP connection libcurl sometimes arms no timer after the passive-mode reply, and a
    // longer wait would then idle for its whole length before the data connection opens.
    CURLcode RunTransfer()
    {
        constexpr int kPollStepMs = 5;
        if (m_lib->multi_add_handle(m_multi, m_curl) != CURLM_OK)
            return CURLE_FAILED_INIT;
        CURLcode result = CURLE_OK;
        int running = 1;
        while (running) {
            if (m_lib->multi_perform(m_multi, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            if (running && m_lib->multi_poll(m_multi, nullptr, 0, kPollStepMs, nullptr) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
        }
        int queued = 0;
        while (CURLMsg* message = m_lib->multi_info_read(m_multi, &queued))
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_curl)
                result = message->data.result;
        // The control connection that stays for the next call, while the request still
        // belongs to the multi handle (the only time libcurl can name it).
        curl_socket_t sock = CURL_SOCKET_BAD;
        if (m_lib->easy_getinfo(m_curl, CURLINFO_ACTIVESOCKET, &sock) != CURLE_OK)
            sock = CURL_SOCKET_BAD;
        m_controlSocket = sock;
        m_lib->multi_remove_handle(m_multi, m_curl);
        return result;
    }

    std::string ReplyTo(const std::string& command) const
    {
        for (auto it = m_dialogue.rbegin(); it != m_dialogue.rend(); ++it)
            if (it->first == command)
                return it->second;
        return {};
    }
    std::string LastReply() const { return m_dialogue.empty() ? std::string() : m_dialogue.back().second; }

    static int OnDialogue(CURL*, curl_infotype type, char* data, size_t size, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        std::string_view text(data, size);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        if (type == CURLINFO_HEADER_OUT) {
            // Only the command word of a log-on line is kept.
            const bool secret = text.size() >= 4 && (text.substr(0, 4) == "PASS" || text.substr(0, 4) == "USER");
            impl->m_dialogue.emplace_back(secret ? std::string(text.substr(0, 4)) : std::string(text), std::string());
        } else if (type == CURLINFO_HEADER_IN && text.size() >= 4 && text[3] == ' ') {
            // The last line of a reply ("250 ..."); it answers the latest command.
            if (impl->m_dialogue.empty() || !impl->m_dialogue.back().second.empty())
                impl->m_dialogue.emplace_back(std::string(), std::string());
            impl->m_dialogue.back().second = std::string(text);
        }
        return 0;
    }

    static int OnProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
    {
        auto* impl = static_cast<Impl*>(self);
        if (impl->cancelCheck && impl->cancelCheck())
            return 1;
        if (!impl->m_progress)
            return 0;
        const bool upload = ulTotal > 0 || ulNow > 0;
        return (*impl->m_progress)(upload ? ulNow : dlNow, upload ? ulTotal : dlTotal) ? 0 : 1;
    }

    static size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

    static size_t WriteText(char* data, size_t size, size_t count, void* sinkPtr)
    {
        auto* sink = static_cast<TextSink*>(sinkPtr);
        const size_t bytes = size * count;
        if (sink->text.size() + bytes > kMaxListingBytes) {
            sink->tooLong = true;
            return 0;
        }
        sink->text.append(data, bytes);
        return bytes;
    }

    static size_t WriteFile(char* data, size_t size, size_t count, void* sinkPtr)
    {
        auto* sink = static_cast<FileSink*>(sinkPtr);
        const size_t bytes = size * count;
        return platform::WriteAll(sink->fd, data, bytes, &sink->error) ? bytes : 0;
    }

    static size_t ReadText(char* data, size_t size, size_t count, void* sourcePtr)
    {
        auto* source = static_cast<TextSource*>(sourcePtr);
        const size_t bytes = std::min(size * count, source->text.size() - source->done);
        std::memcpy(data, source->text.data() + source->done, bytes);
        source->done += bytes;
        return bytes;
    }

    static size_t ReadFile(char* data, size_t size, size_t count, void* sourcePtr)
    {
        auto* source = static_cast<FileSource*>(sourcePtr);
        for (;;) {
            const ssize_t n = ::read(source->fd, data, size * count);
            if (n >= 0)
                return static_cast<size_t>(n);
            if (errno != EINTR) {
                source->error = errno;
                return CURL_READFUNC_ABORT;
            }
        }
    }

    // A new file beside `target` with a name no one else uses, of one length whatever
    // the target's name, so that a target of 255 bytes downloads as any other.
    static int CreateTemporaryBeside(const std::string& target, std::string& temp)
    {
        const std::size_t slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        for (int attempt = 0; attempt < 16; ++attempt) {
            temp = folder + TemporaryName();
            const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0 || errno != EEXIST)
                return fd;
        }
        return -1;
    }

    const CurlLibrary* m_lib = nullptr;  // loaded by the first Connect
    CURL* m_curl = nullptr;
    CURLM* m_multi = nullptr;
    curl_socket_t m_controlSocket = CURL_SOCKET_BAD;  // the live control connection, as of the last call
    const FtpProgress* m_progress = nullptr;  // the running call's, while it runs
    bool m_connected = false;
    std::string m_baseUrl;
    std::string m_user;
    std::string m_password;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    std::vector<std::pair<std::string, std::string>> m_dialogue;  // command sent, final reply line
};

FtpClient::FtpClient() : m_impl(std::make_unique<Impl>()) {}
FtpClient::~FtpClient() = default;

void FtpClient::SetPassive(bool passive) { m_impl->passive = passive; }
bool FtpClient::Passive() const { return m_impl->passive; }

void FtpClient::SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds reply,
                            std::chrono::milliseconds stalled)
{
    m_impl->connectTimeout = connect;
    m_impl->replyTimeout = reply;
    m_impl->stallTimeout = stalled;
}

bool FtpClient::Connect(std::wstring_view host, int port, std::wstring_view user, std::wstring_view password)
{
    return m_impl->Connect(host, port, user, password);
}

void FtpClient::Disconnect() { m_impl->Close(); }
bool FtpClient::IsConnected() { return m_impl->IsConnected(); }

std::wstring FtpClient::RemoteDir() const { return platform::FromUtf8(AbsolutePath(m_impl->cwd)); }

bool FtpClient::ChangeRemoteDir(std::wstring_view path)
{
    const auto target = m_impl->Resolve(path);
    if (!target || !m_impl->Command({{"CWD", AbsolutePath(*target)}}))
        return false;
    m_impl->cwd = *target;
    return true;
}

bool FtpClient::CreateRemoteDir(std::wstring_view path)
{
    const auto target = m_impl->Resolve(path);
    if (!target)
        return false;
    if (target->empty())
        return m_impl->Fail("the root folder exists already");
    return m_impl->Command({{"MKD", AbsolutePath(*target)}});
}

bool FtpClient::RemoveRemoteDir(std::wstring_view path)
{
    const auto target = m_impl->Resolve(path);
    if (!target)
        return false;
    if (target->empty())
        return m_impl->Fail("the root folder cannot be removed");
    return m_impl->Command({{"RMD", AbsolutePath(*target)}});
}

bool FtpClient::DeleteTree(std::wstring_view path)
{
    const auto target = m_impl->Resolve(path);
    return target && m_impl->DeleteTree(*target, 0);
}

std::optional<std::vector<FtpEntry>> FtpClient::List(std::wstring_view path)
{
    const auto target = m_impl->Resolve(path);
    if (!target)
        return std::nullopt;
    auto entries = m_impl->List(*target);
    // A file on its way to its name is no file of the folder yet.
    if (entries)
        std::erase_if(*entries, [](const FtpEntry& entry) { return IsStoreEntry(entry.name); });
    return entries;
}

std::optional<bool> FtpClient::EntryThere(std::wstring_view path)
{
    const auto target = m_impl->Resolve(path);
    if (!target || target->empty())
        return std::nullopt;
    const Segments parent(target->begin(), target->end() - 1);
    const auto entries = m_impl->List(parent);
    if (!entries)
        return std::nullopt;
    const std::wstring name = platform::FromUtf8(target->back());
    return std::any_of(entries->begin(), entries->end(), [&](const FtpEntry& entry) { return entry.name == name; });
}

bool FtpClient::GetFile(std::wstring_view remotePath, const std::wstring& localPath, const FtpProgress& progress)
{
    const auto remote = m_impl->Resolve(remotePath);
    if (!remote)
        return false;
    if (!EndsInName(remotePath))
        return m_impl->Fail("not a file path");
    return m_impl->GetFile(*remote, platform::ToUtf8(localPath), progress);
}

FtpStore FtpClient::PutFile(const std::wstring& localPath, std::wstring_view remotePath, const FtpProgress& progress)
{
    const auto remote = m_impl->ResolveFile(remotePath);
    if (!remote)
        return FtpStore::Failed;
    if (remote->empty())
        return m_impl->Failed("not a file path");
    return m_impl->Store(platform::ToUtf8(localPath), *remote, nullptr, progress);
}

FtpStore FtpClient::ReplaceFile(const std::wstring& localPath, std::wstring_view remotePath, const FtpStamp& seen,
                                const FtpProgress& progress)
{
    const auto remote = m_impl->ResolveFile(remotePath);
    if (!remote)
        return FtpStore::Failed;
    if (remote->empty())
        return m_impl->Failed("not a file path");
    return m_impl->Store(platform::ToUtf8(localPath), *remote, &seen, progress);
}

std::optional<FtpStamp> FtpClient::FileStamp(std::wstring_view path)
{
    const auto target = m_impl->ResolveFile(path);
    return target && !target->empty() ? m_impl->Stamp(*target) : std::nullopt;
}

std::optional<FtpStamp> FtpClient::FileStampOfCopy(std::wstring_view path, const std::wstring& localCopy)
{
    const auto target = m_impl->ResolveFile(path);
    std::optional<FtpStamp> stamp = target && !target->empty() ? m_impl->Stamp(*target, false) : std::nullopt;
    if (!stamp || stamp->size > kReadBackBytes || localCopy.empty())
        return stamp;
    const int fd = ::open(platform::ToUtf8(localCopy).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st{};
    std::optional<std::string> digest;
    if (::fstat(fd, &st) == 0 && st.st_size == stamp->size)
        digest = Impl::LocalDigest(fd);
    ::close(fd);
    if (!digest)
        return std::nullopt;
    stamp->digest = *digest;
    return stamp;
}

bool FtpClient::DeleteRemoteFile(std::wstring_view path)
{
    const auto target = m_impl->Resolve(path);
    if (!target)
        return false;
    if (!EndsInName(path))
        return m_impl->Fail("not a file path");
    return m_impl->Command({{"DELE", AbsolutePath(*target)}});
}

FtpStore FtpClient::RenameRemoteFile(std::wstring_view from, std::wstring_view to)
{
    const auto source = m_impl->Resolve(from);
    const auto target = source ? m_impl->Resolve(to) : std::nullopt;
    if (!source || !target)
        return FtpStore::Failed;
    if (source->empty() || target->empty())
        return m_impl->Failed("the root folder cannot be renamed");
    return m_impl->Rename(*source, *target);
}

void FtpClient::SetPartRecords(std::string folder) { m_impl->partRecords = std::move(folder); }

int FtpClient::SweepPartRecords() { return m_impl->SweepPartRecords(); }

bool FtpClient::KeepRecordsInAccountFolder()
{
    const std::string folder =
        platform::ToUtf8(platform::SpecialFolderW(platform::Folder::LocalAppData)) + "/FileClient/parts";
    if (!platform::CreatePrivateFolder(folder)) {
        // The stores still keep their names whole; only what a cut one leaves stays.
        platform::LogWriteln(TRUE, L"file server store: the folder of records %hs is not this account's own or "
                             L"cannot be made: no part file or lock is recorded", folder.c_str());
        SetPartRecords({});
        return false;
    }
    SetPartRecords(folder);
    if (const int removed = SweepPartRecords(); removed > 0)
        platform::LogWriteln(TRUE, L"file server store: %d part file(s) of cut stores removed", removed);
    return true;
}

void FtpClient::SetLockTokens(std::string token, std::vector<std::string> ended)
{
    // A mark is read back by its first 16 hex digits: a token of another form would
    // make every lock of this client read as unmarked.
    if (token.size() != 16 || token.find_first_not_of("0123456789abcdef") != std::string::npos)
        token.clear();
    m_impl->lockToken = std::move(token);
    m_impl->endedTokens = std::move(ended);
}

FtpStore FtpClient::ClearEndedLock(std::wstring_view path)
{
    const auto target = m_impl->Resolve(path);
    if (!target)
        return FtpStore::Failed;
    if (target->empty())
        return m_impl->Failed("the root folder has no lock");
    return m_impl->ClearEndedLock(*target);
}

std::optional<std::int64_t> FtpClient::RemoteFileSize(std::wstring_view path)
{
    const auto target = m_impl->ResolveFile(path);
    return target ? m_impl->RemoteSize(*target) : std::nullopt;
}

bool FtpClient::GetFileFrom(std::wstring_view remotePath, const std::wstring& localPath, std::int64_t offset,
                            const FtpProgress& progress)
{
    const auto remote = m_impl->Resolve(remotePath);
    if (!remote)
        return false;
    if (!EndsInName(remotePath))
        return m_impl->Fail("not a file path");
    return m_impl->GetFileFrom(*remote, platform::ToUtf8(localPath), offset, progress);
}

std::optional<std::int64_t> FtpClient::StoredFileSize(std::wstring_view path)
{
    const auto target = m_impl->ResolveFile(path);
    if (!target)
        return std::nullopt;
    if (const std::optional<std::int64_t> size = m_impl->RemoteSize(*target))
        return size;
    // Servers without SIZE (or that refuse it for some files) still list their files.
    return m_impl->ListedSize(*target);
}

void FtpClient::SetCancelCheck(std::function<bool()> cancelled) { m_impl->cancelCheck = std::move(cancelled); }

const std::wstring& FtpClient::LastError() const { return m_impl->lastError; }
const std::vector<std::wstring>& FtpClient::StoreNotes() const { return m_impl->notes; }

bool IsFtpStoreEntryName(std::wstring_view name) { return IsStoreEntry(name); }
std::wstring NewFtpPartName() { return platform::FromUtf8(TemporaryName()); }
std::wstring FtpLockName(std::wstring_view name) { return platform::FromUtf8(LockName(platform::ToUtf8(name))); }

std::wstring FtpSetAsideName(std::wstring_view name)
{
    // Seeds of its own: never the lock's name of the same bytes.
    const std::string bytes = platform::ToUtf8(name);
    return platform::FromUtf8(EntryName(kPartPrefix, Hex(Fnv1a(bytes, 0x5e7a51de5e7a51deULL), 16) +
                                                         Hex(Fnv1a(bytes, 0xa51de5e7a51de5e7ULL), kEntryBodyDigits - 16)));
}

std::string NewFtpLockToken()
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return Hex(random(), 16);
}

}  // namespace kits
