#include "platform/Profile.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "platform/PathText.h"
#include "platform/ProfileDocument.h"
#include "platform/ProfileFile.h"
#include "platform/TextCodec.h"

namespace platform {
namespace {

using profile::Document;
using profile::FileIdentity;

// Every file is read and parsed once and kept; a read checks the file on disk against
// the kept copy's identity (device, inode, size, modification and change times) and
// reads it again only when it differs, or when the copy was read too close to a change
// to be sure of it; so a file that another process (or another path to it) changed is
// never read stale. The kept copy holds the file open, so its inode cannot be handed
// to a new file while it is kept: a file replaced by another always shows a new inode.
// A write takes the file's lock, starts from the file as it is on disk then, and
// replaces the whole file once.
constexpr std::size_t kKeptFiles = 32;

std::mutex g_profileMutex;

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring Trim(std::wstring_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::wstring(s.substr(b, e - b));
}

struct Kept {
    Document doc;
    bool exists = false;   // false: the file was missing; the document is empty
    bool settled = false;  // a change of the file shows in its identity
    FileIdentity identity;
    int fd = -1;  // the kept file, held open
    std::uint64_t lastUse = 0;

    Kept() = default;
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;
    ~Kept() { Close(); }
    void Close()
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

std::map<std::string, Kept>& Files()
{
    static std::map<std::string, Kept> files;
    return files;
}

std::uint64_t g_useCounter = 0;

void Forget(const std::string& path) { Files().erase(path); }

Kept& MakeKept(const std::string& path)
{
    auto& files = Files();
    files.erase(path);
    while (files.size() >= kKeptFiles) {
        auto oldest = files.begin();
        for (auto it = files.begin(); it != files.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse) oldest = it;
        files.erase(oldest);
    }
    Kept& kept = files[path];
    kept.lastUse = ++g_useCounter;
    return kept;
}

// Reads the file open at `fd` into a new kept copy of `path`, which keeps `fd`; null
// (and `fd` closed) when it cannot be read.
Kept* Keep(const std::string& path, int fd)
{
    std::string bytes;
    FileIdentity identity;
    bool settled = false;
    std::optional<Document> doc;
    if (!profile::ReadWhole(fd, bytes, identity, settled) || !(doc = Document::Parse(std::move(bytes)))) {
        ::close(fd);
        Forget(path);
        return nullptr;
    }
    Kept& kept = MakeKept(path);
    kept.doc = std::move(*doc);
    kept.exists = true;
    kept.settled = settled;
    kept.identity = identity;
    kept.fd = fd;
    return &kept;
}

// The kept copy of `path`, read again when the file on disk is not the one kept.
// Called with g_profileMutex held. Null when the file is there but cannot be read.
const Kept* Current(const std::string& path)
{
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    auto& files = Files();
    if (const auto it = files.find(path); it != files.end()) {
        Kept& kept = it->second;
        if (kept.exists == exists && (!exists || (kept.settled && kept.identity == FileIdentity::Of(st)))) {
            kept.lastUse = ++g_useCounter;
            return &kept;
        }
    }
    if (!exists)
        return &MakeKept(path);
    const int fd = profile::OpenToRead(path);
    if (fd < 0) {
        // Unreadable (or a FIFO, a socket): nothing is kept, so the next call looks again.
        Forget(path);
        return nullptr;
    }
    return Keep(path, fd);
}

// The document a read answers from: the file's, or an empty one for a file that is
// missing or cannot be read.
const Document& Read(const std::wstring& file)
{
    static const Document empty;
    const Kept* kept = Current(ToUtf8(file));
    return kept ? kept->doc : empty;
}

bool HasAny(std::wstring_view text, std::wstring_view characters)
{
    return text.find_first_of(characters) != std::wstring_view::npos;
}

bool BlankAtAnEnd(std::wstring_view name)
{
    return !name.empty() && (IsBlank(name.front()) || IsBlank(name.back()));
}

// Every name and value stays on its own line, and every name written reads back: a
// line break anywhere, a ']' in a section name or a '=', '[' or ']' in a key would
// write lines the caller never meant (another section, another key); a key starting
// with ';' would be a comment, and blanks around a name are not part of it when read.
bool Writable(const ProfileChange& c)
{
    if (HasAny(c.section, L"\r\n]") || BlankAtAnEnd(c.section))
        return false;
    if (c.key && (HasAny(*c.key, L"\r\n=[]") || BlankAtAnEnd(*c.key) || c.key->starts_with(L';')))
        return false;
    return !(c.value && HasAny(*c.value, L"\r\n"));
}

// Copies names as NUL-separated text with a final NUL into a buffer of `size` (> 0)
// characters, name by name; when they do not all fit, the list is cut and ends in two
// NULs.
class ListCopy {
public:
    ListCopy(wchar_t* buffer, DWORD size) : m_buffer(buffer), m_size(size) {}
    // False once the buffer is full.
    bool Add(std::wstring_view name)
    {
        for (wchar_t c : name)
            if (!Put(c))
                return false;
        return Put(0);
    }
    DWORD Finish()
    {
        if (m_cut)
            return m_size < 2 ? 0 : m_size - 2;
        m_buffer[m_pos] = 0;
        return m_pos;
    }

private:
    bool Put(wchar_t c)
    {
        if (m_pos + 2 >= m_size) {
            m_buffer[m_pos] = 0;
            m_buffer[m_size - 1] = 0;
            m_cut = true;
            return false;
        }
        m_buffer[m_pos++] = c;
        return true;
    }
    wchar_t* m_buffer;
    DWORD m_size;
    DWORD m_pos = 0;
    bool m_cut = false;
};

constexpr wchar_t kHex[] = L"0123456789abcdef";

// Characters a key could not hold as they are: those that end or change the line,
// those the key compare folds (so that keys of texts differing in case stay apart),
// and the escape itself.
bool Escaped(wchar_t c, bool atEdge)
{
    if (c == L'%' || c == L'=' || c == L'[' || c == L']' || c == L';' || c < 0x20 || c == 0x7F)
        return true;
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return true;
    return atEdge && (c == L' ' || c == L'\t');
}

int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

}  // namespace

DWORD GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                               wchar_t* buffer, DWORD size, const wchar_t* file)
{
    if (!buffer || size == 0 || !file)
        return 0;
    std::wstring value;
    {
        std::lock_guard lock(g_profileMutex);
        const Document& doc = Read(file);
        if (!section || !key) {
            ListCopy list(buffer, size);
            if (!section)
                doc.Sections([&](std::wstring_view name) { return list.Add(name); });
            else
                doc.Entries(section, false, [&](std::wstring_view name, std::wstring_view) { return list.Add(name); });
            return list.Finish();
        }
        if (auto found = doc.Value(section, key))
            value = std::move(*found);
        else if (defaultValue)
            value = Trim(defaultValue);
    }
    return static_cast<DWORD>(CopyToBuffer(buffer, size, value));
}

UINT GetPrivateProfileIntW(const wchar_t* section, const wchar_t* key, int defaultValue, const wchar_t* file)
{
    wchar_t buffer[64];
    if (GetPrivateProfileStringW(section, key, L"", buffer, 64, file) == 0)
        return static_cast<UINT>(defaultValue);
    const wchar_t* p = buffer;
    while (*p == L' ' || *p == L'\t') ++p;
    bool negative = false;
    if (*p == L'-' || *p == L'+') negative = *p++ == L'-';
    unsigned base = 10;
    if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X')) { base = 16; p += 2; }
    else if (p[0] == L'0' && (p[1] == L'o' || p[1] == L'O')) { base = 8; p += 2; }
    else if (p[0] == L'0' && (p[1] == L'b' || p[1] == L'B')) { base = 2; p += 2; }
    std::uint32_t value = 0;
    for (;; ++p) {
        unsigned digit;
        if (*p >= L'0' && *p <= L'9') digit = static_cast<unsigned>(*p - L'0');
        else if (*p >= L'a' && *p <= L'f') digit = static_cast<unsigned>(*p - L'a' + 10);
        else if (*p >= L'A' && *p <= L'F') digit = static_cast<unsigned>(*p - L'A' + 10);
        else break;
        if (digit >= base) break;
        value = value * base + digit;
    }
    return negative ? static_cast<UINT>(0u - value) : static_cast<UINT>(value);
}

BOOL WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value, const wchar_t* file)
{
    if (!section || !file)
        return FALSE;
    ProfileChange change{section, {}, {}};
    if (key) change.key = key;
    if (value) change.value = value;
    return WriteProfileChanges(file, {change});
}

BOOL WriteProfileChanges(const std::wstring& file, const std::vector<ProfileChange>& changes)
{
    if (!std::all_of(changes.begin(), changes.end(), Writable))
        return FALSE;
    const std::string path = ToUtf8(file);
    // Taken before the process's own lock: waiting on another program must not stop
    // this process's other threads from reading.
    profile::WriteLock fileLock;
    if (!fileLock.Acquire(path))
        return FALSE;  // nothing that can be read and written as a settings file
    if (!fileLock.Created() && fileLock.ReadOnly())
        return FALSE;
    std::lock_guard lock(g_profileMutex);
    // The file as the lock holds it: the kept copy when it is that file, else read anew.
    const FileIdentity locked = FileIdentity::Of(fileLock.Stat());
    const auto it = Files().find(path);
    const Kept* kept = it != Files().end() && it->second.exists && it->second.settled &&
                               it->second.identity == locked
                           ? &it->second
                           : nullptr;
    if (!kept) {
        const int fd = ::dup(fileLock.Fd());
        kept = fd >= 0 ? Keep(path, fd) : nullptr;
    }
    if (!kept) {
        fileLock.DropCreated();
        return FALSE;  // there, but unreadable: writing would drop what it holds
    }
    std::string bytes = kept->doc.Changed(changes);
    const int fd = profile::ReplaceFile(fileLock.Target(), fileLock.Stat(), bytes);
    std::optional<Document> doc;
    struct stat st {};
    if (fd < 0) {
        fileLock.DropCreated();
        Forget(path);
        return FALSE;
    }
    if (::fstat(fd, &st) != 0 || !(doc = Document::Parse(std::move(bytes)))) {
        ::close(fd);
        Forget(path);  // written, but not kept: read again next time
        return TRUE;
    }
    Kept& written = MakeKept(path);
    written.doc = std::move(*doc);
    written.exists = true;
    written.identity = FileIdentity::Of(st);
    written.settled = profile::Settled(st);
    written.fd = fd;
    return TRUE;
}

std::wstring ReadProfileString(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                               const std::wstring& defaultValue)
{
    std::lock_guard lock(g_profileMutex);
    if (auto found = Read(file).Value(section, key))
        return *found;
    return defaultValue;
}

std::vector<std::wstring> ReadProfileSections(const std::wstring& file)
{
    std::lock_guard lock(g_profileMutex);
    std::vector<std::wstring> names;
    Read(file).Sections([&](std::wstring_view name) {
        names.emplace_back(name);
        return true;
    });
    return names;
}

std::vector<std::wstring> ReadProfileKeys(const std::wstring& file, const std::wstring& section)
{
    std::lock_guard lock(g_profileMutex);
    std::vector<std::wstring> names;
    Read(file).Entries(section, false, [&](std::wstring_view name, std::wstring_view) {
        names.emplace_back(name);
        return true;
    });
    return names;
}

void ReadProfileEntries(const std::wstring& file, const std::wstring& section,
                        const std::function<void(std::wstring_view key, std::wstring_view value)>& visit)
{
    std::lock_guard lock(g_profileMutex);
    Read(file).Entries(section, true, [&](std::wstring_view name, std::wstring_view value) {
        visit(name, value);
        return true;
    });
}

std::wstring ProfileKeyOf(std::wstring_view text)
{
    std::wstring key;
    key.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (!Escaped(c, i == 0 || i + 1 == text.size())) {
            key += c;
            continue;
        }
        key += L'%';
        key += kHex[(c >> 4) & 0xF];
        key += kHex[c & 0xF];
    }
    return key;
}

std::optional<std::wstring> TextOfProfileKey(std::wstring_view key)
{
    std::wstring text;
    text.reserve(key.size());
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (key[i] != L'%') {
            text += key[i];
            continue;
        }
        if (i + 2 >= key.size())
            return std::nullopt;
        const int high = HexValue(key[i + 1]), low = HexValue(key[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        text += static_cast<wchar_t>(high * 16 + low);
        i += 2;
    }
    return text;
}

}  // namespace platform
