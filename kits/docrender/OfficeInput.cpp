// The content of a document before LibreOffice reads it: HTML by any name is refused,
// and an RTF document loses the instructions of the fields that could read a file.
#include "kits/docrender/OfficeInput.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace docrender {
namespace {

bool StartsNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool Digit(char c) { return c >= '0' && c <= '9'; }

// The head as LibreOffice's detection reads it: without a UTF-8 byte-order mark, and a
// UTF-16 text (by its mark) as its ASCII characters.
std::string AsciiHead(const std::string& head)
{
    const auto byte = [&head](std::size_t i) { return static_cast<unsigned char>(head[i]); };
    if (head.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        return head.substr(3);
    if (head.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        const bool little = byte(0) == 0xFF;
        std::string text;
        for (std::size_t i = 2; i + 1 < head.size(); i += 2) {
            const unsigned unit = little ? byte(i) | (byte(i + 1) << 8) : (byte(i) << 8) | byte(i + 1);
            text += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        return text;
    }
    return head;
}

// One token of RTF: a group's start or end, a control word (with its parameter and the
// space that ends it), a control symbol, or a character of text.
struct Token {
    enum Kind { Open, Close, Word, Symbol, Text } kind = Text;
    std::size_t start = 0;
    std::size_t end = 0;  // one past it
    std::string_view word;
};

// The next token at `at`; \binN takes its N bytes of data with it.
Token NextToken(std::string_view rtf, std::size_t at)
{
    Token t;
    t.start = at;
    const char c = rtf[at];
    if (c == '{' || c == '}') {
        t.kind = c == '{' ? Token::Open : Token::Close;
        t.end = at + 1;
        return t;
    }
    if (c != '\\') {
        t.end = at + 1;
        return t;
    }
    std::size_t i = at + 1;
    if (i >= rtf.size()) {
        t.kind = Token::Symbol;
        t.end = i;
        return t;
    }
    if (!Letter(rtf[i])) {
        t.kind = Token::Symbol;
        t.word = rtf.substr(i, 1);
        t.end = i + 1;
        return t;
    }
    t.kind = Token::Word;
    const std::size_t name = i;
    while (i < rtf.size() && Letter(rtf[i]))
        ++i;
    t.word = rtf.substr(name, i - name);
    const std::size_t param = i;
    if (i < rtf.size() && rtf[i] == '-')
        ++i;
    while (i < rtf.size() && Digit(rtf[i]))
        ++i;
    // The parameter as LibreOffice reads it: a 32-bit number, and 0 when it does not
    // fit (so a \bin of more than 2^31 - 1 bytes takes none, and the text reads on).
    long long value = 0;
    bool negative = false;
    for (std::size_t d = param; d < i; ++d) {
        if (rtf[d] == '-') {
            negative = true;
            continue;
        }
        value = value * 10 + (rtf[d] - '0');
        if (value > 0x7FFFFFFFLL + 1) {
            value = 0;
            negative = false;
            break;
        }
    }
    if (negative)
        value = -value;
    if (value < -0x80000000LL || value > 0x7FFFFFFFLL)
        value = 0;
    if (i < rtf.size() && rtf[i] == ' ')
        ++i;
    if (t.word == "bin" && value > 0)
        i = std::min<std::size_t>(rtf.size(), i + static_cast<std::size_t>(value));
    t.end = i;
    return t;
}

// Control words that only format text: inside a field instruction they add no text.
const std::set<std::string_view>& FormattingWords()
{
    static const std::set<std::string_view> words = {
        "rtlch", "ltrch", "fcs",   "af",       "afs",     "f",       "fs",        "lang",     "langfe",  "langnp",
        "langfenp", "alang", "insrsid", "charrsid", "delrsid", "cf",  "cb",        "chcbpat",  "chshdng", "highlight",
        "b",     "i",     "ul",    "ulnone",   "ab",      "ai",      "hich",      "loch",     "dbch",    "cs",
        "kerning", "plain", "noproof", "super", "sub",     "nosupersub", "caps",   "scaps",    "strike",  "v",
        "webhidden", "cgrid", "expnd", "expndtw", "charscalex", "up", "dn"};
    return words;
}

// Fields that show what the document holds or counts and read nothing else.
const std::set<std::string_view>& PlainFields()
{
    static const std::set<std::string_view> fields = {
        "PAGE",     "NUMPAGES",   "SECTIONPAGES", "SECTION",   "DATE",       "TIME",         "CREATEDATE",
        "SAVEDATE", "PRINTDATE",  "EDITTIME",     "AUTHOR",    "LASTSAVEDBY", "TITLE",       "SUBJECT",
        "KEYWORDS", "COMMENTS",   "NUMWORDS",     "NUMCHARS",  "HYPERLINK",  "REF",          "PAGEREF",
        "NOTEREF",  "SEQ",        "TOC",          "SYMBOL",    "EQ",         "LISTNUM",      "AUTONUM",
        "AUTONUMLGL", "AUTONUMOUT", "FORMTEXT",   "FORMCHECKBOX", "FORMDROPDOWN", "MERGEFIELD"};
    return fields;
}

// Whether the group [start, end) that holds a \fldinst is a plain field's instruction,
// read the strict way: before \fldinst only \* and formatting, after it text, groups
// and formatting alone (any other control word, a hexadecimal or Unicode character, an
// ignorable destination could make LibreOffice read another instruction than this),
// and the instruction's first word one of the plain fields.
bool PlainInstruction(std::string_view rtf, std::size_t start, std::size_t end)
{
    std::string text;
    bool instruction = false;
    for (std::size_t at = start + 1; at < end;) {
        const Token t = NextToken(rtf, at);
        at = t.end;
        switch (t.kind) {
        case Token::Open:
        case Token::Close:
            if (!instruction)
                return false;
            if (t.kind == Token::Open && at < end && rtf.substr(at, 2) == "\\*")
                return false;
            break;
        case Token::Word:
            if (t.word == "fldinst") {
                if (instruction)
                    return false;
                instruction = true;
            } else if (!FormattingWords().count(t.word)) {
                return false;
            }
            break;
        case Token::Symbol:
            if (t.word == "*" && !instruction)
                break;
            if (!instruction || (t.word != "\\" && t.word != "{" && t.word != "}"))
                return false;
            text += t.word;
            break;
        case Token::Text:
            if (rtf[t.start] == '\r' || rtf[t.start] == '\n')
                break;
            if (!instruction)
                return false;
            text += rtf[t.start];
            break;
        }
    }
    std::size_t first = 0;
    while (first < text.size() && Blank(text[first]))
        ++first;
    std::size_t last = first;
    while (last < text.size() && !Blank(text[last]) && text[last] != '\\' && text[last] != '"')
        ++last;
    std::string word = text.substr(first, last - first);
    for (char& c : word)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return PlainFields().count(word) > 0;
}

}  // namespace

OfficeInput SniffOfficeInput(const std::string& head)
{
    const std::string text = AsciiHead(head);
    std::size_t at = 0;
    while (at < text.size() && Blank(text[at]))
        ++at;
    const std::string_view rest = std::string_view(text).substr(at);
    if (StartsNoCase(rest, "{\\rtf"))
        return OfficeInput::Rtf;
    // A web archive: HTML with its parts, read by the same import.
    if (StartsNoCase(rest, "mime-version:"))
        return OfficeInput::Html;
    // LibreOffice takes a text for HTML when, past blanks, comments and processing
    // instructions, it starts with a known HTML tag: every tag of letters and digits
    // alone (no XML name with a prefix) is taken for one here, and any declaration.
    // Only what is known is refused: a head that is blanks, comments and instructions to
    // its end tells nothing, and is given to LibreOffice (its box is the wall for
    // whatever follows).
    while (at < text.size()) {
        while (at < text.size() && Blank(text[at]))
            ++at;
        const std::string_view tag = std::string_view(text).substr(at);
        if (tag.empty())
            return OfficeInput::Other;
        if (tag[0] != '<')
            return OfficeInput::Other;
        if (StartsNoCase(tag, "<!--")) {
            const std::size_t close = text.find("-->", at + 4);
            if (close == std::string::npos)
                return OfficeInput::Other;  // a comment past the head: nothing known
            at = close + 3;
            continue;
        }
        // Processing instructions (an XML declaration) are passed over as LibreOffice
        // passes them, to their first '>': an XHTML document is HTML to it.
        if (StartsNoCase(tag, "<?")) {
            const std::size_t close = text.find('>', at + 2);
            if (close == std::string::npos)
                return OfficeInput::Other;
            at = close + 1;
            continue;
        }
        if (StartsNoCase(tag, "<!"))
            return OfficeInput::Html;
        std::size_t end = 1;
        while (end < tag.size() && (Letter(tag[end]) || Digit(tag[end])))
            ++end;
        if (end == 1 || !Letter(tag[1]))
            return OfficeInput::Other;
        return end == tag.size() || Blank(tag[end]) || tag[end] == '>' || tag[end] == '/' ? OfficeInput::Html
                                                                                           : OfficeInput::Other;
    }
    return OfficeInput::Other;
}

std::string WithoutLinkingFields(const std::string& input)
{
    const std::string_view rtf(input);
    // Every group that holds a \fldinst of its own (LibreOffice takes the word anywhere
    // in a group for the group's instruction), with where it ends.
    std::vector<std::size_t> open;
    std::map<std::size_t, std::size_t> groups;  // start -> end of the groups that hold one
    std::set<std::size_t> holding;
    for (std::size_t at = 0; at < rtf.size();) {
        const Token t = NextToken(rtf, at);
        at = t.end;
        if (t.kind == Token::Open) {
            open.push_back(t.start);
        } else if (t.kind == Token::Close) {
            if (!open.empty()) {
                if (holding.count(open.back()))
                    groups[open.back()] = t.end;
                open.pop_back();
            }
        } else if (t.kind == Token::Word && t.word == "fldinst") {
            if (open.empty())
                return {};  // outside every group: the whole text would be the instruction
            holding.insert(open.back());
        }
    }
    for (const std::size_t start : open)
        if (holding.count(start))
            groups[start] = rtf.size();  // not closed: to the end
    std::string out;
    out.reserve(rtf.size());
    std::size_t copied = 0;
    for (const auto& [start, end] : groups) {
        if (start < copied || PlainInstruction(rtf, start, end))
            continue;  // inside one already taken out, or kept
        // An empty group in its place keeps what stood around it apart: a control word
        // before it never joins the text after it into another word ("\\fld" and
        // "inst").
        out.append(rtf.substr(copied, start - copied));
        out.append("{}");
        copied = end;
    }
    out.append(rtf.substr(copied));
    return out;
}

}  // namespace docrender
