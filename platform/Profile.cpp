#include "platform/Profile.h"

#include <cwchar>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/PathText.h"
#include "platform/TextCodec.h"

namespace platform {
namespace {

std::mutex g_profileMutex;

std::wstring Trim(std::wstring_view s)
{
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return std::wstring(s.substr(b, e - b));
}

// One line of the file, kept as read so that writing changes only what it must.
struct Line {
    std::wstring text;
    enum class Kind { Other, Section, Entry } kind = Kind::Other;
    std::wstring name;   // section or key name, trimmed
    std::wstring value;  // entry value, trimmed, as written
};

Line Classify(const std::wstring& raw)
{
    Line line;
    line.text = raw;
    const std::wstring t = Trim(raw);
    if (t.empty() || t[0] == L';')
        return line;
    if (t[0] == L'[') {
        const auto close = t.find(L']');
        line.kind = Line::Kind::Section;
        line.name = Trim(t.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
        return line;
    }
    line.kind = Line::Kind::Entry;
    const auto eq = t.find(L'=');
    line.name = Trim(t.substr(0, eq));
    if (eq != std::wstring::npos)
        line.value = Trim(t.substr(eq + 1));
    return line;
}

std::wstring Decode(const std::string& bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string u;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            u.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        return FromUtf16(u);
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return FromUtf8(std::string_view(bytes).substr(3));
    return FromUtf8(bytes);
}

std::vector<Line> ReadLines(const std::wstring& file)
{
    std::vector<Line> lines;
    std::ifstream in(ToUtf8(file), std::ios::binary);
    if (!in)
        return lines;
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::wstring text = Decode(ss.str());
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring raw = text.substr(start, end - start);
        if (!raw.empty() && raw.back() == L'\r') raw.pop_back();
        lines.push_back(Classify(raw));
        start = end + 1;
    }
    return lines;
}

bool WriteLines(const std::wstring& file, const std::vector<Line>& lines)
{
    std::string out;
    for (const auto& l : lines) {
        out += ToUtf8(l.text);
        out += "\r\n";
    }
    const std::string path = ToUtf8(file);
    const std::string tmp = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        if (!o) return false;
        o.write(out.data(), static_cast<std::streamsize>(out.size()));
        o.flush();
        if (!o) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// [first, last) line indexes of the section body (after its header), if present.
std::optional<std::pair<std::size_t, std::size_t>> FindSection(const std::vector<Line>& lines, std::wstring_view section)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Line::Kind::Section || !EqualNoCase(lines[i].name, section))
            continue;
        std::size_t end = i + 1;
        while (end < lines.size() && lines[end].kind != Line::Kind::Section) ++end;
        return std::make_pair(i + 1, end);
    }
    return std::nullopt;
}

std::wstring Unquote(const std::wstring& v)
{
    if (v.size() >= 2 && (v.front() == L'"' || v.front() == L'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

std::optional<std::wstring> Lookup(const std::vector<Line>& lines, std::wstring_view section, std::wstring_view key)
{
    const auto range = FindSection(lines, section);
    if (!range) return std::nullopt;
    for (std::size_t i = range->first; i < range->second; ++i)
        if (lines[i].kind == Line::Kind::Entry && EqualNoCase(lines[i].name, key))
            return Unquote(lines[i].value);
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

std::vector<std::wstring> Sections(const std::vector<Line>& lines)
{
    std::vector<std::wstring> names;
    for (const auto& l : lines)
        if (l.kind == Line::Kind::Section) names.push_back(l.name);
    return names;
}

std::vector<std::wstring> Keys(const std::vector<Line>& lines, std::wstring_view section)
{
    std::vector<std::wstring> names;
    if (const auto range = FindSection(lines, section))
        for (std::size_t i = range->first; i < range->second; ++i)
            if (lines[i].kind == Line::Kind::Entry) names.push_back(lines[i].name);
    return names;
}

}  // namespace

DWORD GetPrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                               wchar_t* buffer, DWORD size, const wchar_t* file)
{
    if (!buffer || size == 0 || !file)
        return 0;
    std::vector<Line> lines;
    {
        std::lock_guard lock(g_profileMutex);
        lines = ReadLines(file);
    }
    if (!section)
        return CopyList(Sections(lines), buffer, size);
    if (!key)
        return CopyList(Keys(lines, section), buffer, size);
    std::wstring value;
    if (auto found = Lookup(lines, section, key))
        value = *found;
    else if (defaultValue)
        value = Trim(defaultValue);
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

namespace {

bool HasAny(const wchar_t* text, const wchar_t* characters)
{
    return text && std::wcspbrk(text, characters) != nullptr;
}

}  // namespace

BOOL WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value, const wchar_t* file)
{
    if (!section || !file)
        return FALSE;
    // Every name and value stays on its own line: a line break anywhere, a ']' in a
    // section name or a '=', '[' or ']' in a key would write lines the caller never
    // meant (another section, another key).
    if (HasAny(section, L"\r\n]") || HasAny(key, L"\r\n=[]") || HasAny(value, L"\r\n"))
        return FALSE;
    std::lock_guard lock(g_profileMutex);
    std::vector<Line> lines = ReadLines(file);
    const auto range = FindSection(lines, section);
    if (!key) {
        if (range)
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range->first - 1), lines.begin() + static_cast<std::ptrdiff_t>(range->second));
        return WriteLines(file, lines) ? TRUE : FALSE;
    }
    const std::wstring entry = std::wstring(key) + L"=" + (value ? value : L"");
    if (!range) {
        if (!value)
            return WriteLines(file, lines) ? TRUE : FALSE;
        lines.push_back(Classify(L"[" + std::wstring(section) + L"]"));
        lines.push_back(Classify(entry));
        return WriteLines(file, lines) ? TRUE : FALSE;
    }
    for (std::size_t i = range->first; i < range->second; ++i) {
        if (lines[i].kind != Line::Kind::Entry || !EqualNoCase(lines[i].name, key))
            continue;
        if (value)
            lines[i] = Classify(lines[i].name + L"=" + value);  // the stored key keeps its spelling
        else
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        return WriteLines(file, lines) ? TRUE : FALSE;
    }
    if (value) {
        // After the section's last entry, so blank lines before the next section stay there.
        std::size_t at = range->second;
        while (at > range->first && lines[at - 1].kind == Line::Kind::Other && Trim(lines[at - 1].text).empty()) --at;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Classify(entry));
    }
    return WriteLines(file, lines) ? TRUE : FALSE;
}

std::wstring ReadProfileString(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                               const std::wstring& defaultValue)
{
    std::vector<Line> lines;
    {
        std::lock_guard lock(g_profileMutex);
        lines = ReadLines(file);
    }
    if (auto found = Lookup(lines, section, key))
        return *found;
    return defaultValue;
}

std::vector<std::wstring> ReadProfileSections(const std::wstring& file)
{
    std::lock_guard lock(g_profileMutex);
    return Sections(ReadLines(file));
}

std::vector<std::wstring> ReadProfileKeys(const std::wstring& file, const std::wstring& section)
{
    std::lock_guard lock(g_profileMutex);
    return Keys(ReadLines(file), section);
}

}  // namespace platform
