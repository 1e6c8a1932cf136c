#include "platform/Format.h"

#include <cstdio>
#include <cstdint>
#include <cwchar>
#include <string_view>

#include "platform/TextCodec.h"

namespace platform {
namespace {

// Widths and precisions above this are taken as this: a text field never needs
// more, and larger values would overflow the arithmetic (or allocate gigabytes).
constexpr int kMaxWidth = 100000;

int Capped(long long value) { return value > kMaxWidth ? kMaxWidth : static_cast<int>(value); }

enum class Length { None, Short, Char, Long, LongLong, LongDouble, Size, IntMax, PtrDiff, Int64, Int32, Native, Wide };

struct Conversion {
    std::string flags;
    int width = -1;
    int precision = -1;
    Length length = Length::None;
    char conv = 0;
    bool leftAlign() const { return flags.find('-') != std::string::npos; }
};

// Reads one conversion behind a '%'; `pos` points at the first character after it.
template <typename Char>
bool ParseConversion(std::basic_string_view<Char> f, std::size_t& pos, Conversion& s, va_list& args)
{
    auto at = [&](std::size_t i) -> int { return i < f.size() ? static_cast<int>(f[i]) : 0; };
    while (at(pos) && std::string_view("-+ #0").find(static_cast<char>(at(pos))) != std::string_view::npos)
        s.flags.push_back(static_cast<char>(f[pos++]));
    if (at(pos) == '*') {
        long long width = va_arg(args, int);
        if (width < 0) {
            s.flags.push_back('-');
            width = -width;
        }
        s.width = Capped(width);
        ++pos;
    } else {
        while (at(pos) >= '0' && at(pos) <= '9')
            s.width = Capped((s.width < 0 ? 0LL : s.width * 10LL) + (f[pos++] - '0'));
    }
    if (at(pos) == '.') {
        ++pos;
        s.precision = 0;
        if (at(pos) == '*') {
            const int precision = va_arg(args, int);
            s.precision = precision < 0 ? -1 : Capped(precision);  // negative: as if none was given
            ++pos;
        } else {
            while (at(pos) >= '0' && at(pos) <= '9')
                s.precision = Capped(s.precision * 10LL + (f[pos++] - '0'));
        }
    }
    switch (at(pos)) {
    case 'h':
        ++pos;
        s.length = Length::Short;
        if (at(pos) == 'h') { ++pos; s.length = Length::Char; }
        break;
    case 'l':
        ++pos;
        s.length = Length::Long;
        if (at(pos) == 'l') { ++pos; s.length = Length::LongLong; }
        break;
    case 'L': ++pos; s.length = Length::LongDouble; break;
    case 'z': ++pos; s.length = Length::Size; break;
    case 'j': ++pos; s.length = Length::IntMax; break;
    case 't': ++pos; s.length = Length::PtrDiff; break;
    case 'w': ++pos; s.length = Length::Wide; break;
    case 'I':
        ++pos;
        if (at(pos) == '6' && at(pos + 1) == '4') { pos += 2; s.length = Length::Int64; }
        else if (at(pos) == '3' && at(pos + 1) == '2') { pos += 2; s.length = Length::Int32; }
        else s.length = Length::Native;
        break;
    default: break;
    }
    if (!at(pos))
        return false;
    s.conv = static_cast<char>(f[pos++]);
    return true;
}

std::string NumberPattern(const Conversion& s, const char* lengthMod)
{
    std::string pattern = "%" + s.flags;
    if (s.width >= 0) pattern += std::to_string(s.width);
    if (s.precision >= 0) pattern += "." + std::to_string(s.precision);
    pattern += lengthMod;
    pattern.push_back(s.conv);
    return pattern;
}

template <typename T>
std::string Snprintf(const std::string& pattern, T value)
{
    char small[128];
    int n = std::snprintf(small, sizeof small, pattern.c_str(), value);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), pattern.c_str(), value);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

// Integer, floating-point and pointer conversions; the result is ASCII.
std::string FormatNumber(const Conversion& s, va_list& args)
{
    const bool isSigned = s.conv == 'd' || s.conv == 'i';
    switch (s.conv) {
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
        switch (s.length) {
        case Length::LongLong: case Length::Int64:
            return isSigned ? Snprintf(NumberPattern(s, "ll"), va_arg(args, long long))
                            : Snprintf(NumberPattern(s, "ll"), va_arg(args, unsigned long long));
        case Length::Long:
            return isSigned ? Snprintf(NumberPattern(s, "l"), va_arg(args, long))
                            : Snprintf(NumberPattern(s, "l"), va_arg(args, unsigned long));
        case Length::Size: case Length::Native: case Length::PtrDiff: case Length::IntMax:
            return isSigned ? Snprintf(NumberPattern(s, "ll"), static_cast<long long>(va_arg(args, std::intptr_t)))
                            : Snprintf(NumberPattern(s, "ll"), static_cast<unsigned long long>(va_arg(args, std::uintptr_t)));
        case Length::Short:
            return isSigned ? Snprintf(NumberPattern(s, ""), static_cast<int>(static_cast<short>(va_arg(args, int))))
                            : Snprintf(NumberPattern(s, ""), static_cast<unsigned>(static_cast<unsigned short>(va_arg(args, unsigned))));
        case Length::Char:
            return isSigned ? Snprintf(NumberPattern(s, ""), static_cast<int>(static_cast<signed char>(va_arg(args, int))))
                            : Snprintf(NumberPattern(s, ""), static_cast<unsigned>(static_cast<unsigned char>(va_arg(args, unsigned))));
        default:
            return isSigned ? Snprintf(NumberPattern(s, ""), va_arg(args, int))
                            : Snprintf(NumberPattern(s, ""), va_arg(args, unsigned));
        }
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        if (s.length == Length::LongDouble)
            return Snprintf(NumberPattern(s, "L"), va_arg(args, long double));
        return Snprintf(NumberPattern(s, ""), va_arg(args, double));
    case 'p':
        return Snprintf(NumberPattern(s, ""), va_arg(args, void*));
    default:
        return {};
    }
}

template <typename Char>
void Pad(std::basic_string<Char>& out, const std::basic_string<Char>& body, const Conversion& s)
{
    const std::size_t width = s.width > 0 ? static_cast<std::size_t>(s.width) : 0;
    const std::size_t fill = body.size() < width ? width - body.size() : 0;
    if (!s.leftAlign()) out.append(fill, static_cast<Char>(' '));
    out += body;
    if (s.leftAlign()) out.append(fill, static_cast<Char>(' '));
}

template <typename Char>
std::basic_string<Char> Convert(std::wstring_view w);
template <>
std::wstring Convert<wchar_t>(std::wstring_view w) { return std::wstring(w); }
template <>
std::string Convert<char>(std::wstring_view w) { return ToUtf8(w); }

template <typename Char>
std::basic_string<Char> ConvertNarrow(std::string_view n);
template <>
std::wstring ConvertNarrow<wchar_t>(std::string_view n) { return FromUtf8(n); }
template <>
std::string ConvertNarrow<char>(std::string_view n) { return std::string(n); }

// The core loop, shared by the wide and the narrow formatter. `Char` is the format's
// character type: a conversion takes arguments of that width unless its length
// modifier (or upper-case letter) names the other width.
template <typename Char>
std::basic_string<Char> VFormat(const Char* format, va_list argsIn)
{
    std::basic_string<Char> out;
    if (!format) return out;
    va_list args;
    va_copy(args, argsIn);
    const std::basic_string_view<Char> f(format);
    const bool wideFormat = sizeof(Char) == sizeof(wchar_t);
    std::size_t pos = 0;
    while (pos < f.size()) {
        const Char c = f[pos++];
        if (c != static_cast<Char>('%')) {
            out.push_back(c);
            continue;
        }
        if (pos < f.size() && f[pos] == static_cast<Char>('%')) {
            out.push_back(c);
            ++pos;
            continue;
        }
        Conversion s;
        if (!ParseConversion(f, pos, s, args))
            break;
        switch (s.conv) {
        case 's': case 'S': case 'Z': {
            bool wideArg = s.conv == 's' ? wideFormat : !wideFormat;
            if (s.length == Length::Short) wideArg = false;
            if (s.length == Length::Long || s.length == Length::Wide) wideArg = true;
            std::wstring_view text;
            std::wstring storage;
            if (wideArg) {
                const wchar_t* p = va_arg(args, const wchar_t*);
                text = p ? std::wstring_view(p) : std::wstring_view(L"(null)");
            } else {
                const char* p = va_arg(args, const char*);
                storage = p ? FromUtf8(p) : std::wstring(L"(null)");
                text = storage;
            }
            if (s.precision >= 0 && text.size() > static_cast<std::size_t>(s.precision))
                text = text.substr(0, static_cast<std::size_t>(s.precision));
            Pad(out, Convert<Char>(text), s);
            break;
        }
        case 'c': case 'C': {
            bool wideArg = s.conv == 'c' ? wideFormat : !wideFormat;
            if (s.length == Length::Short) wideArg = false;
            if (s.length == Length::Long || s.length == Length::Wide) wideArg = true;
            const int v = va_arg(args, int);
            const wchar_t ch = wideArg ? static_cast<wchar_t>(static_cast<std::uint32_t>(v))
                                       : static_cast<wchar_t>(static_cast<unsigned char>(v));
            Pad(out, Convert<Char>(std::wstring_view(&ch, 1)), s);
            break;
        }
        case 'n':
            (void)va_arg(args, void*);  // never write through a caller-supplied pointer
            break;
        default: {
            const std::string number = FormatNumber(s, args);
            out += ConvertNarrow<Char>(number);
            break;
        }
        }
    }
    va_end(args);
    return out;
}

}  // namespace

std::wstring VFormatW(const wchar_t* format, va_list args) { return VFormat<wchar_t>(format, args); }

std::wstring FormatW(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring s = VFormatW(format, args);
    va_end(args);
    return s;
}

std::string VFormatA(const char* format, va_list args) { return VFormat<char>(format, args); }

std::string FormatA(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string s = VFormatA(format, args);
    va_end(args);
    return s;
}

int FormatToBuffer(wchar_t* buffer, std::size_t capacity, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::wstring s = VFormatW(format, args);
    va_end(args);
    return static_cast<int>(CopyToBuffer(buffer, capacity, s));
}

}  // namespace platform
