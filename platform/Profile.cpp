#include "platform/Profile.h"

#include <cwchar>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/PathText.h"
#include "platform/TextCodec.h"

namespace platform {
namespace {

// Every file is read and parsed once and kept; a read checks the file on disk against
// the kept copy's identity (device, inode, size, modification and change times) and
// parses it again only when it differs, so a file that another process (or another
// path to it) changed is never read stale. The kept copy holds the file open, so its
// inode cannot be handed to a new file while it is kept: a file replaced by another
// always shows a new inode. A write changes the kept copy and writes the whole file
// once, into a temporary file that then replaces it.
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

// One line of the file, kept as read so that writing changes only what it must. A run
// of empty lines is one Line (files padded with millions of them stay small here).
struct Line {
    enum class Kind { Empty, Other, Section, Entry } kind = Kind::Empty;
    std::string text;         // the line as written, UTF-8, without its line end
    std::size_t repeat = 1;   // Empty: how many empty lines in a row
    std::wstring name;        // section or key name, trimmed
    std::wstring value;       // entry value, trimmed, as written
};

Line Classify(std::wstring_view raw)
{
    Line line;
    line.kind = Line::Kind::Other;
    line.text = ToUtf8(raw);
    const std::wstring t = Trim(raw);
    if (t.empty() || t[0] == L';')
        return line;
    if (t[0] == L'[') {
        const auto close = t.find(L']');
        line.kind = Line::Kind::Section;
        line.name = Trim(std::wstring_view(t).substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
        return line;
    }
    line.kind = Line::Kind::Entry;
    const auto eq = t.find(L'=');
    line.name = Trim(std::wstring_view(t).substr(0, eq));
    if (eq != std::wstring::npos)
        line.value = Trim(std::wstring_view(t).substr(eq + 1));
    return line;
}

bool IsBlankLine(const Line& l)
{
    return l.kind == Line::Kind::Empty ||
           (l.kind == Line::Kind::Other && std::all_of(l.text.begin(), l.text.end(), [](char c) { return c == ' ' || c == '\t'; }));
}

// A section with the lines up to the next one; the first has no header (the lines
// before the first section).
struct Section {
    std::optional<Line> header;
    std::vector<Line> body;
    std::unordered_map<std::wstring, std::size_t> keys;  // folded key name -> first entry in body

    void IndexKeys()
    {
        keys.clear();
        for (std::size_t i = 0; i < body.size(); ++i)
            if (body[i].kind == Line::Kind::Entry)
                keys.emplace(FoldNoCase(body[i].name), i);
    }
    const Line* Entry(std::wstring_view key) const
    {
        const auto it = keys.find(FoldNoCase(key));
        return it == keys.end() ? nullptr : &body[it->second];
    }
};

struct Document {
    std::vector<Section> sections{Section{}};
    std::unordered_map<std::wstring, std::size_t> index;  // folded section name -> first section

    void IndexSections()
    {
        index.clear();
        for (std::size_t i = 1; i < sections.size(); ++i)
            index.emplace(FoldNoCase(sections[i].header->name), i);
    }
    Section* Find(std::wstring_view name)
    {
        const auto it = index.find(FoldNoCase(name));
        return it == index.end() ? nullptr : &sections[it->second];
    }
    const Section* Find(std::wstring_view name) const { return const_cast<Document*>(this)->Find(name); }

    void Add(Line line)
    {
        if (line.kind == Line::Kind::Section) {
            index.emplace(FoldNoCase(line.name), sections.size());
            sections.push_back(Section{std::move(line), {}, {}});
            return;
        }
        Section& s = sections.back();
        if (line.kind == Line::Kind::Empty && !s.body.empty() && s.body.back().kind == Line::Kind::Empty) {
            ++s.body.back().repeat;
            return;
        }
        if (line.kind == Line::Kind::Entry)
            s.keys.emplace(FoldNoCase(line.name), s.body.size());
        s.body.push_back(std::move(line));
    }
};

std::wstring Decode(const std::string& bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string u;
        u.reserve(bytes.size() / 2);
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            u.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        return FromUtf16(u);
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return FromUtf8(std::string_view(bytes).substr(3));
    return FromUtf8(bytes);
}

Document Parse(const std::string& bytes)
{
    Document doc;
    const std::wstring text = Decode(bytes);
    const std::wstring_view all(text);
    std::size_t start = 0;
    while (start < all.size()) {
        auto end = all.find(L'\n', start);
        if (end == std::wstring_view::npos) end = all.size();
        std::wstring_view raw = all.substr(start, end - start);
        if (!raw.empty() && raw.back() == L'\r') raw.remove_suffix(1);
        doc.Add(raw.empty() ? Line{} : Classify(raw));
        start = end + 1;
    }
    return doc;
}

std::string Serialize(const Document& doc)
{
    std::size_t size = 0;
    const auto measure = [&](const Line& l) { size += l.kind == Line::Kind::Empty ? 2 * l.repeat : l.text.size() + 2; };
    for (const Section& s : doc.sections) {
        if (s.header) measure(*s.header);
        for (const Line& l : s.body) measure(l);
    }
    std::string out;
    out.reserve(size);
    const auto put = [&](const Line& l) {
        if (l.kind == Line::Kind::Empty) {
            for (std::size_t i = 0; i < l.repeat; ++i) out += "\r\n";
            return;
        }
        out += l.text;
        out += "\r\n";
    };
    for (const Section& s : doc.sections) {
        if (s.header) put(*s.header);
        for (const Line& l : s.body) put(l);
    }
    return out;
}

struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};

    static Identity Of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }
    bool operator==(const Identity& o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

struct Kept {
    Document doc;
    bool exists = false;  // false: the file was missing; the document is empty
    Identity identity;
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

void MakeRoom()
{
    auto& files = Files();
    while (files.size() >= kKeptFiles) {
        auto oldest = files.begin();
        for (auto it = files.begin(); it != files.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse) oldest = it;
        files.erase(oldest);
    }
}

bool ReadAll(int fd, std::string& bytes)
{
    bytes.clear();
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

// The kept copy of `path`, read again when the file on disk is not the one kept.
// Called with g_profileMutex held.
Kept& Current(const std::string& path)
{
    auto& files = Files();
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    auto it = files.find(path);
    if (it != files.end()) {
        Kept& kept = it->second;
        if (kept.exists == exists && (!exists || kept.identity == Identity::Of(st))) {
            kept.lastUse = ++g_useCounter;
            return kept;
        }
        files.erase(it);
    }
    MakeRoom();
    Kept& kept = files[path];
    kept.lastUse = ++g_useCounter;
    if (!exists)
        return kept;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string bytes;
    struct stat opened {};
    if (fd < 0 || !ReadAll(fd, bytes) || ::fstat(fd, &opened) != 0) {
        if (fd >= 0) ::close(fd);
        // Unreadable: nothing is kept, so the next call looks again.
        files.erase(path);
        static Kept unreadable;
        unreadable.doc = Document{};
        return unreadable;
    }
    kept.fd = fd;
    kept.exists = true;
    kept.identity = Identity::Of(opened);
    kept.doc = Parse(bytes);
    // Read while it was being written: the identity taken after reading differs from
    // the size read, so the next call reads again.
    if (static_cast<off_t>(bytes.size()) != opened.st_size)
        kept.identity = {};
    return kept;
}

// Writes the kept document of `path` into a temporary file that then replaces the file.
// On failure the kept copy is dropped (it holds the change that was not written).
bool Store(const std::string& path, Kept& kept)
{
    const std::string out = Serialize(kept.doc);
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0;
    for (std::size_t done = 0; ok && done < out.size();) {
        const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    ok = ok && std::rename(tmp.c_str(), path.c_str()) == 0;
    struct stat st {};
    if (ok && ::fstat(fd, &st) == 0) {
        kept.Close();
        kept.fd = fd;
        kept.exists = true;
        kept.identity = Identity::Of(st);
        return true;
    }
    if (fd >= 0) ::close(fd);
    std::remove(tmp.c_str());
    Forget(path);
    return ok;  // written, but its identity is unknown: read again next time
}

std::wstring_view UnquotedView(std::wstring_view v)
{
    if (v.size() >= 2 && (v.front() == L'"' || v.front() == L'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

std::wstring Unquote(const std::wstring& v) { return std::wstring(UnquotedView(v)); }

std::optional<std::wstring> Lookup(const Document& doc, std::wstring_view section, std::wstring_view key)
{
    const Section* s = doc.Find(section);
    if (!s) return std::nullopt;
    if (const Line* l = s->Entry(key))
        return Unquote(l->value);
    return std::nullopt;
}

// Copies a list of names as NUL-separated text with a final NUL.
DWORD CopyList(const std::vector<std::wstring>& names, wchar_t* buffer, DWORD size)
{
    if (size == 0) return 0;
    if (size == 1) { buffer[0] = 0; return 0; }
    DWORD pos = 0;
    for (const auto& n : names) {
        for (wchar_t c : n) {
            if (pos + 2 >= size) { buffer[pos] = 0; buffer[size - 1] = 0; return size - 2; }
            buffer[pos++] = c;
        }
        if (pos + 2 >= size) { buffer[pos] = 0; buffer[size - 1] = 0; return size - 2; }
        buffer[pos++] = 0;
    }
    buffer[pos] = 0;
    return pos;
}

std::vector<std::wstring> Sections(const Document& doc)
{
    std::vector<std::wstring> names;
    for (std::size_t i = 1; i < doc.sections.size(); ++i)
        names.push_back(doc.sections[i].header->name);
    return names;
}

std::vector<std::wstring> Keys(const Document& doc, std::wstring_view section)
{
    std::vector<std::wstring> names;
    if (const Section* s = doc.Find(section))
        for (const Line& l : s->body)
            if (l.kind == Line::Kind::Entry) names.push_back(l.name);
    return names;
}

bool HasAny(std::wstring_view text, std::wstring_view characters)
{
    return text.find_first_of(characters) != std::wstring_view::npos;
}

// Every name and value stays on its own line: a line break anywhere, a ']' in a
// section name or a '=', '[' or ']' in a key would write lines the caller never
// meant (another section, another key).
bool Writable(const ProfileChange& c)
{
    return !HasAny(c.section, L"\r\n]") && !(c.key && HasAny(*c.key, L"\r\n=[]")) &&
           !(c.value && HasAny(*c.value, L"\r\n"));
}

void Apply(Document& doc, const ProfileChange& c)
{
    Section* s = doc.Find(c.section);
    if (!c.key) {
        if (s) {
            doc.sections.erase(doc.sections.begin() + (s - doc.sections.data()));
            doc.IndexSections();
        }
        return;
    }
    const std::wstring& key = *c.key;
    if (!s) {
        if (!c.value) return;
        doc.Add(Classify(L"[" + c.section + L"]"));
        doc.Add(Classify(key + L"=" + *c.value));
        return;
    }
    if (const auto it = s->keys.find(FoldNoCase(key)); it != s->keys.end()) {
        Line& l = s->body[it->second];
        if (c.value) {
            l = Classify(l.name + L"=" + *c.value);  // the stored key keeps its spelling
        } else {
            s->body.erase(s->body.begin() + static_cast<std::ptrdiff_t>(it->second));
            s->IndexKeys();
        }
        return;
    }
    if (!c.value) return;
    // After the section's last entry, so blank lines before the next section stay there.
    std::size_t at = s->body.size();
    while (at > 0 && IsBlankLine(s->body[at - 1])) --at;
    s->body.insert(s->body.begin() + static_cast<std::ptrdiff_t>(at), Classify(key + L"=" + *c.value));
    s->keys.emplace(FoldNoCase(key), at);
}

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
        const Document& doc = Current(ToUtf8(file)).doc;
        if (!section)
            return CopyList(Sections(doc), buffer, size);
        if (!key)
            return CopyList(Keys(doc, section), buffer, size);
        if (auto found = Lookup(doc, section, key))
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
    std::lock_guard lock(g_profileMutex);
    Kept& kept = Current(path);
    if (!Files().count(path))
        return FALSE;  // there, but unreadable: writing would drop what it holds
    for (const ProfileChange& c : changes)
        Apply(kept.doc, c);
    return Store(path, kept) ? TRUE : FALSE;
}

std::wstring ReadProfileString(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                               const std::wstring& defaultValue)
{
    std::lock_guard lock(g_profileMutex);
    if (auto found = Lookup(Current(ToUtf8(file)).doc, section, key))
        return *found;
    return defaultValue;
}

std::vector<std::wstring> ReadProfileSections(const std::wstring& file)
{
    std::lock_guard lock(g_profileMutex);
    return Sections(Current(ToUtf8(file)).doc);
}

std::vector<std::wstring> ReadProfileKeys(const std::wstring& file, const std::wstring& section)
{
    std::lock_guard lock(g_profileMutex);
    return Keys(Current(ToUtf8(file)).doc, section);
}

void ReadProfileEntries(const std::wstring& file, const std::wstring& section,
                        const std::function<void(std::wstring_view key, std::wstring_view value)>& visit)
{
    std::lock_guard lock(g_profileMutex);
    if (const Section* s = Current(ToUtf8(file)).doc.Find(section))
        for (const Line& l : s->body)
            if (l.kind == Line::Kind::Entry) visit(l.name, UnquotedView(l.value));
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
