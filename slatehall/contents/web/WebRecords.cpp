#include "slatehall/contents/web/WebRecords.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "platform/TextCodec.h"
#include "platform/ui/Window.h"
#include "slatehall/contents/web/HtmlURLShare.h"
#include "slatehall/contents/web/WebBoardLink.h"
#include "slatehall/engine/packets/BoardPacketTarget.h"

namespace webshare {
namespace {

constexpr char16_t kSeparator = 1;
constexpr int kPageKeyBytes = 256;

void PutInt32(BYTE* at, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<BYTE>(u >> (8 * i));
}

std::int32_t GetInt32(const BYTE* at)
{
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

std::int16_t GetInt16(const BYTE* at) { return static_cast<std::int16_t>(at[0] | (at[1] << 8)); }

void PutUtf16(std::vector<BYTE>& out, std::u16string_view text)
{
    for (const char16_t c : text) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
}

char16_t CharAt(const BYTE* bytes, int index) { return static_cast<char16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8)); }

bool HasPrototype(int type)
{
    const auto& has = GetWebBoardLink().hasPacketPrototype;
    return has && has(type);
}

}  // namespace

std::vector<BYTE> BuildWebPageBody(std::u16string_view address)
{
    std::vector<BYTE> body;
    PutUtf16(body, address);
    PutUtf16(body, std::u16string_view(u"\0", 1));
    return body;
}

std::vector<BYTE> BuildWebScrollBody(int x, int y, std::u16string_view text, int& declaredSize)
{
    std::vector<BYTE> body(kRecordBodyBytes, 0);
    PutInt32(body.data(), x);
    PutInt32(body.data() + 4, y);
    const std::size_t room = (kRecordBodyBytes - 8) / 2 - 1;  // characters before the NUL
    const std::size_t count = std::min(text.size(), room);
    for (std::size_t i = 0; i < count; ++i) {
        body[8 + 2 * i] = static_cast<BYTE>(text[i] & 0xFF);
        body[8 + 2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
    }
    declaredSize = static_cast<int>(2 * text.size() + 9);
    return body;
}

std::vector<BYTE> BuildServerPacketBody(int type, const std::vector<BYTE>& body)
{
    std::vector<BYTE> out;
    const std::string digits = std::to_string(type);
    PutUtf16(out, std::u16string(digits.begin(), digits.end()));
    PutUtf16(out, std::u16string_view(&kSeparator, 1));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<BYTE> BuildLocalRecord(int type, int flag, const std::vector<BYTE>& body)
{
    std::vector<BYTE> record(kLocalRecordBytes, 0);
    record[kPageKeyBytes] = static_cast<BYTE>(flag & 0xFF);
    record[kPageKeyBytes + 1] = static_cast<BYTE>((flag >> 8) & 0xFF);
    record[kPageKeyBytes + 2] = static_cast<BYTE>(type & 0xFF);
    record[kPageKeyBytes + 3] = static_cast<BYTE>((type >> 8) & 0xFF);
    const int size = static_cast<int>(std::min<std::size_t>(body.size(), kRecordBodyBytes));
    PutInt32(record.data() + kPageKeyBytes + 4, size);
    std::memcpy(record.data() + kPageKeyBytes + 8, body.data(), static_cast<std::size_t>(size));
    return record;
}

std::wstring ReadUtf16Text(const BYTE* bytes, int size)
{
    std::u16string text;
    for (int i = 0; bytes && 2 * i + 1 < size; ++i) {
        const char16_t c = CharAt(bytes, i);
        if (c == 0)
            break;
        text.push_back(c);
    }
    return platform::FromUtf16(text);
}

}  // namespace webshare

using namespace webshare;

bool PostWebScrollPacket(int x, int y)
{
    int size = 0;
    const std::vector<BYTE> body = BuildWebScrollBody(x, y, u"", size);
    const auto& post = GetWebBoardLink().postLocalPacket;
    return post && post(kDrawWebScroll, body.data(), size);
}

namespace webshare {

void ReceiveHtmlTo(HWND window, int type, const BYTE* body, int size)
{
    if (!body || size < 0)
        return;
    TypedRecord record;
    if (type == kDrawWebPage) {
        record = WebPageRecord{ReadUtf16Text(body, size)};
    } else if (type == kDrawWebScroll) {
        if (size < 8)
            return;  // no room for the two offsets
        record = WebScrollRecord{GetInt32(body), GetInt32(body + 4), ReadUtf16Text(body + 8, size - 8)};
    } else {
        return;
    }
    platform::SendMessage(window, WM_TYPEDRECORD, 0, reinterpret_cast<LPARAM>(&record));
}

int ReceivedServerPacketTo(HWND window, int size, const BYTE* body)
{
    if (size < 0)
        return 0;
    if (size == 0) {
        const auto& big = GetWebBoardLink().bigPacket;
        if (!big)
            return 0;
        const std::span<const BYTE> buffer = big();
        body = buffer.data();
        size = static_cast<int>(buffer.size());
    }
    if (!body)
        return 0;
    // The type is the first token up to U+0001, leading separators skipped.
    const int chars = size / 2;
    int at = 0;
    while (at < chars && CharAt(body, at) == kSeparator)
        ++at;
    const int tokenStart = at;
    while (at < chars && CharAt(body, at) != kSeparator && CharAt(body, at) != 0)
        ++at;
    if (at == tokenStart)
        return 0;
    int type = 0;
    for (int i = tokenStart; i < at; ++i) {
        const char16_t c = CharAt(body, i);
        if (c < u'0' || c > u'9' || type > 1000000)
            break;
        type = type * 10 + (c - u'0');
    }
    if ((type != kDrawWebPage && type != kDrawWebScroll) || !HasPrototype(type))
        return 0;
    // The rest starts after the separator that ended the type (none: nothing is left).
    const int restByte = (at < chars && CharAt(body, at) == kSeparator) ? 2 * (at + 1) : size;
    ReceiveHtmlTo(window, type, body + restByte, size - restByte);
    return 1;
}

int DispatchLocalRecordTo(HWND window, const BYTE* record)
{
    if (!record)
        return 0;
    const int type = GetInt16(record + kPageKeyBytes + 2);
    if ((type != kDrawWebPage && type != kDrawWebScroll) || !HasPrototype(type))
        return 0;
    const int size = std::clamp(GetInt32(record + kPageKeyBytes + 4), 0, kRecordBodyBytes);
    ReceiveHtmlTo(window, type, record + kPageKeyBytes + 8, size);
    return 1;
}

int DispatchReceivedPacketTo(const char* tag, const BYTE* record, HWND window, int size)
{
    if (!tag || !record)
        return 0;
    if (strcasecmp(tag, kServerPacketTag) == 0)
        return ReceivedServerPacketTo(window, size, record);
    if (GetInt16(record + kPageKeyBytes + 2) > 0)
        return DispatchLocalRecordTo(window, record);
    return 0;
}

}  // namespace webshare

namespace {

HWND WindowOf(CHtmlURLShare* view) { return view ? view->GetSafeHwnd() : HWND(); }

}  // namespace

void ReceiveHtml(CHtmlURLShare* view, int type, const BYTE* body, int size, int /*flag*/)
{
    if (view)
        ReceiveHtmlTo(WindowOf(view), type, body, size);
}

int ReceivedWebPacket_Server(int size, const BYTE* body, CHtmlURLShare* view)
{
    return ReceivedServerPacketTo(WindowOf(view), size, body);
}

int DispatchHtmlUrlPacket(const BYTE* record, CHtmlURLShare* view) { return DispatchLocalRecordTo(WindowOf(view), record); }

int DispatchReceivedPacketToWeb(const char* tag, const BYTE* record, CHtmlURLShare* view, int size)
{
    return DispatchReceivedPacketTo(tag, record, WindowOf(view), size);
}
