#include "quillpad/rtf/RtfCodec.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace rtf {
namespace {

// Nesting deeper than this is not an essay: refused rather than followed.
constexpr std::size_t kMaxDepth = 4096;
// The RTF rule: a control word has at most 32 letters and its number at most 10 digits.
constexpr std::size_t kMaxWordLetters = 32;
constexpr std::size_t kMaxParamDigits = 10;
constexpr int kDefaultCodePage = 1252;
constexpr wchar_t kReplacement = 0xFFFD;

// Groups whose content is no text of the essay.
constexpr std::array<std::string_view, 24> kSkippedDestinations = {
    "fonttbl",    "colortbl",  "stylesheet", "info",       "pict",        "object",
    "header",     "headerl",   "headerr",    "headerf",    "footer",      "footerl",
    "footerr",    "footerf",   "footnote",   "fldinst",    "listtable",   "listoverridetable",
    "rsidtbl",    "generator", "themedata",  "datastore",  "latentstyles", "xmlnstbl",
};

bool IsSkippedDestination(std::string_view word)
{
    for (std::string_view d : kSkippedDestinations)
        if (d == word)
            return true;
    return false;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct GroupState {
    bool skip = false;  // inside a destination without essay text
    int uc = 1;         // fallback characters after each \uN
};

std::string CodePageName(int codePage);

// Text bytes of a code page to characters. The converter of a code page is opened once
// and kept for the next bytes of that code page: a reader flushes its bytes at every
// control word, and opening a converter each time made long essays slow to read.
class Decoder {
public:
    Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    ~Decoder() { Close(); }

    // Appends the characters of `bytes` to `out`.
    void Decode(std::string_view bytes, int codePage, std::wstring& out)
    {
        // ASCII is the same in every code page this reads.
        if (std::all_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; })) {
            out.append(bytes.begin(), bytes.end());
            return;
        }
        if (codePage != m_codePage || !m_opened) {
            Close();
            m_converter = iconv_open("UTF-32LE", CodePageName(codePage).c_str());
            m_opened = m_converter != reinterpret_cast<iconv_t>(-1);
            m_codePage = codePage;
        } else {
            iconv(m_converter, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        }
        if (!m_opened) {
            // An unknown code page: ASCII stays, the rest cannot be read.
            for (char b : bytes)
                out.push_back(static_cast<unsigned char>(b) < 0x80 ? static_cast<wchar_t>(b) : kReplacement);
            return;
        }
        std::string input(bytes);
        char* in = input.data();
        std::size_t inLeft = input.size();
        std::array<char, 1024> buffer{};
        while (inLeft > 0) {
            char* outPtr = buffer.data();
            std::size_t outLeft = buffer.size();
            const std::size_t r = iconv(m_converter, &in, &inLeft, &outPtr, &outLeft);
            const int error = r == static_cast<std::size_t>(-1) ? errno : 0;
            for (const char* p = buffer.data(); p + 4 <= outPtr; p += 4) {
                std::uint32_t code = 0;
                std::memcpy(&code, p, 4);
                out.push_back(static_cast<wchar_t>(code));
            }
            if (error == EILSEQ || error == EINVAL) {
                // An unknown byte or a sequence cut short: one replacement, then on.
                out.push_back(kReplacement);
                ++in;
                --inLeft;
            } else if (error != 0 && error != E2BIG) {
                break;
            }
        }
    }

private:
    void Close()
    {
        if (m_opened)
            iconv_close(m_converter);
        m_opened = false;
    }

    iconv_t m_converter{};
    bool m_opened = false;
    int m_codePage = -1;
};

class Reader {
public:
    explicit Reader(std::string_view in) : m_in(in) {}

    std::optional<std::wstring> Run()
    {
        std::size_t start = 0;
        while (start < m_in.size() && IsBlank(m_in[start]))
            ++start;
        if (start == m_in.size())
            return std::wstring();
        if (m_in.substr(start, 5) != "{\\rtf")
            return std::nullopt;
        m_pos = start;
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos++];
            switch (c) {
            case '{':
                if (!OpenGroup())
                    return std::nullopt;
                break;
            case '}':
                FlushBytes();
                if (m_stack.empty())
                    return std::nullopt;
                m_state = m_stack.back();
                m_stack.pop_back();
                m_skipCount = 0;
                if (m_stack.empty())
                    return Finish();
                break;
            case '\\':
                if (!ControlWord())
                    return std::nullopt;
                break;
            case '\r':
            case '\n': break;
            default:
                m_groupStart = false;
                Byte(static_cast<unsigned char>(c));
                break;
            }
        }
        // The document's group never closed.
        return std::nullopt;
    }

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

    bool OpenGroup()
    {
        FlushBytes();
        if (m_stack.size() >= kMaxDepth)
            return false;
        m_stack.push_back(m_state);
        m_groupStart = true;
        return true;
    }

    std::optional<std::wstring> Finish()
    {
        if (m_pendingHigh) {
            m_text.push_back(kReplacement);
            m_pendingHigh = 0;
        }
        return std::move(m_text);
    }

    // One character of the document, unless it is a fallback of the \uN before it.
    bool TakeFallback()
    {
        if (m_skipCount > 0) {
            --m_skipCount;
            return true;
        }
        return false;
    }

    void Byte(unsigned char b)
    {
        if (TakeFallback() || m_state.skip)
            return;
        m_bytes.push_back(static_cast<char>(b));
    }

    void Emit(char32_t c)
    {
        FlushBytes();
        if (m_state.skip)
            return;
        if (m_pendingHigh && !(c >= 0xDC00 && c <= 0xDFFF)) {
            m_text.push_back(kReplacement);
            m_pendingHigh = 0;
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            m_pendingHigh = c;
            return;
        }
        if (c >= 0xDC00 && c <= 0xDFFF) {
            if (!m_pendingHigh) {
                m_text.push_back(kReplacement);
                return;
            }
            c = 0x10000 + ((m_pendingHigh - 0xD800) << 10) + (c - 0xDC00);
            m_pendingHigh = 0;
        }
        m_text.push_back(static_cast<wchar_t>(c));
    }

    void FlushBytes()
    {
        if (m_bytes.empty())
            return;
        if (m_pendingHigh) {
            m_text.push_back(kReplacement);
            m_pendingHigh = 0;
        }
        m_decoder.Decode(m_bytes, m_codePage, m_text);
        m_bytes.clear();
    }

    // After a backslash.
    bool ControlWord()
    {
        if (m_pos >= m_in.size())
            return false;
        const char c = m_in[m_pos];
        if (!IsLetter(c))
            return ControlSymbol();
        const std::size_t begin = m_pos;
        while (m_pos < m_in.size() && IsLetter(m_in[m_pos])) {
            if (m_pos - begin >= kMaxWordLetters)
                return false;
            ++m_pos;
        }
        const std::string_view word = m_in.substr(begin, m_pos - begin);
        bool hasParam = false;
        long long param = 0;
        bool negative = false;
        if (m_pos < m_in.size() && m_in[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        const std::size_t digits = m_pos;
        while (m_pos < m_in.size() && IsDigit(m_in[m_pos])) {
            if (m_pos - digits >= kMaxParamDigits)
                return false;
            param = param * 10 + (m_in[m_pos] - '0');
            ++m_pos;
        }
        hasParam = m_pos > digits;
        if (negative && !hasParam)
            return false;
        if (negative)
            param = -param;
        if (m_pos < m_in.size() && m_in[m_pos] == ' ')
            ++m_pos;
        return Word(word, hasParam, param);
    }

    bool ControlSymbol()
    {
        const char c = m_in[m_pos++];
        const bool groupStart = m_groupStart;
        m_groupStart = false;
        switch (c) {
        case '\'': {
            if (m_pos + 2 > m_in.size())
                return false;
            const int high = HexValue(m_in[m_pos]);
            const int low = HexValue(m_in[m_pos + 1]);
            if (high < 0 || low < 0)
                return false;
            m_pos += 2;
            Byte(static_cast<unsigned char>(high * 16 + low));
            return true;
        }
        case '\\':
        case '{':
        case '}':
            if (!TakeFallback())
                Emit(static_cast<unsigned char>(c));
            return true;
        case '~':
            if (!TakeFallback())
                Emit(0x00A0);
            return true;
        case '_':
            if (!TakeFallback())
                Emit(0x2011);
            return true;
        case '*':
            if (groupStart)
                m_state.skip = true;
            return true;
        case '\r':
        case '\n':
            if (!TakeFallback())
                Emit(L'\n');
            return true;
        default:
            // "\-" (optional hyphen), "\:" and "\|" (index marks) and unknown symbols
            // hold no text.
            TakeFallback();
            return true;
        }
    }

    bool Word(std::string_view word, bool hasParam, long long param)
    {
        const bool groupStart = m_groupStart;
        m_groupStart = false;
        if (word == "bin") {
            // Binary data: its bytes are no text and may hold braces and backslashes.
            if (!hasParam || param < 0 || static_cast<unsigned long long>(param) > m_in.size() - m_pos)
                return false;
            FlushBytes();
            m_pos += static_cast<std::size_t>(param);
            return true;
        }
        if (groupStart && IsSkippedDestination(word)) {
            FlushBytes();
            m_state.skip = true;
            return true;
        }
        if (word == "u") {
            if (!hasParam)
                return true;
            // A signed 16-bit value: negative numbers stand for the upper half.
            const long long unit = param < 0 ? param + 65536 : param;
            if (unit < 0 || unit > 0xFFFF)
                return true;
            if (!TakeFallback())
                Emit(static_cast<char32_t>(unit));
            m_skipCount = m_state.uc;
            return true;
        }
        if (word == "uc") {
            m_state.uc = hasParam && param >= 0 && param <= 16 ? static_cast<int>(param) : 1;
            return true;
        }
        if (word == "ansicpg") {
            FlushBytes();
            if (hasParam && param > 0 && param < 100000)
                m_codePage = static_cast<int>(param);
            return true;
        }
        char32_t symbol = 0;
        if (word == "par" || word == "line")
            symbol = L'\n';
        else if (word == "tab")
            symbol = L'\t';
        else if (word == "emdash")
            symbol = 0x2014;
        else if (word == "endash")
            symbol = 0x2013;
        else if (word == "bullet")
            symbol = 0x2022;
        else if (word == "lquote")
            symbol = 0x2018;
        else if (word == "rquote")
            symbol = 0x2019;
        else if (word == "ldblquote")
            symbol = 0x201C;
        else if (word == "rdblquote")
            symbol = 0x201D;
        if (symbol) {
            if (!TakeFallback())
                Emit(symbol);
            return true;
        }
        // Formatting words: the paper has one format of its own.
        FlushBytes();
        return true;
    }

    std::string_view m_in;
    std::size_t m_pos = 0;
    std::vector<GroupState> m_stack;
    GroupState m_state;
    bool m_groupStart = false;
    int m_skipCount = 0;
    int m_codePage = kDefaultCodePage;
    std::string m_bytes;
    char32_t m_pendingHigh = 0;
    std::wstring m_text;
    Decoder m_decoder;
};

void AppendUnit(std::string& out, char16_t unit)
{
    // RTF writes \uN as a signed 16-bit number.
    const int value = unit > 0x7FFF ? static_cast<int>(unit) - 65536 : static_cast<int>(unit);
    out += "\\u";
    out += std::to_string(value);
    out += '?';
}

void AppendChar(std::string& out, wchar_t c)
{
    switch (c) {
    case L'\n': out += "\\par\n"; return;
    case L'\t': out += "\\tab "; return;
    case L'\\': out += "\\\\"; return;
    case L'{': out += "\\{"; return;
    case L'}': out += "\\}"; return;
    default: break;
    }
    const auto code = static_cast<std::uint32_t>(c);
    if (code < 0x20)
        return;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code <= 0xFFFF) {
        AppendUnit(out, static_cast<char16_t>(code));
    } else if (code <= 0x10FFFF) {
        const std::uint32_t v = code - 0x10000;
        AppendUnit(out, static_cast<char16_t>(0xD800 + (v >> 10)));
        AppendUnit(out, static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
}

std::string CodePageName(int codePage)
{
    if (codePage == 65001)
        return "UTF-8";
    return "CP" + std::to_string(codePage);
}

}  // namespace

std::wstring DecodeCodePage(std::string_view bytes, int codePage)
{
    std::wstring out;
    Decoder().Decode(bytes, codePage, out);
    return out;
}

std::optional<std::wstring> ReadRtf(std::string_view bytes) { return Reader(bytes).Run(); }

std::string WriteRtf(std::wstring_view text, std::wstring_view face, int halfPoints)
{
    std::string out = "{\\rtf1\\ansi\\ansicpg949\\deff0{\\fonttbl{\\f0\\fnil\\fcharset129 ";
    for (wchar_t c : face)
        AppendChar(out, c);
    out += ";}}\n\\uc1\\pard\\plain\\f0\\fs";
    out += std::to_string(halfPoints);
    out += ' ';
    for (wchar_t c : text)
        AppendChar(out, c);
    out += "}\n";
    return out;
}

}  // namespace rtf
