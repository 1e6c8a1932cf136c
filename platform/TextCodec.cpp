#include "platform/TextCodec.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsValidScalar(char32_t c) { return c < 0x110000 && (c < 0xD800 || c > 0xDFFF); }

void AppendUtf8(std::string& out, char32_t c)
{
    if (!IsValidScalar(c))
        c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::string ToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text)
        AppendUtf8(out, static_cast<char32_t>(wc));
    return out;
}

namespace {

// Decodes `text`, handing each character to `emit` until it returns false. Returns
// true when the whole text was handed out.
template <typename Emit>
bool DecodeUtf8(std::string_view text, Emit emit)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            if (!emit(static_cast<char32_t>(b)))
                return false;
            ++i;
            continue;
        }
        int need = 0;
        char32_t c = 0;
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            c = b & 0x0F;
            lower = b == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            upper = b == 0xED ? 0x9F : 0xBF;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            c = b & 0x07;
            lower = b == 0xF0 ? 0x90 : 0x80;  // no overlong forms
            upper = b == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
        }
        std::size_t j = i + 1;
        int seen = 0;
        // Only the first continuation byte has a narrower range.
        while (need > 0 && seen < need && j < n && p[j] >= lower && p[j] <= upper) {
            c = (c << 6) | (p[j] & 0x3F);
            ++seen;
            ++j;
            lower = 0x80;
            upper = 0xBF;
        }
        // A lead byte that starts nothing, or a sequence that stops early, is one
        // replacement; the byte that broke it is read again as a start.
        if (!emit(need > 0 && seen == need ? c : kReplacement))
            return false;
        i = j;
    }
    return true;
}

}  // namespace

std::wstring FromUtf8(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    DecodeUtf8(text, [&](char32_t c) {
        out.push_back(static_cast<wchar_t>(c));
        return true;
    });
    return out;
}

std::size_t FromUtf8ToBuffer(std::string_view text, wchar_t* buffer, std::size_t capacity, bool* complete)
{
    if (!buffer || capacity == 0) {
        if (complete)
            *complete = text.empty();
        return 0;
    }
    std::size_t written = 0;
    const bool all = DecodeUtf8(text, [&](char32_t c) {
        if (written + 1 >= capacity)
            return false;
        buffer[written++] = static_cast<wchar_t>(c);
        return true;
    });
    buffer[written] = L'\0';
    if (complete)
        *complete = all;
    return written;
}

std::u16string ToUtf16(std::wstring_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        char32_t c = static_cast<char32_t>(wc);
        if (!IsValidScalar(c))
            c = kReplacement;
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
        }
    }
    return out;
}

std::string Utf16LeBytes(std::u16string_view units)
{
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t u : units) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}

std::wstring FromUtf16(std::u16string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(kReplacement));
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}

std::size_t CopyToBuffer(wchar_t* buffer, std::size_t capacity, std::wstring_view text)
{
    if (!buffer || capacity == 0)
        return 0;
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = L'\0';
    return n;
}

}  // namespace platform
