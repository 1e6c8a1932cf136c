// The page host in a real browser (Qt WebEngine, headless): readiness, the script
// bridge and the share element against small test pages; our geometry page with its
// tools, its documents and the capture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>

#include "planiform/BoardDocs.h"
#include "planiform/tests/PageTestSupport.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "testing/HttpServer.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;
using namespace pagetest;

namespace {

QString ValuePage(const QString& value, const QString& scripts = {})
{
    return QStringLiteral("<html><body><input id=\"ggbvalue\" value=\"%1\">"
                          "<button id=\"UpdatedUIView\"><span id=\"inner\">Share</span></button>"
                          "<script>%2</script></body></html>")
        .arg(value, scripts);
}

QString Json(const QVariant& value) { return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson()); }

QVariant PageState(CGGBHtmlViewerDlg& host) { return Evaluate(host, QStringLiteral("ggbPageState()")); }

QString Items(CGGBHtmlViewerDlg& host) { return Json(PageState(host).toMap().value(QStringLiteral("items"))); }

bool ReadOnly(CGGBHtmlViewerDlg& host) { return PageState(host).toMap().value(QStringLiteral("readOnly")).toBool(); }

std::wstring ProgramFile(const char* relative)
{
    return platform::FromUtf8(platform::MovableProgramFolder() + "/" + relative);
}

// Gives the page the document and types a key as it begins, then waits until the page
// has drawn it or refused it. The page answers the key whatever the document holds, and
// where the drawing took a second and more by the page's own clock, it answered the key
// between two slices of it, before the drawing ended. False when the page did not answer.
bool DrawnAnsweringAKey(CGGBHtmlViewerDlg& host, const std::wstring& text, const std::string& what)
{
    static int round = 0;
    QWidget* surface = host.Browser()->Widget()->focusProxy();
    if (!surface || !host.SetGGBPageValue(text))
        return false;
    const QString key(QChar(static_cast<char16_t>(u'a' + round++ % 26)));
    QTest::keyClicks(surface, key);
    QVariantMap answered;
    const bool heard = PumpUntil([&] {
        const QVariantList keys = PageState(host).toMap().value(QStringLiteral("keys")).toList();
        answered = keys.isEmpty() ? QVariantMap() : keys.back().toMap();
        return answered.value(QStringLiteral("key")).toString() == key;
    }, kPageWait);
    if (!heard || !WaitDrawn(host))
        return false;
    if (PageState(host).toMap().value(QStringLiteral("drawnIn")).toDouble() >= 1000)
        EXPECT_TRUE(answered.value(QStringLiteral("drawing")).toBool()) << what << ": the key waited for the drawing's end";
    return true;
}

QImage ReadBmp(const fs::path& file)
{
    const std::string bytes = TestFolder::Read(file);
    return QImage::fromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), "BMP");
}

// A text `label` whose expression is `exp` (as written in the attribute), and a
// construction of two points with it.
std::string TextElement(const std::string& exp, const std::string& label)
{
    return "<expression label=\"" + label + "\" exp=\"" + exp + "\"/>\n<element type=\"text\" label=\"" + label + "\">\n" +
           kLooks + "\t<startPoint x=\"1\" y=\"1\" z=\"1\"/>\n</element>\n";
}

std::string TextXml(const std::string& exp, const std::string& label = "t")
{
    return ConstructionWith(TextElement(exp, label));
}

enum class Verdict { kEither, kAccepted, kRefused };

// The characters of an expression or command input the page's check reads in one step
// (GgbDocument.expressionStepChars): the generated documents place quotes and escapes
// where its steps end.
constexpr std::size_t kExpressionStep = 1024;

struct GeneratedDocument {
    std::string what;
    std::string xml;
    Verdict expected = Verdict::kEither;
};

// Constructions generated from the pieces of text that readers are known to take
// differently (whitespace beyond XML's own, line and paragraph separators, escapes of
// them, characters XML or the rules refuse, namespace declarations, XML versions,
// nesting, lengths at the bounds), each piece in every place a construction holds text.
// `expected` is the verdict the rules give where the case names one.
std::vector<GeneratedDocument> GeneratedDocuments()
{
    const std::vector<std::pair<const char*, std::string>> pieces = {
        {"a letter", "a"}, {"a space", " "}, {"a tab", "\t"}, {"a tab reference", "&#9;"}, {"LF", "\n"},
        {"an LF reference", "&#10;"}, {"CR", "\r"}, {"a CR reference", "&#13;"}, {"CR LF", "\r\n"},
        {"NEL", "\xC2\x85"}, {"NBSP", "\xC2\xA0"}, {"U+2028", "\xE2\x80\xA8"}, {"U+2029", "\xE2\x80\xA9"},
        {"a U+2028 reference", "&#x2028;"}, {"U+FEFF", "\xEF\xBB\xBF"}, {"U+3000", "\xE3\x80\x80"},
        {"U+1680", "\xE1\x9A\x80"}, {"U+180E", "\xE1\xA0\x8E"}, {"U+200B", "\xE2\x80\x8B"},
        {"a combining accent", "\xCC\x81"}, {"Hangul", "\xED\x95\x9C"}, {"an emoji", "\xF0\x9F\x98\x80"},
        {"U+FFFE", "\xEF\xBF\xBE"}, {"U+10FFFF", "\xF4\x8F\xBF\xBF"}, {"U+E000", "\xEE\x80\x80"},
        {"a quote", "&quot;"}, {"an apostrophe", "'"}, {"a backslash", "\\"}, {"an ampersand", "&amp;"},
        {"a less-than", "&lt;"}, {"a semicolon", ";"}, {"a brace", "{"}, {"a dollar", "$"}, {"a backtick", "`"},
        {"a DEL reference", "&#x7F;"}, {"a U+0001 reference", "&#x1;"}, {"a NUL reference", "&#0;"},
        {"a surrogate reference", "&#xD800;"}, {"a form feed", "\f"}, {"an undeclared entity", "&nbsp;"},
        {"a reference past Unicode", "&#x110000;"},
        {"a letter and 9 accents written as references", MarkedLetter(4, "&#x301;&#769;") + "&#x0301;"},
        {"a letter and the ten marks of Unicode 15", [] {
             std::string marks = "a";
             for (const char32_t mark : kUnicode15Marks)
                 marks += Utf8Of(mark);
             return marks;
         }()},
    };
    const auto point = [](const std::string& inside) {
        return ConstructionWith("<element type=\"point\" label=\"Q\">\n" + inside + std::string(kLooks) +
                                "\t<coords x=\"1\" y=\"1\" z=\"1\"/>\n</element>\n");
    };
    const auto command = [](const std::string& input) {
        return ConstructionWith("<command name=\"Circle\">\n\t<input " + input + "/>\n\t<output a0=\"c\"/>\n"
                                "</command>\n<element type=\"conic\" label=\"c\">\n" + std::string(kLooks) + "</element>\n");
    };
    const auto numeric = [](const std::string& exp) {
        return ConstructionWith("<expression label=\"a\" exp=\"" + exp + "\"/>\n<element type=\"numeric\" label=\"a\">\n" +
                                kLooks + "\t<value val=\"1\"/>\n</element>\n");
    };
    // The places, with X where the piece goes.
    const std::vector<std::pair<const char*, std::function<std::string(const std::string&)>>> places = {
        {"in a text", [](const std::string& x) { return TextXml("&quot;a" + x + "b&quot;"); }},
        {"escaped in a text", [](const std::string& x) { return TextXml("&quot;a\\" + x + "b&quot;"); }},
        {"in an expression", [&](const std::string& x) { return numeric("1" + x + "2"); }},
        {"escaped in a quoted command input",
         [&](const std::string& x) { return command("a0=\"P_0\" a1=\"&quot;\\" + x + "&quot;\""); }},
        {"in a command input", [&](const std::string& x) { return command("a0=\"P_0\" a1=\"P_1" + x + "\""); }},
        {"in a label", [](const std::string& x) { return TextXml("&quot;a&quot;", "t" + x); }},
        {"in an element's content", [&](const std::string& x) { return point(x); }},
        {"after <element in 1,001 tags of a comment",
         [](const std::string& x) { return ConstructionWith("<!-- " + Repeat("<element" + x, 1001) + " -->\n"); }},
        {"after <element in 1,001 tags of a CDATA section",
         [&](const std::string& x) { return point("<![CDATA[" + Repeat("<element" + x, 1001) + "]]>"); }},
        {"in an element's name", [&](const std::string& x) { return point("<e" + x + "/>"); }},
        {"before an attribute", [&](const std::string& x) { return point("<e" + x + "a=\"1\"/>"); }},
        {"in an attribute's name", [&](const std::string& x) { return point("<e a" + x + "=\"1\"/>"); }},
        {"in a processing instruction", [&](const std::string& x) { return point("<?pi " + x + "?>"); }},
        {"in a processing instruction's target", [&](const std::string& x) { return point("<?p" + x + " i?>"); }},
        {"in a namespace prefix", [&](const std::string& x) { return point("<e xmlns:p" + x + "=\"urn:x\"/>"); }},
        {"in an xml:space", [&](const std::string& x) { return point("<e xml:space=\"" + x + "\"/>"); }},
        {"right after the declaration", [](const std::string& x) {
             std::string xml = PointsXml(2);
             return xml.insert(xml.find('\n'), x);
         }},
        {"between the declaration and the root", [](const std::string& x) {
             std::string xml = PointsXml(2);
             return xml.insert(xml.find('\n') + 1, x);
         }},
        {"after the root", [](const std::string& x) { return PointsXml(2) + x; }},
    };
    std::vector<GeneratedDocument> documents;
    for (const auto& [where, make] : places)
        for (const auto& [piece, text] : pieces)
            documents.push_back({std::string(piece) + " " + where, make(text)});

    // Namespace declarations on an input, an expression and the root.
    for (const std::string declaration :
         {"xmlns=\"urn:x\"", "xmlns:x=\"urn:x\"", "xmlns:x=\"http://a/b?c#d\"", "xmlns=\"\"", "xmlns:x=\"\"",
          "xmlns:x=\"a;b\"", "xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"", "xmlns:xmlns=\"urn:x\"",
          "xmlns:x=\"urn:x\" x:a2=\"P_0\"", "y:a2=\"P_0\"", "xmlns:x=\"&quot;\\&quot;\"",
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"", "xmlns:x=\"http://a:8/\"", "xmlns:x=\"rel\"",
          "xmlns:x=\"urn:\"", "xmlns:x=\"a b\"", "xmlns:x=\"%zz\"", "xmlns:x=\"HTTP://A/\""}) {
        documents.push_back({declaration + " on an input", command("a0=\"P_0\" a1=\"P_1\" " + declaration)});
        documents.push_back({declaration + " on an expression",
                             numeric("1\" " + declaration.substr(0, declaration.size() - 1) + "\" q=\"")});
        std::string root = PointsXml(2);
        documents.push_back({declaration + " on the root", root.insert(root.find("<geogebra") + 9, " " + declaration)});
    }
    documents.push_back({"an expression in a namespace of its own", numeric("1\" xmlns=\"urn:x")});

    // XML declarations.
    const std::string body = PointsXml(2).substr(PointsXml(2).find('\n') + 1);
    for (const auto& [declaration, verdict] : std::vector<std::pair<std::string, Verdict>>{
             {"<?xml version=\"1.0\"?>\n", Verdict::kAccepted},
             {"<?xml version='1.0' encoding='utf-8' standalone='yes'?>\n", Verdict::kAccepted},
             {"<?xml version=\"1.1\"?>\n", Verdict::kRefused},
             {"<?xml version='1.1' encoding=\"utf-8\"?>\n", Verdict::kRefused},
             {"<?xml version=\"2.0\"?>\n", Verdict::kRefused},
             {"<?xml version=\"1.0 \"?>\n", Verdict::kRefused},
             {"<?xml\tversion = \"1.5\"?>\n", Verdict::kRefused},
             {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", Verdict::kEither},
             {"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n", Verdict::kEither},
             {"<?xml version=\"1.0\" standalone=\"maybe\"?>\n", Verdict::kEither},
             {"<?xml encoding=\"utf-8\"?>\n", Verdict::kEither},
             {"<?XML version=\"1.0\"?>\n", Verdict::kEither},
             {" <?xml version=\"1.0\"?>\n", Verdict::kEither},
             {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n", Verdict::kAccepted},
             {"\xEF\xBB\xBF\xEF\xBB\xBF<?xml version=\"1.0\"?>\n", Verdict::kRefused},
             {"<?xml version=\"1.0\"?><?xml version=\"1.0\"?>\n", Verdict::kEither},
             {"", Verdict::kAccepted},
         })
        documents.push_back({"the declaration " + (declaration.empty() ? "none" : declaration.substr(0, declaration.find('\n'))),
                             declaration + body, verdict});
    // Declarations padded with each blank to their bound and one past it, and a
    // declaration that never ends.
    const auto declarationChars = static_cast<std::size_t>(ggbrules::kDeclarationChars);
    for (const auto& [blank, name] : std::vector<std::pair<char, std::string>>{
             {' ', "spaces"}, {'\t', "tabs"}, {'\n', "LFs"}, {'\r', "CRs"}})
        for (const std::size_t chars : {declarationChars, declarationChars + 1}) {
            const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"";
            documents.push_back({"the declaration padded with " + name + " to " + std::to_string(chars) + " characters",
                                 head + std::string(chars - head.size() - 2, blank) + "?>\n" + body,
                                 chars <= declarationChars ? Verdict::kAccepted : Verdict::kRefused});
        }
    documents.push_back({"a declaration without its end", "<?xml version=\"1.0\"\n" + body, Verdict::kRefused});
    // Encodings a declaration names: the construction is read as UTF-8 whatever it names.
    for (const auto& [label, verdict] : std::vector<std::pair<std::string, Verdict>>{
             {"utf-8", Verdict::kAccepted}, {"UTF-8", Verdict::kAccepted}, {"Utf-8", Verdict::kAccepted},
             {"utf8", Verdict::kRefused}, {"UTF8", Verdict::kRefused}, {"bogus-9", Verdict::kRefused},
             {"x", Verdict::kRefused}, {"us-ascii", Verdict::kRefused}, {"ISO-8859-1", Verdict::kRefused},
             {"UTF-16", Verdict::kRefused}, {" utf-8", Verdict::kRefused}, {"utf-8 ", Verdict::kRefused},
             {"", Verdict::kRefused}})
        for (const char quote : {'"', '\''})
            documents.push_back({std::string("the encoding ") + quote + label + quote,
                                 "<?xml version=\"1.0\" encoding=" + std::string(1, quote) + label + quote + "?>\n" + body,
                                 verdict});
    documents.push_back({"the encoding bogus-9 after a standalone",
                         "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"bogus-9\"?>\n" + body, Verdict::kRefused});
    // A construction whose last character is cut short, after its root or in a comment
    // after it; and the same characters whole.
    for (const std::string cut : {"\xE2", "\xE2\x82", "\xC3", "\xF0", "\xF0\x9F", "\xF0\x9F\x98"}) {
        std::string hex;
        for (const char c : cut) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned char>(c));
            hex += hex.empty() ? byte : std::string(" ") + byte;
        }
        documents.push_back({"a construction ending in " + hex, PointsXml(2) + cut, Verdict::kRefused});
        documents.push_back({"a construction ending in a comment cut at " + hex, PointsXml(2) + "<!-- a" + cut,
                             Verdict::kRefused});
    }
    for (const std::string whole : {"\xE2\x82\xAC", "\xC3\xA9", "\xF0\x9F\x98\x80"})
        documents.push_back({"a construction ending in a comment holding " + whole, PointsXml(2) + "<!-- " + whole + " -->",
                             Verdict::kAccepted});
    // U+FEFF outside the root but first: a reader takes only the first for a byte-order
    // mark, and drops or refuses another.
    const std::string feff = "\xEF\xBB\xBF";
    const std::string declared = PointsXml(2).substr(0, PointsXml(2).find('\n') + 1);
    for (const auto& [what, xml, verdict] : std::vector<std::tuple<std::string, std::string, Verdict>>{
             {"U+FEFF between the declaration and the root", declared + feff + body, Verdict::kRefused},
             {"U+FEFF and a space between the declaration and the root", declared + " " + feff + "\n" + body,
              Verdict::kRefused},
             {"U+FEFF in a comment between the declaration and the root", declared + "<!--" + feff + "-->" + body,
              Verdict::kRefused},
             {"a byte-order mark, the declaration and U+FEFF", feff + declared + feff + body, Verdict::kRefused},
             {"U+FEFF after the root", PointsXml(2) + feff, Verdict::kRefused},
             {"U+FEFF right after the declaration", declared.substr(0, declared.size() - 1) + feff + "\n" + body,
              Verdict::kRefused},
             {"U+FEFF right after the declaration, before the root", declared.substr(0, declared.size() - 1) + feff + body,
              Verdict::kRefused},
         })
        documents.push_back({what, xml, verdict});
    // Names at their bound (a prefix with "xmlns:" or ":a") and past it, and at the
    // lengths one reader fails on.
    const auto most = static_cast<std::size_t>(ggbrules::kNameChars);
    for (const std::size_t length : {most - 6, most - 5, most, most + 1, std::size_t{4095}, std::size_t{5000}}) {
        const std::string name = "n" + std::string(length - 1, 'x');
        const std::string n = std::to_string(length);
        const Verdict verdict = length <= most ? Verdict::kAccepted : Verdict::kRefused;
        documents.push_back({"an element name of " + n + " characters", point("<" + name + "/>"), verdict});
        documents.push_back({"an element name of " + n + " characters with its end tag",
                             point("<" + name + "></" + name + ">"), verdict});
        documents.push_back({"an attribute name of " + n + " characters", point("<e " + name + "=\"1\"/>"), verdict});
        documents.push_back({"a prefix of " + n + " characters declared",
                             point("<e xmlns:" + name + "=\"urn:x\"/>"),
                             6 + length <= most ? Verdict::kAccepted : Verdict::kRefused});
        documents.push_back({"a prefix of " + n + " characters on an element",
                             point("<" + name + ":e xmlns:" + name + "=\"urn:x\"/>"),
                             6 + length <= most ? Verdict::kAccepted : Verdict::kRefused});
        documents.push_back({"a processing instruction's target of " + n + " characters", point("<?" + name + " i?>"),
                             verdict});
        documents.push_back({"a processing instruction's target of " + n + " characters alone", point("<?" + name + "?>"),
                             verdict});
    }

    // Namespace declarations at their bound and past it (each counted as written: its
    // name, its value, a space, "=" and two quotes), on the root, on two elements, with
    // spaces around "=", and one of a million characters before many pieces of comments;
    // declarations in a comment or a CDATA section are none.
    {
        const auto most = static_cast<std::size_t>(ggbrules::kNamespaceChars);
        const auto uri = [](std::size_t chars) { return "urn:" + std::string(chars - 4, 'a'); };
        const auto onRoot = [&](const std::string& declarations, const std::string& inside = {}) {
            std::string xml = PointsXml(2);
            xml.insert(xml.find("<construction"), inside);
            return xml.insert(xml.find("<geogebra") + 9, declarations);
        };
        for (const std::size_t chars : {most, most + 1}) {
            const Verdict verdict = chars <= most ? Verdict::kAccepted : Verdict::kRefused;
            const std::string n = std::to_string(chars);
            documents.push_back({"a namespace declaration of " + n + " characters on the root",
                                 onRoot(" xmlns:p=\"" + uri(chars - 11) + "\""), verdict});
            documents.push_back({"a default namespace declaration of " + n + " characters on the root",
                                 onRoot(" xmlns='" + uri(chars - 9) + "'"), verdict});
            documents.push_back({"namespace declarations of " + n + " characters on the root and an element",
                                 onRoot(" xmlns:p=\"" + uri(most / 2 - 11) + "\"",
                                        "<e xmlns:q \r\n= \"" + uri(chars - most / 2 - 11) + "\"/>"),
                                 verdict});
        }
        documents.push_back({"a namespace declaration of 1,000,000 characters on the root before comments",
                             onRoot(" xmlns:p=\"" + uri(1000000) + "\"", Repeat("<!-- c -->\n", 20000)), Verdict::kRefused});
        documents.push_back({"a namespace declaration of 4,000 characters in a comment",
                             onRoot("", "<!-- <e xmlns:p=\"" + uri(4000) + "\"/> -->"), Verdict::kAccepted});
        documents.push_back({"a namespace declaration of 4,000 characters in a CDATA section",
                             ConstructionWith("<element type=\"point\" label=\"Q\"><![CDATA[<e xmlns:p=\"" + uri(4000) +
                                              "\"/>]]>" + std::string(kLooks) + "\t<coords x=\"1\" y=\"1\" z=\"1\"/>\n</element>\n"),
                             Verdict::kAccepted});
    }

    // Byte-order marks before a construction without a declaration: a reader takes one.
    for (const int marks : {1, 2})
        documents.push_back({std::to_string(marks) + " byte-order marks and no declaration",
                             Repeat("\xEF\xBB\xBF", marks) + body, marks == 1 ? Verdict::kAccepted : Verdict::kRefused});

    // Runs of marks at the bound, of each mark of Unicode 15 and of accents written as
    // references.
    for (const char32_t mark : kUnicode15Marks)
        for (const int marks : {8, 9}) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(mark));
            documents.push_back({"a text whose letter carries " + std::to_string(marks) + " " + code,
                                 TextXml("&quot;" + MarkedLetter(marks, Utf8Of(mark)) + "&quot;"),
                                 marks <= ggbrules::kTextMarks ? Verdict::kAccepted : Verdict::kRefused});
        }
    for (const int marks : {8, 9})
        documents.push_back({"a text whose letter carries " + std::to_string(marks) + " accents written as references",
                             TextXml("&quot;" + MarkedLetter(marks, "&#x301;") + "&quot;"),
                             marks <= ggbrules::kTextMarks ? Verdict::kAccepted : Verdict::kRefused});

    // Character references padded with zeros to the longest a reference may be, and one
    // longer, written in hex and in decimal: in a text, a value and a comment (the check
    // reads references wherever the text holds them).
    for (const long long chars : {ggbrules::kReferenceChars, ggbrules::kReferenceChars + 1}) {
        const Verdict verdict = chars <= ggbrules::kReferenceChars ? Verdict::kAccepted : Verdict::kRefused;
        const auto zeros = [&](long long written) { return std::string(static_cast<std::size_t>(chars - written), '0'); };
        for (const auto& [written, reference] : std::vector<std::pair<std::string, std::string>>{
                 {"hex", "&#x" + zeros(6) + "41;"}, {"decimal", "&#" + zeros(5) + "65;"}}) {
            const std::string n = " a " + written + " reference of " + std::to_string(chars) + " characters";
            documents.push_back({"a text holding" + n, TextXml("&quot;" + reference + "&quot;"), verdict});
            documents.push_back({"a value holding" + n, point("<e a=\"" + reference + "\"/>"), verdict});
            documents.push_back({"a comment holding" + n, ConstructionWith("<!-- " + reference + " -->\n"), verdict});
        }
    }

    // Runs of marks go on through every kind of ignorable between them.
    for (const auto& [first, last] : ggbrules::kIgnorables) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(first));
        for (const int after : {4, 5}) {
            const int marks = 4 + after;
            documents.push_back({"a text whose letter carries 4 accents, " + std::string(code) + " and " +
                                     std::to_string(after) + " accents",
                                 TextXml("&quot;" + MarkedLetter(4) + Utf8Of(first) + MarkedLetter(after).substr(1) + "&quot;"),
                                 marks <= ggbrules::kTextMarks ? Verdict::kAccepted : Verdict::kRefused});
        }
    }
    documents.push_back({"texts of letters carrying 8 accents and a soft hyphen each",
                         TextXml("&quot;" + Repeat(MarkedLetter(8) + "\xC2\xAD", 900) + "&quot;"), Verdict::kAccepted});

    // Runs of scripts, directions and paragraphs whose costs reach the budget and pass it,
    // in one text and in two: each text is units of the kind (each costing `cost`, the
    // first character of a text changing nothing) and the first character of one more,
    // which makes the last unit's change. The budget grows with the characters of the
    // texts (RunBudget). A kind whose units cannot reach the budget within the characters
    // a text holds is taken at the longest text of it.
    using namespace ggbrules;
    const long long undrawn = kRunCostUndrawn;
    const long long drawn = kRunCostDrawn;
    const long long turn = kRunCostDirection;
    // `lead`: what a text costs beside its units: a first run of a character the installed
    // fonts do not draw, and the closing quote after the last one.
    const struct {
        const char* what;
        std::vector<char32_t> unit;
        long long cost;
        long long lead = 0;
    } kinds[] = {
        {"Latin letters carrying a Thai tone mark", {'a', 0x0E49}, kRunCostUndrawnMark + drawn},
        {"Latin and Thai letters in turn", {'a', 0x0E01}, undrawn + drawn},
        {"Thai letters and unassigned code points in turn", {0x0E01, 0x0378}, 2 * undrawn, undrawn + drawn},
        {"Latin letters carrying a Khmer mark", {'a', 0x17C6}, kRunCostUndrawnMark + drawn},
        {"Latin letters and Devanagari dandas in turn", {'a', 0x0964}, undrawn + drawn},
        {"Bengali and Devanagari letters in turn with dandas between", {0x0995, 0x0964, 0x0926, 0x0964}, 2 * undrawn,
         undrawn + drawn},
        {"Hangul and Han in turn", {0xD55C, 0x6F22}, 2 * drawn},
        {"Hangul and Latin in turn", {0xD55C, 'a'}, 2 * drawn},
        {"Hangul, Latin and Greek in turn", {0xD55C, 'a', 0x03B1}, 3 * drawn},
        {"Latin letters and emoji in turn", {'a', 0x1F600}, 2 * drawn},
        {"Latin letters and keycaps in turn", {'a', '1', 0xFE0F, 0x20E3}, kRunCostUndrawnMark + 2 * drawn},
        {"Latin letters and arrows shown as emoji in turn", {'a', 0x2194, 0xFE0F}, 2 * drawn},
        {"Hebrew letters and digits in turn", {0x05D0, '1'}, 2 * turn},
        {"Arabic letters and Arabic-Indic digits in turn", {0x0628, 0x0660}, 2 * turn},
        {"Latin letters and right-to-left marks in turn", {'a', 0x200F}, 2 * turn},
        {"Hebrew letters and left-to-right marks in turn", {0x05D0, 0x200E}, 2 * turn},
        {"Latin letters and right-to-left overrides in turn", {'a', 0x202E}, turn},
        {"Latin letters and first-strong isolates in turn", {'a', 0x2068}, turn},
        {"Hebrew letters and Latin letters in turn", {0x05D0, 'a'}, 2 * (drawn + turn)},
        {"Hebrew letters each followed by NEL", {0x05D0, 0x85}, SeparatorCost(0x85, true)},
        {"Arabic letters each followed by NEL", {0x0628, 0x85}, SeparatorCost(0x85, true)},
        {"Hebrew letters each followed by U+2029", {0x05D0, 0x2029}, SeparatorCost(0x2029, true)},
        {"Arabic letters each followed by U+2029", {0x0628, 0x2029}, SeparatorCost(0x2029, true)},
        {"Hebrew letters each followed by U+2028", {0x05D0, 0x2028}, SeparatorCost(0x2028, true)},
        {"Latin letters each followed by NEL", {'a', 0x85}, SeparatorCost(0x85, false)},
        {"Latin letters each followed by U+2029", {'a', 0x2029}, SeparatorCost(0x2029, false)},
    };
    // The characters of the units of a text, within what one expression holds.
    const std::size_t room = static_cast<std::size_t>(kMaxGgbExpressionChars) - 8;
    for (const auto& kind : kinds) {
        std::string unit;
        std::size_t unitChars = 0;
        for (const char32_t code : kind.unit) {
            unit += Utf8Of(code);
            unitChars += code > 0xFFFF ? 2 : 1;
        }
        const std::string first = Utf8Of(kind.unit.front());
        const auto text = [&](std::size_t units) { return Repeat(unit, units) + first; };
        // The characters of one or two texts of the units as read: the first character of
        // one more unit and the quotes of each text beside them.
        const long long besides = (kind.unit.front() > 0xFFFF ? 2 : 1) + 2;
        const auto chars = [&](std::size_t units, int texts) {
            return static_cast<long long>(units * unitChars) + texts * besides;
        };
        const std::size_t most =
            kind.cost > 0 ? MostUnits(kind.cost, static_cast<long long>(unitChars), 2 * besides, 2 * kind.lead) : room;
        if ((most + 1) * unitChars >= 2 * room) {
            documents.push_back({std::string("a text of the most units it holds: ") + kind.what,
                                 TextXml("&quot;" + text(room / unitChars) + "&quot;"), Verdict::kAccepted});
            continue;
        }
        // One text of the units costs a lead less than two (past the bound either way).
        for (const std::size_t units : {most, most + 1}) {
            const long long cost = static_cast<long long>(units) * kind.cost;
            const Verdict one = cost + kind.lead <= RunBudget(chars(units, 1)) ? Verdict::kAccepted : Verdict::kRefused;
            const Verdict two = cost + 2 * kind.lead <= RunBudget(chars(units, 2)) ? Verdict::kAccepted : Verdict::kRefused;
            const std::string n = std::to_string(units);
            if (units * unitChars < room)
                documents.push_back({"a text of " + n + " units: " + kind.what, TextXml("&quot;" + text(units) + "&quot;"),
                                     one});
            documents.push_back({"two texts of " + n + " units together: " + kind.what,
                                 ConstructionWith(TextElement("&quot;" + text(units / 2) + "&quot;", "t") +
                                                  TextElement("&quot;" + text(units - units / 2) + "&quot;", "u")),
                                 two});
        }
    }
    // Characters that readers lay out in one run.
    documents.push_back({"a text of Hiragana and Katakana in turn",
                         TextXml("&quot;" + Repeat(Utf8Of({0x304B, 0x30AB}), 4000) + "&quot;"), Verdict::kAccepted});
    documents.push_back({"a text of Bengali letters and dandas in turn",
                         TextXml("&quot;" + Repeat(Utf8Of({0x0995, 0x0964}), 4000) + "&quot;"), Verdict::kAccepted});
    documents.push_back({"a text of Latin letters and accents in turn",
                         TextXml("&quot;" + Repeat(MarkedLetter(1), 4000) + "&quot;"), Verdict::kAccepted});

    // Nesting: the construction is at depth 2, so k elements inside it reach depth 2 + k.
    for (const int depth : {kMaxGgbDepth, kMaxGgbDepth + 1, 5000, 5100}) {
        const int inner = depth - 2;
        documents.push_back({"elements nested " + std::to_string(depth) + " deep",
                             ConstructionWith(Repeat("<n>", inner) + Repeat("</n>", inner) + "\n"),
                             depth <= kMaxGgbDepth ? Verdict::kAccepted : Verdict::kRefused});
    }

    // Lengths at the bound, in every form a value takes, and the long text of a person.
    const auto bound = static_cast<std::size_t>(kMaxGgbExpressionChars);
    for (const std::size_t length : {bound, bound + 1}) {
        const Verdict verdict = length <= bound ? Verdict::kAccepted : Verdict::kRefused;
        const std::string n = std::to_string(length);
        documents.push_back({"a text of " + n + " letters written",
                             TextXml("&quot;" + std::string(length - 2, 'x') + "&quot;"), verdict});
        documents.push_back({"a text of " + n + " escapes written",
                             TextXml("&quot;" + Repeat("\\&quot;", (length - 2) / 2) + std::string(length % 2, 'x') +
                                     "&quot;"),
                             verdict});
        documents.push_back({"an expression of " + n + " letters", numeric(std::string(length, 'x')), verdict});
        documents.push_back({"a text of " + n + " letters written as references",
                             TextXml("&quot;" + Repeat("&#x78;", length - 2) + "&quot;"), verdict});
        documents.push_back({"a command input of " + n + " escapes written",
                             command("a0=\"P_0\" a1=\"&quot;" + Repeat("\\\\", (length - 2) / 2) +
                                     std::string(length % 2, 'x') + "&quot;\""),
                             verdict});
    }
    for (const std::size_t length : {21500, 22000, 100000})
        documents.push_back({"a text of " + std::to_string(length) + " letters",
                             TextXml("&quot;" + std::string(length, 'x') + "&quot;"), Verdict::kRefused});

    // Values longer than a step of the page's check (kExpressionStep characters), with a
    // quote or an escape where a step ends: an escaped quote, an escaped backslash before
    // a quote and an escape of the closing quote in a quoted command input, and a quoted
    // text after a number.
    for (std::size_t at = kExpressionStep - 3; at <= kExpressionStep + 2; ++at) {
        const std::string n = std::to_string(at);
        const std::string letters(at, 'a');
        const std::string more(100, 'b');
        documents.push_back({"a quoted command input escaping a quote after " + n + " letters",
                             command("a0=\"P_0\" a1=\"&quot;" + letters + "\\&quot;" + more + "&quot;\""),
                             Verdict::kAccepted});
        documents.push_back({"a quoted command input escaping a backslash before a quote after " + n + " letters",
                             command("a0=\"P_0\" a1=\"&quot;" + letters + "\\\\&quot;" + more + "&quot;\""),
                             Verdict::kRefused});
        documents.push_back({"a quoted command input escaping its closing quote after " + n + " letters",
                             command("a0=\"P_0\" a1=\"&quot;" + letters + "\\&quot;\""), Verdict::kRefused});
        documents.push_back({"an expression of " + n + " digits and a quoted text",
                             numeric(std::string(at, '1') + "&quot;" + more + "&quot;"), Verdict::kRefused});
    }
    return documents;
}


// Constructions whose parse in pieces must be the reader's parse of the whole text:
// comments, texts, CDATA sections, instructions and spaces longer than a piece (also
// ones XML refuses) first, after the declaration, in the root, in the construction and
// after the root; line ends and references; namespaces declared on elements opened
// across pieces; the end tags of such elements; and what may stand beside the root.
std::vector<std::pair<std::string, std::string>> PieceDocuments()
{
    const std::string body = PointsXml(2);
    const std::string declared = body.substr(0, body.find('\n') + 1);
    const std::string rest = body.substr(body.find('\n') + 1);
    const std::string longText(40000, 'c');
    // Tags longer than a part of short attributes, read in groups of them.
    std::string shortOnes;
    for (int a = 0; a < 300; ++a)
        shortOnes += (a % 7 ? " a" : "\r\n\ta") + std::to_string(a) + (a % 5 ? "=\"1&amp;\"" : " = '&#10;2'");
    const auto inRoot = [&](const std::string& x) {
        std::string xml = body;
        return xml.insert(xml.find("<construction"), x);
    };
    const auto places = [&](const std::string& what, const std::string& node,
                            std::vector<std::pair<std::string, std::string>>& into) {
        into.push_back({what + " first", node + rest});
        into.push_back({what + " after the declaration", declared + node + "\n" + rest});
        into.push_back({what + " in the root", inRoot(node)});
        into.push_back({what + " in the construction", ConstructionWith(node)});
        into.push_back({what + " after the root", body + node});
    };
    std::vector<std::pair<std::string, std::string>> documents;
    for (const auto& [what, content] : std::vector<std::pair<std::string, std::string>>{
             {"a long comment", longText},
             {"a long comment of CR LF and CR", Repeat("a\r\nb\rc\n", 6000)},
             {"a long comment holding --", longText + "--" + longText},
             {"a long comment ending in -", longText + "-"},
             {"a long comment holding U+0001", longText + "\x01"},
             {"a long comment holding U+FFFE", longText + "\xEF\xBF\xBE"},
             {"a long comment of emoji and Hangul", Repeat("\xF0\x9F\x98\x80\xED\x95\x9C", 10000)},
             {"a long comment holding tags", Repeat("<element a=\"1\">", 3000)},
         })
        places(what, "<!--" + content + "-->", documents);
    for (const auto& [what, node] : std::vector<std::pair<std::string, std::string>>{
             {"a long text", longText},
             {"a long text of references and line ends", Repeat("&amp;&#10;&#13;\r\n&lt;x\r", 3000)},
             {"a long text holding ]]>", longText + "]]>"},
             {"a text longer than 64 Ki characters", Repeat("a\r\n\xF0\x9F\x98\x80&#x1F600;&gt;", 9000)},
             {"a long text holding a bad reference", longText + "&#xFFFE;"},
             {"a long text holding an undeclared entity", longText + "&nbsp;"},
             {"a long text holding U+0001", longText + "\x01"},
             {"a long CDATA section", "<![CDATA[" + Repeat("<a>\r\n]]", 8000) + "]]>"},
             {"a CDATA section longer than 64 Ki characters", "<![CDATA[" + Repeat("&a\r\n\xF0\x9F\x98\x80]", 20000) + "]]>"},
             {"a long CDATA section holding U+FFFF", "<![CDATA[" + longText + "\xEF\xBF\xBF]]>"},
             {"a long processing instruction", "<?pi " + longText + "?>"},
             {"a long instruction of line ends", "<?pi \r\n\t " + Repeat("a\r\nb \xF0\x9F\x98\x80\r", 10000) + "?>"},
             {"a long instruction holding U+0001", "<?pi " + longText + "\x01?>"},
             {"a long declaration", "<?xml " + longText + "?>"},
             {"long spaces", std::string(40000, ' ')},
             {"long spaces of line ends", Repeat("\r\n\t", 15000)},
             {"an XML declaration", "<?xml version=\"1.0\"?>"},
             {"another root", "<geogebra/>"},
             {"an end tag", "</geogebra>"},
             {"1,000 elements", Repeat("<e a=\"1\" b='2'>x<f/>y</e>\n", 1000)},
             {"a tag of a long value", "<e a=\"" + longText + "\" b='1'/>"},
             {"a tag of a long value of references and line ends",
              "<e a='" + Repeat("&amp;&#10;\r\n\t&lt;x\r\"", 3000) + "' b=\"" + longText + "\"/>"},
             {"a tag of a long value holding <", "<e a=\"" + longText + "<\"/>"},
             {"a tag of a long value holding U+0001", "<e a=\"" + longText + "\x01\"/>"},
             {"an element of a long value", "<e a=\"" + longText + "\">x<f b='" + longText + "'/></e>"},
             {"a tag of a long value twice", "<e a=\"" + longText + "\" a=\"" + longText + "\"/>"},
             {"a tag of a long prefixed value", "<e xmlns:p=\"urn:p\" p:a=\"" + longText + "\" a=\"1\"/>"},
             {"a tag of a long value under an undeclared prefix", "<e q:a=\"" + longText + "\"/>"},
             {"a tag of a long namespace", "<p:e xmlns:p=\"urn:" + longText + "\" p:a=\"" + longText + "\"/>"},
             {"a tag of many short attributes", "<e" + shortOnes + "/>"},
             {"an element of many short attributes", "<e" + shortOnes + " >x<f/></e>"},
             {"a tag of many short attributes and the first again at its end", "<e" + shortOnes + " a0=\"3\"/>"},
             {"a tag of many short attributes and one named twice within",
              "<e" + shortOnes.substr(0, shortOnes.size() / 2) + " b=\"1\"" + shortOnes.substr(shortOnes.size() / 2) + " b='2'/>"},
             {"a tag of many short attributes and declarations among them",
              "<p:e a=\"1\" xmlns:p=\"urn:p\"" + shortOnes + " p:b=\"2\" xmlns:q='urn:q'" + shortOnes.substr(0, 80) + " q:c='3'/>"},
             {"a tag of many short attributes and one name through two prefixes of one namespace",
              "<e xmlns:g=\"urn:g\" g:a=\"1\"" + shortOnes + " h:a=\"2\" xmlns:h=\"urn:g\"/>"},
             {"a tag of many short attributes and a prefix declared after it",
              "<e p:a=\"1\"" + shortOnes + " xmlns:p=\"urn:p\"/>"},
             {"a tag of many short attributes and an undeclared prefix", "<e" + shortOnes + " r:a=\"1\"/>"},
             {"a tag of many short attributes and a name without a value", "<e" + shortOnes + " b" + shortOnes.substr(0, 40) + "/>"},
             {"a tag of many short attributes and no space between two", "<e" + shortOnes + "b=\"1\"/>"},
             {"a tag of many short attributes and a slash before its end", "<e" + shortOnes + " / >"},
             {"a tag of many short attributes and long values", "<e" + shortOnes + " b=\"" + longText + "\"" + shortOnes.substr(0, 60) +
                                                                  " c='" + longText + "&#13;'/>"},
             {"a tag of many short attributes ending in spaces and lines", "<e" + shortOnes + Repeat(" \r\n\t", 2000) + "/>"},
         })
        places(what, node, documents);

    // Namespaces declared on elements whose content takes many pieces.
    const std::string many = Repeat("<g:e g:a=\"1\" b=\"&#10;\r\n\"><e/></g:e>\n", 300);
    documents.push_back({"a default namespace on the root",
                         [&] {
                             std::string xml = inRoot(many);
                             return xml.replace(xml.find("<geogebra"), 9, "<geogebra xmlns=\"urn:d\" xmlns:g=\"urn:g\"");
                         }()});
    documents.push_back({"a prefix declared on an element of many pieces",
                         inRoot("<g:c xmlns:g=\"urn:g\">" + many + "</g:c>\n")});
    documents.push_back({"a prefix declared again within",
                         inRoot("<g:c xmlns:g=\"urn:g\">" + many + "<g:d xmlns:g=\"urn:h\">" + many + "</g:d></g:c>\n")});
    documents.push_back({"an undeclared prefix after many pieces",
                         inRoot("<g:c xmlns:g=\"urn:g\">" + many + "</g:c><g:e/>\n")});
    documents.push_back({"one attribute named through two prefixes of one namespace",
                         inRoot("<g:c xmlns:g=\"urn:g\" xmlns:h=\"urn:g\">" + many + "<e g:a=\"1\" h:a=\"2\"/></g:c>\n")});
    // The end tag of an element of many pieces.
    for (const auto& [what, end] : std::vector<std::pair<std::string, std::string>>{
             {"its name", "</construction>"}, {"its name and spaces", "</construction \r\n>"},
             {"another name", "</constructio>"}, {"a longer name", "</constructionx>"},
             {"an attribute", "</construction x=\"1\">"}, {"none", ""}}) {
        std::string xml = ConstructionWith("<!--" + longText + "-->" + Repeat("<e a=\"1\"><f/></e>\n", 300));
        documents.push_back({"a construction of many pieces ended by " + what,
                             xml.replace(xml.find("</construction>"), 15, end)});
    }
    documents.push_back({"a root of many pieces never ended",
                         inRoot("<!--" + longText + "-->").substr(0, inRoot("<!--" + longText + "-->").rfind("</geogebra>"))});
    return documents;
}


}  // namespace

TEST(PageHost, ReadyWhenTheValueReadsGGBInitInAnyCase)
{
    // Readiness stays once reached: the values that are not ready come first, on one host.
    const struct {
        const char* value;
        bool ready;
    } cases[] = {{"", false},       {"GGBInit ", false}, {"loading", false},
                 {"GGBInit", true}, {"ggbinit", true},   {"GGBINIT", true}};
    std::unique_ptr<CGGBHtmlViewerDlg> host;
    for (const auto& c : cases) {
        const QString page = ValuePage(QString::fromLatin1(c.value));
        if (!host || host->IsGGBPageReady())
            host = HostWithHtml(page, [] { return DWORD{0}; });
        else
            ASSERT_TRUE(LoadHtml(*host, page)) << c.value;
        ASSERT_TRUE(host) << c.value;
        EXPECT_EQ(host->IsGGBPageReady(), c.ready ? TRUE : FALSE) << c.value;
        EXPECT_EQ(host->GetPageValue(), platform::FromUtf8(c.value));
    }
}

TEST(PageHost, ASilentPageCountsAsReadyAtTheFirstCheckAfterTenSeconds)
{
    for (const DWORD start : {DWORD{5000}, DWORD{0xFFFFFFFF - 2000}}) {
        DWORD now = start;
        auto host = HostWithHtml(QStringLiteral("<html><body>no value here</body></html>"), [&] { return now; });
        ASSERT_TRUE(host);
        EXPECT_FALSE(host->IsGGBPageReady());
        now = start + 10000;
        EXPECT_FALSE(host->IsGGBPageReady()) << "not more than 10 s yet";
        now = start + 10001;
        EXPECT_TRUE(host->IsGGBPageReady()) << "start " << start;
        now = start;
        EXPECT_TRUE(host->IsGGBPageReady()) << "readiness stays";
    }
}

TEST(PageHost, CallsCarryTextsAsLiteralsAndFailWhenThePageCannotAnswer)
{
    auto host = HostWithHtml(ValuePage(QStringLiteral("start"),
                                       QStringLiteral("function echo(a, b) { document.getElementById('ggbvalue').value = a + '|' + b; }"
                                                      "function thrower() { throw new Error('no'); }")));
    ASSERT_TRUE(host);
    const std::wstring nasty = L"\"); window.hacked = 1; (\"\\ 한글 \u2028 </script>";
    EXPECT_TRUE(host->CallPageScript(L"echo", {nasty, L"two"}));
    EXPECT_EQ(Evaluate(*host, QStringLiteral("document.getElementById('ggbvalue').value")).toString().toStdWString(),
              nasty + L"|two");
    EXPECT_EQ(Evaluate(*host, QStringLiteral("typeof window.hacked")).toString(), QStringLiteral("undefined"));

    EXPECT_FALSE(host->CallPageScript(L"missing", {}));
    EXPECT_FALSE(host->CallPageScript(L"thrower", {L""}));
    EXPECT_FALSE(host->CallPageScript(L"echo'); window.hacked = 1; ('", {}));
    EXPECT_EQ(Evaluate(*host, QStringLiteral("typeof window.hacked")).toString(), QStringLiteral("undefined"));

    // A page whose process ends during a call answers nothing: the call fails then,
    // and not at the end of its wait, which is made four times the page wait here: a
    // page's end is noticed in a moment however busy the machine, and a call that waited
    // its wait out would take twice the page wait at the least.
    ASSERT_TRUE(LoadHtml(*host, ValuePage(QStringLiteral("start"), QStringLiteral("function spin() { for (;;) {} }"))));
    const qint64 pid = EngineView(*host)->page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    const auto pageWait = std::chrono::duration_cast<std::chrono::milliseconds>(kPageWait);
    host->SetScriptWait(static_cast<int>(4 * pageWait.count()));
    // Ended once the call waits for the spinning page.
    QTimer::singleShot(0, [pid] { kill(static_cast<pid_t>(pid), SIGKILL); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(host->CallPageScript(L"spin", {}));
    EXPECT_LT(clock.elapsed(), pageWait.count()) << "the call waited past the page's end";
}

TEST(PageHost, ADocumentIsOnlyWhatThePageWritesForThisCall)
{
    const struct {
        const char* what;
        const char* script;
        std::wstring expected;
    } cases[] = {
        {"an answering page", "function getBase64Value(s) { document.getElementById('ggbvalue').value = 'Zm9v'; }", L"Zm9v"},
        {"a page that writes nothing", "function getBase64Value(s) {}", L""},
        {"a page without the function", "", L""},
        {"a page whose function throws", "function getBase64Value(s) { throw 1; }", L""},
    };
    auto host = HostWithHtml(QStringLiteral("<html></html>"));
    ASSERT_TRUE(host);
    for (const auto& c : cases) {
        ASSERT_TRUE(LoadHtml(*host, ValuePage(QStringLiteral("GGBInit"), QString::fromLatin1(c.script)))) << c.what;
        EXPECT_EQ(host->GetCurrentDataEx(), c.expected) << c.what;
        EXPECT_EQ(host->GetPageValue(), c.expected) << c.what;
    }

    // A page that answers only after the wait (its process is stopped until the call
    // has given up): an empty text after the wait, and its late answer is not taken for
    // the next call's.
    CGGBHtmlViewerDlg* slow = host.get();
    ASSERT_TRUE(LoadHtml(*slow, ValuePage(
        QStringLiteral("GGBInit"),
        QStringLiteral("var calls = 0;"
                       "function getBase64Value(s) {"
                       "  document.getElementById('ggbvalue').value = ++calls === 1 ? 'late' : 'second';"
                       "}"))));
    const qint64 pid = EngineView(*slow)->page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    slow->SetScriptWait(300);
    ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGSTOP), 0);
    // A call that never gave up would get the page back after the page wait, and with it
    // the late answer.
    QTimer resume;
    resume.setSingleShot(true);
    QObject::connect(&resume, &QTimer::timeout, [pid] { kill(static_cast<pid_t>(pid), SIGCONT); });
    resume.start(kPageWait);
    const std::wstring first = slow->GetCurrentDataEx();
    resume.stop();
    ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGCONT), 0);
    EXPECT_EQ(first, L"");
    slow->SetScriptWait(CGGBHtmlViewerDlg::kDefaultScriptWaitMs);
    EXPECT_EQ(slow->GetCurrentDataEx(), L"second");
    EXPECT_EQ(Evaluate(*slow, QStringLiteral("calls")).toInt(), 2) << "the page answered the first call late";
}

TEST(PageHost, TheShareElementHandsItsValueOnAndThePageCannotReachTheHost)
{
    auto host = HostWithHtml(ValuePage(QStringLiteral("v1")));
    ASSERT_TRUE(host);
    std::vector<std::wstring> shared;
    host->SetShareHandler([&](const std::wstring& value) { shared.push_back(value); });
    Evaluate(*host, QStringLiteral("document.getElementById('UpdatedUIView').click()"));
    ASSERT_TRUE(PumpUntil([&] { return shared.size() == 1; }, kPageWait));
    EXPECT_EQ(shared[0], L"v1");
    EXPECT_EQ(host->GetLastValue(), L"v1");

    Evaluate(*host, QStringLiteral("document.getElementById('ggbvalue').value = 'v2';"
                                   "document.getElementById('inner').click();"
                                   "document.body.click();"));
    ASSERT_TRUE(PumpUntil([&] { return shared.size() == 2; }, kPageWait));
    EXPECT_EQ(shared[1], L"v2");
    // The shares arrive in the order of the clicks: a share of the click elsewhere would
    // come before the next one of the element.
    Evaluate(*host, QStringLiteral("document.getElementById('ggbvalue').value = 'v3';"
                                   "document.getElementById('UpdatedUIView').click();"));
    ASSERT_TRUE(PumpUntil([&] { return shared.size() >= 3; }, kPageWait));
    EXPECT_EQ(shared, (std::vector<std::wstring>{L"v1", L"v2", L"v3"})) << "a click elsewhere shares nothing";
    EXPECT_EQ(Evaluate(*host, QStringLiteral("typeof qt")).toString(), QStringLiteral("undefined"));
}

TEST(GeometryPage, AScriptedConstructionSurvivesGetAndSetOnAFreshPage)
{
    LoadPlaniformSkin();
    auto first = HostWithGeometryPage();
    ASSERT_TRUE(first);
    int shares = 0;
    first->SetShareHandler([&](const std::wstring&) { ++shares; });
    for (const wchar_t* command : {L"A = (1, 2)", L"B = (4, -1)", L"Segment(A, B)", L"Circle[A, B]",
                                   L"note = Text(\"Hello \\\"class\\\" 안녕\", (-3, 3.5))", L"(-2, -2)"})
        ASSERT_TRUE(first->CallPageScript(L"applyInputBoxValue", {command})) << command;
    EXPECT_TRUE(PumpUntil([&] { return shares == 6; }, kPageWait)) << "every change is shared";
    const QString items = Items(*first);
    EXPECT_EQ(QJsonDocument::fromJson(items.toUtf8()).array().size(), 6) << qPrintable(items);
    EXPECT_TRUE(items.contains(QStringLiteral("Hello \\\"class\\\" 안녕"))) << qPrintable(items);

    const std::wstring text = first->GetCurrentDataEx();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(first->GetLastValue().empty(), false);
    const QByteArray archive = QByteArray::fromBase64(QString::fromStdWString(text).toLatin1());
    EXPECT_TRUE(archive.startsWith("PK\x03\x04"));
    EXPECT_TRUE(archive.contains("geogebra.xml"));
    EXPECT_TRUE(archive.contains("<command name=\"Circle\">")) << "stored, not compressed";
    EXPECT_TRUE(archive.contains("<construction")) << "the template's settings stay";

    PumpFor(std::chrono::milliseconds(300));  // the last drawing reaches the screen
    const QImage picture = first->Browser()->Widget()->grab().toImage();
    picture.save(ArtifactFolder() + QStringLiteral("/ggb_page_host.png"));

    auto fresh = HostWithGeometryPage();
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(SetAndDraw(*fresh, text));
    EXPECT_FALSE(ReadOnly(*fresh));
    EXPECT_EQ(Items(*fresh), items);
    EXPECT_EQ(fresh->GetCurrentDataEx(), text);
}

TEST(GeometryPage, ADocumentItCannotWriteComesBackByteForByte)
{
    auto host = HostWithGeometryPage();
    ASSERT_TRUE(host);
    const std::wstring polygon = ReadFileAsBase64(platform::FromUtf8(PLANIFORM_FIXTURES "/polygon.ggb"));
    ASSERT_FALSE(polygon.empty());
    for (const std::wstring& text : {polygon, std::wstring(L"not a document"), std::wstring()}) {
        SetAndDraw(*host, text);
        EXPECT_TRUE(ReadOnly(*host));
        host->CallPageScript(L"applyInputBoxValue", {L"D = (1, 1)"});
        EXPECT_EQ(host->GetCurrentDataEx(), text);
    }
    SetAndDraw(*host, polygon);
    EXPECT_GE(PageState(*host).toMap().value(QStringLiteral("shapes")).toInt(), 4) << "drawn from its elements";
}

TEST(GeometryPage, TheTemplatesOpenForEditingAndKeepTheirSettings)
{
    auto host = HostWithGeometryPage();
    ASSERT_TRUE(host);
    for (const char* file : {"files/nullpage.ggb", "files/nullpage3d.ggb"}) {
        const std::wstring text = ReadFileAsBase64(ProgramFile(file));
        ASSERT_FALSE(text.empty()) << file;
        SetAndDraw(*host, text);
        EXPECT_FALSE(ReadOnly(*host)) << file;
        EXPECT_EQ(Items(*host).simplified(), QStringLiteral("[ ]")) << file;
        ASSERT_TRUE(host->CallPageScript(L"applyInputBoxValue", {L"P = (0.5, 0.25)"}));
        const QByteArray xml = QByteArray::fromBase64(QString::fromStdWString(host->GetCurrentDataEx()).toLatin1());
        EXPECT_TRUE(xml.contains("<coords x=\"0.5\" y=\"0.25\" z=\"1\"/>")) << file;
        EXPECT_EQ(xml.contains("<euclidianView3D>"), std::string(file).find("3d") != std::string::npos) << file;
    }
}

TEST(GeometryPage, TheToolsDrawWithTheMouse)
{
    auto host = HostWithGeometryPage();
    ASSERT_TRUE(host);
    QWidget* surface = host->Browser()->Widget()->focusProxy();
    ASSERT_NE(surface, nullptr);
    const auto tool = [&](const char* name) {
        Evaluate(*host, QStringLiteral("document.querySelector('[data-tool=\"%1\"]').click()").arg(QLatin1String(name)));
    };
    // The board's origin is 400 pixels from the left and 300 below the 53-pixel toolbar;
    // 50 pixels make one unit.
    // Each click is waited for in what the page shows before the next step.
    const auto click = [&](double x, double y) {
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(400 + int(x * 50), 353 - int(y * 50)));
    };
    const auto shows = [&](int items, int picked) {
        return PumpUntil(
            [&] {
                const QVariantMap state = PageState(*host).toMap();
                return state.value(QStringLiteral("items")).toList().size() == items &&
                       state.value(QStringLiteral("picked")).toInt() == picked;
            },
            kPageWait);
    };
    tool("point");
    click(0, 0);
    ASSERT_TRUE(shows(1, 0)) << qPrintable(Items(*host));
    tool("segment");
    click(0, 0);
    ASSERT_TRUE(shows(1, 1)) << "A picked";
    click(2, 1);
    ASSERT_TRUE(shows(3, 0)) << qPrintable(Items(*host));
    tool("circle");
    click(2, 1);
    ASSERT_TRUE(shows(3, 1)) << "B picked";
    click(3, 1);
    ASSERT_TRUE(shows(5, 0)) << qPrintable(Items(*host));
    const QJsonArray items = QJsonDocument::fromJson(Items(*host).toUtf8()).array();
    EXPECT_EQ(items[0].toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("point"));
    EXPECT_NEAR(items[0].toObject().value(QStringLiteral("x")).toDouble(), 0, 0.05);
    EXPECT_EQ(items[2].toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("segment"));
    EXPECT_EQ(items[2].toObject().value(QStringLiteral("from")).toString(), QStringLiteral("A"));
    EXPECT_EQ(items[2].toObject().value(QStringLiteral("to")).toString(), QStringLiteral("B"));
    EXPECT_EQ(items[4].toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("circle"));
    EXPECT_EQ(items[4].toObject().value(QStringLiteral("center")).toString(), QStringLiteral("B"));
    EXPECT_NEAR(items[3].toObject().value(QStringLiteral("x")).toDouble(), 3, 0.05);

    // The move tool drags A to (-1, -2); the segment from A follows and the move is shared.
    int shares = 0;
    host->SetShareHandler([&](const std::wstring&) { ++shares; });
    tool("move");
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(400, 353));
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(surface, QPoint(400 - 10 * step, 353 + 20 * step));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(350, 453));
    ASSERT_TRUE(PumpUntil([&] { return shares == 1; }, kPageWait));
    const QJsonObject a = QJsonDocument::fromJson(Items(*host).toUtf8()).array()[0].toObject();
    EXPECT_NEAR(a.value(QStringLiteral("x")).toDouble(), -1, 0.05);
    EXPECT_NEAR(a.value(QStringLiteral("y")).toDouble(), -2, 0.05);
}

TEST(GeometryPage, ACaptureLeavesOutTheTopBand)
{
    TestFolder folder;
    auto host = HostWithGeometryPage(QSize(101, 120));
    ASSERT_TRUE(host);
    const fs::path file = folder / "capture.bmp";
    ASSERT_TRUE(host->CaptureViewToBitmap(platform::FromUtf8(file.string())));
    const std::string bytes = TestFolder::Read(file);
    EXPECT_EQ(bytes.size(), 54U + 304U * (120 - 53)) << "rows of 304 bytes";
    const QImage picture = ReadBmp(file);
    ASSERT_EQ(picture.size(), QSize(101, 67));
    EXPECT_EQ(picture.pixelColor(50, 0), QColor(Qt::white)) << "the board, not the toolbar";

    for (const int height : {53, 20}) {
        host->resize(101, height);
        const fs::path none = folder / ("none" + std::to_string(height) + ".bmp");
        EXPECT_FALSE(host->CaptureViewToBitmap(platform::FromUtf8(none.string()))) << height;
        EXPECT_FALSE(fs::exists(none));
    }
    host->resize(101, 54);
    EXPECT_TRUE(host->CaptureViewToBitmap(platform::FromUtf8((folder / "one.bmp").string())));
    EXPECT_EQ(ReadBmp(folder / "one.bmp").size(), QSize(101, 1));
    EXPECT_FALSE(host->CaptureViewToBitmap(platform::FromUtf8((folder / "missing" / "x.bmp").string())));
}


TEST(GeometryPage, ItsScriptsReachNoFilesFramesOrNetwork)
{
    auto host = HostWithGeometryPage();
    ASSERT_TRUE(host);
    const QString probe = QStringLiteral(
        "(function () {"
        "  var found = [];"
        "  try { var r = new XMLHttpRequest(); r.open('GET', 'ggbpage.js', false); r.send(); found.push('xhr ' + r.status); }"
        "  catch (e) { }"
        "  var f = document.createElement('iframe'); f.src = 'ggbpage.css'; document.body.appendChild(f);"
        "  try { if (f.contentDocument && f.contentDocument.body && f.contentDocument.body.textContent) found.push('frame'); }"
        "  catch (e) { }"
        "  return found.join(',');"
        "})()");
    EXPECT_EQ(Evaluate(*host, probe).toString().toStdString(), "");
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(Evaluate(*host, QStringLiteral("(function(){var f=document.querySelector('iframe');"
                                             "try{return f.contentDocument&&f.contentDocument.body?f.contentDocument.body.textContent.length:0}"
                                             "catch(e){return 0}})()")).toInt(), 0);
}

// Archives packed each way deflate packs (stored, fixed and dynamic codes) open for
// editing; hostile ones (bombs, entries larger than they say, huge or crowded
// constructions, names leading out of a folder, archives built to keep a reader busy)
// are answered while the page keeps answering a person (DrawnAnsweringAKey), kept as
// they came, and leave the page usable.
TEST(GeometryPage, HostileArchivesAreAnsweredQuicklyAndKeptAsTheyCame)
{
    auto host = HostWithGeometryPage();
    ASSERT_TRUE(host);
    enum Shown { kEditable, kReadOnly, kRefused };
    const std::string small = PointsXml(3);
    const std::string bomb(64u << 20, '\0');
    struct Case {
        std::string what;
        std::string archive;
        Shown shown;
        int items = 0;  // of an editable document
    };
    std::vector<Case> cases = {
        {"stored", Zip({{"geogebra.xml", small, -1}}), kEditable, 3},
        {"fixed codes", Zip({{"geogebra.xml", small, 1}}), kEditable, 3},
        {"dynamic codes", Zip({{"geogebra.xml", PointsXml(400), 9}}), kEditable, 400},
        {"a 64 KB bomb that says what it holds", Zip({{"geogebra.xml", bomb}}), kRefused},
        {"a bomb that says it holds 2 KB", Zip({{"geogebra.xml", small + bomb, 9, 2048}}), kRefused},
        {"an entry one byte larger than declared",
         Zip({{"geogebra.xml", small, 9, static_cast<std::uint32_t>(small.size() - 1)}}), kRefused},
        {"ten entries said to be 256 MiB each", [&] {
             std::vector<ZipEntry> entries{{"geogebra.xml", small}};
             for (int i = 0; i < 10; ++i)
                 entries.push_back({"e" + std::to_string(i), "x", 9, 256u << 20});
             return Zip(entries);
         }(), kRefused},
        {"a 10 MB construction", Zip({{"geogebra.xml", PointsXml(10, 10u << 20)}}), kRefused},
        {"a crowd of 5000 points", Zip({{"geogebra.xml", PointsXml(5000)}}), kRefused},
        {"names leading out of the folder", Zip({{"geogebra.xml", small}, {"../../evil.sh", "rm -rf ~"}}), kReadOnly},
        {"a damaged stream", [&] {
             std::string zip = Zip({{"geogebra.xml", PointsXml(400)}});
             for (std::size_t i = 60; i < 200; ++i)
                 zip[i] = static_cast<char>(zip[i] ^ 0x5A);
             return zip;
         }(), kRefused},
        // A construction that is no XML text is no document, whatever it holds.
        {"a construction that is an archive itself",
         Zip({{"geogebra.xml", Zip({{"geogebra.xml", small + bomb}})}, {"picture.png", "not a picture"}}), kRefused},
    };
    for (HostileArchive& costly : CostlyArchives())
        cases.push_back({costly.what, std::move(costly.bytes), kRefused});
    for (const Case& c : cases) {
        const std::wstring text = Base64(c.archive);
        // A page busy for longer than the wait fails the case as one that did not answer.
        ASSERT_TRUE(DrawnAnsweringAKey(*host, text, c.what)) << c.what << ": the page answers";
        const QVariantMap state = PageState(*host).toMap();
        EXPECT_EQ(state.value(QStringLiteral("readOnly")).toBool(), c.shown != kEditable) << c.what;
        EXPECT_EQ(state.value(QStringLiteral("refused")).toBool(), c.shown == kRefused) << c.what;
        if (c.shown == kEditable) {
            EXPECT_EQ(state.value(QStringLiteral("items")).toList().size(), c.items) << c.what;
            continue;
        }
        EXPECT_FALSE(state.value(QStringLiteral("note")).toString().isEmpty()) << c.what << ": the page says why";
        EXPECT_EQ(host->GetCurrentDataEx(), text) << c.what << ": kept as it came";
        // Still usable: an editable document opens and takes a new point.
        SetAndDraw(*host, Base64(Zip({{"geogebra.xml", small}})));
        ASSERT_TRUE(host->CallPageScript(L"applyInputBoxValue", {L"Z = (1, 1)"})) << c.what;
        EXPECT_EQ(PageState(*host).toMap().value(QStringLiteral("items")).toList().size(), 4) << c.what;
    }
}

// Documents are shown in the page: the page loads nothing but itself, so nothing in it
// reaches a server.
TEST(GeometryPage, NothingInThePageNavigatesAwayOrOpensWindows)
{
    HttpServer server(HttpServer::Options{});
    ASSERT_TRUE(server.Running()) << server.Error();
    auto host = HostWithGeometryPage();
    ASSERT_TRUE(host);
    const QString target = QString::fromStdString(server.BaseUrl()) + QStringLiteral("leak?x=1");
    Evaluate(*host, QStringLiteral("window.open('%1'); location.href = '%1'; 1").arg(target));
    PumpFor(std::chrono::milliseconds(1500));
    EXPECT_TRUE(server.RequestPaths().empty());
    EXPECT_EQ(host->OpenWindowCount(), 0);
    EXPECT_EQ(Evaluate(*host, QStringLiteral("typeof ggbPageState")).toString(), QStringLiteral("function"))
        << "the geometry page is still shown";
}

// A document is data: script in an expression or a command input never runs, on any
// path. Such a document is refused (its expressions are no geometry) and kept as it
// came; a text of an editable document is shown as it stands, never parsed; and the
// page cannot compile text into code at all.
TEST(GeometryPage, NoScriptOfADocumentRuns)
{
    auto host = HostWithGeometryPage();
    ASSERT_TRUE(host);
    const QString flag = QStringLiteral("typeof window.__pwn");
    const QString clear = QStringLiteral("delete window.__pwn; 1");
    for (const HostileArchive& scripted : ScriptedArchives()) {
        Evaluate(*host, clear);
        const std::wstring text = Base64(scripted.bytes);
        ASSERT_TRUE(DrawnAnsweringAKey(*host, text, scripted.what)) << scripted.what << ": the page answers";
        EXPECT_EQ(Evaluate(*host, flag).toString(), QStringLiteral("undefined")) << scripted.what;
        const QVariantMap state = PageState(*host).toMap();
        EXPECT_TRUE(state.value(QStringLiteral("refused")).toBool()) << scripted.what;
        EXPECT_EQ(host->GetCurrentDataEx(), text) << scripted.what << ": kept as it came";
    }

    // The editable path: texts that JSXGraph would parse (value tags, markup) are shown as
    // they stand, and their document is given back with them.
    const std::string markup = "&lt;value&gt;window.__pwn = 1&lt;/value&gt; &lt;b&gt;bold&lt;/b&gt;";
    const std::string xml = ConstructionWith("<expression label=\"t\" exp=\"&quot;" + markup + "&quot;\"/>\n"
                                             "<element type=\"text\" label=\"t\">\n\t<startPoint x=\"1\" y=\"1\" z=\"1\"/>\n"
                                             "</element>\n");
    Evaluate(*host, clear);
    SetAndDraw(*host, Base64(Zip({{"geogebra.xml", xml}})));
    EXPECT_FALSE(ReadOnly(*host));
    EXPECT_EQ(Evaluate(*host, flag).toString(), QStringLiteral("undefined"));
    const QString shown = Evaluate(*host, QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#board text'),"
                                                         " function (t) { return t.textContent; }).join('|')"))
                              .toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("<value>window.__pwn = 1</value> <b>bold</b>"))) << qPrintable(shown);

    // No text becomes code in the page: its policy allows no eval.
    EXPECT_EQ(Evaluate(*host, QStringLiteral("(function () { try { new Function('window.__pwn = 1')(); return 'ran'; }"
                                             "  catch (e) { return e.name; } })()"))
                  .toString(),
              QStringLiteral("EvalError"));
    EXPECT_EQ(Evaluate(*host, flag).toString(), QStringLiteral("undefined"));
}

// A document the page cannot edit (here for its functions and angles, or a picture) is
// drawn read-only within the same element bound as an editable one, the page answering a
// person meanwhile; past the bound it is refused with a note that names the bound.
TEST(GeometryPage, ReadOnlyDocumentsAreDrawnWithinTheElementBound)
{
    auto host = HostWithGeometryPage();
    ASSERT_TRUE(host);
    const auto readOnly = [](const std::string& xml) {
        return Base64(Zip({{"geogebra.xml", xml}, {"picture.png", "not a picture"}}));
    };
    const struct {
        const char* what;
        std::wstring text;
        bool refused;
        int shapes;  // at least, when shown
    } cases[] = {
        {"a function and an angle named in Hangul",
         readOnly(ConstructionWith("<expression label=\"f\" exp=\"f(x) = x\xC2\xB2 + 1\"/>\n"
                                   "<expression label=\"\xEA\xB0\x81\" exp=\"\xEA\xB0\x81 = 30\xC2\xB0\"/>\n")),
         false, 2},
        {"996 points and a polygon", readOnly(PointsAndPolygonXml(996)), false, 997},
        {"1,000 points", readOnly(PointsXml(1000)), false, 1000},
        {"1,001 points", readOnly(PointsXml(1001)), true, 0},
        {"1,001 points, else editable", Base64(Zip({{"geogebra.xml", PointsXml(1001)}})), true, 0},
        {"20,000 points", readOnly(PointsXml(20000)), true, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(DrawnAnsweringAKey(*host, c.text, c.what)) << c.what << ": the page answers";
        const QVariantMap state = PageState(*host).toMap();
        EXPECT_TRUE(state.value(QStringLiteral("readOnly")).toBool()) << c.what;
        EXPECT_EQ(state.value(QStringLiteral("refused")).toBool(), c.refused) << c.what;
        const QString note = state.value(QStringLiteral("note")).toString();
        if (c.refused)
            EXPECT_TRUE(note.contains(QStringLiteral("1000"))) << c.what << ": " << qPrintable(note);
        else
            EXPECT_GE(state.value(QStringLiteral("shapes")).toInt(), c.shapes) << c.what;
        EXPECT_EQ(host->GetCurrentDataEx(), c.text) << c.what << ": kept as it came";
    }
}

// The page may start while its window is out of sight or not at its final size: a unit
// stays 50 pixels across and up and down at every size it passes through, so a circle
// drawn at any time is round.
TEST(GeometryPage, ACircleStaysRoundWhileTheWindowSettles)
{
    auto host = std::make_unique<CGGBHtmlViewerDlg>();
    host->resize(0, 0);
    host->show();
    host->ShowPage(GetGGBPageAddress(L""));
    ASSERT_TRUE(PumpUntil([&] { return host->IsGGBPageReady() && host->GetPageValue() == L"GGBInit"; }, kPageWait));
    ASSERT_TRUE(host->CallPageScript(L"applyInputBoxValue", {L"A = (0, 0)"}));
    ASSERT_TRUE(host->CallPageScript(L"applyInputBoxValue", {L"B = (2, 0)"}));
    ASSERT_TRUE(host->CallPageScript(L"applyInputBoxValue", {L"c = Circle(A, B)"}));
    const QString radii = QStringLiteral(
        "(function () { var e = document.querySelector('#board ellipse');"
        "  return e ? [Number(e.getAttribute('rx')), Number(e.getAttribute('ry'))] : []; })()");
    for (const QSize size : {QSize(300, 120), QSize(800, 600), QSize(500, 700), QSize(1024, 300)}) {
        host->resize(size);
        ASSERT_TRUE(PumpUntil([&] { return PageState(*host).toMap().value(QStringLiteral("fitted")).toBool(); }, kPageWait))
            << size.width() << "x" << size.height();
        const QVariantList units = PageState(*host).toMap().value(QStringLiteral("units")).toList();
        ASSERT_EQ(units.size(), 2);
        EXPECT_DOUBLE_EQ(units[0].toDouble(), 50.0) << size.width() << "x" << size.height();
        EXPECT_DOUBLE_EQ(units[1].toDouble(), 50.0) << size.width() << "x" << size.height();
        const QVariantList r = Evaluate(*host, radii).toList();
        ASSERT_EQ(r.size(), 2);
        EXPECT_NEAR(r[0].toDouble(), 100.0, 0.5) << size.width() << "x" << size.height();
        EXPECT_NEAR(r[1].toDouble(), 100.0, 0.5) << size.width() << "x" << size.height();
    }
}

// The program and the page give one verdict on every generated document: the program
// adds a document exactly when the page shows it (editable or read-only), on the path of
// an editable document and, beside a picture, of a read-only one.
TEST(GeometryPage, TheProgramAndThePageGiveOneVerdictOnGeneratedDocuments)
{
    auto host = HostWithGeometryPage();
    ASSERT_TRUE(host);
    struct Case {
        std::string what;
        std::string archive;
        Verdict expected;
    };
    std::vector<Case> cases;
    for (const GeneratedDocument& document : GeneratedDocuments()) {
        cases.push_back({document.what, Zip({{"geogebra.xml", document.xml}}), document.expected});
        cases.push_back({document.what + ", beside a picture",
                         Zip({{"geogebra.xml", document.xml}, {"picture.png", "not a picture"}}), document.expected});
    }
    // The documents place quotes and escapes where the page's steps of reading a value end.
    ASSERT_EQ(Evaluate(*host, QStringLiteral("GgbDocument.expressionStepChars")).toInt(),
              static_cast<int>(kExpressionStep));
    std::vector<std::string> disagreements;
    int accepted = 0;
    constexpr std::size_t kBatch = 20;
    for (std::size_t first = 0; first < cases.size(); first += kBatch) {
        QStringList texts;
        const std::size_t end = std::min(cases.size(), first + kBatch);
        for (std::size_t i = first; i < end; ++i)
            texts << QLatin1Char('\'') + QString::fromStdWString(Base64(cases[i].archive)) + QLatin1Char('\'');
        // What the page does with each: shown (editable or read-only) or refused.
        const QVariantList shown =
            Evaluate(*host, QStringLiteral("[%1].map(function (t) {"
                                           "  try { return !GgbDocument.open(t).refused; }"
                                           "  catch (e) { return 'threw ' + e; } })")
                                .arg(texts.join(QLatin1Char(','))))
                .toList();
        ASSERT_EQ(shown.size(), static_cast<qsizetype>(end - first)) << "the page answers for " << cases[first].what;
        for (std::size_t i = first; i < end; ++i) {
            const Case& c = cases[i];
            const bool program =
                GgbArchiveWithinLimits(QByteArray(c.archive.data(), static_cast<qsizetype>(c.archive.size())));
            const QVariant page = shown[static_cast<qsizetype>(i - first)];
            accepted += program;
            if (page.typeId() != QMetaType::Bool || page.toBool() != program)
                disagreements.push_back(c.what + ": the program " + (program ? "adds it" : "refuses it") + ", the page " +
                                        (page.typeId() != QMetaType::Bool ? page.toString().toStdString()
                                         : page.toBool()                  ? "shows it"
                                                                          : "refuses it"));
            if (c.expected != Verdict::kEither)
                EXPECT_EQ(program, c.expected == Verdict::kAccepted) << c.what;
        }
    }
    std::string listed;
    for (const std::string& d : disagreements)
        listed += "\n  " + d;
    EXPECT_TRUE(disagreements.empty()) << disagreements.size() << " of " << cases.size() << " documents:" << listed;
    EXPECT_GT(accepted, 0);
    EXPECT_LT(static_cast<std::size_t>(accepted), cases.size());
}

// A construction longer than a piece is parsed a piece at a time (runs of whole nodes, an
// element too long for one opened, a long comment made without a reader), and what comes
// of it is the reader's parse of the whole text: every generated, costly and hostile-to-
// split construction, parsed in pieces of 1, 64 and 4,096 characters (a long one in
// pieces of 4,096) and of the page's own size, is refused exactly when the whole text is (by the same bound) and otherwise
// the same document, node for node.
TEST(GeometryPage, AConstructionParsedInPiecesIsTheDocumentOfItsWholeText)
{
    auto host = HostWithGeometryPage();
    ASSERT_TRUE(host);
    std::vector<std::pair<std::string, std::string>> documents;
    for (const GeneratedDocument& document : GeneratedDocuments())
        documents.push_back({document.what, document.xml});
    for (const CostlyDocument& costly : CostlyDocuments())
        documents.push_back({costly.what, costly.xml});
    for (auto& document : PieceDocuments())
        documents.push_back(std::move(document));
    // A worksheet as long as a class writes one: its pieces are read into its one document,
    // the root and the elements opened around them being the only documents made.
    const std::size_t honest = documents.size();
    documents.push_back({"an honest worksheet of 1 MB", HonestWorksheetXml(1000000)});
    const QString compare = QStringLiteral(R"((function (encoded) {
      function same(a, b) {
        if (a.nodeType !== b.nodeType || a.nodeName !== b.nodeName || a.namespaceURI !== b.namespaceURI ||
            a.prefix !== b.prefix || a.localName !== b.localName)
          return false;
        if (a.nodeType === Node.ELEMENT_NODE) {
          if (a.attributes.length !== b.attributes.length) return false;
          for (var i = 0; i < a.attributes.length; i++) {
            var x = a.attributes[i], y = b.attributes[i];
            if (x.name !== y.name || x.value !== y.value || x.namespaceURI !== y.namespaceURI) return false;
          }
        } else if (a.nodeValue !== b.nodeValue) {
          return false;
        }
        if (a.childNodes.length !== b.childNodes.length) return false;
        for (var c = 0; c < a.childNodes.length; c++) if (!same(a.childNodes[c], b.childNodes[c])) return false;
        return true;
      }
      var decoder = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
      return encoded.map(function (e) {
        var binary = atob(e), bytes = new Uint8Array(binary.length);
        for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
        var text;
        try { text = decoder.decode(bytes); } catch (x) { return { found: '', pieces: 0 }; }
        try {
          return compared(text);
        } catch (x) {
          return { found: 'threw ' + x, pieces: 0 };
        }
      });
      function compared(text) {
        var whole = GgbDocument.parseText(text, Infinity);
        var found = [], pieces = 0, documents = 0;
        if (whole.parse.pieces > 1) found.push('the whole text in ' + whole.parse.pieces + ' pieces');
        // Every token a piece in a short text, runs of many tokens in a long one.
        (text.length < 16384 ? [1, 64, 4096, GgbDocument.pieceChars] : [4096, GgbDocument.pieceChars]).forEach(function (size) {
          var split = GgbDocument.parseText(text, size);
          pieces += split.parse.pieces;
          if (size === GgbDocument.pieceChars) documents = split.parse.documents;
          if (!!split.xml !== !!whole.xml || split.past !== whole.past)
            found.push(size + ': ' + (whole.xml ? 'taken' : 'refused (' + whole.reason + ')') + ' whole, ' +
                       (split.xml ? 'taken' : 'refused (' + split.reason + ')') + ' in pieces');
          else if (whole.xml && !same(whole.xml, split.xml))
            found.push(size + ': another document in pieces');
        });
        return { found: found.join('; '), pieces: pieces, documents: documents };
      }
    }))");
    std::vector<std::string> differences;
    int taken = 0;
    std::size_t first = 0;
    while (first < documents.size()) {
        // Batches of at most 10 documents and about 256 KB of text.
        QStringList texts;
        std::size_t end = first;
        for (std::size_t size = 0; end < documents.size() && end < first + 10 && (end == first || size < (256u << 10));
             ++end) {
            size += documents[end].second.size();
            texts << QLatin1Char('\'') + QString::fromStdWString(Base64(documents[end].second)) + QLatin1Char('\'');
        }
        const QVariantList results =
            Evaluate(*host, compare + QStringLiteral("([%1])").arg(texts.join(QLatin1Char(','))), 4 * kPageWait).toList();
        ASSERT_EQ(results.size(), static_cast<qsizetype>(end - first)) << "the page answers for " << documents[first].first;
        for (std::size_t i = first; i < end; ++i) {
            const QVariantMap result = results[static_cast<qsizetype>(i - first)].toMap();
            const QString found = result.value(QStringLiteral("found")).toString();
            if (!found.isEmpty())
                differences.push_back(documents[i].first + ": " + found.toStdString());
            taken += result.value(QStringLiteral("pieces")).toInt() > 4;
            if (i == honest) {
                EXPECT_GT(result.value(QStringLiteral("pieces")).toInt(), 40) << documents[i].first;
                EXPECT_LE(result.value(QStringLiteral("documents")).toInt(), 4) << documents[i].first;
            }
        }
        first = end;
    }
    std::string listed;
    for (const std::string& d : differences)
        listed += "\n  " + d;
    EXPECT_TRUE(differences.empty()) << differences.size() << " of " << documents.size() << " documents:" << listed;
    // Parsed in pieces indeed, not whole at every size.
    EXPECT_GT(taken, static_cast<int>(documents.size()) / 2);

    // A text made in the page may hold a lone surrogate: a piece holding one is refused as
    // the whole text is (a high or a low one, in an attribute or a text, behind short
    // comments).
    const QString lone = Evaluate(*host, QStringLiteral(R"((function () {
      var found = [];
      ['\uD800', '\uDC00', 'a\uDBFF', '\uDFFFa'].forEach(function (odd, n) {
        var text = '<?xml version="1.0" encoding="utf-8"?>\n<geogebra format="5.0">\n<construction>\n' +
                   '<!-- c -->\n'.repeat(400) +
                   (n % 2 ? '<element type="point" label="A" caption="' + odd + '"/>\n' : odd + '\n') +
                   '</construction>\n</geogebra>';
        var whole = GgbDocument.parseText(text, Infinity);
        [64, 4096].forEach(function (size) {
          var split = GgbDocument.parseText(text, size);
          if (!!split.xml !== !!whole.xml) found.push(JSON.stringify(odd) + ' at ' + size);
        });
      });
      return found.join(', ');
    })())")).toString();
    EXPECT_TRUE(lone.isEmpty()) << lone.toStdString();
}

// Names are data: elements named as the properties every script object has
// ("constructor", "toString", ...) are read, drawn and made like any other name, on the
// editable path, on the read-only path and through the input box.
TEST(GeometryPage, NamesAreData)
{
    auto host = HostWithGeometryPage();
    ASSERT_TRUE(host);
    const std::vector<std::string> names = {"constructor", "toString", "hasOwnProperty", "valueOf",
                                            "isPrototypeOf", "propertyIsEnumerable", "toLocaleString"};
    std::string texts;
    QString labels = QStringLiteral("P_0,P_1");
    for (const std::string& name : names) {
        texts += "<expression label=\"" + name + "\" exp=\"&quot;text " + name + "&quot;\"/>\n<element type=\"text\" label=\"" +
                 name + "\">\n" + kLooks + "\t<startPoint x=\"1\" y=\"1\" z=\"1\"/>\n</element>\n";
        labels += QLatin1Char(',') + QString::fromStdString(name);
    }
    const std::string xml = ConstructionWith(texts);
    const QString labelsShown = QStringLiteral("ggbPageState().items.map(function (i) { return i.label; }).join(',')");
    const auto shownTexts = [&](const char* selector) {
        return Evaluate(*host, QStringLiteral("Array.prototype.map.call(document.querySelectorAll('%1'),"
                                              " function (t) { return t.textContent; }).join('|')")
                                   .arg(QLatin1String(selector)))
            .toString();
    };

    SetAndDraw(*host, Base64(Zip({{"geogebra.xml", xml}})));
    EXPECT_FALSE(ReadOnly(*host)) << "the document is editable";
    EXPECT_EQ(Evaluate(*host, labelsShown).toString(), labels);
    const QString editable = shownTexts("#board text");
    for (const std::string& name : names)
        EXPECT_TRUE(editable.contains(QString::fromStdString("text " + name))) << name << ": " << qPrintable(editable);

    SetAndDraw(*host, Base64(Zip({{"geogebra.xml", xml}, {"picture.png", "not a picture"}})));
    const QVariantMap state = PageState(*host).toMap();
    EXPECT_TRUE(state.value(QStringLiteral("readOnly")).toBool());
    EXPECT_FALSE(state.value(QStringLiteral("refused")).toBool());
    const QString picture = shownTexts("#board .picture text.shape");
    for (const std::string& name : names)
        EXPECT_TRUE(picture.contains(QString::fromStdString("text " + name))) << name << ": " << qPrintable(picture);

    // Through the input box, on an empty document; the document comes back with them.
    SetAndDraw(*host, Base64(Zip({{"geogebra.xml", PointsXml(0)}})));
    for (const wchar_t* command : {L"constructor = (1, 2)", L"toString = (3, 4)", L"valueOf = Segment(constructor, toString)",
                                   L"hasOwnProperty = Circle(toString, constructor)",
                                   L"isPrototypeOf = Text(\"named\", (0, 0))"}) {
        ASSERT_TRUE(host->CallPageScript(L"applyInputBoxValue", {command}));
        EXPECT_EQ(PageState(*host).toMap().value(QStringLiteral("note")).toString(), QString()) << command;
    }
    const QString made = QStringLiteral("constructor,toString,valueOf,hasOwnProperty,isPrototypeOf");
    EXPECT_EQ(Evaluate(*host, labelsShown).toString(), made);
    const std::wstring text = host->GetCurrentDataEx();
    SetAndDraw(*host, text);
    EXPECT_FALSE(ReadOnly(*host));
    EXPECT_EQ(Evaluate(*host, labelsShown).toString(), made);
}

// A text longer than a document holds is not taken, by the input box or the text tool,
// and the person is told; the longest one it holds (also one of quotes and backslashes,
// which its expression writes twice) is taken, and the program keeps every document the
// page gives back.
TEST(GeometryPage, ATextIsTakenOnlyWhenADocumentHoldsIt)
{
    auto host = HostWithGeometryPage();
    ASSERT_TRUE(host);
    int shares = 0;
    host->SetShareHandler([&](const std::wstring&) { ++shares; });
    const std::size_t most = kMaxGgbExpressionChars - 2;
    const QString bound = QString::number(most);
    const auto items = [&] { return PageState(*host).toMap().value(QStringLiteral("items")).toList().size(); };
    const auto note = [&] { return PageState(*host).toMap().value(QStringLiteral("note")).toString(); };
    std::wstring quotes;
    for (std::size_t i = 0; i < most / 2; ++i)
        quotes += i % 2 ? L"\\\\" : L"\\\"";
    const struct {
        const char* what;
        std::wstring written;  // the text as the input box takes it
        bool taken;
    } cases[] = {
        {"22,000 letters", std::wstring(22000, L'x'), false},
        {"one letter more than a document holds", std::wstring(most + 1, L'x'), false},
        {"quotes and backslashes one more than a document holds", quotes + L"x", false},
        {"as many letters as a document holds", std::wstring(most, L'x'), true},
        {"as many quotes and backslashes as a document holds", quotes, true},
    };
    int count = 0;
    for (const auto& c : cases) {
        const int sharesBefore = shares;
        ASSERT_TRUE(host->CallPageScript(L"applyInputBoxValue", {L"Text(\"" + c.written + L"\", (1, 1))"})) << c.what;
        if (c.taken) {
            EXPECT_EQ(items(), ++count) << c.what;
            EXPECT_EQ(note(), QString()) << c.what;
            EXPECT_TRUE(PumpUntil([&] { return shares == sharesBefore + 1; }, kPageWait)) << c.what << ": shared";
        } else {
            EXPECT_EQ(items(), count) << c.what;
            EXPECT_TRUE(note().contains(bound)) << c.what << ": " << qPrintable(note());
        }
        EXPECT_TRUE(IsGgbDocumentText(host->GetCurrentDataEx())) << c.what << ": the program keeps what the page gives";
    }
    EXPECT_EQ(shares, 2) << "nothing is shared for a text not taken";

    // The text tool: a click on the board opens the entry, the person pastes a long text
    // and presses Enter.
    QWidget* surface = host->Browser()->Widget()->focusProxy();
    ASSERT_NE(surface, nullptr);
    Evaluate(*host, QStringLiteral("document.querySelector('[data-tool=\"text\"]').click()"));
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(300, 300));
    ASSERT_TRUE(PumpUntil([&] { return Evaluate(*host, QStringLiteral("document.activeElement.id")).toString() ==
                                       QStringLiteral("textentry"); }, kPageWait));
    Evaluate(*host, QStringLiteral("document.getElementById('textentry').value = 'y'.repeat(%1); 1").arg(most + 1));
    QTest::keyClick(surface, Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return note().contains(bound); }, kPageWait)) << qPrintable(note());
    EXPECT_EQ(items(), count);
    EXPECT_EQ(shares, 2);
}

// Whatever the person adds, the page keeps a document it would open itself, and so one
// the program keeps: an addition past a bound of the document is taken back and the
// person is told.
TEST(GeometryPage, AnAdditionADocumentCannotHoldIsTakenBack)
{
    auto host = HostWithGeometryPage();
    ASSERT_TRUE(host);
    const std::wstring longName(static_cast<std::size_t>(kMaxGgbExpressionChars) + 1, L'N');
    const struct {
        const char* what;
        std::string xml;
        std::vector<std::wstring> taken;  // applied first, each taken
        std::wstring refused;             // then this one, not taken
        const char* said;                 // in the note
    } cases[] = {
        {"a segment from a point whose name is longer than a command input holds", PointsXml(0),
         {longName + L" = (1, 2)", L"B = (3, 4)"}, L"Segment(" + longName + L", B)", "command input"},
        {"a point past the element bound", PointsXml(999), {L"Z = (1, 1)"}, L"Y = (2, 2)", "1000"},
    };
    for (const auto& c : cases) {
        SetAndDraw(*host, Base64(Zip({{"geogebra.xml", c.xml}})));
        ASSERT_FALSE(ReadOnly(*host)) << c.what;
        for (const std::wstring& command : c.taken)
            ASSERT_TRUE(host->CallPageScript(L"applyInputBoxValue", {command})) << c.what;
        const QVariantMap before = PageState(*host).toMap();
        EXPECT_EQ(before.value(QStringLiteral("note")).toString(), QString()) << c.what;
        ASSERT_TRUE(host->CallPageScript(L"applyInputBoxValue", {c.refused})) << c.what;
        const QVariantMap after = PageState(*host).toMap();
        EXPECT_EQ(after.value(QStringLiteral("items")), before.value(QStringLiteral("items"))) << c.what;
        EXPECT_TRUE(after.value(QStringLiteral("note")).toString().contains(QLatin1String(c.said)))
            << c.what << ": " << qPrintable(after.value(QStringLiteral("note")).toString());
        EXPECT_TRUE(IsGgbDocumentText(host->GetCurrentDataEx())) << c.what << ": the program keeps what the page gives";
    }
}

// The grid lines the board shows: how many lines cross it from top to bottom and the
// smallest distance (pixels) between two of them, and the same for lines from side to
// side (a distance of 0 for fewer than two lines), read from what it drew.
QVariantList GridLines(CGGBHtmlViewerDlg& host)
{
    return Evaluate(host, QStringLiteral(
        "(function () {"
        "  var box = document.getElementById('board'), across = [], down = [], pair = /M (\\S+) (\\S+) L (\\S+) (\\S+)/g;"
        "  document.querySelectorAll('#board path').forEach(function (path) {"
        "    var d = path.getAttribute('d') || '', m;"
        "    pair.lastIndex = 0;"
        "    while ((m = pair.exec(d))) {"
        "      var x1 = Number(m[1]), y1 = Number(m[2]), x2 = Number(m[3]), y2 = Number(m[4]);"
        "      if (x1 === x2 && Math.abs(y2 - y1) >= box.clientHeight / 2) across.push(x1);"
        "      if (y1 === y2 && Math.abs(x2 - x1) >= box.clientWidth / 2) down.push(y1);"
        "    }"
        "  });"
        "  function apart(lines) {"
        "    lines.sort(function (a, b) { return a - b; });"
        "    var least = 0;"
        "    for (var i = 1; i < lines.length; i++)"
        "      if (lines[i] > lines[i - 1] && (!least || lines[i] - lines[i - 1] < least)) least = lines[i] - lines[i - 1];"
        "    return [lines.length, least];"
        "  }"
        "  return apart(across).concat(apart(down));"
        "})()")).toList();
}

// The view a document asks for is shown within the bounds of the rules (a unit of
// 0.0001 to 1,000,000 pixels, the origin at most 1,000,000 pixels from the corner), and
// the grid's lines stay at least 10 pixels apart: views far outside, with the grid or
// the axes, are drawn while the page keeps answering a person (DrawnAnsweringAKey),
// editable or read-only, and the page takes the
// next document right after.
TEST(GeometryPage, ViewsOfAnyScaleOrOriginAreDrawnWithinTheBounds)
{
    auto host = HostWithGeometryPage();
    ASSERT_TRUE(host);
    const char* grid = "axes=\"false\" grid=\"true\"";
    const char* axes = "axes=\"true\" grid=\"false\"";
    const char* both = "axes=\"true\" grid=\"true\"";
    const struct {
        const char* what;
        std::string system;  // the coordSystem's attributes
        const char* settings;
        bool readOnly;
        double units[2];  // as shown
        double origin[2] = {400, 300};  // as shown
    } cases[] = {
        {"a unit of 0.00001 pixels with the grid",
         "xZero=\"400\" yZero=\"300\" scale=\"0.00001\" yscale=\"0.00001\"", grid, false, {0.0001, 0.0001}},
        {"a unit of 0.000001 pixels with the grid",
         "xZero=\"400\" yZero=\"300\" scale=\"0.000001\" yscale=\"0.000001\"", grid, false, {0.0001, 0.0001}},
        {"a unit of 1e-300 pixels with the axes", "xZero=\"400\" yZero=\"300\" scale=\"1e-300\"", axes, false,
         {0.0001, 0.0001}},
        {"a unit of 1e-300 pixels with the axes, read-only", "xZero=\"400\" yZero=\"300\" scale=\"1e-300\"", axes, true,
         {0.0001, 0.0001}},
        {"a unit of 0.001 pixels with the grid", "xZero=\"400\" yZero=\"300\" scale=\"0.001\" yscale=\"0.001\"", grid,
         false, {0.001, 0.001}},
        {"a unit of 1e300 pixels across and 0.3 up, with both",
         "xZero=\"400\" yZero=\"300\" scale=\"1e300\" yscale=\"0.3\"", both, false, {1e6, 0.3}},
        {"an origin 1e300 pixels away, with both", "xZero=\"-1e300\" yZero=\"1e300\" scale=\"1\"", both, true, {1, 1},
         {-1e6, 1e6}},
        {"an origin 1e300 pixels away, with the grid", "xZero=\"1e300\" yZero=\"-1e300\" scale=\"50\"", grid, false,
         {50, 50}, {1e6, -1e6}},
    };
    for (const auto& c : cases) {
        std::string xml = PointsXml(3);
        const std::string written = "<coordSystem xZero=\"400\" yZero=\"300\" scale=\"50\" yscale=\"50\"/>";
        const std::string system = "<coordSystem " + c.system + "/>";
        xml.replace(xml.find(written), written.size(), system);
        const std::string evSettings = "<evSettings axes=\"false\" grid=\"false\"/>";
        xml.replace(xml.find(evSettings), evSettings.size(), std::string("<evSettings ") + c.settings + "/>");
        std::vector<ZipEntry> entries{{"geogebra.xml", xml}};
        if (c.readOnly)
            entries.push_back({"picture.png", "not a picture"});
        const std::wstring text = Base64(Zip(entries));

        ASSERT_TRUE(DrawnAnsweringAKey(*host, text, c.what)) << c.what << ": the page answers";
        const QVariantMap state = PageState(*host).toMap();
        EXPECT_FALSE(state.value(QStringLiteral("refused")).toBool()) << c.what;
        EXPECT_EQ(state.value(QStringLiteral("readOnly")).toBool(), c.readOnly) << c.what;
        const QVariantList units = state.value(QStringLiteral("units")).toList();
        ASSERT_EQ(units.size(), 2) << c.what;
        EXPECT_DOUBLE_EQ(units[0].toDouble(), c.units[0]) << c.what;
        EXPECT_DOUBLE_EQ(units[1].toDouble(), c.units[1]) << c.what;
        const QVariantList origin = state.value(QStringLiteral("origin")).toList();
        ASSERT_EQ(origin.size(), 2) << c.what;
        EXPECT_DOUBLE_EQ(origin[0].toDouble(), c.origin[0]) << c.what;
        EXPECT_DOUBLE_EQ(origin[1].toDouble(), c.origin[1]) << c.what;
        if (std::string(c.settings).find("grid=\"true\"") != std::string::npos) {
            const QVariantList lines = GridLines(*host);
            ASSERT_EQ(lines.size(), 4) << c.what;
            EXPECT_GE(std::max(lines[0].toInt(), lines[2].toInt()), 2) << c.what << ": grid lines are drawn";
            for (const int at : {0, 2})
                if (lines[at].toInt() >= 2)
                    EXPECT_GE(lines[at + 1].toDouble(), 10 - 1e-6) << c.what << (at ? ": side to side" : ": top to bottom");
        }
        const QByteArray back = QByteArray::fromBase64(QString::fromStdWString(host->GetCurrentDataEx()).toLatin1());
        EXPECT_TRUE(back.contains(QByteArray::fromStdString(system)) || c.readOnly) << c.what << ": the view is kept as written";

        ASSERT_TRUE(DrawnAnsweringAKey(*host, Base64(Zip({{"geogebra.xml", PointsXml(3)}})), c.what)) << c.what;
        ASSERT_TRUE(host->CallPageScript(L"applyInputBoxValue", {L"Z = (1, 1)"})) << c.what;
        EXPECT_EQ(PageState(*host).toMap().value(QStringLiteral("items")).toList().size(), 4) << c.what;
    }
}

// Up to their bounds, commands, attributes, marked letters and the characters of texts
// are drawn while the page answers a person, and past them the document is refused: a command's shape
// is drawn only with its element, so a document draws no more than its elements.
TEST(GeometryPage, CommandsAttributesAndMarksAreBounded)
{
    auto host = HostWithGeometryPage();
    ASSERT_TRUE(host);
    const auto readOnly = [](const std::string& xml) {
        return Base64(Zip({{"geogebra.xml", xml}, {"picture.png", "not a picture"}}));
    };
    const auto editable = [](const std::string& xml) { return Base64(Zip({{"geogebra.xml", xml}})); };
    // 4,998 characters (5,000 with the quotes of the text): 555 letters carrying 8 marks
    // each and three without.
    std::string marked = "xyz";
    for (int i = 0; i < 555; ++i)
        marked += MarkedLetter(8);
    const struct {
        const char* what;
        std::wstring text;
        bool refused;
        bool editable;
        bool onlyPoints = false;  // drawn read-only: the two points and nothing more
        const char* said = nullptr;  // in the note of a refused document: the bound it passed
    } cases[] = {
        {"1,000 lines between two points", readOnly(CommandsXml("Line", 1000)), false, false, true},
        {"1,001 lines between two points", readOnly(CommandsXml("Line", 1001)), true, false, false,
         "more than 1000 elements, more than this board draws"},
        {"a point whose tag holds 1,000 attributes", editable(PointsWithAttributesXml(1, 998)), false, true},
        {"a point whose tag holds 1,001 attributes", editable(PointsWithAttributesXml(1, 999)), true, false},
        {"a text whose letter carries 8 marks", editable(TextsXml(MarkedLetter(8), 1)), false, true},
        {"a text whose letter carries 9 marks", editable(TextsXml(MarkedLetter(9), 1)), true, false},
        {"20 texts of 4,998 letters carrying 8 marks or none", editable(TextsXml(marked, 20)), false, true},
        {"the same, read-only", readOnly(TextsXml(marked, 20)), false, false},
        {"20 texts of 4,999 letters", editable(TextsXml(std::string(4999, 'x'), 20)), true, false, false,
         "more than 100000 characters of texts, more than this board draws"},
    };
    // What the two points draw read-only: the lines without elements draw nothing more.
    SetAndDraw(*host, readOnly(ConstructionWith("")));
    const int points = PageState(*host).toMap().value(QStringLiteral("shapes")).toInt();
    ASSERT_GE(points, 2);
    for (const auto& c : cases) {
        ASSERT_TRUE(DrawnAnsweringAKey(*host, c.text, c.what)) << c.what << ": the page answers";
        const QVariantMap state = PageState(*host).toMap();
        EXPECT_EQ(state.value(QStringLiteral("refused")).toBool(), c.refused) << c.what;
        EXPECT_EQ(state.value(QStringLiteral("readOnly")).toBool(), !c.editable) << c.what;
        if (c.onlyPoints)
            EXPECT_EQ(state.value(QStringLiteral("shapes")).toInt(), points) << c.what;
        if (!c.editable)
            EXPECT_EQ(host->GetCurrentDataEx(), c.text) << c.what << ": kept as it came";
        const QString note = state.value(QStringLiteral("note")).toString();
        if (c.said)
            EXPECT_TRUE(note.contains(QLatin1String(c.said)) && !note.contains(QStringLiteral("damaged")))
                << c.what << ": " << qPrintable(note);
    }

    // A text typed into the page keeps the same bound, and the person is told.
    SetAndDraw(*host, Base64(Zip({{"geogebra.xml", PointsXml(2)}})));
    const auto typed = [](int marks) {
        return L"Text(\"" + QString::fromStdString(MarkedLetter(marks)).toStdWString() + L"\", (1, 1))";
    };
    ASSERT_TRUE(host->CallPageScript(L"applyInputBoxValue", {typed(9)}));
    QVariantMap state = PageState(*host).toMap();
    EXPECT_EQ(state.value(QStringLiteral("items")).toList().size(), 2);
    EXPECT_TRUE(state.value(QStringLiteral("note")).toString().contains(QStringLiteral("8 marks")))
        << qPrintable(state.value(QStringLiteral("note")).toString());
    ASSERT_TRUE(host->CallPageScript(L"applyInputBoxValue", {typed(8)}));
    EXPECT_EQ(PageState(*host).toMap().value(QStringLiteral("items")).toList().size(), 3);

    // So do runs of marks split by a soft hyphen, and the changes of script of all texts
    // together: a text that would change its script once more than they allow is not
    // taken, one that reaches the bound is.
    const auto typedText = [](const std::string& text) {
        return L"Text(\"" + QString::fromStdString(text).toStdWString() + L"\", (1, 1))";
    };
    const auto shown = [&] { return PageState(*host).toMap().value(QStringLiteral("items")).toList().size(); };
    ASSERT_TRUE(host->CallPageScript(L"applyInputBoxValue", {typedText(MarkedLetter(4) + "\xC2\xAD" + MarkedLetter(5).substr(1))}));
    EXPECT_EQ(shown(), 3);
    EXPECT_TRUE(PageState(*host).toMap().value(QStringLiteral("note")).toString().contains(QStringLiteral("8 marks")));
    const std::string thai = Utf8Of({'a', 0x0E49});
    ASSERT_TRUE(host->CallPageScript(L"applyInputBoxValue", {typedText(Repeat(thai, kThaiMarks + 1))}));
    EXPECT_EQ(shown(), 3);
    const QString note = PageState(*host).toMap().value(QStringLiteral("note")).toString();
    EXPECT_TRUE(note.contains(QStringLiteral("change their writing")) &&
                note.contains(QStringLiteral("more often than any worksheet of their size")))
        << qPrintable(note);
    ASSERT_TRUE(host->CallPageScript(L"applyInputBoxValue", {typedText(Repeat(thai, kThaiMarks) + "a")}));
    EXPECT_EQ(shown(), 4);
    EXPECT_TRUE(IsGgbDocumentText(host->GetCurrentDataEx())) << "the program keeps what the page gives";
}


// The texts of a construction's expressions in order, as written between their quotes
// (UTF-8), each paragraph or line separator a space, as the board draws them.
QStringList TextsOf(const std::string& xml)
{
    QStringList texts;
    const std::string open = "exp=\"&quot;";
    static const QRegularExpression separators(QStringLiteral("\r\n|[\r\n\u0085\u2028\u2029]"));
    for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        const std::size_t start = at + open.size();
        const std::size_t end = xml.find("&quot;\"", start);
        texts.push_back(QString::fromUtf8(xml.substr(start, end - start)).replace(separators, QStringLiteral(" ")));
    }
    return texts;
}

QString TextsAsDrawn(const std::string& xml)
{
    return TextsOf(xml).join(QString());
}

// The most characters an expression or a command input of the construction holds (each
// reference to one of XML's own entities one character).
qsizetype LongestExpression(const std::string& xml)
{
    static const QRegularExpression values(QStringLiteral(R"re(\bexp="([^"]*)"|<input\b([^>]*)>)re"));
    static const QRegularExpression inputValue(QStringLiteral(R"re(="([^"]*)")re"));
    static const QRegularExpression entity(QStringLiteral("&(?:quot|amp|lt|gt|apos);"));
    const auto length = [](QString value) { return value.replace(entity, QStringLiteral("&")).size(); };
    qsizetype longest = 0;
    for (const QRegularExpressionMatch& found : values.globalMatch(QString::fromStdString(xml))) {
        if (found.capturedStart(1) >= 0)
            longest = std::max(longest, length(found.captured(1)));
        else
            for (const QRegularExpressionMatch& value : inputValue.globalMatch(found.captured(2)))
                longest = std::max(longest, length(value.captured(1)));
    }
    return longest;
}

// Every text the page shows, in the order it drew them.
QString DrawnText(CGGBHtmlViewerDlg& host)
{
    return Evaluate(host, QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#board text'),"
                                         "  function (t) { return t.textContent; }).join('')"))
        .toString();
}

// Worksheets as classes write them (Korean with Latin point names, also at 42 problems,
// the first count an old bound refused; Chinese, Japanese, Hindi, Thai, Vietnamese,
// Russian, Arabic and Hebrew) at 50, 200 and 400 problems are added by the program and
// drawn whole by the page, editable and read-only, every problem as it stands in the
// page's fonts, right-to-left problems in their own direction; each takes a problem
// more, typed with the text tool, and the document the page gives back is one the
// program keeps and opens again as it was.
TEST(GeometryPage, WorksheetsOfEveryClassOpenWholeTakeTypingAndComeBack)
{
    auto host = HostWithGeometryPage();
    ASSERT_TRUE(host);
    QWidget* surface = host->Browser()->Widget()->focusProxy();
    ASSERT_NE(surface, nullptr);
    const auto state = [&] { return PageState(*host).toMap(); };
    struct Sheet {
        std::string what;
        std::string xml;
        int problems;
        int rightToLeft;
    };
    std::vector<Sheet> sheets;
    for (const int problems : {42, 50, 200, 400})
        sheets.push_back({"Korean", WorksheetXml(problems), problems, 0});
    for (const WorksheetLanguage& language : WorksheetLanguages())
        for (const int problems : {50, 200, 400}) {
            const std::string name = language.name;
            // Every Arabic problem begins with Arabic letters; of five Hebrew ones, one with
            // a Greek letter.
            const int rightToLeft = name == "Arabic" ? problems : name == "Hebrew" ? problems - problems / 5 : 0;
            sheets.push_back({name, WorksheetOf(problems, language.shapes), problems, rightToLeft});
        }
    for (const Sheet& sheet : sheets)
        for (const bool readOnly : {false, true}) {
            const int problems = sheet.problems;
            const std::string what = sheet.what + ", " + std::to_string(problems) + " problems" + (readOnly ? ", read-only" : "");
            std::vector<ZipEntry> entries{{"geogebra.xml", sheet.xml}};
            if (readOnly)
                entries.push_back({"picture.png", "not a picture"});
            const std::string bytes = Zip(entries);
            EXPECT_TRUE(GgbArchiveWithinLimits(QByteArray::fromStdString(bytes))) << what << ": the program adds it";
            ASSERT_TRUE(SetAndDraw(*host, Base64(bytes))) << what << ": the page draws it";
            const QVariantMap shown = state();
            EXPECT_FALSE(shown.value(QStringLiteral("refused")).toBool()) << what;
            EXPECT_EQ(shown.value(QStringLiteral("readOnly")).toBool(), readOnly) << what;
            EXPECT_TRUE(DrawnText(*host).contains(TextsAsDrawn(sheet.xml))) << what << ": every problem whole";
            // In the page's fonts, whose characters the rules weigh as drawn.
            EXPECT_EQ(Evaluate(*host, QStringLiteral("Array.prototype.every.call(document.querySelectorAll('#board text'),"
                                                     "  function (t) { return getComputedStyle(t).fontFamily.indexOf("
                                                     "    'NanumGothic, \\\"DejaVu Sans\\\"') === 0; })"))
                          .toBool(),
                      true)
                << what;
            EXPECT_EQ(Evaluate(*host, QStringLiteral("Array.prototype.filter.call(document.querySelectorAll('#board text'),"
                                                     "  function (t) { return getComputedStyle(t).direction === 'rtl'; })"
                                                     ".length"))
                          .toInt(),
                      sheet.rightToLeft)
                << what << ": the problems right to left";
            if (readOnly) {
                EXPECT_GE(shown.value(QStringLiteral("shapes")).toInt(), problems) << what;
                continue;
            }
            ASSERT_EQ(shown.value(QStringLiteral("items")).toList().size(), problems + 2) << what;
            if (problems == 200)
                continue;

            // The teacher types the next problem with the text tool.
            const QString typed = QString::fromUtf8("%1. \xEC\x82\xBC\xEA\xB0\x81\xED\x98\x95 ABC\xEC\x97\x90\xEC\x84\x9C "
                                                    "\xE2\x88\xA0" "A = 40\xC2\xB0, \xE2\x88\xA0" "B = \xCE\xB1\xEC\x9D\xBC "
                                                    "\xEB\x95\x8C \xCE\xB1\xEB\xA5\xBC \xEA\xB5\xAC\xED\x95\x98\xEC\x8B\x9C"
                                                    "\xEC\x98\xA4.")
                                      .arg(problems + 1);
            Evaluate(*host, QStringLiteral("document.querySelector('[data-tool=\"text\"]').click()"));
            QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(200, 500));
            ASSERT_TRUE(PumpUntil([&] { return Evaluate(*host, QStringLiteral("document.activeElement.id")).toString() ==
                                               QStringLiteral("textentry"); }, kPageWait)) << what;
            // Typed through the input method: each character committed as it is made.
            for (const QChar c : typed) {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QApplication::sendEvent(surface, &commit);
            }
            ASSERT_TRUE(PumpUntil([&] { return Evaluate(*host, QStringLiteral("document.getElementById('textentry').value"))
                                                   .toString() == typed; }, kPageWait)) << what << ": the entry shows what was typed";
            QTest::keyClick(surface, Qt::Key_Return);
            ASSERT_TRUE(PumpUntil([&] { return state().value(QStringLiteral("items")).toList().size() == problems + 3; },
                                  kPageWait))
                << what << ": " << qPrintable(state().value(QStringLiteral("note")).toString());
            EXPECT_EQ(state().value(QStringLiteral("note")).toString(), QString()) << what;
            EXPECT_EQ(state().value(QStringLiteral("items")).toList().back().toMap().value(QStringLiteral("text")).toString(),
                      typed) << what;
            Evaluate(*host, QStringLiteral("document.querySelector('[data-tool=\"move\"]').click()"));

            // Saved and opened again as it was.
            const QString items = Items(*host);
            const std::wstring saved = host->GetCurrentDataEx();
            EXPECT_TRUE(IsGgbDocumentText(saved)) << what << ": the program keeps what the page gives";
            ASSERT_TRUE(SetAndDraw(*host, saved)) << what;
            EXPECT_FALSE(ReadOnly(*host)) << what;
            EXPECT_EQ(Items(*host), items) << what << ": opened again as it was saved";
        }
}

// Whatever a document holds, the page answers a person while it draws it: it opens and
// draws the document in slices, and a key typed meanwhile is answered between them,
// before the drawing ends (the page reports each key it answered and whether it was still
// drawing). The documents that cost it long (CostlyDocuments: paragraphs of a letter
// carrying a Hebrew point, also behind a long comment or many attributes, 1,000 points,
// a worksheet of 400 problems, a tag of many values, runs of CRs, ...) are accepted by
// both checks and drawn whole; those past the rules (ScriptRunArchives, a reference
// padded with zeros to 4 MB, a declaration padded with blanks to 4 MB) are refused by
// both, with the words of the bound.
TEST(GeometryPage, APersonIsAnsweredWhileADocumentIsDrawnAndEveryTextIsDrawn)
{
    auto host = HostWithGeometryPage();
    ASSERT_TRUE(host);
    QWidget* surface = host->Browser()->Widget()->focusProxy();
    ASSERT_NE(surface, nullptr);
    const auto state = [&] { return PageState(*host).toMap(); };
    struct Case {
        std::string what;
        std::string bytes;
        bool refused;
        QString texts;
        qsizetype chars = 0;  // of the construction
        qsizetype longestText = 0;
        qsizetype longestExpression = 0;
        qsizetype nodes = 0;  // the "<" of its tags, comments, CDATA sections and instructions
    };
    std::vector<Case> cases;
    for (const CostlyDocument& costly : CostlyDocuments()) {
        std::vector<ZipEntry> entries{{"geogebra.xml", costly.xml}};
        if (costly.picture)
            entries.push_back({"picture.png", "not a picture"});
        qsizetype longest = 0;
        for (const QString& text : TextsOf(costly.xml))
            longest = std::max(longest, text.size());
        cases.push_back({costly.what, Zip(entries), false, TextsAsDrawn(costly.xml), QString::fromStdString(costly.xml).size(),
                         longest, LongestExpression(costly.xml), std::ranges::count(costly.xml, '<')});
    }
    for (HostileArchive& past : ScriptRunArchives())
        cases.push_back({past.what, std::move(past.bytes), true, {}});
    // A reference no longer than a character, padded with zeros to 4 MB: refused before
    // any reader is given it.
    std::string padded = PointsXml(2);
    padded.insert(padded.find("<construction"), "&#x" + std::string(4000000, '0') + "41;\n");
    cases.push_back({"a character reference padded with zeros to 4 MB", Zip({{"geogebra.xml", padded}}), true, {}});
    // An XML declaration padded to 4 MB with the blanks XML allows between its parts
    // (spaces, carriage returns, CR LF pairs), and an instruction of the target xml that
    // is no declaration, padded the same: refused before any reader is given one whole.
    const std::string points = PointsXml(2);
    const std::string body = points.substr(points.find('\n') + 1);
    const std::string spaces(4000000, ' ');
    std::string second = points;
    second.insert(second.find('\n') + 1, "<?xml version=\"1.0\"" + spaces + "?>\n");
    for (auto& [what, xml] : std::vector<std::pair<std::string, std::string>>{
             {"an XML declaration padded with 4,000,000 spaces before its end",
              "<?xml version=\"1.0\" encoding=\"utf-8\"" + spaces + "?>\n" + body},
             {"an XML declaration padded with 4,000,000 carriage returns between its version and encoding",
              "<?xml version=\"1.0\"" + std::string(4000000, '\r') + "encoding=\"utf-8\"?>\n" + body},
             {"an XML declaration padded with 2,000,000 CR LF pairs before its version",
              "<?xml" + Repeat("\r\n", 2000000) + "version=\"1.0\" encoding=\"utf-8\"?>\n" + body},
             {"a second XML declaration padded with 4,000,000 spaces", second},
             {"an instruction <?XML padded with 4,000,000 spaces", "<?XML version=\"1.0\"" + spaces + "?>\n" + body},
         })
        cases.push_back({what, Zip({{"geogebra.xml", xml}}), true, {}});
    const int pieceChars = Evaluate(*host, QStringLiteral("GgbDocument.pieceChars")).toInt();
    ASSERT_GT(pieceChars, 0);
    // The declaration is read whole with the first piece.
    ASSERT_LT(ggbrules::kDeclarationChars, pieceChars);
    // What a reader may be given with a piece: the namespace declarations of the elements
    // it is in (within the rules' bound) and a few names of wrapping.
    const int carriedChars = Evaluate(*host, QStringLiteral("GgbDocument.carriedChars")).toInt();
    ASSERT_GE(carriedChars, ggbrules::kNamespaceChars);
    ASSERT_LT(carriedChars, pieceChars / 4);
    const int expressionStep = Evaluate(*host, QStringLiteral("GgbDocument.expressionStepChars")).toInt();
    ASSERT_GT(expressionStep, 0);
    int round = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(GgbArchiveWithinLimits(QByteArray::fromStdString(c.bytes)), !c.refused) << c.what;
        // An editable document to type into, then the costly one given as the key comes.
        ASSERT_TRUE(SetAndDraw(*host, Base64(Zip({{"geogebra.xml", PointsXml(2)}}))));
        Evaluate(*host, QStringLiteral("var box = document.getElementById('inputbox'); box.value = ''; box.focus(); 1"));
        const QString key = QString(QChar(u'a' + round++ % 26));
        ASSERT_TRUE(host->SetGGBPageValue(Base64(c.bytes))) << c.what;
        QTest::keyClicks(surface, key);
        QVariantMap answered;
        ASSERT_TRUE(PumpUntil([&] {
            const QVariantList keys = state().value(QStringLiteral("keys")).toList();
            answered = keys.isEmpty() ? QVariantMap() : keys.back().toMap();
            return answered.value(QStringLiteral("key")).toString() == key;
        }, kPageWait)) << c.what << ": the key is answered";
        ASSERT_TRUE(WaitDrawn(*host)) << c.what << ": drawn";
        const QVariantMap shown = state();
        // A construction longer than a piece was parsed in pieces, no reader given more
        // than a piece and what it must carry (counted whole, copies of the elements it is
        // in and their declarations among it): no step of the parse (a comment of MiB,
        // tags of many attributes or of many long values, a long declaration read with
        // every piece) held the page for the whole text.
        EXPECT_LE(shown.value(QStringLiteral("largestPiece")).toInt(), pieceChars + carriedChars) << c.what;
        // A root declaring namespaces carries them into every piece of what it holds
        // (runs of short comments each filling a piece), and the count says so.
        if (c.what.find("declaring namespaces") != std::string::npos)
            EXPECT_GT(shown.value(QStringLiteral("largestPiece")).toInt(), pieceChars) << c.what;
        if (c.chars > pieceChars)
            EXPECT_GT(shown.value(QStringLiteral("parsePieces")).toInt(), 1) << c.what;
        // Each expression and command input was checked a step's characters a unit (whether
        // it is data, what its runs cost), never whole in one: a value of thousands of
        // characters, or a tag of many such inputs, held no unit of the check long.
        if (c.longestExpression > 2 * expressionStep)
            EXPECT_GE(shown.value(QStringLiteral("expressionStepChars")).toInt(), expressionStep) << c.what;
        EXPECT_LE(shown.value(QStringLiteral("expressionStepChars")).toInt(), expressionStep) << c.what;
        // The count of tags before the parse read about a thousand nodes and attributes a
        // unit, whatever the nodes are: 150,000 short comments took as many units as as
        // many tags.
        EXPECT_GE(shown.value(QStringLiteral("tagSteps")).toInt(), c.nodes / 2048) << c.what;
        // The key went where the person typed it: the input field takes typing while the
        // page draws a document it can edit (one found read-only closes the field).
        if (!shown.value(QStringLiteral("readOnly")).toBool())
            EXPECT_EQ(Evaluate(*host, QStringLiteral("document.getElementById('inputbox').value")).toString(), key)
                << c.what << ": the key typed while the page drew is lost";
        EXPECT_EQ(shown.value(QStringLiteral("refused")).toBool(), c.refused) << c.what;
        if (c.refused) {
            const QString note = shown.value(QStringLiteral("note")).toString();
            const QString what = QString::fromStdString(c.what);
            EXPECT_TRUE(note.contains(what.contains(QStringLiteral("accents"))
                                          ? QStringLiteral("a letter carrying more than 8 marks, more than this board draws")
                                      : what.contains(QStringLiteral("reference")) || what.contains(QStringLiteral("XML"))
                                          ? QStringLiteral("damaged, too large or not a geometry document")
                                          : QStringLiteral("change their writing (script, direction or line) more often "
                                                           "than any worksheet of their size")))
                << c.what << ": " << qPrintable(note);
            continue;
        }
        // Answered between two slices of the drawing, the drawing going on after it: where
        // the drawing took a second and more by the page's own clock, a key sent as it began
        // cannot have waited for its end (a quicker drawing may end before the key comes).
        if (shown.value(QStringLiteral("drawnIn")).toDouble() >= 1000) {
            EXPECT_TRUE(answered.value(QStringLiteral("drawing")).toBool())
                << c.what << ": the key was answered after the drawing, in "
                << shown.value(QStringLiteral("slices")).toInt() << " slices";
            EXPECT_LT(answered.value(QStringLiteral("slices")).toInt(), shown.value(QStringLiteral("slices")).toInt())
                << c.what;
        }
        // A text of thousands of characters was read and laid out a line a unit of drawing
        // (twice a line's characters where it breaks only at marks, and the one character
        // after it), never whole in one unit, so a slice ended at its time whatever one
        // text held.
        const int lineChars = shown.value(QStringLiteral("lineChars")).toInt();
        ASSERT_GT(lineChars, 0);
        if (c.longestText > 2 * lineChars)
            EXPECT_GE(shown.value(QStringLiteral("textStepChars")).toInt(), lineChars) << c.what;
        EXPECT_LE(shown.value(QStringLiteral("textStepChars")).toInt(), 2 * lineChars + 1) << c.what;
        // Every text whole, and every point.
        EXPECT_TRUE(DrawnText(*host).contains(c.texts)) << c.what << ": every text whole";
        EXPECT_GE(shown.value(QStringLiteral("shapes")).toInt(), c.what.find("1,000 points") == 0 ? 1000 : 2) << c.what;
    }
}

// Every message of the page is read whole: the hint of the input box's forms and the
// longest refusals wrap within the page at the sizes a board window takes, none cut.
TEST(GeometryPage, EveryMessageIsShownWhole)
{
    const QString thai = QString::fromStdString(Repeat(Utf8Of({'a', 0x0E49}), kThaiMarks + 1));
    const struct {
        const char* what;
        QString command;
        QString words;
    } messages[] = {
        {"the forms of the input box", QStringLiteral("Nothing(1)"), QStringLiteral("or Text(\"...\", (x, y)).")},
        {"a text of too many marks", QStringLiteral("Text(\"%1\", (1, 1))").arg(QString::fromStdString(MarkedLetter(9))),
         QStringLiteral("more than 8 marks, more than this board draws.")},
        {"a text changing its writing too often", QStringLiteral("Text(\"%1\", (1, 1))").arg(thai),
         QStringLiteral("more often than any worksheet of their size, more than this board draws.")},
    };
    for (const QSize size : {QSize(800, 600), QSize(1024, 700)}) {
        auto host = HostWithGeometryPage(size);
        ASSERT_TRUE(host);
        // With no message the message line takes no room: the input field reaches the
        // share button, but for the band's gaps.
        const QVariantMap field = Evaluate(*host, QStringLiteral(
            "(function () { var box = document.getElementById('inputbox').getBoundingClientRect();"
            "  var share = document.getElementById('UpdatedUIView').getBoundingClientRect();"
            "  return { note: document.getElementById('note').textContent, room: share.left - box.right }; })()"))
                                      .toMap();
        EXPECT_EQ(field.value(QStringLiteral("note")).toString(), QString()) << size.width();
        EXPECT_LE(field.value(QStringLiteral("room")).toDouble(), 2 * 6 + 1)
            << size.width() << " pixels: the empty message line narrows the input field";
        for (const auto& m : messages) {
            const std::string what = std::string(m.what) + " at " + std::to_string(size.width()) + " pixels";
            ASSERT_TRUE(host->CallPageScript(L"applyInputBoxValue", {m.command.toStdWString()})) << what;
            const QVariantMap note =
                Evaluate(*host, QStringLiteral("(function () { var n = document.getElementById('note');"
                                               "  var r = n.getBoundingClientRect();"
                                               "  return { text: n.textContent, clipped: n.scrollWidth > n.clientWidth ||"
                                               "           n.scrollHeight > n.clientHeight, inside: r.left >= 0 && r.top >= 0 &&"
                                               "           r.right <= innerWidth && r.bottom <= innerHeight }; })()"))
                    .toMap();
            EXPECT_TRUE(note.value(QStringLiteral("text")).toString().endsWith(m.words))
                << what << ": " << qPrintable(note.value(QStringLiteral("text")).toString());
            EXPECT_FALSE(note.value(QStringLiteral("clipped")).toBool()) << what;
            EXPECT_TRUE(note.value(QStringLiteral("inside")).toBool()) << what;
        }
    }
}
