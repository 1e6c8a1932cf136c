#include "platform/ProfileDocument.h"

#include <algorithm>
#include <bit>
#include <deque>
#include <limits>
#include <map>
#include <type_traits>
#include <unordered_map>
#include <variant>

#include "platform/Fnv1a.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

namespace platform::profile {
// Named, not anonymous: Document::Body holds its types.
namespace lines {

template <class Unit>
using View = std::basic_string_view<Unit>;
template <class Unit>
using String = std::basic_string<Unit>;

// Offsets into the text are 32-bit; the indexes store an offset plus one.
constexpr std::size_t kLargestText = std::numeric_limits<std::uint32_t>::max() - 1;

template <class Unit>
bool IsBlank(Unit c)
{
    return c == Unit(' ') || c == Unit('\t') || c == Unit('\r') || c == Unit('\n');
}

template <class Unit>
View<Unit> Trim(View<Unit> s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

template <class Unit>
bool IsBlankLine(View<Unit> line)
{
    return std::all_of(line.begin(), line.end(), [](Unit c) { return IsBlank(c); });
}

template <class Unit>
View<Unit> Unquoted(View<Unit> v)
{
    if (v.size() >= 2 && (v.front() == Unit('"') || v.front() == Unit('\'')) && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

std::wstring Widen(std::string_view s) { return FromUtf8(s); }
std::wstring Widen(std::u16string_view s) { return FromUtf16(s); }

template <class Unit>
String<Unit> Narrow(std::wstring_view s)
{
    if constexpr (std::is_same_v<Unit, char>)
        return ToUtf8(s);
    else
        return ToUtf16(s);
}

// One line (without its '\n') as the profile functions read it: blanks around names
// and values do not count, ';' starts a comment, '[' a section header.
template <class Unit>
struct Line {
    enum class Kind { Other, Section, Entry } kind = Kind::Other;
    View<Unit> name, value;
};

template <class Unit>
Line<Unit> Classify(View<Unit> raw)
{
    Line<Unit> line;
    const View<Unit> t = Trim(raw);
    if (t.empty() || t[0] == Unit(';'))
        return line;
    if (t[0] == Unit('[')) {
        const auto close = t.find(Unit(']'));
        line.kind = Line<Unit>::Kind::Section;
        line.name = Trim(t.substr(1, close == View<Unit>::npos ? View<Unit>::npos : close - 1));
        return line;
    }
    line.kind = Line<Unit>::Kind::Entry;
    const auto eq = t.find(Unit('='));
    line.name = Trim(t.substr(0, eq));
    if (eq != View<Unit>::npos)
        line.value = Trim(t.substr(eq + 1));
    return line;
}

// Names compare as EqualNoCase compares. Names of plain ASCII, nearly all of them, are
// folded and hashed as they stand; others are decoded first.
template <class Unit>
bool IsAscii(View<Unit> s)
{
    return std::all_of(s.begin(), s.end(), [](Unit c) { return static_cast<std::make_unsigned_t<Unit>>(c) < 0x80; });
}

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

constexpr std::uint64_t kSectionSeed = 1469598103934665603ull;

std::uint64_t KeySeed(std::size_t section) { return kSectionSeed ^ (section * 0x9E3779B97F4A7C15ull + 1); }

std::uint32_t Mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<std::uint32_t>(h >> 32);
}

std::uint32_t HashFolded(std::wstring_view folded, std::uint64_t h)
{
    for (wchar_t c : folded) h = Fnv1aStep(h, static_cast<std::uint32_t>(c));
    return Mix(h);
}

template <class Unit>
std::uint32_t HashName(View<Unit> name, std::uint64_t h)
{
    if (!IsAscii(name))
        return HashFolded(FoldNoCase(Widen(name)), h);
    for (Unit c : name) h = Fnv1aStep(h, static_cast<std::uint32_t>(FoldAscii(static_cast<wchar_t>(c))));
    return Mix(h);
}

template <class Unit>
bool SameName(View<Unit> name, std::wstring_view folded)
{
    if (!IsAscii(name))
        return FoldNoCase(Widen(name)) == folded;
    return name.size() == folded.size() && std::equal(name.begin(), name.end(), folded.begin(), [](Unit c, wchar_t f) {
               return FoldAscii(static_cast<wchar_t>(c)) == f;
           });
}

template <class Unit>
bool SameNames(View<Unit> a, View<Unit> b)
{
    if (IsAscii(a) && IsAscii(b))
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](Unit x, Unit y) {
                   return FoldAscii(static_cast<wchar_t>(x)) == FoldAscii(static_cast<wchar_t>(y));
               });
    return FoldNoCase(Widen(a)) == FoldNoCase(Widen(b));
}

// An open-addressing hash set of 32-bit values with their 32-bit hashes (eight bytes a
// slot, at most two thirds full), so that a slot's value is only looked at when its
// hash matches. The caller hashes and compares through the value.
class HashIndex {
public:
    // Room for `more` values without growing.
    void Reserve(std::size_t more)
    {
        const std::size_t needed = (m_used + more) * 3 / 2 + 1;
        if (needed > m_slots.size())
            Rehash(needed);
    }
    template <class Same>
    std::optional<std::uint32_t> Find(std::uint32_t hash, const Same& same) const
    {
        if (m_slots.empty())
            return std::nullopt;
        for (std::size_t i = Home(hash);; i = Next(i)) {
            const Slot& slot = m_slots[i];
            if (slot.value == 0)
                return std::nullopt;
            if (slot.hash == hash && same(slot.value - 1))
                return slot.value - 1;
        }
    }
    // Starts loading the slot where a value of this hash goes: inserting many values, a
    // batch of them hashed ahead waits once for memory instead of once each.
    void Prefetch(std::uint32_t hash) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[Home(hash)]);
    }
    // Keeps the first of values that compare the same.
    template <class Same>
    void Insert(std::uint32_t hash, std::uint32_t value, const Same& same)
    {
        if ((m_used + 1) * 3 > m_slots.size() * 2)
            Rehash(std::max<std::size_t>(16, m_slots.size() * 2));
        for (std::size_t i = Home(hash);; i = Next(i)) {
            Slot& slot = m_slots[i];
            if (slot.value == 0) {
                slot = {value + 1, hash};
                ++m_used;
                return;
            }
            if (slot.hash == hash && same(slot.value - 1))
                return;
        }
    }

private:
    struct Slot {
        std::uint32_t value = 0;  // the value plus one; zero: empty
        std::uint32_t hash = 0;
    };
    std::size_t Home(std::uint32_t hash) const
    {
        return static_cast<std::size_t>((std::uint64_t{hash} * m_slots.size()) >> 32);
    }
    std::size_t Next(std::size_t i) const { return i + 1 == m_slots.size() ? 0 : i + 1; }
    void Rehash(std::size_t size)
    {
        std::vector<Slot> old(size);
        old.swap(m_slots);
        for (const Slot& slot : old) {
            if (slot.value == 0)
                continue;
            std::size_t i = Home(slot.hash);
            while (m_slots[i].value != 0) i = Next(i);
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
};

// Inserts names into an index in order, a batch at a time: the slots of a batch are
// loaded together (an index far larger than the cache costs a wait for memory on
// nearly every insert). `Same(value, name)` tells whether a value in the index has
// that name. Flush inserts what is still pending.
template <class Unit, class Same>
class Batch {
public:
    Batch(HashIndex& index, Same same) : m_index(index), m_same(std::move(same)) {}
    void Add(std::uint32_t hash, std::uint32_t value, View<Unit> name)
    {
        m_pending[m_count++] = {hash, value, name};
        m_index.Prefetch(hash);
        if (m_count == std::size(m_pending))
            Flush();
    }
    void Flush()
    {
        for (std::size_t i = 0; i < m_count; ++i) {
            const Pending& p = m_pending[i];
            m_index.Insert(p.hash, p.value, [&](std::uint32_t other) { return m_same(other, p.name); });
        }
        m_count = 0;
    }

private:
    struct Pending {
        std::uint32_t hash = 0, value = 0;
        View<Unit> name;
    };
    HashIndex& m_index;
    Same m_same;
    Pending m_pending[16];
    std::size_t m_count = 0;
};

template <class Unit, class Same>
Batch<Unit, Same> MakeBatch(HashIndex& index, Same same)
{
    return Batch<Unit, Same>(index, std::move(same));
}

// The file's text after its byte-order mark, in its own units (UTF-8 bytes, or UTF-16
// units for a UTF-16LE file), with where each section header starts.
template <class Unit>
struct Text {
    std::string prefix;  // the byte-order mark
    String<Unit> units;
    std::string suffix;  // an odd last byte of a UTF-16LE file
    String<Unit> newline;
    std::vector<std::uint32_t> headers;
    // Built as lookups need them: the first section of each name, and the first entry
    // line of each name in each section whose keys were looked up.
    mutable HashIndex sectionIndex;
    mutable bool sectionsIndexed = false;
    mutable HashIndex keyIndex;
    mutable std::vector<bool> keysIndexed;  // by section

    std::uint32_t Size() const { return static_cast<std::uint32_t>(units.size()); }
    std::uint32_t LineEnd(std::uint32_t begin) const
    {
        const auto end = View<Unit>(units).find(Unit('\n'), begin);
        return end == View<Unit>::npos ? Size() : static_cast<std::uint32_t>(end);
    }
    std::uint32_t NextLine(std::uint32_t begin) const
    {
        const std::uint32_t end = LineEnd(begin);
        return end < Size() ? end + 1 : end;
    }
    View<Unit> LineAt(std::uint32_t begin) const { return View<Unit>(units).substr(begin, LineEnd(begin) - begin); }
    std::uint32_t BodyBegin(std::size_t s) const { return NextLine(headers[s]); }
    std::uint32_t SectionEnd(std::size_t s) const { return s + 1 < headers.size() ? headers[s + 1] : Size(); }
    View<Unit> SectionName(std::size_t s) const { return Classify(LineAt(headers[s])).name; }
    std::size_t SectionOf(std::uint32_t at) const
    {
        return static_cast<std::size_t>(std::upper_bound(headers.begin(), headers.end(), at) - headers.begin()) - 1;
    }
    template <class Visit>
    void ForEachLine(std::uint32_t begin, std::uint32_t end, const Visit& visit) const
    {
        for (std::uint32_t at = begin; at < end;) {
            const std::uint32_t lineEnd = LineEnd(at);
            if (!visit(at, View<Unit>(units).substr(at, lineEnd - at)))
                return;
            at = lineEnd < Size() ? lineEnd + 1 : lineEnd;
        }
    }

    void Index()
    {
        const auto first = units.find(Unit('\n'));
        if (first != String<Unit>::npos && (first == 0 || units[first - 1] != Unit('\r')))
            newline = {Unit('\n')};
        else
            newline = {Unit('\r'), Unit('\n')};
        // A header's first unit that is not blank is '['. Lines of blanks only end in
        // the loop over the blanks; others are skipped to their end at once.
        const View<Unit> all(units);
        for (std::size_t i = 0; i < all.size(); ++i) {
            const std::size_t begin = i;
            while (i < all.size() && all[i] != Unit('\n') && IsBlank(all[i])) ++i;
            if (i < all.size() && all[i] == Unit('['))
                headers.push_back(static_cast<std::uint32_t>(begin));
            if (i < all.size() && all[i] != Unit('\n'))
                i = std::min(all.find(Unit('\n'), i), all.size());
        }
    }

    std::optional<std::size_t> FindSection(std::wstring_view folded) const
    {
        if (!sectionsIndexed) {
            sectionIndex.Reserve(headers.size());
            auto batch = MakeBatch<Unit>(sectionIndex, [this](std::uint32_t other, View<Unit> name) {
                return SameNames(SectionName(other), name);
            });
            for (std::size_t s = 0; s < headers.size(); ++s) {
                const View<Unit> name = SectionName(s);
                batch.Add(HashName(name, kSectionSeed), static_cast<std::uint32_t>(s), name);
            }
            batch.Flush();
            sectionsIndexed = true;
        }
        return sectionIndex.Find(HashFolded(folded, kSectionSeed),
                                 [&](std::uint32_t s) { return SameName(SectionName(s), folded); });
    }
    // The next section after `after` with that name (only the first is indexed).
    std::optional<std::size_t> NextSection(std::size_t after, std::wstring_view folded) const
    {
        for (std::size_t s = after + 1; s < headers.size(); ++s)
            if (SameName(SectionName(s), folded))
                return s;
        return std::nullopt;
    }

    void IndexKeys(std::size_t s) const
    {
        std::size_t entries = 0;
        ForEachLine(BodyBegin(s), SectionEnd(s), [&](std::uint32_t, View<Unit> line) {
            entries += Classify(line).kind == Line<Unit>::Kind::Entry;
            return true;
        });
        keyIndex.Reserve(entries);
        auto batch = MakeBatch<Unit>(keyIndex, [this, s](std::uint32_t other, View<Unit> name) {
            return SectionOf(other) == s && SameNames(Classify(LineAt(other)).name, name);
        });
        ForEachLine(BodyBegin(s), SectionEnd(s), [&](std::uint32_t at, View<Unit> line) {
            const Line<Unit> l = Classify(line);
            if (l.kind == Line<Unit>::Kind::Entry)
                batch.Add(HashName(l.name, KeySeed(s)), at, l.name);
            return true;
        });
        batch.Flush();
    }
    std::optional<std::uint32_t> FindEntry(std::size_t s, std::wstring_view folded) const
    {
        if (keysIndexed.empty())
            keysIndexed.resize(headers.size());
        if (!keysIndexed[s]) {
            IndexKeys(s);
            keysIndexed[s] = true;
        }
        return keyIndex.Find(HashFolded(folded, KeySeed(s)), [&](std::uint32_t at) {
            return SectionOf(at) == s && SameName(Classify(LineAt(at)).name, folded);
        });
    }
    // The next entry of section `s` after the line at `after` with that name.
    std::optional<std::uint32_t> NextEntry(std::size_t s, std::uint32_t after, std::wstring_view folded) const
    {
        std::optional<std::uint32_t> found;
        ForEachLine(NextLine(after), SectionEnd(s), [&](std::uint32_t at, View<Unit> line) {
            const Line<Unit> l = Classify(line);
            if (l.kind == Line<Unit>::Kind::Entry && SameName(l.name, folded))
                found = at;
            return !found;
        });
        return found;
    }

    std::string Bytes(const String<Unit>& text) const
    {
        if constexpr (std::is_same_v<Unit, char>)
            return prefix + text + suffix;
        else
            return prefix + Utf16LeBytes(text) + suffix;
    }
};

// The new text of a file, built from the old one's untouched stretches and the lines
// that changes wrote anew. A line written after the file's last line, which may have no
// line end, first ends that line.
template <class Unit>
class Output {
public:
    explicit Output(const Text<Unit>& from) : m_from(from) { m_text.reserve(from.units.size() + 256); }
    void Copy(std::uint32_t begin, std::uint32_t end)
    {
        if (begin < end)
            Put(View<Unit>(m_from.units).substr(begin, end - begin));
    }
    void Put(View<Unit> whole)
    {
        if (!m_text.empty() && m_text.back() != Unit('\n'))
            m_text += m_from.newline;
        m_text += whole;
    }
    void Line(View<Unit> content)
    {
        Put(content);
        m_text += m_from.newline;
    }
    const String<Unit>& Units() const { return m_text; }

private:
    const Text<Unit>& m_from;
    String<Unit> m_text;
};

// Changes made in order over a file's text, which stays as it is: only the sections
// they touch are looked at line by line, every other stretch is copied whole.
template <class Unit>
class Editor {
public:
    explicit Editor(const Text<Unit>& text) : m_text(text) {}

    void Apply(const ProfileChange& c)
    {
        const std::wstring folded = FoldNoCase(c.section);
        Section* s = Find(folded);
        if (!c.key) {
            if (s)
                s->live = false;
            return;
        }
        if (!s) {
            if (!c.value)
                return;
            s = &m_new.emplace_back();
            s->name = Narrow<Unit>(c.section);
            s->folded = folded;
        }
        const std::wstring key = FoldNoCase(*c.key);
        if (s->original) {
            for (auto at = m_text.FindEntry(*s->original, key); at; at = m_text.NextEntry(*s->original, *at, key)) {
                auto it = s->rewritten.find(*at);
                if (it != s->rewritten.end() && !it->second)
                    continue;  // removed by an earlier change
                s->rewritten[*at] = c.value ? std::optional(Rewritten(*at, *c.value)) : std::nullopt;
                return;
            }
        }
        if (const auto it = s->addedKeys.find(key); it != s->addedKeys.end()) {
            Added& added = s->added[it->second];
            if (c.value) {
                added.value = Narrow<Unit>(*c.value);
            } else {
                added.live = false;
                s->addedKeys.erase(it);
            }
            return;
        }
        if (!c.value)
            return;
        s->addedKeys.emplace(key, s->added.size());
        s->added.push_back({Narrow<Unit>(*c.key), Narrow<Unit>(*c.value)});
    }

    String<Unit> Result() const
    {
        Output<Unit> out(m_text);
        std::uint32_t pending = 0;  // start of the stretch not yet copied
        for (const auto& [s, section] : m_opened) {
            out.Copy(pending, m_text.headers[s]);
            pending = m_text.SectionEnd(s);
            if (!section.live)
                continue;
            std::uint32_t at = m_text.headers[s];
            for (const auto& [line, rewritten] : section.rewritten) {
                out.Copy(at, line);
                if (rewritten)
                    out.Put(*rewritten);
                at = m_text.NextLine(line);
            }
            out.Copy(at, section.tail);
            PutAdded(out, section);
            out.Copy(section.tail, pending);
        }
        out.Copy(pending, m_text.Size());
        for (const Section& section : m_new) {
            if (!section.live)
                continue;
            out.Line(Bracketed(section.name));
            PutAdded(out, section);
        }
        return out.Units();
    }

private:
    struct Added {
        String<Unit> name, value;
        bool live = true;
    };
    struct Section {
        std::optional<std::size_t> original;  // the section of the file; none for a new one
        bool live = true;
        String<Unit> name;    // a new section's name
        std::wstring folded;  // a new section's name, folded
        std::uint32_t tail = 0;  // where the trailing blank lines of an original section start
        std::map<std::uint32_t, std::optional<String<Unit>>> rewritten;  // entry line -> new line, or removed
        std::vector<Added> added;  // new entries, written after the last line that is not blank
        std::unordered_map<std::wstring, std::size_t> addedKeys;  // folded name -> index in `added`
    };

    static String<Unit> Bracketed(const String<Unit>& name) { return Unit('[') + name + Unit(']'); }

    static void PutAdded(Output<Unit>& out, const Section& section)
    {
        for (const Added& a : section.added)
            if (a.live)
                out.Line(a.name + Unit('=') + a.value);
    }

    // The line at `at` with a new value: the key keeps its spelling and the line its end.
    String<Unit> Rewritten(std::uint32_t at, std::wstring_view value) const
    {
        const View<Unit> line = m_text.LineAt(at);
        String<Unit> text(Classify(line).name);
        text += Unit('=');
        text += Narrow<Unit>(value);
        if (m_text.LineEnd(at) < m_text.Size()) {
            if (!line.empty() && line.back() == Unit('\r'))
                text += Unit('\r');
            text += Unit('\n');
        }
        return text;
    }

    Section* Find(std::wstring_view folded)
    {
        for (auto s = m_text.FindSection(folded); s; s = m_text.NextSection(*s, folded)) {
            const auto it = m_opened.find(*s);
            if (it == m_opened.end())
                return &Open(*s);
            if (it->second.live)
                return &it->second;
        }
        for (Section& section : m_new)
            if (section.live && section.folded == folded)
                return &section;
        return nullptr;
    }

    Section& Open(std::size_t s)
    {
        Section& section = m_opened[s];
        section.original = s;
        section.tail = m_text.BodyBegin(s);
        m_text.ForEachLine(section.tail, m_text.SectionEnd(s), [&](std::uint32_t at, View<Unit> line) {
            if (!IsBlankLine(line))
                section.tail = m_text.NextLine(at);
            return true;
        });
        return section;
    }

    const Text<Unit>& m_text;
    std::map<std::size_t, Section> m_opened;
    std::deque<Section> m_new;
};

template <class Unit>
void Listed(const Text<Unit>& text, std::wstring_view section, bool withValues,
            const std::function<bool(std::wstring_view, std::wstring_view)>& visit)
{
    const auto s = text.FindSection(FoldNoCase(section));
    if (!s)
        return;
    std::wstring name, value;
    text.ForEachLine(text.BodyBegin(*s), text.SectionEnd(*s), [&](std::uint32_t, View<Unit> line) {
        const Line<Unit> l = Classify(line);
        if (l.kind != Line<Unit>::Kind::Entry)
            return true;
        name = Widen(l.name);
        if (withValues)
            value = Widen(Unquoted(l.value));
        return visit(name, value);
    });
}

}  // namespace lines

using namespace lines;

struct Document::Body {
    std::variant<Text<char>, Text<char16_t>> text;
};

Document::Document() : m_body(std::make_unique<Body>()) { std::get<Text<char>>(m_body->text).Index(); }
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

std::optional<Document> Document::Parse(std::string bytes)
{
    Document doc;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        Text<char16_t> text;
        text.prefix = bytes.substr(0, 2);
        const std::size_t units = (bytes.size() - 2) / 2;
        if (units > kLargestText)
            return std::nullopt;
        text.units.resize(units);
        for (std::size_t i = 0; i < units; ++i)
            text.units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                                  static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
        if ((bytes.size() - 2) % 2 != 0)
            text.suffix = bytes.substr(bytes.size() - 1);
        text.Index();
        doc.m_body->text = std::move(text);
        return doc;
    }
    Text<char> text;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.prefix = bytes.substr(0, 3);
        bytes.erase(0, 3);
    }
    if (bytes.size() > kLargestText)
        return std::nullopt;
    text.units = std::move(bytes);
    text.Index();
    doc.m_body->text = std::move(text);
    return doc;
}

std::optional<std::wstring> Document::Value(std::wstring_view section, std::wstring_view key) const
{
    return std::visit(
        [&](const auto& text) -> std::optional<std::wstring> {
            const auto s = text.FindSection(FoldNoCase(section));
            if (!s)
                return std::nullopt;
            const auto at = text.FindEntry(*s, FoldNoCase(key));
            if (!at)
                return std::nullopt;
            return Widen(Unquoted(Classify(text.LineAt(*at)).value));
        },
        m_body->text);
}

void Document::Sections(const std::function<bool(std::wstring_view name)>& visit) const
{
    std::visit(
        [&](const auto& text) {
            for (std::size_t s = 0; s < text.headers.size(); ++s)
                if (!visit(Widen(text.SectionName(s))))
                    return;
        },
        m_body->text);
}

void Document::Entries(std::wstring_view section, bool withValues,
                       const std::function<bool(std::wstring_view key, std::wstring_view value)>& visit) const
{
    std::visit([&](const auto& text) { Listed(text, section, withValues, visit); }, m_body->text);
}

std::string Document::Changed(const std::vector<ProfileChange>& changes) const
{
    return std::visit(
        [&](const auto& text) {
            using Unit = typename std::decay_t<decltype(text.units)>::value_type;
            Editor<Unit> editor(text);
            for (const ProfileChange& c : changes)
                editor.Apply(c);
            return text.Bytes(editor.Result());
        },
        m_body->text);
}

}  // namespace platform::profile
