#pragma once
// .ggb archives built by the tests, honest or not: zip archives of named entries, raw
// deflate streams of empty blocks, and the hostile archives that cost a reader time
// out of all proportion to their size, which the program and the page both refuse.
#include <QByteArray>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "planiform/GgbRules.h"
#include "platform/TextCodec.h"

namespace pagetest {

struct ZipEntry {
    std::string name;
    std::string data;
    int level = 9;                          // -1: stored
    std::optional<std::uint32_t> declared;  // the size the directory gives (the true one when none)
    std::optional<std::string> stream;      // raw deflate bytes as they stand, in place of `data` packed
    std::uint32_t packedBeyond = 0;         // the directory's packed size reaches this far past the stream
    int sharesWith = -1;                    // the directory points at that earlier entry's header and bytes
};

inline std::string RawDeflate(const std::string& data, int level)
{
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline void Put16(std::string& out, unsigned v) { out += static_cast<char>(v & 0xFF); out += static_cast<char>((v >> 8) & 0xFF); }
inline void Put32(std::string& out, std::uint32_t v) { Put16(out, v & 0xFFFF); Put16(out, v >> 16); }

inline std::string Zip(const std::vector<ZipEntry>& entries)
{
    std::string body;
    std::string central;
    std::vector<std::uint32_t> offsets;
    for (const ZipEntry& e : entries) {
        const std::string packed = e.stream ? *e.stream : e.level < 0 ? e.data : RawDeflate(e.data, e.level);
        const std::uint32_t size = e.declared.value_or(static_cast<std::uint32_t>(e.data.size()));
        const auto packedSize = static_cast<std::uint32_t>(packed.size()) + e.packedBeyond;
        // The CRC of what the directory claims: an honest prefix for a lying size.
        const std::string claimed = e.data.substr(0, std::min<std::size_t>(size, e.data.size()));
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(claimed.data()), static_cast<uInt>(claimed.size())));
        const auto method = static_cast<unsigned>(e.level < 0 && !e.stream ? 0 : 8);
        offsets.push_back(e.sharesWith >= 0 ? offsets[static_cast<std::size_t>(e.sharesWith)]
                                            : static_cast<std::uint32_t>(body.size()));
        std::string local;
        Put32(local, 0x04034b50); Put16(local, 20); Put16(local, 0); Put16(local, method); Put32(local, 0x210000);
        Put32(local, crc); Put32(local, packedSize); Put32(local, size);
        Put16(local, static_cast<unsigned>(e.name.size())); Put16(local, 0);
        std::string entry;
        Put32(entry, 0x02014b50); Put16(entry, 20); Put16(entry, 20); Put16(entry, 0); Put16(entry, method);
        Put32(entry, 0x210000); Put32(entry, crc); Put32(entry, packedSize);
        Put32(entry, size); Put16(entry, static_cast<unsigned>(e.name.size())); Put16(entry, 0); Put16(entry, 0);
        Put16(entry, 0); Put16(entry, 0); Put32(entry, 0); Put32(entry, offsets.back());
        central += entry + e.name;
        if (e.sharesWith < 0)
            body += local + e.name + packed;
    }
    std::string end;
    Put32(end, 0x06054b50); Put16(end, 0); Put16(end, 0); Put16(end, static_cast<unsigned>(entries.size()));
    Put16(end, static_cast<unsigned>(entries.size())); Put32(end, static_cast<std::uint32_t>(central.size()));
    Put32(end, static_cast<std::uint32_t>(body.size())); Put16(end, 0);
    return body + central + end;
}

inline std::wstring Base64(const std::string& bytes)
{
    const QByteArray text = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64();
    return std::wstring(text.begin(), text.end());
}

// What GeoGebra writes in every element of a construction: whether it is shown, and its colour.
inline constexpr const char* kLooks = "\t<show object=\"true\" label=\"true\"/>\n\t<objColor r=\"0\" g=\"0\" b=\"255\" alpha=\"0\"/>\n";

// A construction of `points` free points (and padding text in a comment), with the
// view settings GeoGebra writes.
inline std::string PointsXml(int points, std::size_t padding = 0)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<geogebra format=\"5.0\">\n<euclidianView>\n"
                      "\t<size width=\"800\" height=\"600\"/>\n"
                      "\t<coordSystem xZero=\"400\" yZero=\"300\" scale=\"50\" yscale=\"50\"/>\n"
                      "\t<evSettings axes=\"false\" grid=\"false\"/>\n</euclidianView>\n"
                      "<kernel>\n\t<decimals val=\"2\"/>\n</kernel>\n<construction title=\"\" author=\"\" date=\"\">\n";
    for (int i = 0; i < points; ++i)
        xml += "<element type=\"point\" label=\"P_" + std::to_string(i) + "\">\n" + kLooks +
               "\t<coords x=\"" + std::to_string(i % 37) + "\" y=\"" + std::to_string(i % 23) + "\" z=\"1\"/>\n</element>\n";
    xml += "</construction>\n";
    if (padding)
        xml += "<!-- " + std::string(padding, 'x') + " -->\n";
    return xml + "</geogebra>\n";
}

// A raw deflate stream of at least `length` bytes of empty blocks with dynamic codes
// (the blocks that cost an inflater most, a code table each), ended by `then` (a raw
// deflate stream) or else by an empty last block.
inline std::string EmptyDeflateBlocks(std::size_t length, const std::string& then = {})
{
    std::string out;
    unsigned held = 0;
    int count = 0;
    const auto put = [&](unsigned value, int bits) {
        for (int i = 0; i < bits; ++i) {
            held |= ((value >> i) & 1U) << count;
            if (++count == 8) {
                out += static_cast<char>(held);
                held = 0;
                count = 0;
            }
        }
    };
    // The code-length code gives the symbols 1 and 18 one bit each; 257 literal and
    // length codes (all zero but the end of block, of length 1) and one distance code.
    static constexpr int kOrder[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    while (out.size() < length) {
        put(0, 1);           // not the last block
        put(2, 2);           // dynamic codes
        put(0, 5);           // 257 literal and length codes
        put(0, 5);           // 1 distance code
        put(18 - 4, 4);      // 18 code-length codes
        for (const int symbol : kOrder)
            put(symbol == 1 || symbol == 18 ? 1 : 0, 3);
        put(1, 1); put(127, 7);  // 18: 138 zeros
        put(1, 1); put(107, 7);  // 18: 118 zeros
        put(0, 1);               // 1: the end of block
        put(0, 1);               // 1: the distance code
        put(0, 1);               // the end of block
    }
    if (then.empty()) {
        put(1, 1);
        put(1, 2);
        put(0, 7);
    } else {
        for (const char c : then)
            put(static_cast<unsigned char>(c), 8);
    }
    if (count)
        out += static_cast<char>(held);
    return out;
}

// A construction declaring entities that nest ten deep (ten thousand million letters).
inline std::string NestedEntitiesXml()
{
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE geogebra [\n<!ENTITY e0 \"lollollollol\">\n";
    for (int level = 1; level <= 10; ++level) {
        xml += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            xml += "&e" + std::to_string(level - 1) + ";";
        xml += "\">\n";
    }
    return xml + "]>\n<geogebra format=\"5.0\"><construction><expression label=\"t\" exp=\"&e10;\"/>"
                 "</construction></geogebra>\n";
}

struct HostileArchive {
    const char* what;
    std::string bytes;
};

// The steps (GgbCheckWork) the program's check of a document may take for each byte it
// was given, honest or hostile: the rules let a tag hold kTagAttributes attributes of at
// least five characters each (` a=""`), which the parser compares with each other, so
// kTagAttributes / 10 comparisons a byte at most; the passes over the text and the
// inflating take a few dozen steps a byte besides. A tag's attributes compared before
// their bound is checked, or an inflater run past the declared size, costs hundreds to
// thousands a byte.
inline constexpr std::uint64_t kCheckStepsPerByte = ggbrules::kTagAttributes / 10 + 32;

// A raw deflate stream of at least `length` zero bytes packed as tightly as deflate
// packs (about 1:1030), made of one packed run of 16 MiB repeated: each run ends on a
// byte (a sync flush) and refers to nothing before it.
inline std::string ZeroDeflateStream(std::uint64_t length)
{
    constexpr std::size_t kRun = 16u << 20;
    const std::string zeros(kRun, '\0');
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string run(deflateBound(&stream, kRun) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(kRun);
    stream.next_out = reinterpret_cast<Bytef*>(run.data());
    stream.avail_out = static_cast<uInt>(run.size());
    deflate(&stream, Z_SYNC_FLUSH);
    run.resize(stream.total_out);
    deflateEnd(&stream);
    std::string out;
    for (std::uint64_t made = 0; made < length; made += kRun)
        out += run;
    return out + std::string("\x03\x00", 2);  // an empty last block with fixed codes
}

// A construction of free points and a polygon through the first three: `points` + 1
// elements, drawn only read-only (the page does not edit polygons).
inline std::string PointsAndPolygonXml(int points)
{
    std::string xml = PointsXml(points);
    const std::string polygon =
        "<command name=\"Polygon\">\n\t<input a0=\"P_0\" a1=\"P_1\" a2=\"P_2\"/>\n\t<output a0=\"poly1\"/>\n"
        "</command>\n<element type=\"polygon\" label=\"poly1\">\n" + std::string(kLooks) + "</element>\n";
    return xml.insert(xml.find("</construction>"), polygon);
}

// A construction of `points` free points whose element tags carry `extra` attributes
// more each (x0="0" x1="0" ...), which no reader looks at.
inline std::string PointsWithAttributesXml(int points, int extra)
{
    std::string attributes;
    for (int i = 0; i < extra; ++i)
        attributes += " x" + std::to_string(i) + "=\"0\"";
    std::string xml = PointsXml(points);
    const std::string tag = "<element type=\"point\"";
    for (std::size_t at = 0; (at = xml.find(tag, at)) != std::string::npos; at += tag.size() + attributes.size())
        xml.insert(at + tag.size(), attributes);
    return xml;
}

// The combining marks added in Unicode 15, which readers with older tables take for
// letters.
inline constexpr char32_t kUnicode15Marks[] = {0x0CF3,  0x10EFD, 0x10EFE, 0x11241, 0x11F00,
                                               0x11F01, 0x11F36, 0x1E08F, 0x1E4EC, 0x1E4ED};

inline std::string Utf8Of(char32_t code) { return platform::ToUtf8(std::wstring(1, static_cast<wchar_t>(code))); }

// The code points as UTF-8, one after the other.
inline std::string Utf8Of(std::initializer_list<char32_t> codes)
{
    std::string text;
    for (const char32_t code : codes)
        text += Utf8Of(code);
    return text;
}

inline std::string Repeat(const std::string& piece, std::size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A letter followed by `marks` combining acute accents (U+0301, as UTF-8), or as many
// of another mark as it is written in a construction (say "&#x301;").
inline std::string MarkedLetter(int marks, const std::string& mark = "\xCC\x81")
{
    std::string text = "a";
    for (int i = 0; i < marks; ++i)
        text += mark;
    return text;
}

// A construction of two points holding `extra` (expressions, commands, elements) after them.
inline std::string ConstructionWith(const std::string& extra)
{
    std::string xml = PointsXml(2);
    return xml.insert(xml.find("</construction>"), extra);
}

// Documents whose expressions or command inputs carry script: a reader that compiled
// the first would set window.__pwn, the last would never return. No such document is
// shown.
// `count` commands of the name between the two points of ConstructionWith, none with
// an output or an element.
inline std::string CommandsXml(const std::string& name, int count)
{
    std::string commands;
    for (int i = 0; i < count; ++i)
        commands += "<command name=\"" + name + "\"><input a0=\"P_0\" a1=\"P_1\"/></command>\n";
    return ConstructionWith(commands);
}

// `count` texts of the same UTF-8 text beside the two points of ConstructionWith.
inline std::string TextsXml(const std::string& text, int count)
{
    std::string texts;
    for (int i = 0; i < count; ++i) {
        const std::string label = "t_" + std::to_string(i);
        texts += "<expression label=\"" + label + "\" exp=\"&quot;" + text + "&quot;\"/>\n<element type=\"text\" label=\"" +
                 label + "\">\n" + kLooks + "\t<startPoint x=\"1\" y=\"" + std::to_string(i % 9) + "\" z=\"1\"/>\n</element>\n";
    }
    return ConstructionWith(texts);
}

// What a separator costs in a text left to right or in one holding anything right to left.
inline constexpr long long SeparatorCost(char32_t code, bool rightToLeft)
{
    for (const ggbrules::Separator& separator : ggbrules::kSeparators)
        if (code >= separator.low && code <= separator.high)
            return rightToLeft ? separator.rightToLeft : separator.leftToRight;
    return 0;
}


// What the runs of texts of `chars` characters together may cost to lay out, as the
// rules weigh them (microseconds).
inline constexpr long long RunBudget(long long chars)
{
    return std::max<long long>(ggbrules::kTextRunBudget, chars * ggbrules::kTextRunPerChar);
}

// The most units of a kind (each costing `unitCost` and `unitChars` characters) that a
// text may hold beside `otherChars` characters costing `otherCost`.
inline constexpr std::size_t MostUnits(long long unitCost, long long unitChars, long long otherChars, long long otherCost)
{
    long long units = 0;
    while (units < 1000000 && (units + 1) * unitCost + otherCost <= RunBudget((units + 1) * unitChars + otherChars))
        ++units;
    return static_cast<std::size_t>(units);
}

// How many Latin letters carrying a Thai tone mark a text may hold (each a run the
// installed fonts do not draw and one of Latin after it, a letter and its quotes after
// them), and how many Hebrew letters each followed by NEL (a paragraph each, in a text
// right to left).
inline constexpr std::size_t kThaiMarks =
    MostUnits(ggbrules::kRunCostUndrawnMark + ggbrules::kRunCostDrawn, 2, 3, 0);
inline constexpr std::size_t kRightToLeftParagraphs = MostUnits(SeparatorCost(0x85, true), 2, 2, 0);

// A worksheet of `problems` problems as a mathematics class writes them, one text each:
// Korean sentences with Latin point names, numbers, formulas ("\u2220ABC = 60\u00B0",
// "x\u00B2 + 2x + 1 = 0") and Greek angles, ten shapes of problem in turn with their
// names and numbers varied. `hangulAlone` writes the same worksheet with every Latin and
// Greek letter a Hangul syllable: as many characters, in one script.
inline const std::vector<std::string>& KoreanWorksheetShapes()
{
    static const std::vector<std::string> kShapes = {
        "\uC0BC\uAC01\uD615 {P}{Q}{R}\uC5D0\uC11C \uBCC0 {P}{Q}\uC640 \uBCC0 {Q}{R}\uC758 \uAE38\uC774\uAC00 "
        "\uAC19\uACE0, \uC810 {S}\uB294 \uBCC0 {P}{R} \uC704\uC758 \uC810\uC774\uB2E4. \uAC01 {P}{Q}{S}\uC758 "
        "\uD06C\uAE30\uB97C \uAD6C\uD558\uC2DC\uC624.",
        "\u2220{P}{Q}{R} = {a}\u00B0\uC774\uACE0 \u2220{Q}{R}{P} = {b}\u00B0\uC77C \uB54C, \u2220{R}{P}{Q}\uC758 "
        "\uD06C\uAE30 \u03B8\uB97C \uAD6C\uD558\uC2DC\uC624.",
        "\uC774\uCC28\uBC29\uC815\uC2DD x\u00B2 + {c}x + {d} = 0\uC758 \uB450 \uADFC\uC744 \u03B1, \u03B2\uB77C "
        "\uD560 \uB54C, \u03B1 + \u03B2\uC640 \u03B1\u03B2\uC758 \uAC12\uC744 \uAD6C\uD558\uC2DC\uC624.",
        "\uC6D0 {O}\uC758 \uBC18\uC9C0\uB984\uC774 {a} cm\uC774\uACE0 \uD604 {P}{Q}\uC758 \uAE38\uC774\uAC00 "
        "{b} cm\uC77C \uB54C, \uC911\uC2EC {O}\uC5D0\uC11C \uD604 {P}{Q}\uAE4C\uC9C0\uC758 \uAC70\uB9AC\uB97C "
        "\uAD6C\uD558\uC2DC\uC624.",
        "\uB450 \uAC01 \u03B1, \u03B2\uC5D0 \uB300\uD558\uC5EC \u03B1 + \u03B2 = {a}\u00B0\uC774\uACE0 "
        "\u03B1 \u2212 \u03B2 = {b}\u00B0\uC77C \uB54C, \u03B1\uC640 \u03B2\uC758 \uD06C\uAE30\uB97C "
        "\uAC01\uAC01 \uAD6C\uD558\uC2DC\uC624.",
        "\uC810 {P}({c}, {d})\uC640 \uC9C1\uC120 y = {c}x \u2212 {d} \uC0AC\uC774\uC758 \uAC70\uB9AC\uB97C "
        "\uAD6C\uD558\uC2DC\uC624.",
        "\uD3C9\uD589\uC0AC\uBCC0\uD615 {P}{Q}{R}{S}\uC5D0\uC11C \u2220{P} = {a}\u00B0\uC77C \uB54C, "
        "\u2220{Q}\uC640 \u2220{R}\uC758 \uD06C\uAE30\uB97C \uAD6C\uD558\uC2DC\uC624. (\uB2E8, "
        "{P}{Q} \u2225 {S}{R})",
        "\uC9C1\uAC01\uC0BC\uAC01\uD615 {P}{Q}{R}\uC5D0\uC11C \u2220{Q} = 90\u00B0, {P}{Q} = {c}, {Q}{R} = {d}"
        "\uC77C \uB54C, sin \u03B8\uC640 cos \u03B8\uC758 \uAC12\uC744 \uAD6C\uD558\uC2DC\uC624.",
        "\uB450 \uC810 {P}(\u2212{c}, {d}), {Q}({d}, {c})\uB97C \uC787\uB294 \uC120\uBD84 {P}{Q}\uB97C "
        "2 : 1\uB85C \uB0B4\uBD84\uD558\uB294 \uC810 {S}\uC758 \uC88C\uD45C\uB97C \uAD6C\uD558\uC2DC\uC624.",
        "f(x) = x\u00B2 \u2212 {c}x + {d}\uC758 \uADF8\uB798\uD504\uC640 x\uCD95\uC774 \uB9CC\uB098\uB294 "
        "\uB450 \uC810\uC744 {P}, {Q}\uB77C \uD560 \uB54C, \uC120\uBD84 {P}{Q}\uC758 \uAE38\uC774\uB97C "
        "\uAD6C\uD558\uC2DC\uC624. (\u221A{d} \u2248 {c}.{a})",
    };
    return kShapes;
}

// Worksheets of the same problems as classes write them in other languages, with Latin
// point names, numbers and formulas: each language's shapes of problem.
struct WorksheetLanguage {
    const char* name;
    std::vector<std::string> shapes;
};

inline const std::vector<WorksheetLanguage>& WorksheetLanguages()
{
    static const std::vector<WorksheetLanguage> kLanguages = {
        {"Chinese",
         {"在三角形{P}{Q}{R}中，{P}{Q} = {c} cm，{Q}{R} = {d} cm，∠{Q} = {a}°，求边{P}{R}的长度。",
          "已知圆{O}的半径为{a} cm，弦{P}{Q}的长为{b} cm，求圆心{O}到弦{P}{Q}的距离。",
          "设α、β是方程 x² + {c}x + {d} = 0 的两个根，求α + β与αβ的值。",
          "在平行四边形{P}{Q}{R}{S}中，∠{P} = {a}°，求∠{Q}和∠{R}的度数。",
          "点{P}({c}, {d})到直线 y = {c}x − {d} 的距离是多少？"}},
        {"Japanese",
         {"三角形{P}{Q}{R}において、{P}{Q} = {c} cm、{Q}{R} = {d} cm、∠{Q} = {a}°のとき、辺{P}{R}の長さを求めなさい。",
          "円{O}の半径が{a} cmで、弦{P}{Q}の長さが{b} cmのとき、中心{O}から弦{P}{Q}までの距離を求めなさい。",
          "二次方程式 x² + {c}x + {d} = 0 の2つの解をα、βとするとき、α + βとαβの値を求めなさい。",
          "平行四辺形{P}{Q}{R}{S}で∠{P} = {a}°のとき、∠{Q}と∠{R}の大きさを求めなさい。",
          "点{P}({c}, {d})と直線 y = {c}x − {d} との距離を求めなさい。"}},
        {"Hindi",
         {"त्रिभुज {P}{Q}{R} में {P}{Q} = {c} सेमी, {Q}{R} = {d} सेमी और ∠{Q} = {a}° है। भुजा {P}{R} की लंबाई ज्ञात कीजिए।",
          "वृत्त {O} की त्रिज्या {a} सेमी है और जीवा {P}{Q} की लंबाई {b} सेमी है। केंद्र {O} से जीवा {P}{Q} की दूरी ज्ञात कीजिए।",
          "द्विघात समीकरण x² + {c}x + {d} = 0 के मूल α और β हैं। α + β और αβ का मान ज्ञात कीजिए।",
          "समांतर चतुर्भुज {P}{Q}{R}{S} में ∠{P} = {a}° है। ∠{Q} और ∠{R} ज्ञात कीजिए।",
          "बिंदु {P}({c}, {d}) से रेखा y = {c}x − {d} की दूरी ज्ञात कीजिए।"}},
        {"Thai",
         {"ในรูปสามเหลี่ยม {P}{Q}{R} มี {P}{Q} = {c} ซม. {Q}{R} = {d} ซม. และมุม {Q} = {a}° จงหาความยาวของด้าน {P}{R}",
          "วงกลม {O} มีรัศมี {a} ซม. และคอร์ด {P}{Q} ยาว {b} ซม. จงหาระยะทางจากจุดศูนย์กลาง {O} ถึงคอร์ด {P}{Q}",
          "ให้ α และ β เป็นรากของสมการ x² + {c}x + {d} = 0 จงหาค่าของ α + β และ αβ",
          "ในรูปสี่เหลี่ยมด้านขนาน {P}{Q}{R}{S} มุม {P} = {a}° จงหาขนาดของมุม {Q} และมุม {R}",
          "จงหาระยะทางจากจุด {P}({c}, {d}) ถึงเส้นตรง y = {c}x − {d}"}},
        {"Vietnamese",
         {"Cho tam giác {P}{Q}{R} có {P}{Q} = {c} cm, {Q}{R} = {d} cm và góc {Q} = {a}°. Tính độ dài cạnh {P}{R}.",
          "Cho đường tròn ({O}) bán kính {a} cm và dây {P}{Q} dài {b} cm. Tính khoảng cách từ tâm {O} đến dây {P}{Q}.",
          "Gọi α, β là hai nghiệm của phương trình x² + {c}x + {d} = 0. Tính α + β và αβ.",
          "Cho hình bình hành {P}{Q}{R}{S} có góc {P} = {a}°. Tính số đo các góc {Q} và {R}.",
          "Tính khoảng cách từ điểm {P}({c}; {d}) đến đường thẳng y = {c}x − {d}."}},
        {"Russian",
         {"В треугольнике {P}{Q}{R} стороны {P}{Q} = {c} см, {Q}{R} = {d} см и ∠{Q} = {a}°. Найдите длину стороны {P}{R}.",
          "Радиус окружности с центром {O} равен {a} см, хорда {P}{Q} равна {b} см. Найдите расстояние от центра {O} до хорды {P}{Q}.",
          "Пусть α и β — корни уравнения x² + {c}x + {d} = 0. Найдите α + β и αβ.",
          "В параллелограмме {P}{Q}{R}{S} угол {P} равен {a}°. Найдите углы {Q} и {R}.",
          "Найдите расстояние от точки {P}({c}; {d}) до прямой y = {c}x − {d}."}},
        {"Arabic",
         {"في المثلث {P}{Q}{R}، إذا كان {P}{Q} = {c} سم و{Q}{R} = {d} سم والزاوية {Q} = {a}°، فأوجد طول الضلع {P}{R}.",
          "دائرة مركزها {O} ونصف قطرها {a} سم، والوتر {P}{Q} طوله {b} سم. أوجد بعد المركز {O} عن الوتر {P}{Q}.",
          "إذا كان α و β جذري المعادلة x² + {c}x + {d} = 0، فأوجد قيمة α + β و αβ.",
          "في متوازي الأضلاع {P}{Q}{R}{S}، الزاوية {P} = {a}°. أوجد قياس الزاويتين {Q} و{R}.",
          "أوجد البعد بين النقطة {P}({c}، {d}) والمستقيم y = {c}x − {d}."}},
        {"Hebrew",
         {"במשולש {P}{Q}{R} נתון {P}{Q} = {c} ס״מ, {Q}{R} = {d} ס״מ ו־∠{Q} = {a}°. חשבו את אורך הצלע {P}{R}.",
          "במעגל שמרכזו {O} הרדיוס הוא {a} ס״מ והמיתר {P}{Q} באורך {b} ס״מ. חשבו את המרחק מהמרכז {O} אל המיתר {P}{Q}.",
          "α ו־β הם שורשי המשוואה x² + {c}x + {d} = 0. חשבו את α + β ואת αβ.",
          "במקבילית {P}{Q}{R}{S} נתון ∠{P} = {a}°. חשבו את הזוויות {Q} ו־{R}.",
          "חשבו את המרחק בין הנקודה {P}({c}, {d}) לישר y = {c}x − {d}."}},
    };
    return kLanguages;
}

// The worksheet of `problems` problems of the shapes in turn ({P}, {Q}, {R}, {S} point
// names, {O} a centre, {a}, {b}, {c}, {d} numbers). `hangulAlone` writes every Latin and
// Greek letter a Hangul syllable.
inline std::string WorksheetOf(int problems, const std::vector<std::string>& shapes, bool hangulAlone = false)
{
    const auto hangul = [](char32_t code) {
        // A Latin or Greek letter as a syllable of its own, the rest as it stands.
        if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z'))
            return static_cast<char32_t>(0xAC00 + (code - 'A') * 28);
        if (code >= 0x0391 && code <= 0x03C9)
            return static_cast<char32_t>(0xB098 + (code - 0x0391) * 28);
        return code;
    };
    std::string texts;
    for (int n = 0; n < problems; ++n) {
        const std::string& shape = shapes[static_cast<std::size_t>(n) % shapes.size()];
        std::string problem = std::to_string(n + 1) + ". ";
        for (std::size_t i = 0; i < shape.size(); ++i) {
            if (shape[i] != '{') {
                problem += shape[i];
                continue;
            }
            const char key = shape[i + 1];
            i += 2;
            const int k = n / static_cast<int>(shapes.size());
            switch (key) {
            case 'P': case 'Q': case 'R': case 'S':
                problem += static_cast<char>('A' + (key - 'P' + k) % 26);
                break;
            case 'O':
                problem += 'O';
                break;
            case 'a':
                problem += std::to_string(30 + (n * 7) % 60);
                break;
            case 'b':
                problem += std::to_string(20 + (n * 11) % 50);
                break;
            case 'c':
                problem += std::to_string(2 + n % 7);
                break;
            default:
                problem += std::to_string(1 + (n * 3) % 9);
            }
        }
        if (hangulAlone) {
            std::wstring wide = platform::FromUtf8(problem);
            for (wchar_t& c : wide)
                c = static_cast<wchar_t>(hangul(static_cast<char32_t>(c)));
            problem = platform::ToUtf8(wide);
        }
        const std::string label = "q_" + std::to_string(n + 1);
        texts += "<expression label=\"" + label + "\" exp=\"&quot;" + problem + "&quot;\"/>\n<element type=\"text\" label=\"" +
                 label + "\">\n" + kLooks + "\t<startPoint x=\"-7\" y=\"" + std::to_string(5 - n) + "\" z=\"1\"/>\n</element>\n";
    }
    return ConstructionWith(texts);
}

inline std::string WorksheetXml(int problems, bool hangulAlone = false)
{
    return WorksheetOf(problems, KoreanWorksheetShapes(), hangulAlone);
}

// A worksheet as GeoGebra writes one, of about `bytes` bytes (at most a construction's
// entryBytes): 450 of the Korean worksheet's problems, each a text beside a point of its
// figure (900 elements, within the element bound), every element with the settings
// GeoGebra writes for it and a caption (the problem again, as often as the size asks).
inline std::string HonestWorksheetXml(std::size_t bytes)
{
    constexpr int kProblems = 450;
    const std::string problems = WorksheetXml(kProblems);
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<geogebra format=\"5.0\" version=\"5.0.641.0\" app=\"classic\" platform=\"w\" "
                      "xsi:noNamespaceSchemaLocation=\"http://www.geogebra.org/apps/xsd/ggb.xsd\" xmlns=\"\" "
                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                      "<gui>\n\t<window width=\"1280\" height=\"720\"/>\n\t<font  size=\"16\"/>\n</gui>\n"
                      "<euclidianView>\n\t<size width=\"800\" height=\"600\"/>\n"
                      "\t<coordSystem xZero=\"400\" yZero=\"300\" scale=\"50\" yscale=\"50\"/>\n"
                      "\t<evSettings axes=\"false\" grid=\"false\" gridIsBold=\"false\" pointCapturing=\"3\" "
                      "rightAngleStyle=\"1\" checkboxSize=\"26\" gridType=\"3\"/>\n"
                      "\t<bgColor r=\"255\" g=\"255\" b=\"255\"/>\n</euclidianView>\n"
                      "<kernel>\n\t<continuous val=\"false\"/>\n\t<decimals val=\"2\"/>\n\t<angleUnit val=\"degree\"/>\n"
                      "</kernel>\n<construction title=\"\" author=\"\" date=\"\">\n";
    // The problems' expressions, each with its text as the worksheet writes it.
    std::vector<std::string> expressions;
    for (std::size_t at = 0; (at = problems.find("<expression label=\"q_", at)) != std::string::npos;) {
        const std::size_t end = problems.find("/>", at) + 2;
        expressions.push_back(problems.substr(at, end - at));
        at = end;
    }
    const auto elementFor = [](const std::string& type, const std::string& label, const std::string& caption,
                               const std::string& own) {
        return "<element type=\"" + type + "\" label=\"" + label + "\">\n\t<show object=\"true\" label=\"true\" ev=\"4\"/>\n"
               "\t<objColor r=\"0\" g=\"0\" b=\"0\" alpha=\"0\"/>\n\t<layer val=\"0\"/>\n\t<labelMode val=\"0\"/>\n"
               "\t<caption val=\"" + caption + "\"/>\n" + own + "</element>\n";
    };
    const std::size_t base = 1200 * static_cast<std::size_t>(kProblems);
    const std::size_t perCaption = bytes > base ? (bytes - base) / (2 * kProblems) : 0;
    for (int n = 0; n < kProblems; ++n) {
        const std::string& expression = expressions[static_cast<std::size_t>(n) % expressions.size()];
        const std::size_t quoted = expression.find("&quot;") + 6;
        const std::string problem = expression.substr(quoted, expression.rfind("&quot;") - quoted);
        std::string caption;
        while (caption.size() + problem.size() < perCaption)
            caption += problem + " ";
        const std::string label = "q_" + std::to_string(n + 1);
        xml += expression + "\n";
        xml += elementFor("text", label, caption,
                          "\t<fixed val=\"true\"/>\n\t<isShape val=\"false\"/>\n"
                          "\t<font serif=\"false\" sizeM=\"1\" size=\"16\" style=\"0\"/>\n"
                          "\t<algebra labelVisible=\"false\"/>\n\t<startPoint x=\"-7\" y=\"" + std::to_string(5 - n) +
                              "\" z=\"1\"/>\n");
        xml += elementFor("point", "K_" + std::to_string(n + 1), caption,
                          "\t<animation step=\"0.1\" speed=\"1\" type=\"1\" playing=\"false\"/>\n"
                          "\t<coords x=\"" + std::to_string(n % 13) + "\" y=\"" + std::to_string(-n) + "\" z=\"1\"/>\n"
                          "\t<pointSize val=\"5\"/>\n\t<pointStyle val=\"0\"/>\n");
    }
    return xml + "</construction>\n</geogebra>";
}

// Eight marks of eight scripts (Thai, Khmer, Myanmar, Devanagari, Hebrew, Cyrillic,
// Bengali, Oriya), each a script other than a Latin letter's.
inline constexpr char32_t kMarksOfEightScripts[] = {0x0E49, 0x17C6, 0x1037, 0x093E, 0x05B0, 0x0483, 0x09BE, 0x0B3E};

// Constructions of ten texts of 9,998 characters (10,000 with their quotes, 100,000 in
// all: within the characters' bounds) that change their writing at nearly every
// character, costing a reader more than any worksheet of their size: letters carrying a
// mark of another script, or marks of eight, letters of two scripts in turn, keycaps
// between letters (each a run of its own, for which a reader looks
// for a font), letters with long runs of accents split by soft hyphens, zero-width
// spaces or word joiners (each one long character), and Hebrew or Arabic letters each
// followed by NEL (each a paragraph ordered on its own).
inline std::vector<HostileArchive> ScriptRunArchives()
{
    const auto texts = [](const std::string& unit, std::size_t unitChars) {
        return TextsXml(Repeat(unit, 9998 / unitChars), 10);
    };
    const auto split = [](char32_t by) {
        return TextsXml("a" + Repeat(MarkedLetter(8).substr(1) + Utf8Of(by), 1110) + "a", 10);
    };
    std::string eight = "a";
    for (const char32_t mark : kMarksOfEightScripts)
        eight += Utf8Of(mark);
    return {
        {"ten texts of Latin letters carrying a Thai tone mark", Zip({{"geogebra.xml", texts(Utf8Of({'a', 0x0E49}), 2)}})},
        {"the same, beside a picture",
         Zip({{"geogebra.xml", texts(Utf8Of({'a', 0x0E49}), 2)}, {"picture.png", "not a picture"}})},
        {"ten texts of Latin letters carrying a Khmer mark", Zip({{"geogebra.xml", texts(Utf8Of({'a', 0x17C6}), 2)}})},
        {"ten texts of Latin letters carrying a Myanmar mark", Zip({{"geogebra.xml", texts(Utf8Of({'a', 0x1037}), 2)}})},
        {"ten texts of Latin letters carrying eight marks of eight scripts", Zip({{"geogebra.xml", texts(eight, 9)}})},
        {"ten texts of Latin and Thai letters in turn", Zip({{"geogebra.xml", texts(Utf8Of({'a', 0x0E01}), 2)}})},
        {"ten texts of Latin letters and keycaps in turn",
         Zip({{"geogebra.xml", texts(Utf8Of({'a', '1', 0xFE0F, 0x20E3}), 4)}})},
        {"ten texts of a letter and runs of 8 accents split by soft hyphens", Zip({{"geogebra.xml", split(0x00AD)}})},
        {"ten texts of a letter and runs of 8 accents split by zero-width spaces", Zip({{"geogebra.xml", split(0x200B)}})},
        {"ten texts of a letter and runs of 8 accents split by word joiners", Zip({{"geogebra.xml", split(0x2060)}})},
        // A paragraph for every letter of a right-to-left text, each ordered on its own.
        {"ten texts of Hebrew letters each followed by NEL", Zip({{"geogebra.xml", texts(Utf8Of({0x05D0, 0x85}), 2)}})},
        {"the same, beside a picture",
         Zip({{"geogebra.xml", texts(Utf8Of({0x05D0, 0x85}), 2)}, {"picture.png", "not a picture"}})},
        {"ten texts of Arabic letters each followed by NEL", Zip({{"geogebra.xml", texts(Utf8Of({0x0628, 0x85}), 2)}})},
        {"the same, beside a picture",
         Zip({{"geogebra.xml", texts(Utf8Of({0x0628, 0x85}), 2)}, {"picture.png", "not a picture"}})},
    };
}

// Documents within every bound that still cost the page long to draw (seconds on a busy
// machine): texts of paragraphs of a letter carrying a Hebrew point or beside an Arabic
// comma, each paragraph after a NEL (alone, behind a comment of 3.5 MiB and behind 50
// tags of 998 attributes), one text of Arabic and Latin letters in turn, of Latin letters
// and a sign shown as an emoji in turn, ten of Hebrew letters and digits in turn, one
// opening a right-to-left isolate and four beside a comment of 3.5 MiB of Hebrew and
// Latin letters in turn, one of digits whose direction is its last letter's, ten of
// Hebrew or Arabic letters each followed by U+2029, 1,000 points, 400 texts of a
// worksheet's problems, a root declaring namespaces of as many characters as the rules
// allow before 1.5 MB of short comments (every piece is read within a copy of the root),
// a point's tag of 120 values of 32,000 characters (3.84 M characters, each value under a
// piece), a tag of 998 values of 1,000 characters (each under a part, a megabyte
// together), a million CRs in each of a text, a CDATA section, a value and an
// instruction (each read a part at a time, none cut between a CR and the next), and a
// number and a command's inputs each as long as an expression may be.
struct CostlyDocument {
    const char* what;
    std::string xml;
    bool picture = false;  // beside an entry the page cannot edit: drawn read-only
};

inline std::vector<CostlyDocument> CostlyDocuments()
{
    const auto texts = [](const std::string& unit, std::size_t unitChars, int count) {
        return TextsXml(Repeat(unit, 9998 / unitChars), count);
    };
    const std::string pointed = texts(Utf8Of({'a', 0x05B0, 0x85}), 3, 3);
    std::string commented = pointed;
    commented.insert(commented.find("<construction"), "<!-- " + std::string(3670016, 'c') + " -->\n");
    std::string attributed = pointed;
    std::string tags;
    for (int t = 0; t < 50; ++t) {
        tags += "<extra";
        for (int a = 0; a < 998; ++a)
            tags += " a" + std::to_string(a) + "=\"0\"";
        tags += "/>\n";
    }
    attributed.insert(attributed.find("<construction"), tags);
    std::string mixed = texts(Utf8Of({0x05D0, 'a'}), 2, 4);
    mixed.insert(mixed.find("<construction"), "<!-- " + std::string(3670016, 'c') + " -->\n");
    // ` xmlns:p="urn:a..."`, counted as the rules count it: its name, its value and 4.
    std::string declaring = PointsXml(2);
    declaring.insert(declaring.find("<geogebra") + 9,
                     " xmlns:p=\"urn:" + std::string(static_cast<std::size_t>(ggbrules::kNamespaceChars) - 15, 'a') + "\"");
    declaring.insert(declaring.find("<construction"), Repeat("<!-- c -->\n", 150000));
    std::string valued = PointsXml(2);
    std::string values;
    for (int v = 0; v < 120; ++v)
        values += " v" + std::to_string(v) + "=\"" + std::string(32000, static_cast<char>('a' + v % 26)) + "\"";
    valued.insert(valued.find("<element type=\"point\"") + 21, values);
    std::string manyValued = PointsXml(2);
    std::string shortValues = "<extra";
    for (int v = 0; v < 998; ++v)
        shortValues += " v" + std::to_string(v) + "=\"" + std::string(1000, static_cast<char>('a' + v % 26)) + "\"";
    manyValued.insert(manyValued.find("<construction"), shortValues + "/>\n");
    std::string returns = PointsXml(2);
    const std::string run(1000000, '\r');
    returns.insert(returns.find("<construction"),
                   run + "<![CDATA[" + run + "]]>\n<extra a=\"" + run + "\"/>\n<?pi " + run + "?>\n");
    // A number of 9,999 characters, and a command of 40 quoted inputs of 10,000 characters
    // escaping backslashes and quotes (each value as long as a value may be).
    std::string inputs;
    for (int a = 0; a < 40; ++a) {
        // An escaped backslash, an escaped quote and one to three letters, as often as fit.
        const std::string unit = "\\\\\\&quot;" + std::string(1 + a % 3, 'a');
        inputs += " a" + std::to_string(a) + "=\"&quot;" + Repeat(unit, 9998 / (5 + a % 3)) + "&quot;\"";
    }
    const std::string expressed = ConstructionWith(
        "<expression label=\"n\" exp=\"1" + Repeat("+1", 4999) + "\"/>\n<element type=\"numeric\" label=\"n\">\n" + kLooks +
        "\t<value val=\"5000\"/>\n</element>\n<command name=\"Polygon\"><input" + inputs + "/></command>\n");
    return {
        {"three texts of paragraphs of a letter carrying a Hebrew point, each after a NEL", pointed},
        {"the same, behind a comment of 3.5 MiB", commented},
        {"the same, behind 50 tags of 998 attributes", attributed},
        {"the same, beside a picture", pointed, true},
        {"three texts of paragraphs of a letter beside an Arabic comma, each after a NEL",
         texts(Utf8Of({'a', 0x060C, 0x85}), 3, 3)},
        {"a text of Arabic and Latin letters in turn", texts(Utf8Of({0x0628, 'a'}), 2, 1)},
        {"a text of Latin letters and a high-voltage sign in turn",
         texts(Utf8Of({'a', 0x26A1}), 2, 1)},
        {"ten texts of Hebrew letters and digits in turn", texts(Utf8Of({0x05D0, '1'}), 2, 10)},
        {"a text opening a right-to-left isolate before Hebrew and Latin letters in turn",
         TextsXml(Utf8Of(0x2067) + Repeat(Utf8Of({0x05D0, 'a'}), 4998), 1)},
        {"the same, beside a picture", TextsXml(Utf8Of(0x2067) + Repeat(Utf8Of({0x05D0, 'a'}), 4998), 1), true},
        {"four texts of Hebrew and Latin letters in turn, beside a comment of 3.5 MiB", mixed},
        {"a text of digits and spaces ending in a Hebrew letter", TextsXml(Repeat("1 ", 4998) + Utf8Of(0x05D0), 1)},
        {"ten texts of Hebrew letters each followed by U+2029",
         texts(Utf8Of({0x05D0, 0x2029}), 2, 10), true},
        {"ten texts of Arabic letters each followed by U+2029",
         texts(Utf8Of({0x0628, 0x2029}), 2, 10)},
        {"1,000 points", PointsXml(1000)},
        {"1,000 points beside a picture", PointsXml(1000), true},
        {"a worksheet of 400 problems", WorksheetXml(400)},
        {"a root declaring namespaces at their bound before 1.5 MB of short comments", declaring},
        {"a point's tag of 120 values of 32,000 characters", valued},
        {"a tag of 998 values of 1,000 characters", manyValued},
        {"a million CRs in each of a text, a CDATA section, a value and an instruction", returns},
        {"a number of 9,999 characters and a command of 40 inputs of 10,000 characters", expressed},
    };
}

inline std::vector<HostileArchive> ScriptedArchives()
{
    const auto document = [](const std::string& extra) { return Zip({{"geogebra.xml", ConstructionWith(extra)}}); };
    const auto numeric = [&](const std::string& expression) {
        return document("<expression label=\"a\" exp=\"" + expression + "\"/>\n<element type=\"numeric\" label=\"a\">\n" +
                        kLooks + "\t<value val=\"1\"/>\n</element>\n");
    };
    return {
        {"a numeric expression that closes its quotes and sets a flag",
         numeric("&quot;\\&quot; + &quot;,(window.__pwn=1)//&quot;")},
        {"a command input that is script",
         document("<command name=\"Circle\">\n\t<input a0=\"P_0\" a1=\"(function(){window.__pwn=1})()\"/>\n"
                  "\t<output a0=\"c\"/>\n"
                  "</command>\n<element type=\"conic\" label=\"c\">\n" + std::string(kLooks) + "</element>\n")},
        {"a numeric expression that loops for ever", numeric("&quot;\\&quot; + &quot;,(function(){for(;;){}})()//&quot;")},
    };
}

// Small archives built to keep a reader busy: entries sharing one stream of empty
// blocks, an entry whose bytes reach into the next, entries of size 0 over streams of
// empty blocks, a construction behind more empty blocks than a reader inflates for one
// document, constructions declaring nested entities (alone, and beside an entry that
// leaves the document to be shown read-only), a construction within the packed-bytes
// and ratio bounds whose stream inflates to 900 MB (only the bound on what an entry
// inflates to stops it), and more elements than a reader draws beside an entry that
// leaves the document read-only; and documents within those bounds that cost a reader
// seconds for their commands, attributes or texts (ScriptRunArchives among them).
inline std::vector<HostileArchive> CostlyArchives()
{
    const std::string small = PointsXml(3);
    std::vector<HostileArchive> archives;

    // Each entry within every limit of its own: 30 KB behind 24 KB of empty blocks.
    const std::string page = PointsXml(3, 30 * 1024);
    std::vector<ZipEntry> shared{{"geogebra.xml", page, 9, {}, EmptyDeflateBlocks(24 * 1024, RawDeflate(page, 9))}};
    for (int i = 1; i < 256; ++i)
        shared.push_back({"e" + std::to_string(i), page, 9, {}, shared.front().stream, 0, 0});
    archives.push_back({"256 entries over one stream of empty deflate blocks", Zip(shared)});

    archives.push_back({"an entry whose packed bytes reach into the next one's",
                        Zip({{"geogebra.xml", small, 9, {}, {}, 64},
                             {"geogebra_thumbnail.png", std::string(8192, 'p'), -1}})});

    std::vector<ZipEntry> zeros{{"geogebra.xml", small}};
    for (int i = 1; i < 256; ++i)
        zeros.push_back({"e" + std::to_string(i), "", 9, 0u, EmptyDeflateBlocks(8 * 1024)});
    archives.push_back({"255 entries of size 0 over streams of empty deflate blocks", Zip(zeros)});

    const std::string padded = PointsXml(3, 1536 * 1024);
    archives.push_back({"a construction behind 1.5 MB of empty deflate blocks",
                        Zip({{"geogebra.xml", padded, 9, {}, EmptyDeflateBlocks(1536 * 1024, RawDeflate(padded, 9))}})});

    archives.push_back({"nested entities", Zip({{"geogebra.xml", NestedEntitiesXml()}})});
    archives.push_back({"nested entities beside a picture",
                        Zip({{"geogebra.xml", NestedEntitiesXml()}, {"picture.png", "not a picture"}})});

    // 900,000 bytes declared over a stream of about 930,000 packed bytes: within the
    // packed-bytes bounds (1 MiB inflated per document, and what deflate makes of
    // 900,000 bytes) and the ratio bound.
    archives.push_back({"a construction declaring 900,000 bytes whose stream inflates to 900 MB",
                        Zip({{"geogebra.xml", std::string(900000, '\0'), 9, {}, ZeroDeflateStream(900u << 20)}})});

    archives.push_back({"5,000 points beside a picture",
                        Zip({{"geogebra.xml", PointsXml(5000)}, {"picture.png", "not a picture"}})});

    // Within the element bound, each costs its reader seconds: every command drawn, a
    // parser comparing attributes with each other, letters carrying long runs of marks.
    archives.push_back({"55,000 segments between two points", Zip({{"geogebra.xml", CommandsXml("Segment", 55000)}})});
    archives.push_back({"65,000 circles beside a picture",
                        Zip({{"geogebra.xml", CommandsXml("Circle", 65000)}, {"picture.png", "not a picture"}})});
    archives.push_back({"a point with 50,000 attributes", Zip({{"geogebra.xml", PointsWithAttributesXml(1, 50000)}})});
    archives.push_back({"101 points with 990 attributes more each",
                        Zip({{"geogebra.xml", PointsWithAttributesXml(101, 990)}})});
    archives.push_back({"100 texts of a letter and 20,000 combining accents",
                        Zip({{"geogebra.xml", TextsXml(MarkedLetter(20000), 100)}})});
    // The accents written as character references: 2 KB packed, each text within the
    // characters' bounds as read (10,000 with its quotes, 100,000 together).
    const std::string referenced = TextsXml(MarkedLetter(9997, "&#x301;"), 10);
    archives.push_back({"ten texts of a letter and 9,997 accents written as references",
                        Zip({{"geogebra.xml", referenced}})});
    archives.push_back({"ten texts of a letter and 9,997 accents written as references, beside a picture",
                        Zip({{"geogebra.xml", referenced}, {"picture.png", "not a picture"}})});
    for (HostileArchive& runs : ScriptRunArchives())
        archives.push_back(std::move(runs));
    return archives;
}

}  // namespace pagetest
