#include "slatehall/engine/tools/OutgoingPackets.h"

#include <algorithm>
#include <cstring>

namespace boardpkt {
namespace {

constexpr int kOwnerChars = 80;

OutgoingHook& Hook()
{
    static OutgoingHook hook;
    return hook;
}

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
    return v;
}
std::int16_t Get16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8));
}

// 80 UTF-16 units, cut and NUL-terminated within the field.
void PutOwner(std::vector<std::uint8_t>& b, std::size_t at, const std::wstring& text)
{
    const std::size_t n = std::min<std::size_t>(text.size(), kOwnerChars - 1);
    for (std::size_t i = 0; i < n; ++i)
        Put16(b, at + 2 * i, static_cast<std::uint16_t>(text[i] > 0xFFFF ? 0xFFFD : text[i]));
}
std::wstring GetOwner(const std::vector<std::uint8_t>& b, std::size_t at)
{
    std::wstring out;
    for (int i = 0; i < kOwnerChars; ++i) {
        const auto c = static_cast<std::uint16_t>(Get16(b, at + 2 * i));
        if (c == 0)
            break;
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

}  // namespace

void SetOutgoingHook(OutgoingHook hook) { Hook() = std::move(hook); }

void SendBoardPacket(int type, std::vector<std::uint8_t> body)
{
    if (Hook())
        Hook()(type, body);
}

void SendRectPacket(const std::wstring& owner, int type, COLORREF line, COLORREF fill, int width, int number,
                    const RECT& rect)
{
    std::vector<std::uint8_t> b(kRectBodySize, 0);
    Put32(b, 0, static_cast<std::uint32_t>(rect.left));
    Put32(b, 4, static_cast<std::uint32_t>(rect.top));
    Put32(b, 8, static_cast<std::uint32_t>(rect.right));
    Put32(b, 12, static_cast<std::uint32_t>(rect.bottom));
    Put32(b, 16, line);
    Put32(b, 20, fill);
    // A 16-bit width widened to 32 bits.
    Put32(b, 24, static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(width))));
    PutOwner(b, 28, owner);
    Put32(b, 188, static_cast<std::uint32_t>(number));
    SendBoardPacket(type, std::move(b));
}

void SendStrokePacket(std::span<const POINT> points, const std::wstring& owner, int type, COLORREF color, int width,
                      int number)
{
    const std::size_t count = std::min(points.size(), (kStrokeBufferSize - kStrokeHeaderSize) / 4);
    std::vector<std::uint8_t> b(kStrokeHeaderSize + 4 * count, 0);
    Put32(b, 0, color);
    PutOwner(b, 4, owner);
    Put32(b, 164, static_cast<std::uint32_t>(number));
    Put16(b, 168, static_cast<std::uint16_t>(width));
    Put16(b, 170, static_cast<std::uint16_t>(count));
    // x in the low 16 bits, y in the high 16 bits, both signed.
    for (std::size_t i = 0; i < count; ++i)
        Put32(b, kStrokeHeaderSize + 4 * i,
              (static_cast<std::uint32_t>(static_cast<std::uint16_t>(points[i].y)) << 16) |
                  static_cast<std::uint16_t>(points[i].x));
    SendBoardPacket(type, std::move(b));
}

void SendObjTouchPacket(const std::wstring& targetOwner, const std::wstring& sender, int type, int number, int action,
                        int targetNumber, int dx, int dy)
{
    std::vector<std::uint8_t> b(kObjTouchBodySize, 0);
    Put32(b, 0, static_cast<std::uint32_t>(action));
    PutOwner(b, 4, sender);
    Put32(b, 164, static_cast<std::uint32_t>(number));
    Put32(b, 168, static_cast<std::uint32_t>(dx));
    Put32(b, 172, static_cast<std::uint32_t>(dy));
    PutOwner(b, 176, targetOwner);
    Put32(b, 336, static_cast<std::uint32_t>(targetNumber));
    SendBoardPacket(type, std::move(b));
}

void SendObjTouchGroupPacket(const std::wstring& targetOwner, std::span<const int> numbers, const std::wstring& sender,
                             int number, int count, int dx, int dy)
{
    std::vector<std::uint8_t> b(kGroupBodySize, 0);
    Put32(b, 0, 4);
    PutOwner(b, 4, sender);
    Put32(b, 164, static_cast<std::uint32_t>(number));
    Put32(b, 168, static_cast<std::uint32_t>(dx));
    Put32(b, 172, static_cast<std::uint32_t>(dy));
    PutOwner(b, 176, targetOwner);
    const int used = std::clamp(std::min<int>(count, static_cast<int>(numbers.size())), 0, kGroupMaxNumbers);
    for (int i = 0; i < used; ++i)
        Put32(b, 336 + 4 * i, static_cast<std::uint32_t>(numbers[i]));
    Put32(b, 536, static_cast<std::uint32_t>(used));
    SendBoardPacket(41, std::move(b));
}

void SendPointerPacket(POINT point)
{
    std::vector<std::uint8_t> b(kPointerBodySize, 0);
    Put32(b, 0, static_cast<std::uint32_t>(point.x));
    Put32(b, 4, static_cast<std::uint32_t>(point.y));
    SendBoardPacket(24, std::move(b));
}

bool DecodeStroke(const std::vector<std::uint8_t>& b, StrokeBody& out)
{
    if (b.size() < kStrokeHeaderSize)
        return false;
    const int count = Get16(b, 170);
    if (count < 0 || b.size() != kStrokeHeaderSize + 4 * static_cast<std::size_t>(count))
        return false;
    out.color = Get32(b, 0);
    out.owner = GetOwner(b, 4);
    out.number = static_cast<std::int32_t>(Get32(b, 164));
    out.width = Get16(b, 168);
    out.points.clear();
    for (int i = 0; i < count; ++i) {
        const std::uint32_t w = Get32(b, kStrokeHeaderSize + 4 * i);
        out.points.push_back({static_cast<std::int16_t>(w & 0xFFFF), static_cast<std::int16_t>(w >> 16)});
    }
    return true;
}

bool DecodeRect(const std::vector<std::uint8_t>& b, RectBody& out)
{
    if (b.size() != kRectBodySize)
        return false;
    out.rect = {static_cast<LONG>(static_cast<std::int32_t>(Get32(b, 0))),
                static_cast<LONG>(static_cast<std::int32_t>(Get32(b, 4))),
                static_cast<LONG>(static_cast<std::int32_t>(Get32(b, 8))),
                static_cast<LONG>(static_cast<std::int32_t>(Get32(b, 12)))};
    out.line = Get32(b, 16);
    out.fill = Get32(b, 20);
    out.width = static_cast<std::int32_t>(Get32(b, 24));
    out.owner = GetOwner(b, 28);
    out.number = static_cast<std::int32_t>(Get32(b, 188));
    return true;
}

bool DecodeObjTouch(const std::vector<std::uint8_t>& b, TouchBody& out)
{
    if (b.size() != kObjTouchBodySize)
        return false;
    out.action = static_cast<std::int32_t>(Get32(b, 0));
    out.sender = GetOwner(b, 4);
    out.number = static_cast<std::int32_t>(Get32(b, 164));
    out.dx = static_cast<std::int32_t>(Get32(b, 168));
    out.dy = static_cast<std::int32_t>(Get32(b, 172));
    out.targetOwner = GetOwner(b, 176);
    out.targetNumber = static_cast<std::int32_t>(Get32(b, 336));
    return true;
}

bool DecodeGroup(const std::vector<std::uint8_t>& b, TouchBody& out)
{
    if (b.size() != kGroupBodySize)
        return false;
    out.action = static_cast<std::int32_t>(Get32(b, 0));
    out.sender = GetOwner(b, 4);
    out.number = static_cast<std::int32_t>(Get32(b, 164));
    out.dx = static_cast<std::int32_t>(Get32(b, 168));
    out.dy = static_cast<std::int32_t>(Get32(b, 172));
    out.targetOwner = GetOwner(b, 176);
    const int used = static_cast<std::int32_t>(Get32(b, 536));
    if (used < 0 || used > kGroupMaxNumbers)
        return false;
    out.targetNumbers.clear();
    for (int i = 0; i < used; ++i)
        out.targetNumbers.push_back(static_cast<std::int32_t>(Get32(b, 336 + 4 * i)));
    return true;
}

}  // namespace boardpkt
