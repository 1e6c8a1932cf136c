// Body formats: golden bytes of every body, round trips, page values clamped, and bodies
// shorter than they declare.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "PacketTestSupport.h"
#include "slatehall/engine/packets/BoardPacketBodies.h"

using namespace boardpkt;

namespace {

// Expected bytes: the size, then (offset, hex) runs; every other byte is zero.
struct Golden {
    const char* name;
    std::function<Bytes()> encode;
    std::size_t size;
    std::vector<std::pair<std::size_t, std::string>> runs;
};

std::string Expected(const Golden& g)
{
    std::string hex(2 * g.size, '0');
    for (const auto& [offset, run] : g.runs)
        hex.replace(2 * offset, run.size(), run);
    return hex;
}

LOGFONTW Font(LONG height, const char16_t* face)
{
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = 400;
    std::memcpy(font.lfFaceName, face, 2 * (std::char_traits<char16_t>::length(face) + 1));
    return font;
}

}  // namespace

TEST(BodyFormat, GoldenBytesOfEveryBody)
{
    const std::vector<Golden> table = {
        {"rectangle", [] { return EncodeRect({{1, 2, -3, 4}, RGB(255, 0, 0), RGB(0, 255, 0), -2, L"T1", 0x01020304}); },
         192,
         {{0, "0100000002000000fdffffff04000000"}, {16, "ff00000000ff0000feffffff"}, {28, "54003100"},
          {188, "04030201"}}},
        {"clear page", [] { return EncodeRect({}); }, 192, {}},
        {"stroke of 3 points", [] {
             return EncodeStroke({0x123456, L"S", 7, 5, {{-5, 7}, {1, 2}, {kStrokeEndMark, kStrokeEndMark}}});
         },
         184,
         {{0, "56341200"}, {4, "5300"}, {164, "0700000005000300"}, {172, "fbff07000100020099d499d4"}}},
        {"text", [] { return EncodeText({0, 0, 100, 20}, Font(-17, u"A"), 13, 0xFF, L"T", 9, L"Hi"); }, 288,
         {{0, "00000000000000006400000014000000"}, {16, "efffffff"}, {32, "90010000"}, {44, "4100"},
          {108, "0d000000ff000000"}, {116, "5400"}, {276, "0900000004000000"}, {284, "48006900"}}},
        {"image", [] { return EncodeImage({10, -1, L"U", 2, L"a.png"}); }, 186,
         {{0, "0a000000ffffffff"}, {8, "5500"}, {168, "020000000a000000"}, {176, "61002e0070006e006700"}}},
        {"object touch", [] { return EncodeObjTouch({3, L"A", 11, -1, 2, L"B", 5}); }, 340,
         {{0, "03000000"}, {4, "4100"}, {164, "0b000000ffffffff02000000"}, {176, "4200"}, {336, "05000000"}}},
        {"group move", [] { return EncodeGroupMove({4, L"A", 1, 3, 4, L"B", {7, 8}}); }, 540,
         {{0, "04000000"}, {4, "4100"}, {164, "010000000300000004000000"}, {176, "4200"}, {336, "0700000008000000"},
          {536, "02000000"}}},
        {"pointer / scroll", [] { return EncodePoint({3, -4}); }, 8, {{0, "03000000fcffffff"}}},
        {"zoom", [] { return EncodeInt(150); }, 4, {{0, "96000000"}}},
        {"pointer mode", [] { return EncodeInt(1); }, 4, {{0, "01000000"}}},
        {"web scroll", [] { return EncodeWebScroll({5, 6, L""}); }, 9, {{0, "0500000006000000"}}},
        {"web page", [] { return EncodeWebUrl(L"x"); }, 4, {{0, "7800"}}},
    };
    for (const Golden& g : table) {
        const Bytes bytes = g.encode();
        EXPECT_EQ(bytes.size(), g.size) << g.name;
        EXPECT_EQ(Hex(bytes), Expected(g)) << g.name;
    }
    EXPECT_EQ(FormatContentText({1, L"Image", L"p", L"f"}), L"1\x01Image\x01p\x01" L"f");
}

TEST(BodyFormat, RoundTripsKeepEveryField)
{
    const RectBody rect{{-100, 5, 300, 400}, 0xFF01FF, 0x10, 7, std::wstring(90, L'o'), -9};
    auto r = DecodeRect(EncodeRect(rect));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->owner, std::wstring(79, L'o'));  // owner fields hold 79 characters and the NUL
    r->owner = rect.owner;
    EXPECT_EQ(*r, rect);

    StrokeBody stroke{0x0000FF, L"학생1", 12, 3, {}};
    for (int i = 0; i < 70; ++i)
        stroke.points.push_back({i - 30000 / (i + 1), 32767 - i});
    const Bytes strokeBytes = EncodeStroke(stroke);
    EXPECT_EQ(strokeBytes.size(), kStrokeBufferSize);  // 60 points at most
    auto s = DecodeStroke(strokeBytes);
    ASSERT_TRUE(s);
    stroke.points.resize(60);
    EXPECT_EQ(*s, stroke);

    const LOGFONTW font = Font(-17, u"NanumGothic");
    EXPECT_EQ(FontPointSize(-17, 96), 13);
    const std::wstring longText(200, L'가');
    const Bytes textBytes = EncodeText({1, 2, 3, 4}, font, 13, 0x00AA00, L"T", 4, longText);
    EXPECT_EQ(textBytes.size(), kTextBufferSize);  // 284 + 400 declared, cut to the buffer
    auto t = DecodeText(textBytes);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->declaredBytes, 400);
    EXPECT_EQ(t->text, std::wstring(141, L'가'));
    EXPECT_EQ(std::memcmp(&t->font, &font, sizeof font), 0);
    EXPECT_EQ(t->pointSize, 13);

    const ImageBody image{1, 2, L"o", 3, L"C:\\pics\\" + std::wstring(400, L'p')};
    auto i = DecodeImage(EncodeImage(image));
    ASSERT_TRUE(i);
    EXPECT_EQ(i->path.size(), kImageMaxChars);

    const GroupMoveBody group{4, L"s", 2, -3, 9, L"t", {1, 2, 3}};
    EXPECT_EQ(DecodeGroupMove(EncodeGroupMove(group)), group);
    const ObjTouchBody touch{1, L"s", 0, 0, 0, L"t", 77};
    EXPECT_EQ(DecodeObjTouch(EncodeObjTouch(touch)), touch);
    const WebScrollBody scroll{-1, 2, L"ab"};
    const Bytes scrollBytes = EncodeWebScroll(scroll);
    EXPECT_EQ(scrollBytes.size(), 2u * 2 + 9);
    EXPECT_EQ(DecodeWebScroll(scrollBytes), scroll);
    EXPECT_EQ(DecodeWebUrl(EncodeWebUrl(L"http://h/p")), L"http://h/p");
}

// What a peer says of a page is kept in the page range as it is decoded.
TEST(BodyFormat, PageValuesAreClampedToThePageRange)
{
    constexpr LONG kMin = std::numeric_limits<LONG>::min();
    constexpr LONG kMax = std::numeric_limits<LONG>::max();
    const auto rect = DecodeRect(EncodeRect({{kMin, -40000, 40000, kMax}, 1, 2, -5, L"o", 1}));
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->rect, (RECT{-32767, -32767, 32767, 32767}));
    EXPECT_EQ(rect->width, 0);
    EXPECT_EQ(DecodeRect(EncodeRect({{}, 1, 2, 32767, L"o", 1}))->width, kPenWidthLimit);
    EXPECT_EQ(DecodeStroke(EncodeStroke({1, L"o", 1, -1, {{-32768, 32767}}}))->width, 0);

    LOGFONTW font = Font(kMin, u"X");
    font.lfWidth = kMax;
    font.lfEscapement = kMin;
    font.lfWeight = kMax;
    const auto text = DecodeText(EncodeText({kMin, 0, kMax, 0}, font, kMax, 0, L"o", 1, L"t"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->rect, (RECT{-32767, 0, 32767, 0}));
    EXPECT_EQ(text->font.lfHeight, -kFontHeightLimit);
    EXPECT_EQ(text->font.lfWidth, kFontHeightLimit);
    EXPECT_GT(text->font.lfEscapement, -3600);
    EXPECT_EQ(text->font.lfWeight, 1000);
    EXPECT_EQ(text->pointSize, kFontHeightLimit);

    EXPECT_EQ(DecodeImage(EncodeImage({kMax, kMin, L"o", 1, L"p"}))->x, 32767);
    EXPECT_EQ(DecodeObjTouch(EncodeObjTouch({4, L"s", 1, kMax, kMin, L"t", 2}))->dx, kPageOffsetLimit);
    EXPECT_EQ(DecodeGroupMove(EncodeGroupMove({4, L"s", 1, kMin, 0, L"t", {1}}))->dx, -kPageOffsetLimit);
    EXPECT_EQ(DecodePoint(EncodePoint({kMax, kMin})), (PointBody{32767, -32767}));
    EXPECT_EQ(DecodeWebScroll(EncodeWebScroll({kMin, 3, L""}))->x, -32767);
    // Zoom: percent from 1 up to the limit; the fit modes pass.
    EXPECT_EQ(DecodeZoom(EncodeInt(kMax)), kZoomLimit);
    EXPECT_EQ(DecodeZoom(EncodeInt(-5)), 1);
    EXPECT_EQ(DecodeZoom(EncodeInt(997)), 997);
    // The pointer mode is handed on as it came.
    EXPECT_EQ(DecodeInt(EncodeInt(kMin)), kMin);
}

TEST(BodyFormat, ContentTextNeedsFourFields)
{
    const auto parse = [](const std::wstring& s) { return ParseContentText(std::u16string(s.begin(), s.end())); };
    EXPECT_EQ(parse(L"1\x01Image\x01p.png\x01" L"f.jpg"), (ContentText{1, L"Image", L"p.png", L"f.jpg"}));
    EXPECT_EQ(parse(L"\x01\x01" L"2\x01\x01Whiteboard\x01p\x01" L"f"), (ContentText{2, L"Whiteboard", L"p", L"f"}));
    EXPECT_FALSE(parse(L"1\x01Image\x01page\x01"));  // empty file name
    EXPECT_FALSE(parse(L"1\x01Image\x01\x01" L"f"));  // empty page name vanishes: three fields
    EXPECT_EQ(FormatContentText({0, L"k", std::wstring(500, L'p'), L"f"}).size(), kContentTextChars - 1);
}

TEST(BodyFormat, BodiesShorterThanTheyDeclareAreRefused)
{
    auto cut = [](Bytes b, std::size_t size) {
        b.resize(size);
        return b;
    };
    auto setInt = [](Bytes b, std::size_t offset, std::int32_t v) {
        std::memcpy(b.data() + offset, &v, 4);
        return b;
    };
    const Bytes stroke = EncodeStroke({1, L"o", 1, 1, {{1, 1}, {2, 2}, {3, 3}}});
    const Bytes text = EncodeText({}, LOGFONTW{}, 0, 0, L"o", 1, L"Hi");
    const Bytes image = EncodeImage({0, 0, L"o", 1, L"a.png"});
    const Bytes group = EncodeGroupMove({4, L"s", 1, 0, 0, L"t", {1}});
    struct Case {
        const char* name;
        bool accepted;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"stroke 172 + 4 x 3 bytes", DecodeStroke(stroke).has_value(), true},
        {"stroke one byte short", DecodeStroke(cut(stroke, 183)).has_value(), false},
        {"stroke count over 60", DecodeStroke(setInt(Bytes(kStrokeHeaderSize + 4 * 61, 0), 170, 61)).has_value(), false},
        {"stroke header cut", DecodeStroke(cut(stroke, 171)).has_value(), false},
        {"text as declared", DecodeText(text).has_value(), true},
        {"text one byte short", DecodeText(cut(text, 287)).has_value(), false},
        {"text declaring 1000 bytes in a full buffer", DecodeText(setInt(Bytes(kTextBufferSize, 0), 280, 1000)).has_value(), true},
        {"text declaring 1000 bytes in 565", DecodeText(setInt(Bytes(565, 0), 280, 1000)).has_value(), false},
        {"text declaring a negative length", DecodeText(setInt(text, 280, -2)).has_value(), false},
        {"image path cut", DecodeImage(cut(image, 185)).has_value(), false},
        {"image declaring 2000 bytes", DecodeImage(setInt(image, 172, 2000)).has_value(), false},
        {"rectangle 191", DecodeRect(Bytes(191, 0)).has_value(), false},
        {"object touch 339", DecodeObjTouch(Bytes(339, 0)).has_value(), false},
        {"group move 539", DecodeGroupMove(cut(group, 539)).has_value(), false},
        {"group move of 51 targets", DecodeGroupMove(setInt(group, 536, 51)).has_value(), false},
        {"point 7", DecodePoint(Bytes(7, 0)).has_value(), false},
        {"value 3", DecodeInt(Bytes(3, 0)).has_value(), false},
        {"web scroll 2 x 0 + 9", DecodeWebScroll(Bytes(9, 0)).has_value(), true},
        {"web scroll 7", DecodeWebScroll(Bytes(7, 0)).has_value(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.accepted, c.expected) << c.name;
}
