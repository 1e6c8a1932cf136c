#include "planiform/BoardDocs.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <zlib.h>

#include "planiform/ReplaceFile.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/FileOps.h"
#include "platform/PathText.h"
#include "platform/RegularFile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "uikit/FileRoutines.h"

namespace {

BoardDocDownloader& Downloader()
{
    static BoardDocDownloader downloader;
    return downloader;
}

std::mutex g_observerLock;
GgbCheckObserver g_observer;

// The work of the check under way on this thread, while an observer takes it.
thread_local GgbCheckWork* t_checkWork = nullptr;

void Spend(quint64 steps)
{
    if (t_checkWork)
        t_checkWork->steps += steps;
}

// Bytes the check was given to read besides the archive's own (what an entry it
// unpacks declares).
void Given(quint64 bytes)
{
    if (t_checkWork)
        t_checkWork->bytes += bytes;
}

QString ToQString(const std::wstring& text) { return QString::fromStdWString(text); }

// A content file's bytes: the text's characters as UTF-16LE, no mark, no terminator.
QByteArray ContentBytes(const std::wstring& text)
{
    const std::string bytes = platform::Utf16LeBytes(platform::ToUtf16(text));
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The text of a content file: its UTF-16LE characters up to the first zero character.
std::wstring ContentText(const QByteArray& bytes)
{
    std::u16string units;
    units.reserve(static_cast<std::size_t>(bytes.size() / 2));
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    return platform::FromUtf16(units);
}

quint32 Le16(const QByteArray& b, qsizetype at)
{
    return static_cast<quint32>(static_cast<unsigned char>(b[at])) |
           (static_cast<quint32>(static_cast<unsigned char>(b[at + 1])) << 8);
}

quint32 Le32(const QByteArray& b, qsizetype at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }

// A content file holds the base64 text of a document within the file limit, as UTF-16.
constexpr qint64 kMaxContentFileBytes = (kMaxGgbFileBytes / 3 + 1) * 4 * 2 + 2;

constexpr quint32 kStored = 0;
constexpr quint32 kDeflated = 8;

struct ArchiveEntry {
    QByteArray name;
    quint32 method = 0;
    quint32 crc = 0;
    quint64 packed = 0;
    quint64 size = 0;
    quint64 local = 0;  // its local header
    quint64 start = 0;  // its packed bytes
};

// The entries the page unpacks and reads; the others it only lists by name.
bool ReadByThePage(const QByteArray& name)
{
    return std::any_of(ggbrules::kReadEntries.begin(), ggbrules::kReadEntries.end(),
                       [&](const char* read) { return name == read; });
}

// Deflate never packs an entry into more than its size, an eighth for codes longer than
// a byte, and a few block headers.
quint64 PackedBound(quint64 size) { return size + size / 8 + 1024; }

// The entry's content: exactly its packed bytes inflated into at most its declared size,
// which it must fill, with the declared CRC. None for a damaged entry.
std::optional<QByteArray> Unpack(const QByteArray& bytes, const ArchiveEntry& entry)
{
    const char* packed = bytes.constData() + entry.start;
    QByteArray content;
    Given(entry.size);
    if (entry.method == kStored) {
        content = QByteArray(packed, static_cast<qsizetype>(entry.packed));
        Spend(entry.packed);
    } else {
        content.resize(static_cast<qsizetype>(entry.size + 1));
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return std::nullopt;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed));
        stream.avail_in = static_cast<uInt>(entry.packed);
        stream.next_out = reinterpret_cast<Bytef*>(content.data());
        stream.avail_out = static_cast<uInt>(content.size());
        const int result = inflate(&stream, Z_FINISH);
        const uLong produced = stream.total_out;
        Spend(stream.total_in + stream.total_out);
        inflateEnd(&stream);
        if (result != Z_STREAM_END || produced != entry.size)
            return std::nullopt;
        content.resize(static_cast<qsizetype>(produced));
    }
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(content.constData()), static_cast<uInt>(content.size()));
    Spend(static_cast<quint64>(content.size()));
    if (crc != entry.crc)
        return std::nullopt;
    return content;
}

// Whether the whole text matches the pattern (as the page's RegExp does: "$" at the
// very end only).
bool MatchesWhole(const QRegularExpression& pattern, const QString& text)
{
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() && match.capturedStart() == 0 && match.capturedEnd() == text.size();
}

// Whether an expression or command input is data, within the length for which the
// matcher answers.
bool IsDataValue(QStringView value)
{
    thread_local const QRegularExpression data(QString::fromLatin1(ggbrules::kExpression));
    return value.size() <= kMaxGgbExpressionChars && MatchesWhole(data, value.toString());
}

// Whether the element's names (its own, its attributes', the prefixes it declares) are
// names as GeoGebra writes them, and the namespaces it declares plain URIs. A document
// repeats a few names throughout: `plain` holds those already matched.
bool NamesPlain(const QXmlStreamReader& reader, QSet<QString>& plain)
{
    thread_local const QRegularExpression name(QString::fromLatin1(ggbrules::kName));
    thread_local const QRegularExpression uri(QString::fromLatin1(ggbrules::kNamespace));
    const auto isName = [&](QStringView text) {
        // Looked up and matched over the reader's own characters; copied once when new.
        const QString over = QString::fromRawData(text.data(), text.size());
        if (plain.contains(over))
            return true;
        if (!MatchesWhole(name, over))
            return false;
        plain.insert(text.toString());
        return true;
    };
    if (!isName(reader.qualifiedName()))
        return false;
    for (const QXmlStreamAttribute& attribute : reader.attributes())
        if (!isName(attribute.qualifiedName()))
            return false;
    for (const QXmlStreamNamespaceDeclaration& declared : reader.namespaceDeclarations()) {
        const QString attribute = declared.prefix().isEmpty()
                                      ? QStringLiteral("xmlns")
                                      : QStringLiteral("xmlns:") + declared.prefix().toString();
        if (!isName(attribute) || !MatchesWhole(uri, declared.namespaceUri().toString()))
            return false;
    }
    return true;
}

// Whether the text holds at most `bound` matches of the pattern.
bool AtMost(const QRegularExpression& pattern, const QString& text, long long bound)
{
    long long count = 0;
    for (QRegularExpressionMatchIterator matches = pattern.globalMatch(text); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        if (++count > bound) {
            Spend(static_cast<quint64>(match.capturedEnd()));
            return false;
        }
    }
    Spend(static_cast<quint64>(text.size()));
    return true;
}

bool IsXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The name before the "=" at `equals`: the characters back to the spaces before it, not
// before `from`.
QStringView NameBefore(const char16_t* units, qsizetype equals, qsizetype from)
{
    qsizetype end = equals;
    while (end > from && IsXmlSpace(units[end - 1]))
        --end;
    qsizetype start = end;
    while (start > from && !IsXmlSpace(units[start - 1]))
        --start;
    Spend(static_cast<quint64>(equals - start));
    return QStringView(units + start, end - start);
}

// Whether the text's tags and their attributes (the "=" outside quotes between a tag's
// "<" and its ">") stay within the bounds, and the namespace declarations among them
// (each counted as written: a space, its name, "=" and its quoted value), comments,
// CDATA sections and processing instructions skipped. In a well-formed document these
// are exactly its start tags, their attributes and its declarations; the count is one
// pass over the text, made before a parser compares a tag's attributes with each other
// (at the cost of their square) and before the page hands a reader the declarations of
// the elements a part of the text is in with every such part. The page counts the same
// way.
bool TagsWithinBounds(const QString& text)
{
    static const struct {
        QLatin1StringView start;
        QLatin1StringView end;
    } skipped[] = {{QLatin1StringView("<!--"), QLatin1StringView("-->")},
                   {QLatin1StringView("<![CDATA["), QLatin1StringView("]]>")},
                   {QLatin1StringView("<?"), QLatin1StringView("?>")}};
    long long tags = 0;
    long long attributes = 0;
    long long declared = 0;
    const qsizetype length = text.size();
    qsizetype at = text.indexOf(QLatin1Char('<'));
    while (at >= 0) {
        const QStringView rest = QStringView(text).mid(at);
        const auto skip = std::find_if(std::begin(skipped), std::end(skipped),
                                       [&](const auto& s) { return rest.startsWith(s.start); });
        qsizetype end = 0;
        if (skip != std::end(skipped)) {
            end = text.indexOf(skip->end, at + 2);
            if (end < 0) {
                Spend(static_cast<quint64>(length));
                return true;
            }
            end += skip->end.size() - 1;
        } else {
            long long own = 0;
            bool declaring = false;  // the value that comes next is a namespace's
            qsizetype nameLength = 0;
            qsizetype from = at + 1;
            // A quoted value is passed in one step (to the end of the text when it is
            // never closed).
            const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
            for (end = at + 1; end < length; ++end) {
                const char16_t c = units[end];
                if (c == u'"' || c == u'\'') {
                    const qsizetype close = text.indexOf(QChar(c), end + 1);
                    if (close < 0) {
                        end = length;
                        break;
                    }
                    if (declaring) {
                        declared += nameLength + (close - end - 1) + 4;
                        if (declared > ggbrules::kNamespaceChars) {
                            Spend(static_cast<quint64>(close));
                            return false;
                        }
                    }
                    declaring = false;
                    end = close;
                    from = close + 1;
                } else if (c == u'=') {
                    ++own;
                    const QStringView name = NameBefore(units, end, from);
                    declaring = name == u"xmlns" || name.startsWith(u"xmlns:");
                    nameLength = name.size();
                    from = end + 1;
                } else if (c == u'>') {
                    break;
                }
            }
            attributes += own;
            if (++tags > ggbrules::kTags || own > ggbrules::kTagAttributes || attributes > ggbrules::kAttributes) {
                Spend(static_cast<quint64>(end));
                return false;
            }
        }
        at = text.indexOf(QLatin1Char('<'), end + 1);
    }
    Spend(static_cast<quint64>(length));
    return true;
}

char32_t LowOf(const std::pair<char32_t, char32_t>& range) { return range.first; }
char32_t HighOf(const std::pair<char32_t, char32_t>& range) { return range.second; }
char32_t LowOf(const ggbrules::CodeRange& range) { return range.low; }
char32_t HighOf(const ggbrules::CodeRange& range) { return range.high; }
char32_t LowOf(const ggbrules::Separator& range) { return range.low; }
char32_t HighOf(const ggbrules::Separator& range) { return range.high; }

// The range of the rules' table (ascending and apart) that holds the code point, if one
// does. Most characters of a construction lie below the first range of marks: they are
// answered at once.
template <typename Range, std::size_t N>
const Range* RangeOf(const std::array<Range, N>& ranges, char32_t code)
{
    if (code < LowOf(ranges.front()))
        return nullptr;
    const auto after = std::upper_bound(ranges.begin(), ranges.end(), code,
                                        [](char32_t c, const Range& range) { return c < LowOf(range); });
    return after != ranges.begin() && code <= HighOf(*std::prev(after)) ? &*std::prev(after) : nullptr;
}

// Whether the code point is a mark of the rules' table (combining marks and joiners).
bool IsMark(char32_t code) { return RangeOf(ggbrules::kMarks, code) != nullptr; }

// Whether a run of marks goes on through the code point (the rules' ignorables).
bool IsIgnorable(char32_t code) { return RangeOf(ggbrules::kIgnorables, code) != nullptr; }

// The code point at `at` (a pair of surrogates read as one) and the index after it.
std::pair<char32_t, qsizetype> CodePointAt(QStringView text, qsizetype at)
{
    const QChar unit = text[at];
    if (unit.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(unit, text[at + 1]), at + 2};
    return {unit.unicode(), at + 1};
}

// What laying the text out costs in runs, as the rules weigh them (microseconds, measured
// on the page): each change of script, of direction or between a character the installed
// fonts draw and one they do not starts a run that a reader lays out on its own, and each
// paragraph or line separator may start a paragraph of its own, whose directions a reader
// resolves again. A run keeps the scripts it shares with each character of a script
// (those of no script go with every run); a character sharing none starts the next run. A
// run costs little where the fonts draw its first character (kDrawn) and a search through
// every font of the system where they do not (also the first run of a text), more again
// where that character is a mark on a letter before it. Numbers
// after letters, letters after numbers, a strong direction after the other and every
// embedding or isolate control start a run of another direction; a character that starts
// both costs both. A separator costs what the rules give it in a text left to right, or in
// one holding anything right to left, whose every paragraph a reader then orders by the
// bidirectional algorithm. Controls, separators and ignorables need no glyph and start no
// run of fonts. The page weighs the same way.
long long RunCost(QStringView text)
{
    ggbrules::ScriptSet scripts{};
    bool scripted = false;
    int direction = 0;
    bool drawn = true;
    long long cost = 0;
    long long leftToRight = 0;
    long long rightToLeft = 0;
    bool anyRightToLeft = false;
    for (qsizetype i = 0; i < text.size();) {
        const auto [code, next] = CodePointAt(text, i);
        i = next;
        const ggbrules::Separator* separator = RangeOf(ggbrules::kSeparators, code);
        if (separator) {
            leftToRight += separator->leftToRight;
            rightToLeft += separator->rightToLeft;
        }
        bool newRun = false;
        if (const ggbrules::CodeRange* range = RangeOf(ggbrules::kScripts, code)) {
            const ggbrules::ScriptSet& own = ggbrules::kScriptSets[static_cast<std::size_t>(range->value)];
            ggbrules::ScriptSet shared{};
            bool sharing = false;
            for (std::size_t word = 0; word < shared.size(); ++word) {
                shared[word] = scripts[word] & own[word];
                sharing = sharing || shared[word] != 0;
            }
            newRun = scripted && !sharing;
            scripts = sharing ? shared : own;
            scripted = true;
        }
        if (!separator && code >= 0x20 && (code < 0x7F || code >= 0xA0) && !IsIgnorable(code)) {
            const bool glyph = RangeOf(ggbrules::kDrawn, code) != nullptr;
            if (newRun || glyph != drawn)
                cost += glyph            ? ggbrules::kRunCostDrawn
                        : IsMark(code) ? ggbrules::kRunCostUndrawnMark
                                       : ggbrules::kRunCostUndrawn;
            drawn = glyph;
        } else if (newRun) {
            cost += drawn ? ggbrules::kRunCostDrawn : ggbrules::kRunCostUndrawn;
        }
        const ggbrules::CodeRange* directed = RangeOf(ggbrules::kDirections, code);
        int towards = directed ? directed->value : 0;
        if (towards == ggbrules::kDirectionX) {
            cost += ggbrules::kRunCostDirection;
            anyRightToLeft = true;
        } else {
            // A European number after right-to-left letters is laid out as a number of its
            // own, as an Arabic one always is; after left-to-right letters it is one of them.
            if (towards == ggbrules::kDirectionEN)
                towards = direction == ggbrules::kDirectionR || direction == ggbrules::kDirectionAN
                              ? ggbrules::kDirectionAN
                              : 0;
            if (towards != 0) {
                if (direction != 0 && towards != direction)
                    cost += ggbrules::kRunCostDirection;
                direction = towards;
                anyRightToLeft = anyRightToLeft || towards != ggbrules::kDirectionL;
            }
        }
    }
    return cost + (anyRightToLeft ? rightToLeft : leftToRight);
}

// What the runs of texts of `chars` characters together may cost: as much as an honest
// worksheet of that size costs in the costliest writing a class uses (kTextRunPerChar a
// character), and never less than kTextRunBudget. The page bounds them the same way.
long long RunBudget(long long chars)
{
    return std::max<long long>(ggbrules::kTextRunBudget, chars * ggbrules::kTextRunPerChar);
}

// A numeric character reference ("&#x301;", "&#769;"): the code point it stands for
// (0x110000 for one past Unicode, which stands for no character) and the index after it.
struct CharacterReference {
    char32_t code = 0;
    qsizetype end = 0;
};

// The reference that starts at `at`, if one does.
std::optional<CharacterReference> ReferenceAt(QStringView text, qsizetype at)
{
    const qsizetype size = text.size();
    if (at + 2 >= size || text[at] != QLatin1Char('&') || text[at + 1] != QLatin1Char('#'))
        return std::nullopt;
    qsizetype i = at + 2;
    const bool hex = text[i] == QLatin1Char('x');
    if (hex)
        ++i;
    const qsizetype digits = i;
    char32_t code = 0;
    for (; i < size; ++i) {
        const char16_t c = text[i].unicode();
        const int digit = c >= u'0' && c <= u'9'         ? c - u'0'
                          : hex && c >= u'a' && c <= u'f' ? c - u'a' + 10
                          : hex && c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                          : -1;
        if (digit < 0)
            break;
        code = std::min<char32_t>(code * (hex ? 16 : 10) + static_cast<char32_t>(digit), 0x110000);
    }
    if (i == digits || i >= size || text[i] != QLatin1Char(';'))
        return std::nullopt;
    return CharacterReference{code, i + 1};
}

// What the pass over a construction's text found: no run of marks longer than the rules
// allow, read with its character references (a reader lays out "&#x301;" as U+0301; such
// a run is one character that takes long to lay out, also where ignorables, a soft
// hyphen or a zero-width space, stand between its marks), and no reference longer than
// a reference may be (a reader takes MiB of zeros before its digits as one character,
// which the page, reading a long text in parts, would have to give it whole). One pass
// over the text; the page reads it the same way and stops at the first it finds.
enum class MarksRead { kWithin, kLongRun, kLongReference };

MarksRead MarksWithinBound(QStringView text)
{
    // Below this no character is a mark or an ignorable: most of a construction's text.
    constexpr char32_t kFirst = std::min(ggbrules::kMarks.front().first, ggbrules::kIgnorables.front().first);
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    long long run = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (units[i] < kFirst && units[i] != u'&') {
            run = 0;
            ++i;
            continue;
        }
        auto [code, next] = CodePointAt(text, i);
        if (code == u'&') {
            if (const std::optional<CharacterReference> reference = ReferenceAt(text, i)) {
                if (reference->end - i > ggbrules::kReferenceChars) {
                    Spend(static_cast<quint64>(reference->end));
                    return MarksRead::kLongReference;
                }
                code = reference->code;
                next = reference->end;
            }
        }
        run = IsMark(code) ? run + 1 : IsIgnorable(code) ? run : 0;
        if (run > ggbrules::kTextMarks) {
            Spend(static_cast<quint64>(next));
            return MarksRead::kLongRun;
        }
        i = next;
    }
    Spend(static_cast<quint64>(text.size()));
    return MarksRead::kWithin;
}

// Whether the construction is one the page shows: UTF-8 text to its last byte beginning
// with at most one byte-order mark and holding no other U+FEFF before its root,
// declaring no document type or entities, no XML version but 1.0 and no encoding but
// UTF-8 in a declaration no longer than the rules allow, holding no processing instruction whose target is no plain name, at most
// kMaxGgbElements element tags and as many command tags, tags and attributes within
// their bounds, no longer run of marks than the rules allow (also of marks written as
// character references) and no longer character reference, a well-formed document under a "geogebra" root nested at most
// kMaxGgbDepth deep with plain names and namespaces, and every expression and command
// input data (also the namespaces an input declares, which the page reads among its
// attributes), their characters and what their runs cost to lay out together within
// the rules' bounds.
// The patterns are each thread's own: the documents the page hands back are checked on
// a thread of their own.
// The bound of what the board draws that a construction passed, as the page names it.
struct BoundPassed {
    const char* past = nullptr;  // "elements", "characters", "marks" or "writing"
    long long bound = 0;
};

bool ConstructionAcceptable(const QByteArray& bytes, BoundPassed& passed)
{
    // The byte-order marks are kept to be counted: the one a reader takes is no part of
    // the text, a second is a character before the document, which readers take
    // differently. Stateless: a sequence cut short at the end is an error, where a decoder
    // that keeps its state would wait for the rest of it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    Spend(static_cast<quint64>(bytes.size()));
    if (utf8.hasError())
        return false;
    qsizetype marks = 0;
    while (marks < text.size() && text[marks] == QChar::ByteOrderMark)
        ++marks;
    if (marks > ggbrules::kByteOrderMarks)
        return false;
    text.remove(0, marks);
    thread_local const QRegularExpression declaration(QString::fromLatin1(ggbrules::kDeclaration),
                                                QRegularExpression::CaseInsensitiveOption);
    thread_local const QRegularExpression otherVersion(QString::fromLatin1(ggbrules::kOtherVersion));
    thread_local const QRegularExpression oddTarget(QString::fromLatin1(ggbrules::kOddTarget));
    thread_local const QRegularExpression otherEncoding(QString::fromLatin1(ggbrules::kOtherEncoding));
    thread_local const QRegularExpression prologMark(QString::fromLatin1(ggbrules::kPrologMark));
    Spend(5 * static_cast<quint64>(text.size()));
    if (text.contains(declaration) || text.contains(otherVersion) || text.contains(otherEncoding) ||
        text.contains(prologMark) || text.contains(oddTarget))
        return false;
    // The XML declaration ("<?xml" and a blank, to the first "?>") ends within the rules'
    // bound: the page gives it to a reader whole, and XML allows any blanks within it.
    if (text.startsWith(QLatin1String("<?xml")) && text.size() > 5 &&
        QStringView(u" \t\r\n").contains(text[5])) {
        Spend(static_cast<quint64>(ggbrules::kDeclarationChars));
        if (!QStringView(text).left(ggbrules::kDeclarationChars).contains(QLatin1String("?>")))
            return false;
    }
    // The elements, commands, tags and attributes are counted in the text, before it is
    // parsed, as the page counts them.
    thread_local const QRegularExpression elementTag(QString::fromLatin1(ggbrules::kElementTag));
    thread_local const QRegularExpression commandTag(QString::fromLatin1(ggbrules::kCommandTag));
    if (!AtMost(elementTag, text, kMaxGgbElements) || !AtMost(commandTag, text, kMaxGgbElements)) {
        passed = {"elements", kMaxGgbElements};
        return false;
    }
    switch (MarksWithinBound(text)) {
    case MarksRead::kWithin:
        break;
    case MarksRead::kLongRun:
        passed = {"marks", ggbrules::kTextMarks};
        return false;
    case MarksRead::kLongReference:
        return false;
    }
    if (!TagsWithinBounds(text))
        return false;
    QXmlStreamReader reader(text);
    bool root = true;
    long long depth = 0;
    QSet<QString> plain;
    // The characters of all expressions together, the texts the page lays out among them,
    // and what their runs of scripts, directions and paragraphs cost to lay out.
    long long textChars = 0;
    long long textRunCost = 0;
    Spend(static_cast<quint64>(text.size()));
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return false;
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token != QXmlStreamReader::StartElement)
            continue;
        // The reader compared the tag's attributes with each other, and each name is
        // looked up.
        const auto own = static_cast<quint64>(reader.attributes().size());
        Spend((own > 1 ? own * (own - 1) / 2 : 0) + own + 1);
        if (++depth > kMaxGgbDepth || !NamesPlain(reader, plain))
            return false;
        const QStringView name = reader.qualifiedName();
        if (root && name != QLatin1String("geogebra"))
            return false;
        root = false;
        if (name == QLatin1String("expression")) {
            const QString value = reader.attributes().value(QLatin1String("exp")).toString();
            Spend(2 * static_cast<quint64>(value.size()));  // matched, then weighed
            textChars += value.size();
            if (!IsDataValue(value))
                return false;
            if (textChars > ggbrules::kTextChars) {
                passed = {"characters", ggbrules::kTextChars};
                return false;
            }
            textRunCost += RunCost(value);
        }
        if (name == QLatin1String("input")) {
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                Spend(static_cast<quint64>(attribute.value().size()));
                if (!IsDataValue(attribute.value()))
                    return false;
            }
            for (const QXmlStreamNamespaceDeclaration& declared : reader.namespaceDeclarations()) {
                Spend(static_cast<quint64>(declared.namespaceUri().size()));
                if (!IsDataValue(declared.namespaceUri()))
                    return false;
            }
        }
    }
    if (reader.hasError() || root)
        return false;
    if (textRunCost > RunBudget(textChars)) {
        passed = {"writing", RunBudget(textChars)};
        return false;
    }
    return true;
}

// Whether the archive is within the limits; a bound of what the board draws that its
// construction passed in `passed`.
bool ArchiveWithinLimits(const QByteArray& bytes, BoundPassed& passed)
{
    // The end of the central directory: the last 22 bytes, or up to 64 KB of comment
    // before them.
    qsizetype end = -1;
    for (qsizetype at = bytes.size() - 22; at >= 0 && at >= bytes.size() - 22 - 0xFFFF; --at) {
        Spend(1);
        if (Le32(bytes, at) == 0x06054B50) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return false;
    const quint32 count = Le16(bytes, end + 10);
    if (count > static_cast<quint32>(kMaxGgbEntries))
        return false;
    const quint64 directory = Le32(bytes, end + 16);
    const auto fits = [&](quint64 at, quint64 length) { return at + length <= static_cast<quint64>(bytes.size()); };
    quint64 pos = directory;
    quint64 total = 0;
    quint64 inflated = 0;
    std::vector<ArchiveEntry> entries;
    for (quint32 n = 0; n < count; ++n) {
        if (!fits(pos, 46) || Le32(bytes, static_cast<qsizetype>(pos)) != 0x02014B50)
            return false;
        const auto at = static_cast<qsizetype>(pos);
        ArchiveEntry entry;
        entry.method = Le16(bytes, at + 10);
        entry.crc = Le32(bytes, at + 16);
        entry.packed = Le32(bytes, at + 20);
        entry.size = Le32(bytes, at + 24);
        const quint32 nameLength = Le16(bytes, at + 28);
        entry.local = Le32(bytes, at + 42);
        if (!fits(pos + 46, nameLength))
            return false;
        entry.name = bytes.mid(at + 46, nameLength);
        Spend(46 + nameLength);
        pos += 46 + nameLength + Le16(bytes, at + 30) + Le16(bytes, at + 32);
        // Every entry's header and data lie before the central directory (which the first
        // directory entry's check found inside the file).
        if (entry.local + 30 > directory || Le32(bytes, static_cast<qsizetype>(entry.local)) != 0x04034B50)
            return false;
        const auto local = static_cast<qsizetype>(entry.local);
        entry.start = entry.local + 30 + Le16(bytes, local + 26) + Le16(bytes, local + 28);
        if (entry.start + entry.packed > directory)
            return false;
        if (entry.method == kStored && entry.packed != entry.size)
            return false;
        if (entry.method == kDeflated && entry.packed > PackedBound(entry.size))
            return false;
        total += entry.size;
        if (entry.size > kMaxGgbEntryBytes || total > kMaxGgbTotalBytes ||
            entry.size > kMaxGgbPackingRatio * std::max<quint64>(entry.packed, 1))
            return false;
        if (ReadByThePage(entry.name) && entry.method == kDeflated) {
            inflated += entry.packed;
            if (inflated > kMaxGgbInflatedBytes)
                return false;
        }
        entries.push_back(std::move(entry));
    }
    // No two entries share bytes.
    std::vector<const ArchiveEntry*> spans;
    for (const ArchiveEntry& entry : entries)
        spans.push_back(&entry);
    std::sort(spans.begin(), spans.end(), [](const ArchiveEntry* a, const ArchiveEntry* b) { return a->local < b->local; });
    Spend(spans.size() * 16);  // at most 256 entries, sorted in a few comparisons each
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i]->local < spans[i - 1]->start + spans[i - 1]->packed)
            return false;
    bool construction = false;
    for (const ArchiveEntry& entry : entries) {
        // Of other methods the page unpacks nothing: without its construction it shows
        // such a document as nothing.
        if (!ReadByThePage(entry.name) || (entry.method != kStored && entry.method != kDeflated))
            continue;
        const std::optional<QByteArray> content = Unpack(bytes, entry);
        if (!content)
            return false;
        if (entry.name == ggbrules::kConstructionEntry) {
            if (!ConstructionAcceptable(*content, passed))
                return false;
            construction = true;
        }
    }
    return construction;
}

// ArchiveWithinLimits, its work handed to the observer when one is set.
bool ObservedArchiveWithinLimits(const QByteArray& bytes, BoundPassed& passed)
{
    GgbCheckObserver observer;
    {
        const std::lock_guard<std::mutex> lock(g_observerLock);
        observer = g_observer;
    }
    if (!observer)
        return ArchiveWithinLimits(bytes, passed);
    GgbCheckWork work;
    work.bytes = static_cast<quint64>(bytes.size());
    GgbCheckWork* const outer = std::exchange(t_checkWork, &work);
    const bool within = ArchiveWithinLimits(bytes, passed);
    t_checkWork = outer;
    observer(work);
    return within;
}

}  // namespace

void SetGgbCheckObserver(GgbCheckObserver observer)
{
    const std::lock_guard<std::mutex> lock(g_observerLock);
    g_observer = std::move(observer);
}

bool GgbArchiveWithinLimits(const QByteArray& bytes)
{
    BoundPassed passed;
    return ObservedArchiveWithinLimits(bytes, passed);
}

std::wstring GgbRefusalWords(const QByteArray& bytes)
{
    BoundPassed passed;
    if (ObservedArchiveWithinLimits(bytes, passed))
        return {};
    if (!passed.past)
        return L"This document is damaged, too large or not a geometry document.";
    const std::string past = passed.past;
    const std::wstring bound = std::to_wstring(passed.bound);
    std::wstring words;
    if (past == "elements")
        words = L"more than " + bound + L" elements, more than this board draws";
    else if (past == "characters")
        words = L"more than " + bound + L" characters of texts, more than this board draws";
    else if (past == "marks")
        words = L"a letter carrying more than " + bound + L" marks, more than this board draws";
    else
        words = L"texts that change their writing (script, direction or line) more often than any worksheet of their "
                L"size, more than this board draws";
    return L"This document holds " + words + L".";
}

bool IsGgbDocumentText(const std::wstring& text)
{
    // The page takes standard base64 only.
    const QByteArray::FromBase64Result archive = QByteArray::fromBase64Encoding(
        QString::fromStdWString(text).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return archive && GgbArchiveWithinLimits(*archive);
}

void SetBoardDocDownloader(BoardDocDownloader downloader) { Downloader() = std::move(downloader); }

void EncodeBase64(const BYTE* bytes, std::size_t length, std::wstring& out)
{
    out.clear();
    if (length == 0)
        return;
    const QByteArray encoded =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length)).toBase64();
    out.assign(encoded.begin(), encoded.end());
}

std::wstring ReadFileAsBase64(const std::wstring& path, std::wstring* why)
{
    if (why)
        why->clear();
    // Only a regular file is read, and nothing at the name (a FIFO) holds the open.
    std::string read;
    if (!platform::ReadRegularFile(platform::ToUtf8(path), read, kMaxGgbFileBytes, true)) {
        if (errno == EFBIG && why)
            *why = L"This document is damaged, too large or not a geometry document.";
        return {};
    }
    const QByteArray bytes(read.data(), static_cast<qsizetype>(read.size()));
    const std::wstring refused = GgbRefusalWords(bytes);
    if (!refused.empty()) {
        if (why)
            *why = refused;
        return {};
    }
    std::wstring text;
    EncodeBase64(reinterpret_cast<const BYTE*>(bytes.constData()), static_cast<std::size_t>(bytes.size()), text);
    return text;
}

std::wstring GetBoardFilesFolder()
{
    const std::wstring localData = platform::SpecialFolderW(platform::Folder::LocalAppData);
    if (localData.empty())
        return {};
    // The geometry board's documents and captures of the person's board: this account's alone.
    std::wstring folder = platform::FormatW(L"%s/VarskGGBBoard/BoardFiles", localData.c_str());
    if (!platform::CreatePrivateFolder(platform::ToUtf8(folder))) {
        platform::LogWriteln(FALSE, L"GetBoardFilesFolder => %s cannot be this account's alone", folder.c_str());
        return {};
    }
    return folder;
}

stGGB_DOC* FindBoardDoc(const std::wstring& title, GGBDocList& docs)
{
    const auto found = std::find_if(docs.begin(), docs.end(),
                                    [&](const stGGB_DOC& doc) { return platform::EqualNoCase(doc.title, title); });
    return found == docs.end() ? nullptr : &*found;
}

BOOL HasBoardDoc(const std::wstring& title, const GGBDocList& docs)
{
    return std::any_of(docs.begin(), docs.end(),
                       [&](const stGGB_DOC& doc) { return platform::EqualNoCase(doc.title, title); });
}

stGGB_DOC* SelectBoardDoc(GGBDocList& docs, const std::wstring& title)
{
    stGGB_DOC* last = nullptr;
    for (stGGB_DOC& doc : docs) {
        doc.selected = platform::EqualNoCase(doc.title, title) ? 1 : 0;
        if (doc.selected)
            last = &doc;
    }
    return last;
}

BOOL AddBoardDocFromFile(std::wstring& title, GGBDocList& docs, const std::wstring& boardId,
                         const std::wstring& path, std::wstring* why)
{
    title.clear();
    if (why)
        why->clear();
    const std::wstring newTitle(platform::FileNameOf(path));
    if (HasBoardDoc(newTitle, docs))
        return FALSE;
    const std::wstring text = ReadFileAsBase64(path, why);
    if (text.empty())
        return FALSE;
    // Both go into a file name: neither may lead out of the board files folder.
    if (!platform::IsSafeName(boardId) || !platform::IsSafeName(newTitle))
        return FALSE;
    const std::wstring folder = GetBoardFilesFolder();
    if (folder.empty())
        return FALSE;
    const std::wstring contentName = platform::FormatW(L"%s_%s_ggb.dat", boardId.c_str(), newTitle.c_str());
    const std::wstring contentPath = platform::FormatW(L"%s/%s", folder.c_str(), contentName.c_str());
    const QByteArray bytes = ContentBytes(text);
    if (!ReplaceFileContents(contentPath, bytes))
        return FALSE;
    const std::wstring initialCopy = platform::FormatW(L"%s/org_%s", folder.c_str(), contentName.c_str());
    ReplaceFileContents(initialCopy, bytes);
    docs.push_back(stGGB_DOC{newTitle, contentPath, 0, contentPath, initialCopy});
    title = newTitle;
    return TRUE;
}

BOOL ReadBoardDocContent(stGGB_DOC& doc, std::wstring& text)
{
    if (!QFile::exists(ToQString(doc.contentFilePath)) && !DownloadBoardDocFile(doc))
        return FALSE;
    std::string read;
    if (!platform::ReadRegularFile(platform::ToUtf8(doc.contentFilePath), read, kMaxContentFileBytes, true))
        return FALSE;
    const QByteArray bytes(read.data(), static_cast<qsizetype>(read.size()));
    std::wstring content = ContentText(bytes);
    if (!IsGgbDocumentText(content))
        return FALSE;
    text = std::move(content);
    return TRUE;
}

BOOL WriteBoardDocContent(const stGGB_DOC& doc, const std::wstring& text)
{
    return ReplaceFileContents(doc.contentFilePath, ContentBytes(text)) ? TRUE : FALSE;
}

BOOL DownloadBoardDocFile(stGGB_DOC& doc)
{
    const BoardDocDownloader& download = Downloader();
    if (!download)
        return FALSE;
    const std::wstring name(platform::FileNameOf(doc.sourcePath));
    const std::wstring folder = GetBoardFilesFolder();
    if (!platform::IsSafeName(name) || folder.empty())
        return FALSE;
    if (!download(doc.sourcePath, folder))
        return FALSE;
    doc.contentFilePath = platform::FormatW(L"%s/%s", folder.c_str(), name.c_str());
    return TRUE;
}
