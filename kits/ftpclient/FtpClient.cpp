#include "kits/ftpclient/FtpClient.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cctype>
#include <optional>

#include <openssl/evp.h>

#include "platform/FileOps.h"
#include "platform/ModuleLog.h"
#include "platform/RegularFile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "kits/ftpclient/CurlLibrary.h"
#include "kits/ftpclient/FtpCommands.h"
#include "kits/ftpclient/FtpStore.h"

namespace kits {
namespace {

using ftpdetail::AbsolutePath;
using ftpdetail::ErrnoText;
using ftpdetail::FileHandle;
using ftpdetail::HasControlCharacter;
using ftpdetail::kReadBackBytes;
using ftpdetail::PermissionRefusal;
using ftpdetail::ReadMdtm;
using ftpdetail::Segments;
using ftpdetail::ToUtf8;

constexpr std::size_t kMaxListingBytes = 64u << 20;  // a listing beyond this is refused
constexpr int kMaxTreeDepth = 64;

long CeilSeconds(std::chrono::milliseconds ms) { return static_cast<long>(std::max<long long>(1, (ms.count() + 999) / 1000)); }

// A file path ends in a name: not in '/', ".", ".." or nothing.
bool EndsInName(std::wstring_view path)
{
    const std::size_t slash = path.rfind(L'/');
    const std::wstring_view last = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
    return !last.empty() && last != L"." && last != L"..";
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
            text += ftpdetail::Hex(digest[i], 2);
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

}  // namespace

namespace ftpdetail {

std::optional<std::string> LocalDigest(int fd)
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

}  // namespace ftpdetail

// The client's commands over libcurl; how a file takes its name is the store's
// (FtpStore.cpp), which asks the server only through these commands.
class FtpClient::Impl final : public ftpdetail::FtpCommands {
public:
    Impl() = default;
    // The cancel check is the caller's and may already be gone (a lambda over the
    // caller's locals, a member of the object that owns the client): a release asks none,
    // and waits for QUIT's reply only a moment, so that it holds on no server for long.
    ~Impl() override
    {
        cancelCheck = nullptr;
        Close(kReleaseQuitWait);
    }

    bool passive = true;
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds stallTimeout{60000};
    Segments cwd;
    ftpdetail::FtpStoreProtocol store{*this};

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

    // How long a release waits for the reply to its QUIT.
    static constexpr std::chrono::milliseconds kReleaseQuitWait{2000};

    // `quitWait`: how long QUIT's reply is waited for at most (the reply time-out when
    // none is given).
    void Close(std::optional<std::chrono::milliseconds> quitWait = std::nullopt)
    {
        // The connection lives in the multi handle's cache, whose cleanup would send QUIT
        // and wait for the reply inside libcurl, up to the reply time-out, where no cancel
        // is heard: a server that stopped answering held a release for a minute. QUIT is
        // said here as a request of its own, which a cancel or a stop ends (and which is
        // not said at all once one is asked), and the control connection is shut before
        // the cleanup, which then finds it closed and waits on nothing.
        if (m_multi && m_curl && m_controlSocket != CURL_SOCKET_BAD) {
            if (!CancelAsked())
                SayQuit(quitWait ? std::min(*quitWait, replyTimeout) : replyTimeout);
            if (m_controlSocket != CURL_SOCKET_BAD)
                ::shutdown(m_controlSocket, SHUT_RDWR);
        }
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

    // QUIT on the kept connection, said on its socket here rather than as a request:
    // libcurl would open a new connection (and log on) to say it when the kept one has
    // gone. Its reply is waited on up to the reply time-out, in short steps that ask the
    // cancel; a closed connection is an answer too.
    void SayQuit(std::chrono::milliseconds wait)
    {
        const curl_socket_t sock = m_controlSocket;
        static constexpr char kQuit[] = "QUIT\r\n";
        if (::send(sock, kQuit, sizeof kQuit - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof kQuit - 1))
            return;
        constexpr int kStepMs = 50;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        std::string reply;
        while (std::chrono::steady_clock::now() < deadline && !CancelAsked()) {
            pollfd p{sock, POLLIN, 0};
            const int ready = ::poll(&p, 1, kStepMs);
            if (ready < 0 && errno != EINTR)
                return;
            if (ready <= 0)
                continue;
            char block[512];
            const ssize_t got = ::recv(sock, block, sizeof block, MSG_DONTWAIT);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (got <= 0)
                return;
            reply.append(block, static_cast<std::size_t>(got));
            // The last line of a reply: three digits and a space.
            std::size_t lineStart = 0;
            for (std::size_t end; (end = reply.find('\n', lineStart)) != std::string::npos; lineStart = end + 1) {
                const std::string_view line(reply.data() + lineStart, end - lineStart);
                if (line.size() >= 4 && line[3] == ' ' && std::isdigit(static_cast<unsigned char>(line[0])))
                    return;
            }
            reply.erase(0, lineStart);
            if (reply.size() > 4096)
                return;  // no line of a reply
        }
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
    std::optional<Segments> Resolve(std::wstring_view path) override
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
    bool Command(const std::vector<std::pair<std::string, std::string>>& commands) override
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
        WatchTransfer(ListingBound());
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

    // The entries of a listing text that `parse` reads, in listed order. `unread`
    // counts the lines that neither read nor name no entry (IsListingFrameLine).
    template <typename Parse>
    static std::vector<FtpEntry> Entries(std::string_view text, Parse parse, std::size_t* unread = nullptr)
    {
        std::vector<FtpEntry> entries;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            FtpEntry entry;
            const std::string_view line = text.substr(start, end - start);
            if (parse(line, entry))
                entries.push_back(std::move(entry));
            else if (unread && !ftpdetail::IsListingFrameLine(line))
                ++*unread;
            start = end + 1;
        }
        return entries;
    }

    std::optional<std::vector<FtpEntry>> List(const Segments& folder, std::size_t* unread = nullptr)
    {
        const std::optional<std::string> text = ListingText(folder, "LIST");
        if (!text)
            return std::nullopt;
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        return Entries(
            *text, [now](std::string_view line, FtpEntry& entry) { return ParseFtpListLine(line, now, entry); },
            unread);
    }

    // A folder's listing by `command` (LIST or MLSD), each line read in either form: the
    // Unix or DOS form, or lines of facts as MLSD sends and some servers send to LIST
    // too. Nothing when the listing did not complete.
    std::optional<std::vector<FtpEntry>> AnyFormListing(const Segments& folder, const char* command,
                                                        std::size_t* unread = nullptr)
    {
        const std::optional<std::string> text = ListingText(folder, command);
        if (!text)
            return std::nullopt;
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        return Entries(
            *text,
            [now](std::string_view line, FtpEntry& entry) {
                return ParseFtpListLine(line, now, entry) || ParseFtpFactsLine(line, entry);
            },
            unread);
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
        WatchTransfer();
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
    std::optional<int> Ask(const std::string& word, const Segments& path) override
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

    // Whether anything (a file, a folder, a link) holds the name, asked of the server
    // now, by one name before a whole folder: SIZE, MDTM or MLST naming it is a sign of
    // it. The name is absent only on the server's word: MLST refused for the name while
    // MLST of its folder (which surely is there) is answered, so that the refusal is not
    // one of the account's rights or of the command, whatever its words; or a listing
    // of its folder that completed, every line of which was read, without the name.
    // Anything else tells nothing: the name is Unknown, in words that say what each step
    // answered, and nothing may be stored or renamed over it.
    Presence Lookup(const Segments& file) override
    {
        const std::string path = AbsolutePath(file);
        std::vector<std::string> answers;
        // SIZE as a transfer asks it (in binary mode, which some servers require).
        if (RemoteSize(file))
            return Presence::Present;
        if (!m_connected)
            return Presence::Unknown;
        answers.push_back("SIZE answered " + ReplyTo("SIZE " + path));
        for (const char* word : {"MDTM", "MLST"}) {
            const std::optional<int> code = Ask(word, file);
            if (!code)
                return Presence::Unknown;
            if (*code / 100 == 2)
                return Presence::Present;
            answers.push_back(std::string(word) + " answered " + ReplyTo(std::string(word) + " " + path));
        }
        const Segments folder(file.begin(), file.end() - 1);
        if (ReplyTo("MLST " + path).rfind("550", 0) == 0) {
            const std::optional<int> control = Ask("MLST", folder);
            if (!control)
                return Presence::Unknown;
            if (*control / 100 == 2)
                return Presence::Absent;
            answers.push_back("MLST of its folder answered " + ReplyTo("MLST " + AbsolutePath(folder)));
        }
        const std::wstring name = platform::FromUtf8(file.back());
        for (const char* command : {"LIST", "MLSD"}) {
            std::size_t unread = 0;
            const std::optional<std::vector<FtpEntry>> entries = AnyFormListing(folder, command, &unread);
            if (!entries) {
                if (!m_connected)
                    return Presence::Unknown;
                answers.push_back(std::string(command) + ": " + ToUtf8(lastError));
                continue;
            }
            for (const FtpEntry& entry : *entries)
                if (entry.name == name)
                    return Presence::Present;
            if (unread == 0)
                return Presence::Absent;
            answers.push_back(std::string(command) + " sent " + std::to_string(unread) +
                              " line(s) that could not be read");
        }
        std::string told;
        for (const std::string& answer : answers)
            told += (told.empty() ? "" : "; ") + answer;
        Fail("cannot tell whether " + path + " is there, so nothing is stored or renamed under the name: the "
             "server did not say (" + told + ")");
        return Presence::Unknown;
    }

    // The size and time the server names for a file; nothing when it names no size.
    // With `readBytes`, a small file's digest too, read back from the server.
    std::optional<FtpStamp> Stamp(const Segments& file, bool readBytes = true) override
    {
        const std::optional<std::int64_t> size = StoredSize(file);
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

    // Why a file has no stamp, in words that say what the server told: that nothing is
    // under the name, that something is but it names no size for it, or that it did not
    // tell (a refusal is never read as "no such file").
    void SayWhyNoStamp(const Segments& file)
    {
        if (!m_connected)
            return;
        const std::string error = ToUtf8(lastError);
        switch (Lookup(file)) {
        case Presence::Absent: Fail("nothing is under " + AbsolutePath(file) + " on the server"); break;
        case Presence::Present:
            Fail("the server did not name the size and time of " + AbsolutePath(file) + ", though it is there (" +
                 error + ")");
            break;
        case Presence::Unknown: break;  // Lookup said why
        }
    }

    // A small file's bytes (a lock's mark); nothing when it cannot be read.
    std::optional<std::string> ReadSmallFile(const Segments& file) override
    {
        if (!RequireConnection())
            return std::nullopt;
        TextSink sink;
        Prepare(FileUrl(file));
        WatchTransfer();
        m_lib->easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &Impl::WriteText);
        m_lib->easy_setopt(m_curl, CURLOPT_WRITEDATA, &sink);
        // RETR alone: a server that refuses SIZE (550) still sends the file, and the
        // reply to RETR itself says whether the account may read.
        m_lib->easy_setopt(m_curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        if (!Perform("RETR"))
            return std::nullopt;
        return std::move(sink.text);
    }

    bool WriteSmallFile(const Segments& file, const std::string& bytes) override
    {
        if (!RequireConnection())
            return false;
        TextSource source{bytes, 0};
        Prepare(FileUrl(file));
        WatchTransfer();
        m_lib->easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
        m_lib->easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
        m_lib->easy_setopt(m_curl, CURLOPT_READFUNCTION, &Impl::ReadText);
        m_lib->easy_setopt(m_curl, CURLOPT_READDATA, &source);
        return Perform("STOR");
    }

    std::optional<std::vector<FtpEntry>> ListEntries(const Segments& folder, std::size_t* unread) override
    {
        if (!RequireConnection())
            return std::nullopt;
        std::size_t count = 0;
        std::optional<std::vector<FtpEntry>> entries = AnyFormListing(folder, "LIST", &count);
        if (!entries && m_connected)
            entries = AnyFormListing(folder, "MLSD", &count);
        if (unread)
            *unread = count;
        return entries;
    }

    bool RemoveTree(const Segments& folder) override
    {
        return RequireConnection() && !folder.empty() && DeleteTree(folder, 0) &&
               Command({{"RMD", AbsolutePath(folder)}});
    }

    // The SHA-256 of a remote file of at most kReadBackBytes, read back.
    std::optional<std::string> RemoteDigest(const Segments& file, std::int64_t size) override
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

    std::optional<std::int64_t> StoredSize(const Segments& file) override
    {
        if (const std::optional<std::int64_t> size = RemoteSize(file))
            return size;
        if (!m_connected)
            return std::nullopt;
        return ListedSize(file);
    }

    // The size SIZE reports, asked the way libcurl asks before a download.
    std::optional<std::int64_t> RemoteSize(const Segments& remote) override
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
        FileHandle file(::open(local.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, platform::FileModeIn(local, 0666)));
        struct stat st{};
        if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0)
            return Fail("cannot open " + local + ": " + ErrnoText(errno));
        if (!S_ISREG(st.st_mode))
            return Fail("not a file: " + local);
        if (st.st_size != offset)
            return Fail("the local file does not hold " + std::to_string(offset) + " bytes: " + local);
        FileSink sink{file.Get(), 0};
        Prepare(FileUrl(remote));
        WatchTransfer();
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

    // Sends `size` bytes from the local file's current place under `target`.
    bool Upload(int fd, std::int64_t size, const Segments& target, const FtpProgress& progress,
                int& readError) override
    {
        FileSource source{fd, 0};
        Prepare(FileUrl(target));
        WatchTransfer();
        m_lib->easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
        m_lib->easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
        m_lib->easy_setopt(m_curl, CURLOPT_READFUNCTION, &Impl::ReadFile);
        m_lib->easy_setopt(m_curl, CURLOPT_READDATA, &source);
        SetProgress(progress);
        const bool ok = Perform("STOR");
        readError = source.error;
        return ok;
    }

    std::string ServerUrl() const override { return m_baseUrl; }
    std::string Account() const override { return m_user; }

    bool RequireConnection() override { return m_connected && m_curl ? true : Fail("not connected"); }

private:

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
        if (heldLock)
            heldLock->RenewIfDue();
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
        // A connection keeps the function it was opened with, the cache's cleanup too.
        m_lib->easy_setopt(m_curl, CURLOPT_CLOSESOCKETFUNCTION, &Impl::OnCloseSocket);
        m_lib->easy_setopt(m_curl, CURLOPT_CLOSESOCKETDATA, this);
        m_progress = nullptr;
        m_silenceLimit.reset();
        m_wholeLimit.reset();
    }

    // How long a listing may take as a whole: its replies and a stalled moment, twice over. A listing is at most
    // kMaxListingBytes; one that trickles in (a few bytes a second, which no stall
    // time-out catches) ends here.
    std::chrono::milliseconds ListingBound() const { return 2 * replyTimeout + 2 * stallTimeout; }

    // A transfer's time-outs measure silence, not the whole: libcurl's reply time-out
    // would count from the transfer's start reply (150) through every byte, and cut an
    // upload still moving. The transfer ends once neither a byte nor a reply came for the
    // longer of the reply and the stall time-out (the watch in OnProgress), or, with
    // `whole`, once it has run that long.
    void WatchTransfer(std::optional<std::chrono::milliseconds> whole = std::nullopt)
    {
        m_silenceLimit = std::max(replyTimeout, stallTimeout);
        m_wholeLimit = whole;
        const std::chrono::milliseconds outer = whole ? *whole + *m_silenceLimit : std::chrono::hours(24);
        m_lib->easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, CeilSeconds(outer));
    }

    void SetProgress(const FtpProgress& progress) { m_progress = progress ? &progress : nullptr; }

    bool CancelAsked() const { return cancelCheck && cancelCheck(); }

    bool Perform(const char* what)
    {
        m_errorBuffer[0] = '\0';
        m_dialogue.clear();
        m_watchStop = WatchStop::None;
        m_started = m_lastActivity = std::chrono::steady_clock::now();
        m_lastBytes = 0;
        if (m_progress || cancelCheck || m_silenceLimit) {
            m_lib->easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
            m_lib->easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
            m_lib->easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
        }
        const CURLcode rc = RunTransfer();
        if (rc == CURLE_OK)
            return true;
        std::string text = m_errorBuffer[0] ? m_errorBuffer : m_lib->easy_strerror(rc);
        if (m_watchStop == WatchStop::Silent)
            text = "the server sent and answered nothing for " +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(*m_silenceLimit).count()) + " s";
        else if (m_watchStop == WatchStop::Whole)
            text = "did not complete within " +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(*m_wholeLimit).count()) + " s";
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
        m_controlSocket = sock;  // before the removal, which may close it (OnCloseSocket)
        m_lib->multi_remove_handle(m_multi, m_curl);
        return result;
    }

    std::string ReplyTo(const std::string& command) const override
    {
        for (auto it = m_dialogue.rbegin(); it != m_dialogue.rend(); ++it)
            if (it->first == command)
                return it->second;
        return {};
    }
    std::string LastReply() const override { return m_dialogue.empty() ? std::string() : m_dialogue.back().second; }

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
        } else if (type == CURLINFO_HEADER_IN) {
            impl->m_lastActivity = std::chrono::steady_clock::now();
        }
        if (type == CURLINFO_HEADER_IN && text.size() >= 4 && text[3] == ' ') {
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
        if (impl->m_silenceLimit) {
            const auto now = std::chrono::steady_clock::now();
            if (dlNow + ulNow != impl->m_lastBytes) {
                impl->m_lastBytes = dlNow + ulNow;
                impl->m_lastActivity = now;
            }
            if (now - impl->m_lastActivity > *impl->m_silenceLimit) {
                impl->m_watchStop = WatchStop::Silent;
                return 1;
            }
            if (impl->m_wholeLimit && now - impl->m_started > *impl->m_wholeLimit) {
                impl->m_watchStop = WatchStop::Whole;
                return 1;
            }
        }
        if (impl->cancelCheck && impl->cancelCheck())
            return 1;
        if (!impl->m_progress)
            return 0;
        const bool upload = ulTotal > 0 || ulNow > 0;
        return (*impl->m_progress)(upload ? ulNow : dlNow, upload ? ulTotal : dlTotal) ? 0 : 1;
    }

    // The control socket named is forgotten once libcurl closes it, so that a close
    // never shuts a socket number that is another's by then.
    static int OnCloseSocket(void* self, curl_socket_t sock)
    {
        auto* impl = static_cast<Impl*>(self);
        if (impl->m_controlSocket == sock)
            impl->m_controlSocket = CURL_SOCKET_BAD;
        return ::close(sock);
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
            temp = folder + platform::ToUtf8(NewFtpPartName());
            const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, platform::FileModeIn(temp, 0666));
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
    std::string m_baseUrl;
    std::string m_user;
    std::string m_password;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    std::vector<std::pair<std::string, std::string>> m_dialogue;  // command sent, final reply line
    // The watch of the running transfer (WatchTransfer): when it last moved a byte or
    // heard a reply line, and why it stopped the transfer.
    enum class WatchStop { None, Silent, Whole };
    std::optional<std::chrono::milliseconds> m_silenceLimit;
    std::optional<std::chrono::milliseconds> m_wholeLimit;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_lastActivity;
    curl_off_t m_lastBytes = 0;
    WatchStop m_watchStop = WatchStop::None;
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
        std::erase_if(*entries, [](const FtpEntry& entry) { return IsFtpStoreEntryName(entry.name); });
    return entries;
}

std::optional<std::vector<FtpEntry>> FtpClient::ListStoreEntries(std::wstring_view path)
{
    const auto target = m_impl->Resolve(path);
    if (!target)
        return std::nullopt;
    // MLSD where the server offers it, for times to the second (LIST names a recent
    // entry's time to the minute).
    auto entries = m_impl->AnyFormListing(*target, "MLSD");
    if (!entries && m_impl->Connected())
        entries = m_impl->List(*target);
    if (entries)
        std::erase_if(*entries, [](const FtpEntry& entry) { return !IsFtpStoreEntryName(entry.name); });
    return entries;
}

std::optional<bool> FtpClient::EntryThere(std::wstring_view path)
{
    const auto target = m_impl->Resolve(path);
    if (!target || target->empty())
        return std::nullopt;
    const Segments parent(target->begin(), target->end() - 1);
    std::size_t unread = 0;
    const auto entries = m_impl->List(parent, &unread);
    if (!entries)
        return std::nullopt;
    const std::wstring name = platform::FromUtf8(target->back());
    if (std::any_of(entries->begin(), entries->end(), [&](const FtpEntry& entry) { return entry.name == name; }))
        return true;
    if (unread > 0) {
        m_impl->Fail("the listing of " + AbsolutePath(parent) + " holds " + std::to_string(unread) +
                     " line(s) that could not be read");
        return std::nullopt;
    }
    return false;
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
    return m_impl->store.Store(platform::ToUtf8(localPath), *remote, nullptr, progress);
}

FtpStore FtpClient::ReplaceFile(const std::wstring& localPath, std::wstring_view remotePath, const FtpStamp& seen,
                                const FtpProgress& progress)
{
    const auto remote = m_impl->ResolveFile(remotePath);
    if (!remote)
        return FtpStore::Failed;
    if (remote->empty())
        return m_impl->Failed("not a file path");
    return m_impl->store.Store(platform::ToUtf8(localPath), *remote, &seen, progress);
}

std::optional<FtpStamp> FtpClient::FileStamp(std::wstring_view path)
{
    const auto target = m_impl->ResolveFile(path);
    if (!target || target->empty())
        return std::nullopt;
    std::optional<FtpStamp> stamp = m_impl->Stamp(*target);
    // A file the server names a size for but refuses to send (5xx: an account that may
    // not read, a drop box) is known by its size and time.
    const ftpdetail::FtpCommands& commands = *m_impl;
    if (!stamp && commands.Connected() && commands.ReplyTo("RETR " + AbsolutePath(*target)).rfind('5', 0) == 0)
        stamp = m_impl->Stamp(*target, false);
    if (!stamp)
        m_impl->SayWhyNoStamp(*target);
    return stamp;
}

std::optional<FtpStamp> FtpClient::FileStampOfCopy(std::wstring_view path, const std::wstring& localCopy)
{
    const auto target = m_impl->ResolveFile(path);
    std::optional<FtpStamp> stamp = target && !target->empty() ? m_impl->Stamp(*target, false) : std::nullopt;
    if (!stamp && target && !target->empty())
        m_impl->SayWhyNoStamp(*target);
    if (!stamp || stamp->size > kReadBackBytes || localCopy.empty())
        return stamp;
    const int fd = platform::OpenRegularFile(platform::ToUtf8(localCopy), true);
    if (fd < 0)
        return std::nullopt;
    struct stat st{};
    std::optional<std::string> digest;
    if (::fstat(fd, &st) == 0 && st.st_size == stamp->size)
        digest = ftpdetail::LocalDigest(fd);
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
    return m_impl->store.Rename(*source, *target);
}

FtpStore FtpClient::SetAside(std::wstring_view name, std::wstring_view hidden)
{
    const auto source = m_impl->Resolve(name);
    const auto target = source ? m_impl->Resolve(hidden) : std::nullopt;
    if (!source || !target)
        return FtpStore::Failed;
    if (source->empty() || target->empty())
        return m_impl->Failed("the root folder cannot be set aside");
    return m_impl->store.SetAside(*source, *target);
}

FtpStore FtpClient::RemoveAside(std::wstring_view name, std::wstring_view hidden, const FtpFilesForm& form)
{
    const auto source = m_impl->Resolve(name);
    const auto target = source ? m_impl->Resolve(hidden) : std::nullopt;
    if (!source || !target)
        return FtpStore::Failed;
    if (source->empty() || target->empty())
        return m_impl->Failed("the root folder cannot be removed");
    return m_impl->store.RemoveAside(*source, *target, form);
}

void FtpClient::SetPartRecords(std::string folder) { m_impl->store.partRecords = std::move(folder); }

int FtpClient::SweepPartRecords() { return m_impl->store.SweepPartRecords(); }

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
    m_impl->store.lockToken = std::move(token);
    m_impl->store.endedTokens = std::move(ended);
}

FtpStore FtpClient::ClearEndedLock(std::wstring_view path)
{
    const auto target = m_impl->Resolve(path);
    if (!target)
        return FtpStore::Failed;
    if (target->empty())
        return m_impl->Failed("the root folder has no lock");
    return m_impl->store.ClearEndedLock(*target);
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

void FtpClient::ClearLastError() { m_impl->lastError.clear(); }
const std::vector<std::wstring>& FtpClient::StoreNotes() const { return m_impl->store.notes; }

}  // namespace kits
