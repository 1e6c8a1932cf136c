#include "slatehall/engine/packets/BoardPacketBodies.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/NextField.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"

namespace boardpkt {
namespace {

// Where each field of a body sits, in bytes from the body's start: one table per body
// layout, which its encoder and its decoder both read.
namespace rect_at {
constexpr std::size_t kRect = 0, kLineColor = 16, kFillColor = 20, kWidth = 24, kOwner = 28, kNumber = 188;
}
namespace stroke_at {  // the points follow from kStrokeHeaderSize
constexpr std::size_t kLineColor = 0, kOwner = 4, kNumber = 164, kWidth = 168, kCount = 170;
}
namespace text_at {  // the text follows from kTextHeaderSize
constexpr std::size_t kRect = 0, kFont = 16, kPointSize = 108, kColor = 112, kOwner = 116, kNumber = 276,
                      kTextBytes = 280;
}
namespace image_at {  // the path follows from kImageHeaderSize
constexpr std::size_t kX = 0, kY = 4, kOwner = 8, kNumber = 168, kPathBytes = 172;
}
namespace touch_at {  // an object touch; a group move has its targets where the touch's target number is
constexpr std::size_t kAction = 0, kSender = 4, kNumber = 164, kDx = 168, kDy = 172, kTargetOwner = 176,
                      kTargetNumber = 336, kTargets = 336, kTargetCount = 536;
}
namespace point_at {  // a point, a web scroll (with its text)
constexpr std::size_t kX = 0, kY = 4, kText = 8;
}
namespace font_at {  // a LOGFONTW: four sizes, the weight, eight one-byte fields, the face name
constexpr std::size_t kHeight = 0, kWidth = 4, kEscapement = 8, kOrientation = 12, kWeight = 16, kItalic = 20,
                      kUnderline = 21, kStrikeOut = 22, kCharSet = 23, kOutPrecision = 24, kClipPrecision = 25,
                      kQuality = 26, kPitchAndFamily = 27, kFaceName = 28;
}

void Put32(std::uint8_t* out, std::uint32_t v)
{
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v >> 16);
    out[3] = static_cast<std::uint8_t>(v >> 24);
}
void Put16(std::uint8_t* out, std::uint16_t v)
{
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint32_t Get32(const std::uint8_t* in)
{
    return static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8) |
           (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
}
std::int32_t GetI32(const std::uint8_t* in) { return static_cast<std::int32_t>(Get32(in)); }
std::uint16_t Get16(const std::uint8_t* in)
{
    return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

// Writes at most maxChars - 1 UTF-16 units and a NUL into a zeroed field.
std::size_t PutText(std::uint8_t* out, std::size_t maxChars, const std::wstring& text)
{
    const std::u16string units = platform::ToUtf16(text);
    const std::size_t n = std::min(units.size(), maxChars - 1);
    for (std::size_t i = 0; i < n; ++i)
        Put16(out + 2 * i, static_cast<std::uint16_t>(units[i]));
    return n;
}

void PutRect(std::uint8_t* out, const RECT& r)
{
    Put32(out, static_cast<std::uint32_t>(r.left));
    Put32(out + 4, static_cast<std::uint32_t>(r.top));
    Put32(out + 8, static_cast<std::uint32_t>(r.right));
    Put32(out + 12, static_cast<std::uint32_t>(r.bottom));
}
RECT GetRect(const std::uint8_t* in) { return RECT{GetI32(in), GetI32(in + 4), GetI32(in + 8), GetI32(in + 12)}; }

bool Refuse(const wchar_t* what, std::size_t have, std::size_t need)
{
    platform::LogWriteln(1, L"[Slatehall] %s body of %d bytes refused: it declares %d", what, static_cast<int>(have),
                         static_cast<int>(need));
    return false;
}

bool Enough(const wchar_t* what, ByteView bytes, std::size_t need)
{
    return bytes.size() >= need || Refuse(what, bytes.size(), need);
}

}  // namespace

std::wstring ReadUtf16(ByteView bytes, std::size_t offset, std::size_t maxChars)
{
    std::u16string units;
    for (std::size_t i = 0; i < maxChars && offset + 2 * i + 1 < bytes.size(); ++i) {
        const char16_t c = static_cast<char16_t>(Get16(bytes.data() + offset + 2 * i));
        if (c == 0)
            break;
        units += c;
    }
    return platform::FromUtf16(units);
}

void WriteLogFont(std::uint8_t* out, const LOGFONTW& font)
{
    std::memset(out, 0, kLogFontSize);
    Put32(out + font_at::kHeight, static_cast<std::uint32_t>(font.lfHeight));
    Put32(out + font_at::kWidth, static_cast<std::uint32_t>(font.lfWidth));
    Put32(out + font_at::kEscapement, static_cast<std::uint32_t>(font.lfEscapement));
    Put32(out + font_at::kOrientation, static_cast<std::uint32_t>(font.lfOrientation));
    Put32(out + font_at::kWeight, static_cast<std::uint32_t>(font.lfWeight));
    out[font_at::kItalic] = font.lfItalic;
    out[font_at::kUnderline] = font.lfUnderline;
    out[font_at::kStrikeOut] = font.lfStrikeOut;
    out[font_at::kCharSet] = font.lfCharSet;
    out[font_at::kOutPrecision] = font.lfOutPrecision;
    out[font_at::kClipPrecision] = font.lfClipPrecision;
    out[font_at::kQuality] = font.lfQuality;
    out[font_at::kPitchAndFamily] = font.lfPitchAndFamily;
    for (int i = 0; i < LF_FACESIZE; ++i)
        Put16(out + font_at::kFaceName + 2 * i, static_cast<std::uint16_t>(font.lfFaceName[i]));
}

LOGFONTW ReadLogFont(const std::uint8_t* in)
{
    LOGFONTW font{};
    font.lfHeight = GetI32(in + font_at::kHeight);
    font.lfWidth = GetI32(in + font_at::kWidth);
    font.lfEscapement = GetI32(in + font_at::kEscapement);
    font.lfOrientation = GetI32(in + font_at::kOrientation);
    font.lfWeight = GetI32(in + font_at::kWeight);
    font.lfItalic = in[font_at::kItalic];
    font.lfUnderline = in[font_at::kUnderline];
    font.lfStrikeOut = in[font_at::kStrikeOut];
    font.lfCharSet = in[font_at::kCharSet];
    font.lfOutPrecision = in[font_at::kOutPrecision];
    font.lfClipPrecision = in[font_at::kClipPrecision];
    font.lfQuality = in[font_at::kQuality];
    font.lfPitchAndFamily = in[font_at::kPitchAndFamily];
    for (int i = 0; i < LF_FACESIZE; ++i)
        font.lfFaceName[i] = static_cast<char16_t>(Get16(in + font_at::kFaceName + 2 * i));
    font.lfFaceName[LF_FACESIZE - 1] = 0;
    return font;
}

namespace {

// A peer's pen width: 0 to kPenWidthLimit page units.
std::int16_t ClampWidth(std::int16_t width) { return static_cast<std::int16_t>(std::clamp<int>(width, 0, kPenWidthLimit)); }

// A peer's font: its height and width within kFontHeightLimit, its angles within one
// turn, its weight within the LOGFONT weights.
LOGFONTW ClampFont(LOGFONTW font)
{
    font.lfHeight = ClampToRange(font.lfHeight, kFontHeightLimit);
    font.lfWidth = ClampToRange(font.lfWidth, kFontHeightLimit);
    font.lfEscapement %= 3600;
    font.lfOrientation %= 3600;
    font.lfWeight = std::clamp<LONG>(font.lfWeight, 0, 1000);
    return font;
}

}  // namespace

std::optional<std::int32_t> DecodeZoom(ByteView bytes)
{
    const auto zoom = DecodeInt(bytes);
    if (!zoom)
        return std::nullopt;
    return std::clamp(*zoom, 1, kZoomLimit);
}

Bytes EncodeRect(const RectBody& body)
{
    Bytes out(kRectBodySize, 0);
    PutRect(out.data() + rect_at::kRect, body.rect);
    Put32(out.data() + rect_at::kLineColor, body.lineColor);
    Put32(out.data() + rect_at::kFillColor, body.fillColor);
    Put32(out.data() + rect_at::kWidth, static_cast<std::uint32_t>(static_cast<std::int32_t>(body.width)));
    PutText(out.data() + rect_at::kOwner, kOwnerChars, body.owner);
    Put32(out.data() + rect_at::kNumber, static_cast<std::uint32_t>(body.number));
    return out;
}

std::optional<RectBody> DecodeRect(ByteView bytes)
{
    if (!Enough(L"rectangle", bytes, kRectBodySize))
        return std::nullopt;
    const std::uint8_t* in = bytes.data();
    RectBody body;
    body.rect = ClampPageRect(GetRect(in + rect_at::kRect));
    body.lineColor = Get32(in + rect_at::kLineColor);
    body.fillColor = Get32(in + rect_at::kFillColor);
    body.width = ClampWidth(static_cast<std::int16_t>(GetI32(in + rect_at::kWidth)));
    body.owner = ReadUtf16(bytes, rect_at::kOwner, kOwnerChars);
    body.number = GetI32(in + rect_at::kNumber);
    return body;
}

Bytes EncodeStroke(const StrokeBody& body)
{
    return EncodeStroke(body.lineColor, body.owner, body.number, body.width, body.points);
}

Bytes EncodeStroke(COLORREF lineColor, const std::wstring& owner, std::int32_t number, std::int16_t width,
                   std::span<const POINT> points)
{
    const std::size_t count = std::min<std::size_t>(points.size(), kStrokeMaxPoints);
    Bytes out(kStrokeHeaderSize + 4 * count, 0);
    Put32(out.data() + stroke_at::kLineColor, lineColor);
    PutText(out.data() + stroke_at::kOwner, kOwnerChars, owner);
    Put32(out.data() + stroke_at::kNumber, static_cast<std::uint32_t>(number));
    Put16(out.data() + stroke_at::kWidth, static_cast<std::uint16_t>(width));
    Put16(out.data() + stroke_at::kCount, static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const POINT& p = points[i];
        const std::uint32_t word = (static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.x))) |
                                   (static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.y)) << 16);
        Put32(out.data() + kStrokeHeaderSize + 4 * i, word);
    }
    return out;
}

std::optional<StrokeBody> DecodeStroke(ByteView bytes)
{
    if (!Enough(L"stroke", bytes, kStrokeHeaderSize))
        return std::nullopt;
    const std::uint8_t* in = bytes.data();
    StrokeBody body;
    body.lineColor = Get32(in + stroke_at::kLineColor);
    body.owner = ReadUtf16(bytes, stroke_at::kOwner, kOwnerChars);
    body.number = GetI32(in + stroke_at::kNumber);
    body.width = ClampWidth(static_cast<std::int16_t>(Get16(in + stroke_at::kWidth)));
    const int count = static_cast<std::int16_t>(Get16(in + stroke_at::kCount));
    if (count > kStrokeMaxPoints) {
        Refuse(L"stroke", bytes.size(), kStrokeHeaderSize + 4 * static_cast<std::size_t>(count));
        return std::nullopt;
    }
    if (count > 0) {
        if (!Enough(L"stroke", bytes, kStrokeHeaderSize + 4 * static_cast<std::size_t>(count)))
            return std::nullopt;
        body.points.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const std::uint32_t word = Get32(in + kStrokeHeaderSize + 4 * static_cast<std::size_t>(i));
            body.points.push_back(POINT{static_cast<std::int16_t>(word & 0xFFFF), static_cast<std::int16_t>(word >> 16)});
        }
    }
    return body;
}

int FontPointSize(LONG fontHeight, int dpiY)
{
    if (dpiY <= 0)
        return 0;
    return static_cast<int>(std::abs(static_cast<double>(fontHeight) * 72.0 / dpiY) + 0.5);
}

Bytes EncodeText(const RECT& rect, const LOGFONTW& font, int pointSize, COLORREF color, const std::wstring& owner,
                 std::int32_t number, const std::wstring& text)
{
    Bytes out(kTextBufferSize, 0);
    PutRect(out.data() + text_at::kRect, rect);
    WriteLogFont(out.data() + text_at::kFont, font);
    Put32(out.data() + text_at::kPointSize, static_cast<std::uint32_t>(pointSize));
    Put32(out.data() + text_at::kColor, color);
    PutText(out.data() + text_at::kOwner, kOwnerChars, owner);
    Put32(out.data() + text_at::kNumber, static_cast<std::uint32_t>(number));
    const std::size_t wholeBytes = 2 * platform::ToUtf16(text).size();
    Put32(out.data() + text_at::kTextBytes, static_cast<std::uint32_t>(wholeBytes));
    PutText(out.data() + kTextHeaderSize, kTextMaxChars + 1, text);
    // The declared size counts the whole text; the body never goes past its buffer.
    out.resize(std::min(kTextHeaderSize + wholeBytes, kTextBufferSize));
    return out;
}

std::optional<TextBody> DecodeText(ByteView bytes)
{
    if (!Enough(L"text", bytes, kTextHeaderSize))
        return std::nullopt;
    const std::uint8_t* in = bytes.data();
    TextBody body;
    body.rect = ClampPageRect(GetRect(in + text_at::kRect));
    body.font = ClampFont(ReadLogFont(in + text_at::kFont));
    body.pointSize = std::clamp(GetI32(in + text_at::kPointSize), 0, kFontHeightLimit);
    body.color = Get32(in + text_at::kColor);
    body.owner = ReadUtf16(bytes, text_at::kOwner, kOwnerChars);
    body.number = GetI32(in + text_at::kNumber);
    body.declaredBytes = GetI32(in + text_at::kTextBytes);
    if (body.declaredBytes < 0 || body.declaredBytes % 2 != 0) {
        Refuse(L"text", bytes.size(), kTextHeaderSize);
        return std::nullopt;
    }
    const std::size_t held = std::min<std::size_t>(static_cast<std::size_t>(body.declaredBytes), 2 * kTextMaxChars);
    if (!Enough(L"text", bytes, kTextHeaderSize + held))
        return std::nullopt;
    body.text = ReadUtf16(bytes, kTextHeaderSize, held / 2);
    return body;
}

Bytes EncodeImage(const ImageBody& body)
{
    Bytes out(kImageBufferSize, 0);
    Put32(out.data() + image_at::kX, static_cast<std::uint32_t>(body.x));
    Put32(out.data() + image_at::kY, static_cast<std::uint32_t>(body.y));
    PutText(out.data() + image_at::kOwner, kOwnerChars, body.owner);
    Put32(out.data() + image_at::kNumber, static_cast<std::uint32_t>(body.number));
    const std::size_t chars = PutText(out.data() + kImageHeaderSize, kImageMaxChars + 1, body.path);
    Put32(out.data() + image_at::kPathBytes, static_cast<std::uint32_t>(2 * chars));
    out.resize(kImageHeaderSize + 2 * chars);
    return out;
}

std::optional<ImageBody> DecodeImage(ByteView bytes)
{
    if (!Enough(L"image", bytes, kImageHeaderSize))
        return std::nullopt;
    const std::uint8_t* in = bytes.data();
    ImageBody body;
    body.x = ClampPageCoordinate(GetI32(in + image_at::kX));
    body.y = ClampPageCoordinate(GetI32(in + image_at::kY));
    body.owner = ReadUtf16(bytes, image_at::kOwner, kOwnerChars);
    body.number = GetI32(in + image_at::kNumber);
    const std::int32_t declared = GetI32(in + image_at::kPathBytes);
    if (declared < 0 || declared % 2 != 0) {
        Refuse(L"image", bytes.size(), kImageHeaderSize);
        return std::nullopt;
    }
    const std::size_t held = std::min<std::size_t>(static_cast<std::size_t>(declared), 2 * kImageMaxChars);
    if (!Enough(L"image", bytes, kImageHeaderSize + held))
        return std::nullopt;
    body.path = ReadUtf16(bytes, kImageHeaderSize, held / 2);
    return body;
}

// The object-touch and group-move bodies open with the same fields.
template <typename Body>
void PutTouchFields(Bytes& out, const Body& body)
{
    Put32(out.data() + touch_at::kAction, static_cast<std::uint32_t>(body.action));
    PutText(out.data() + touch_at::kSender, kOwnerChars, body.sender);
    Put32(out.data() + touch_at::kNumber, static_cast<std::uint32_t>(body.number));
    Put32(out.data() + touch_at::kDx, static_cast<std::uint32_t>(body.dx));
    Put32(out.data() + touch_at::kDy, static_cast<std::uint32_t>(body.dy));
    PutText(out.data() + touch_at::kTargetOwner, kOwnerChars, body.targetOwner);
}

template <typename Body>
void GetTouchFields(ByteView bytes, Body& body)
{
    const std::uint8_t* in = bytes.data();
    body.action = GetI32(in + touch_at::kAction);
    body.sender = ReadUtf16(bytes, touch_at::kSender, kOwnerChars);
    body.number = GetI32(in + touch_at::kNumber);
    body.dx = ClampPageOffset(GetI32(in + touch_at::kDx));
    body.dy = ClampPageOffset(GetI32(in + touch_at::kDy));
    body.targetOwner = ReadUtf16(bytes, touch_at::kTargetOwner, kOwnerChars);
}

Bytes EncodeObjTouch(const ObjTouchBody& body)
{
    Bytes out(kObjTouchBodySize, 0);
    PutTouchFields(out, body);
    Put32(out.data() + touch_at::kTargetNumber, static_cast<std::uint32_t>(body.targetNumber));
    return out;
}

std::optional<ObjTouchBody> DecodeObjTouch(ByteView bytes)
{
    if (!Enough(L"object-touch", bytes, kObjTouchBodySize))
        return std::nullopt;
    const std::uint8_t* in = bytes.data();
    ObjTouchBody body;
    GetTouchFields(bytes, body);
    body.targetNumber = GetI32(in + touch_at::kTargetNumber);
    return body;
}

Bytes EncodeGroupMove(const GroupMoveBody& body)
{
    Bytes out(kGroupMoveBodySize, 0);
    PutTouchFields(out, body);
    const std::size_t count = std::min<std::size_t>(body.targets.size(), kGroupMoveMaxTargets);
    for (std::size_t i = 0; i < count; ++i)
        Put32(out.data() + touch_at::kTargets + 4 * i, static_cast<std::uint32_t>(body.targets[i]));
    Put32(out.data() + touch_at::kTargetCount, static_cast<std::uint32_t>(count));
    return out;
}

std::optional<GroupMoveBody> DecodeGroupMove(ByteView bytes)
{
    if (!Enough(L"group-move", bytes, kGroupMoveBodySize))
        return std::nullopt;
    const std::uint8_t* in = bytes.data();
    GroupMoveBody body;
    GetTouchFields(bytes, body);
    const std::int32_t count = GetI32(in + touch_at::kTargetCount);
    if (count < 0 || count > kGroupMoveMaxTargets) {
        Refuse(L"group-move", bytes.size(), kGroupMoveBodySize);
        return std::nullopt;
    }
    for (std::int32_t i = 0; i < count; ++i)
        body.targets.push_back(GetI32(in + touch_at::kTargets + 4 * i));
    return body;
}

Bytes EncodePoint(const PointBody& body)
{
    Bytes out(8, 0);
    Put32(out.data() + point_at::kX, static_cast<std::uint32_t>(body.x));
    Put32(out.data() + point_at::kY, static_cast<std::uint32_t>(body.y));
    return out;
}

std::optional<PointBody> DecodePoint(ByteView bytes)
{
    if (!Enough(L"point", bytes, 8))
        return std::nullopt;
    return PointBody{ClampPageCoordinate(GetI32(bytes.data() + point_at::kX)), ClampPageCoordinate(GetI32(bytes.data() + point_at::kY))};
}

Bytes EncodeInt(std::int32_t value)
{
    Bytes out(4, 0);
    Put32(out.data(), static_cast<std::uint32_t>(value));
    return out;
}

std::optional<std::int32_t> DecodeInt(ByteView bytes)
{
    if (!Enough(L"value", bytes, 4))
        return std::nullopt;
    return GetI32(bytes.data());
}

Bytes EncodeWebScroll(const WebScrollBody& body)
{
    const std::u16string units = platform::ToUtf16(body.text);
    const std::size_t chars = std::min<std::size_t>(units.size(), (kTextBufferSize - 10) / 2);
    Bytes out(kTextBufferSize, 0);
    Put32(out.data() + point_at::kX, static_cast<std::uint32_t>(body.x));
    Put32(out.data() + point_at::kY, static_cast<std::uint32_t>(body.y));
    for (std::size_t i = 0; i < chars; ++i)
        Put16(out.data() + point_at::kText + 2 * i, static_cast<std::uint16_t>(units[i]));
    out.resize(2 * chars + 9);
    return out;
}

std::optional<WebScrollBody> DecodeWebScroll(ByteView bytes)
{
    if (!Enough(L"web scroll", bytes, 8))
        return std::nullopt;
    WebScrollBody body;
    body.x = ClampPageCoordinate(GetI32(bytes.data() + point_at::kX));
    body.y = ClampPageCoordinate(GetI32(bytes.data() + point_at::kY));
    body.text = ReadUtf16(bytes, point_at::kText, (bytes.size() - point_at::kText) / 2);
    return body;
}

Bytes EncodeWebUrl(const std::wstring& address)
{
    const std::u16string units = platform::ToUtf16(address);
    Bytes out(2 * units.size() + 2, 0);
    for (std::size_t i = 0; i < units.size(); ++i)
        Put16(out.data() + 2 * i, static_cast<std::uint16_t>(units[i]));
    return out;
}

std::optional<std::wstring> DecodeWebUrl(ByteView bytes)
{
    return ReadUtf16(bytes, 0, bytes.size() / 2);
}

std::wstring FormatContentText(const ContentText& content)
{
    std::wstring text = platform::FormatW(L"%d%c%s%c%s%c%s", content.flag, 1, content.kind.c_str(), 1,
                                          content.pageName.c_str(), 1, content.fileName.c_str());
    if (text.size() > kContentTextChars - 1)
        text.resize(kContentTextChars - 1);
    return text;
}

std::optional<ContentText> ParseContentText(std::u16string_view text)
{
    // The first four tokens as wcstok finds them: runs of separators count as one.
    std::vector<std::u16string_view> tokens;
    std::u16string_view rest = text;
    while (tokens.size() < 4) {
        const auto token = NextTokenView(rest, u"\x01");
        if (!token)
            break;
        tokens.push_back(*token);
    }
    if (tokens.size() < 4)
        return std::nullopt;
    ContentText content;
    content.flag = static_cast<int>(std::wcstol(platform::FromUtf16(tokens[0]).c_str(), nullptr, 10));
    content.kind = platform::FromUtf16(tokens[1]);
    content.pageName = platform::FromUtf16(tokens[2]);
    content.fileName = platform::FromUtf16(tokens[3]);
    return content;
}

}  // namespace boardpkt
