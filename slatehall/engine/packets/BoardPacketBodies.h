#pragma once
// The bodies of the board packets, field by field: little-endian integers, UTF-16
// texts, owner fields of 80 characters and the font as a 92-byte LOGFONTW written
// member by member. Every Encode gives the bytes a builder hands on; every Decode
// checks the size the body declares against the bytes there are and refuses a body
// that is shorter (with a log line), so no read ever leaves the buffer. What a body
// says of a page (coordinates, sizes, offsets, pen widths, fonts, zoom) is clamped to
// the page range (PageRange.h) as it is decoded, before anything draws or stores it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/WinGdi.h"
#include "platform/WinTypes.h"
#include "slatehall/engine/model/PageRange.h"

namespace boardpkt {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

constexpr std::size_t kOwnerChars = 80;          // owner and sender fields, with their NUL
constexpr std::size_t kRectBodySize = 192;
constexpr std::size_t kStrokeHeaderSize = 172;
constexpr std::size_t kStrokeBufferSize = 412;   // 60 points
constexpr int kStrokeMaxPoints = 60;
constexpr std::size_t kTextHeaderSize = 284;
constexpr std::size_t kTextBufferSize = 568;
constexpr std::size_t kTextMaxChars = 141;
constexpr std::size_t kImageHeaderSize = 176;
constexpr std::size_t kImageBufferSize = 904;
constexpr std::size_t kImageMaxChars = 363;
constexpr std::size_t kObjTouchBodySize = 340;
constexpr std::size_t kGroupMoveBodySize = 540;
constexpr int kGroupMoveMaxTargets = 50;
constexpr std::size_t kLogFontSize = 92;
constexpr std::size_t kContentTextChars = 386;   // content text buffer, with its NUL
constexpr LONG kStrokeEndMark = -11111;          // x and y of the end point of a stroke

// Rectangle body (types 4-9, 14, 15, 29-36, 38-40, 42, 43); the clear page is all zeros.
struct RectBody {
    RECT rect{0, 0, 0, 0};
    COLORREF lineColor = 0;
    COLORREF fillColor = 0;
    std::int16_t width = 0;  // travels widened to 32 bits
    std::wstring owner;
    std::int32_t number = 0;
    bool operator==(const RectBody&) const = default;
};

// Stroke chunk (types 11, 12, 13): 172 + 4 x count bytes.
struct StrokeBody {
    COLORREF lineColor = 0;
    std::wstring owner;
    std::int32_t number = 0;
    std::int16_t width = 0;
    std::vector<POINT> points;  // each travels as x (low 16 bits) and y (high 16 bits)
    bool operator==(const StrokeBody&) const = default;
};

// Text object (type 18).
struct TextBody {
    RECT rect{0, 0, 0, 0};
    LOGFONTW font{};
    std::int32_t pointSize = 0;
    COLORREF color = 0;
    std::wstring owner;
    std::int32_t number = 0;
    std::int32_t declaredBytes = 0;  // 2 x characters of the whole text
    std::wstring text;               // what the body holds: at most 141 characters
};

// Picture object (types 1, 2, 37 capture; 3 mark; 44 check).
struct ImageBody {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::wstring owner;
    std::int32_t number = 0;
    std::wstring path;  // at most 363 characters
    bool operator==(const ImageBody&) const = default;
};

// What an object touch does to the object it names.
enum TouchAction : std::int32_t { kTouchUndo = 1, kTouchRedo = 2, kTouchErase = 3, kTouchMove = 4 };

// Undo, redo, erase object, move object (types 25-28).
struct ObjTouchBody {
    std::int32_t action = 0;  // a TouchAction
    std::wstring sender;
    std::int32_t number = 0;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::wstring targetOwner;
    std::int32_t targetNumber = 0;
    bool operator==(const ObjTouchBody&) const = default;
};

// Group move (type 41).
struct GroupMoveBody {
    std::int32_t action = 4;
    std::wstring sender;
    std::int32_t number = 0;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::wstring targetOwner;
    std::vector<std::int32_t> targets;  // at most 50
    bool operator==(const GroupMoveBody&) const = default;
};

// Pointer (24) and scroll (16): x, y.
struct PointBody {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PointBody&) const = default;
};

// Web scroll (23): x, y, page text.
struct WebScrollBody {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::wstring text;
    bool operator==(const WebScrollBody&) const = default;
};

// Content text (19): flag (0 add, 1 add and show, 2 delete), kind, page name, file name.
struct ContentText {
    int flag = 0;
    std::wstring kind;
    std::wstring pageName;
    std::wstring fileName;
    bool operator==(const ContentText&) const = default;
};

Bytes EncodeRect(const RectBody& body);
std::optional<RectBody> DecodeRect(ByteView bytes);

// Points beyond 60 do not fit the stroke buffer and are not sent.
Bytes EncodeStroke(const StrokeBody& body);
// The same from its parts, as a pen sends its chunks: nothing is copied to encode them.
Bytes EncodeStroke(COLORREF lineColor, const std::wstring& owner, std::int32_t number, std::int16_t width,
                   std::span<const POINT> points);
std::optional<StrokeBody> DecodeStroke(ByteView bytes);

// The declared length counts the whole text; the body carries at most 141 characters
// and never more than its 568-byte buffer.
Bytes EncodeText(const RECT& rect, const LOGFONTW& font, int pointSize, COLORREF color, const std::wstring& owner,
                 std::int32_t number, const std::wstring& text);
std::optional<TextBody> DecodeText(ByteView bytes);
// The point size of a font height on a desktop with `dpiY` pixels per inch.
int FontPointSize(LONG fontHeight, int dpiY);

Bytes EncodeImage(const ImageBody& body);
std::optional<ImageBody> DecodeImage(ByteView bytes);

Bytes EncodeObjTouch(const ObjTouchBody& body);
std::optional<ObjTouchBody> DecodeObjTouch(ByteView bytes);

Bytes EncodeGroupMove(const GroupMoveBody& body);
std::optional<GroupMoveBody> DecodeGroupMove(ByteView bytes);

Bytes EncodePoint(const PointBody& body);
std::optional<PointBody> DecodePoint(ByteView bytes);

Bytes EncodeInt(std::int32_t value);  // zoom (17), pointer mode (20)
std::optional<std::int32_t> DecodeInt(ByteView bytes);
// A zoom body: percent, 1 to kZoomLimit (the fit modes 996 to 998 among them).
constexpr std::int32_t kZoomLimit = 1000;
std::optional<std::int32_t> DecodeZoom(ByteView bytes);

// Declared size 2 x length + 9.
Bytes EncodeWebScroll(const WebScrollBody& body);
std::optional<WebScrollBody> DecodeWebScroll(ByteView bytes);

// Web page address (22): the text, NUL-terminated.
Bytes EncodeWebUrl(const std::wstring& address);
std::optional<std::wstring> DecodeWebUrl(ByteView bytes);

// "%d%c%s%c%s%c%s" with U+0001; cut to the 386-character buffer.
std::wstring FormatContentText(const ContentText& content);
// Four non-empty fields, split the way wcstok splits (runs of separators are one).
std::optional<ContentText> ParseContentText(std::u16string_view text);

// The 92-byte LOGFONTW, member by member.
void WriteLogFont(std::uint8_t* out, const LOGFONTW& font);
LOGFONTW ReadLogFont(const std::uint8_t* in);

// UTF-16 units of a body as a text, up to the first NUL or `maxChars`.
std::wstring ReadUtf16(ByteView bytes, std::size_t offset, std::size_t maxChars);

}  // namespace boardpkt
