// Users, documents and their content files in a private local data folder; base64, the
// BMP writer, the page address and the page scripts' texts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "planiform/BmpFile.h"
#include "planiform/BoardDocs.h"
#include "planiform/GGBPageAddress.h"
#include "planiform/GGBPageScripts.h"
#include "planiform/UserMngr.h"
#include "planiform/tests/GgbArchives.h"
#include "platform/TextCodec.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

std::string Utf16Le(const std::string& ascii)
{
    std::string bytes;
    for (const char c : ascii) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

// ASCII text as UTF-16BE or UTF-32LE.
std::string WideBytes(const std::string& ascii, int width, bool bigEndian)
{
    std::string bytes;
    for (const char c : ascii) {
        std::string unit(static_cast<std::size_t>(width), '\0');
        unit[bigEndian ? unit.size() - 1 : 0] = c;
        bytes += unit;
    }
    return bytes;
}

// Small honest documents, as a .ggb file holds them and as their base64 text.
const std::string& DocumentA()
{
    static const std::string a = pagetest::Zip({{"geogebra.xml", pagetest::PointsXml(1)}});
    return a;
}

const std::string& DocumentB()
{
    static const std::string b = pagetest::Zip({{"geogebra.xml", pagetest::PointsXml(2)}});
    return b;
}

std::string Base64Of(const std::string& bytes) { return platform::ToUtf8(pagetest::Base64(bytes)); }

std::set<std::string> FilesIn(const fs::path& folder)
{
    std::set<std::string> names;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
    return names;
}

class BoardDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VARSK_LOCAL_APPDATA", (local / "data").c_str(), 1);
        boardFiles = local / "data" / "VarskGGBBoard" / "BoardFiles";
        fs::create_directories(local / "in");
        TestFolder::Write(local / "in" / "a.ggb", DocumentA());
    }
    void TearDown() override
    {
        SetGgbCheckObserver({});
        SetBoardDocDownloader({});
        unsetenv("VARSK_LOCAL_APPDATA");
    }

    std::wstring In(const std::string& name) const { return platform::FromUtf8((local / "in" / name).string()); }

    TestFolder local;
    fs::path boardFiles;
    GGBDocList docs;
};

// The central directory of an archive whose entries declare (packed, size): all the
// limits look at.
std::string Directory(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries)
{
    const auto put16 = [](std::string& out, unsigned v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    const auto put32 = [&](std::string& out, std::uint32_t v) {
        put16(out, v & 0xFFFF);
        put16(out, v >> 16);
    };
    std::string central;
    for (const auto& [packed, size] : entries) {
        put32(central, 0x02014b50);
        central += std::string(12, '\0');
        put32(central, 0);  // CRC
        put32(central, packed);
        put32(central, size);
        put16(central, 1);  // name length
        central += std::string(16, '\0');
        central += "x";
    }
    std::string end;
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    put16(end, static_cast<unsigned>(entries.size()));
    put16(end, static_cast<unsigned>(entries.size()));
    put32(end, static_cast<std::uint32_t>(central.size()));
    put32(end, 0);
    put16(end, 0);
    return central + end;
}

}  // namespace

TEST(EncodeBase64, GivesStandardBase64WithPadding)
{
    const struct {
        std::string bytes;
        std::wstring base64;
    } cases[] = {
        {"", L""},
        {"f", L"Zg=="},
        {"fo", L"Zm8="},
        {"foo", L"Zm9v"},
        {"foob", L"Zm9vYg=="},
        {std::string("\xFB\xFF\x00", 3), L"+/8A"},
    };
    for (const auto& c : cases) {
        std::wstring out = L"left over";
        EncodeBase64(reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size(), out);
        EXPECT_EQ(out, c.base64) << c.bytes;
    }
}

TEST_F(BoardDocuments, AddingAFileWritesItsContentFileAndTheInitialCopy)
{
    std::wstring title = L"old";
    ASSERT_TRUE(AddBoardDocFromFile(title, docs, L"b1", In("a.ggb")));
    EXPECT_EQ(title, L"a.ggb");
    EXPECT_EQ(GetBoardFilesFolder(), platform::FromUtf8(boardFiles.string()));

    // The base64 text as UTF-16LE: no byte-order mark, no terminator.
    const std::string expected = Utf16Le(Base64Of(DocumentA()));
    EXPECT_EQ(TestFolder::Read(boardFiles / "b1_a.ggb_ggb.dat"), expected);
    EXPECT_EQ(TestFolder::Read(boardFiles / "org_b1_a.ggb_ggb.dat"), expected);
    EXPECT_EQ(FilesIn(boardFiles), (std::set<std::string>{"b1_a.ggb_ggb.dat", "org_b1_a.ggb_ggb.dat"}));

    ASSERT_EQ(docs.size(), 1U);
    const stGGB_DOC& doc = docs.front();
    EXPECT_EQ(doc.GetTitle(), L"a.ggb");
    EXPECT_EQ(doc.contentFilePath, platform::FromUtf8((boardFiles / "b1_a.ggb_ggb.dat").string()));
    EXPECT_EQ(doc.sourcePath, doc.contentFilePath);
    EXPECT_EQ(doc.initialCopyPath, platform::FromUtf8((boardFiles / "org_b1_a.ggb_ggb.dat").string()));
    EXPECT_EQ(doc.selected, 0);

    std::wstring text;
    ASSERT_TRUE(ReadBoardDocContent(docs.front(), text));
    EXPECT_EQ(text, pagetest::Base64(DocumentA()));
}

TEST_F(BoardDocuments, RefusedFilesWriteNothing)
{
    std::wstring title;
    ASSERT_TRUE(AddBoardDocFromFile(title, docs, L"b1", In("a.ggb")));
    const std::set<std::string> before = FilesIn(boardFiles);

    fs::create_directories(local / "in" / "other");
    TestFolder::Write(local / "in" / "other" / "A.GGB", DocumentB());
    TestFolder::Write(local / "in" / "empty.ggb", "");
    TestFolder::Write(local / "in" / "c.ggb", DocumentB());
    const struct {
        const char* what;
        std::wstring boardId;
        std::wstring path;
    } refused[] = {
        {"a title the list has, in another letter case", L"b1", In("other/A.GGB")},
        {"an empty file", L"b1", In("empty.ggb")},
        {"a missing file", L"b1", In("missing.ggb")},
        {"a board id that leads out of the folder", L"../b1", In("c.ggb")},
        {"a board id with a separator", L"x/y", In("c.ggb")},
    };
    for (const auto& r : refused) {
        title = L"old";
        EXPECT_FALSE(AddBoardDocFromFile(title, docs, r.boardId, r.path)) << r.what;
        EXPECT_EQ(title, L"") << r.what;
    }
    EXPECT_EQ(docs.size(), 1U);
    EXPECT_EQ(FilesIn(boardFiles), before);
    EXPECT_EQ(FilesIn(local / "data" / "VarskGGBBoard"), std::set<std::string>{"BoardFiles"});
}

TEST_F(BoardDocuments, WritingReplacesTheContentAndSelectingMarksOneTitle)
{
    std::wstring title;
    ASSERT_TRUE(AddBoardDocFromFile(title, docs, L"b1", In("a.ggb")));
    TestFolder::Write(local / "in" / "b.ggb", DocumentB());
    ASSERT_TRUE(AddBoardDocFromFile(title, docs, L"b1", In("b.ggb")));

    ASSERT_TRUE(WriteBoardDocContent(docs[0], L"Zm9v"));
    EXPECT_EQ(TestFolder::Read(boardFiles / "b1_a.ggb_ggb.dat"), Utf16Le("Zm9v"));
    EXPECT_EQ(TestFolder::Read(boardFiles / "org_b1_a.ggb_ggb.dat"), Utf16Le(Base64Of(DocumentA())));

    // A zero character ends the text.
    TestFolder::Write(boardFiles / "b1_b.ggb_ggb.dat",
                      Utf16Le(Base64Of(DocumentA())) + std::string(2, '\0') + Utf16Le("cd"));
    std::wstring text;
    ASSERT_TRUE(ReadBoardDocContent(docs[1], text));
    EXPECT_EQ(text, pagetest::Base64(DocumentA()));
    // Text that is no document (here "Zm9v", three bytes) is not read.
    EXPECT_FALSE(ReadBoardDocContent(docs[0], text));

    EXPECT_EQ(SelectBoardDoc(docs, L"B.GGB"), &docs[1]);
    EXPECT_EQ(docs[0].selected, 0);
    EXPECT_EQ(docs[1].selected, 1);
    EXPECT_EQ(FindBoardDoc(L"A.ggb", docs), &docs[0]);
    EXPECT_EQ(FindBoardDoc(L"c.ggb", docs), nullptr);
    EXPECT_EQ(SelectBoardDoc(docs, L"c.ggb"), nullptr);
    EXPECT_EQ(docs[1].selected, 0);
}

TEST_F(BoardDocuments, AMissingContentFileIsFetchedThroughTheDownloader)
{
    std::wstring title;
    ASSERT_TRUE(AddBoardDocFromFile(title, docs, L"b1", In("a.ggb")));
    stGGB_DOC& doc = docs.front();
    doc.sourcePath = L"/server/folder/shared_ggb.dat";
    fs::remove(boardFiles / "b1_a.ggb_ggb.dat");

    std::wstring text;
    EXPECT_FALSE(ReadBoardDocContent(doc, text)) << "no downloader set up";

    std::vector<std::pair<std::wstring, std::wstring>> calls;
    bool succeed = false;
    SetBoardDocDownloader([&](const std::wstring& source, const std::wstring& folder) {
        calls.emplace_back(source, folder);
        if (!succeed)
            return FALSE;
        TestFolder::Write(fs::path(platform::ToUtf8(folder)) / "shared_ggb.dat", Utf16Le(Base64Of(DocumentB())));
        return TRUE;
    });
    EXPECT_FALSE(ReadBoardDocContent(doc, text)) << "the fetch failed";
    succeed = true;
    ASSERT_TRUE(ReadBoardDocContent(doc, text));
    EXPECT_EQ(text, pagetest::Base64(DocumentB()));
    const std::wstring folder = platform::FromUtf8(boardFiles.string());
    EXPECT_EQ(calls, (std::vector<std::pair<std::wstring, std::wstring>>{
                         {L"/server/folder/shared_ggb.dat", folder}, {L"/server/folder/shared_ggb.dat", folder}}));
    EXPECT_EQ(doc.contentFilePath, folder + L"/shared_ggb.dat");

    // The file is there now: no further fetch.
    ASSERT_TRUE(ReadBoardDocContent(doc, text));
    EXPECT_EQ(calls.size(), 2U);

    // A source whose name cannot be a file name is not fetched.
    doc.sourcePath = L"/server/..";
    fs::remove(boardFiles / "shared_ggb.dat");
    doc.contentFilePath = folder + L"/gone.dat";
    EXPECT_FALSE(ReadBoardDocContent(doc, text));
    EXPECT_EQ(calls.size(), 2U);
}

TEST(CUserMngr, IdsCompareInAnyCaseAndRecordsStayPut)
{
    CUserMngr users;
    EXPECT_EQ(users.AddUser(L"kim", L"kim", L"Kim Minji"), 1);
    EXPECT_EQ(users.AddUser(L"LEE", L"LEE", nullptr), 1);
    EXPECT_EQ(users.AddUser(L"Kim", L"other", L"again"), 0);
    EXPECT_EQ(users.GetCount(), 2);
    stGGB_USER* kim = users.GetAt(0);
    ASSERT_NE(kim, nullptr);
    EXPECT_EQ(kim->displayName, L"Kim Minji");
    EXPECT_EQ(users.GetAt(1)->displayName, L"LEE") << "the id when no name is given";
    EXPECT_EQ(users.GetAt(2), nullptr);

    // Ids and names are kept whole.
    const std::wstring longId(120, L'x');
    EXPECT_EQ(users.AddUser(longId, longId, nullptr), 1);
    EXPECT_EQ(users.FindUserBoard(longId, longId)->userId, longId);
    for (int i = 0; i < 50; ++i)
        users.AddUser(L"u" + std::to_wstring(i), L"u" + std::to_wstring(i), nullptr);
    EXPECT_EQ(users.GetAt(0), kim) << "adding users moves no record";

    EXPECT_EQ(users.GetActiveUser(), nullptr);
    EXPECT_TRUE(users.SetActiveUser(L"lee"));
    EXPECT_EQ(users.GetActiveUser(), users.GetAt(1));
    EXPECT_FALSE(users.SetActiveUser(L"nobody"));
    EXPECT_EQ(users.GetActiveUser(), nullptr) << "no record stays active";

    EXPECT_EQ(users.FindUserBoard(L"KIM", L"KIM"), kim);
    EXPECT_EQ(users.FindUserBoard(L"kim", L"other"), nullptr);
    EXPECT_TRUE(users.FindUser(L"Lee"));
    users.RemoveAtUser(L"KIM");
    EXPECT_FALSE(users.FindUser(L"kim"));
    EXPECT_EQ(users.GetAt(0)->userId, L"LEE");
    users.RemoveAtUser(L"nobody");
    EXPECT_EQ(users.GetCount(), 52);
    EXPECT_FALSE(users.IsBusy());
    users.RemoveAllUsers();
    EXPECT_EQ(users.GetCount(), 0);
}

TEST(GGBPageAddress, TheProgramFoldersPageUntilAWebHostIsSet)
{
    const QUrl local(QString::fromStdWString(GetGGBPageAddress(L"")));
    EXPECT_TRUE(local.isLocalFile());
    EXPECT_EQ(local.toLocalFile().toStdWString(), GetGGBPageFile());
    EXPECT_TRUE(local.toLocalFile().endsWith(QStringLiteral("/lumoraplus5/geogebra5.html")));
    EXPECT_EQ(GetGGBPageAddress(L"edu.example.org"), L"http://edu.example.org:/lumoraplus5/geogebra5.html");
    const QUrl web = QUrl::fromUserInput(QString::fromStdWString(GetGGBPageAddress(L"edu.example.org")));
    EXPECT_TRUE(web.isValid());
    EXPECT_EQ(web.host(), QStringLiteral("edu.example.org"));
    EXPECT_EQ(web.port(), -1) << "the scheme's port";
    EXPECT_EQ(web.path(), QStringLiteral("/lumoraplus5/geogebra5.html"));
}

TEST(BmpFile, RowsArePaddedToFourBytesAndRunBottomUp)
{
    QImage picture(101, 2, QImage::Format_RGB32);
    picture.fill(QColor(10, 20, 30));
    picture.setPixelColor(0, 0, QColor(200, 100, 50));  // top-left
    const QByteArray bmp = bmpfile::Encode(picture);
    ASSERT_EQ(bmpfile::RowSize(101), 304);
    ASSERT_EQ(bmp.size(), 54 + 304 * 2);
    const auto u32 = [&](int at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bmp[at]) | static_cast<unsigned char>(bmp[at + 1]) << 8 |
                                     static_cast<unsigned char>(bmp[at + 2]) << 16 |
                                     static_cast<unsigned char>(bmp[at + 3]) << 24);
    };
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(u32(2), 54U + 304 * 2);
    EXPECT_EQ(u32(6), 0U);
    EXPECT_EQ(u32(10), 54U);
    EXPECT_EQ(u32(14), 40U);
    EXPECT_EQ(u32(18), 101U);
    EXPECT_EQ(u32(22), 2U);
    EXPECT_EQ(u32(26), 1U | 24U << 16) << "one plane, 24 bits";
    for (int at = 30; at < 54; at += 4)
        EXPECT_EQ(u32(at), 0U) << at;
    // The top-left pixel opens the second (last) row, as blue, green, red.
    EXPECT_EQ(bmp.mid(54 + 304, 3), QByteArray("\x32\x64\xC8"));
    EXPECT_EQ(bmp.mid(54, 3), QByteArray("\x1E\x14\x0A"));
    EXPECT_EQ(bmp.mid(54 + 303, 1), QByteArray(1, '\0')) << "padding";

    const QImage back = QImage::fromData(bmp, "BMP");
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.pixelColor(0, 0), QColor(200, 100, 50));
    EXPECT_EQ(back.pixelColor(100, 1), QColor(10, 20, 30));
}

TEST(GGBPageScripts, TextsGoInAsStringLiterals)
{
    EXPECT_EQ(ggbpage::Literal(QStringLiteral("a\"b\\c\n</script>")), QStringLiteral("\"a\\\"b\\\\c\\n</script>\""));
    const QString call = ggbpage::CallScript(L"set\"Value", {L"x\"); evil(); (\"", L"two"});
    EXPECT_TRUE(call.endsWith(QStringLiteral("})(\"set\\\"Value\", [\"x\\\"); evil(); (\\\"\",\"two\"])"))) << qPrintable(call);
}

// A .ggb that would unpack past the limits, that is built to keep a reader busy, or a
// file past the size limit, is refused before anything is written or handed to the page;
// so is anything the page refuses to show: bytes that are no archive, a construction
// that is not UTF-8 (also one with a byte-order mark of UTF-16 or UTF-32 that declares
// entities), that declares entities, that is no GeoGebra document, that holds more
// elements than the page draws, or whose expressions or command inputs are not data.
// Honest archives, also of as many elements as the page draws, pass.
TEST_F(BoardDocuments, ArchivesPastTheLimitsAreRefused)
{
    const std::uint32_t mib = 1024 * 1024;
    struct Case {
        std::string what;
        std::string bytes;
        bool accepted;
    };
    const auto document = [](const std::string& xml) { return pagetest::Zip({{"geogebra.xml", xml}}); };
    const std::string entities = pagetest::NestedEntitiesXml();
    std::vector<Case> cases = {
        {"an honest archive", pagetest::Zip({{"geogebra.xml", pagetest::PointsXml(40)},
                                             {"geogebra_thumbnail.png", std::string(100, 'p'), -1}}), true},
        {"a construction behind a few empty deflate blocks", [] {
             const std::string xml = pagetest::PointsXml(3);
             return pagetest::Zip({{"geogebra.xml", xml, 9, {}, pagetest::EmptyDeflateBlocks(64, pagetest::RawDeflate(xml, 9))}});
         }(), true},
        {"1,000 elements", document(pagetest::PointsXml(1000)), true},
        {"996 points and a polygon", document(pagetest::PointsAndPolygonXml(996)), true},
        {"expressions of numbers, names, arithmetic and equations, and a text",
         document(pagetest::ConstructionWith("<expression label=\"k\" exp=\"3\"/>\n<expression label=\"m\" exp=\"2*k + 1.5\"/>\n"
                                             "<expression label=\"f\" exp=\"f(x) = x\xC2\xB2 + 1\"/>\n"
                                             "<expression label=\"\xEA\xB0\x81\" exp=\"\xEA\xB0\x81 = 30\xC2\xB0\"/>\n"
                                             "<expression label=\"t\" exp=\"&quot;say \\&quot;hi\\&quot;&quot;\"/>\n"
                                             "<command name=\"Circle\"><input a0=\"P_0\" a1=\"k/2\"/><output a0=\"c\"/></command>\n")),
         true},
        // A namespace an input declares is read among its values, which are data ("~" is
        // none); on a command it is only a namespace, a plain URI.
        {"an input declaring a namespace that is no data",
         document(pagetest::ConstructionWith("<command name=\"Circle\"><input a0=\"P_0\" a1=\"P_1\" xmlns:x=\"urn:~x\"/>"
                                             "<output a0=\"c\"/></command>\n")),
         false},
        {"a command declaring the same namespace",
         document(pagetest::ConstructionWith("<command name=\"Circle\" xmlns:x=\"urn:~x\"><input a0=\"P_0\" a1=\"P_1\"/>"
                                             "<output a0=\"c\"/></command>\n")),
         true},
        {"a construction that does not unpack to its CRC", [] {
             std::string zip = pagetest::Zip({{"geogebra.xml", pagetest::PointsXml(3), -1}});
             zip[60] = 'X';
             return zip;
         }(), false},
        {"no archive at all", "just some bytes", false},
        {"entities as raw XML, no archive", entities, false},
        {"entities in UTF-16LE with a byte-order mark", document("\xFF\xFE" + Utf16Le(entities)), false},
        {"entities in UTF-16BE with a byte-order mark", document("\xFE\xFF" + WideBytes(entities, 2, true)), false},
        {"entities in UTF-32LE with a byte-order mark",
         document(std::string("\xFF\xFE\0\0", 4) + WideBytes(entities, 4, false)), false},
        {"a construction in Latin-1", document(pagetest::ConstructionWith("<!-- caf\xE9 -->\n")), false},
        {"no construction", pagetest::Zip({{"geogebra_thumbnail.png", std::string(100, 'p'), -1}}), false},
        {"no GeoGebra document", document("<html><body>hello</body></html>"), false},
        {"a construction that is not well-formed", document("<geogebra><construction></geogebra>"), false},
        {"1,001 elements", document(pagetest::PointsXml(1001)), false},
        {"1,000 commands without elements", document(pagetest::CommandsXml("Segment", 1000)), true},
        {"1,001 commands without elements", document(pagetest::CommandsXml("Segment", 1001)), false},
        {"a point whose tag holds 1,000 attributes", document(pagetest::PointsWithAttributesXml(1, 998)), true},
        {"a point whose tag holds 1,001 attributes", document(pagetest::PointsWithAttributesXml(1, 999)), false},
        {"980 points with 90 attributes more each", document(pagetest::PointsWithAttributesXml(980, 90)), true},
        {"1,000 points with 90 attributes more each", document(pagetest::PointsWithAttributesXml(1000, 90)), false},
        {"a text whose letter carries 8 marks", document(pagetest::TextsXml(pagetest::MarkedLetter(8), 1)), true},
        {"a text whose letter carries 9 marks", document(pagetest::TextsXml(pagetest::MarkedLetter(9), 1)), false},
        {"a text whose letter carries 8 accents written as references",
         document(pagetest::TextsXml(pagetest::MarkedLetter(4, "&#x301;&#769;"), 1)), true},
        {"a text whose letter carries 9 accents written as references",
         document(pagetest::TextsXml(pagetest::MarkedLetter(4, "&#x301;&#769;") + "&#x00301;", 1)), false},
        {"a text whose letter carries 9 marks of Unicode 15",
         document(pagetest::TextsXml(pagetest::MarkedLetter(9, pagetest::Utf8Of(0x1E4EC)), 1)), false},
        {"a construction beginning with a byte-order mark", document("\xEF\xBB\xBF" + pagetest::PointsXml(2)), true},
        {"a construction beginning with two byte-order marks",
         document("\xEF\xBB\xBF\xEF\xBB\xBF" + pagetest::PointsXml(2)), false},
        {"a text whose letter carries 4 accents, a soft hyphen and 4 accents",
         document(pagetest::TextsXml(pagetest::MarkedLetter(4) + "\xC2\xAD" + pagetest::MarkedLetter(4).substr(1), 1)), true},
        {"a text whose letter carries 4 accents, a soft hyphen and 5 accents",
         document(pagetest::TextsXml(pagetest::MarkedLetter(4) + "\xC2\xAD" + pagetest::MarkedLetter(5).substr(1), 1)), false},
        {"a text whose letter carries 4 accents, a word joiner written as a reference and 5 accents",
         document(pagetest::TextsXml(pagetest::MarkedLetter(4) + "&#x2060;" + pagetest::MarkedLetter(5).substr(1), 1)), false},
        // Latin letters carrying a Thai tone mark: a run of a script no installed font draws
        // and one of Latin each but the first.
        {"a text whose runs cost as much as the rules allow",
         document(pagetest::TextsXml(pagetest::Repeat(pagetest::Utf8Of({'a', 0x0E49}), pagetest::kThaiMarks) + "a", 1)), true},
        {"a text whose runs cost one such pair more",
         document(pagetest::TextsXml(pagetest::Repeat(pagetest::Utf8Of({'a', 0x0E49}), pagetest::kThaiMarks + 1), 1)), false},
        // A worksheet in Hangul with Latin point names: runs of scripts the fonts draw.
        {"a worksheet of 400 problems", document(pagetest::WorksheetXml(400)), true},
        // Hebrew letters each followed by NEL: a paragraph each, ordered right to left.
        {"a text of Hebrew letters each followed by NEL, as many as the rules allow",
         document(pagetest::TextsXml(pagetest::Repeat(pagetest::Utf8Of({0x05D0, 0x85}), pagetest::kRightToLeftParagraphs), 1)), true},
        {"a text of Hebrew letters each followed by NEL, one more",
         document(pagetest::TextsXml(pagetest::Repeat(pagetest::Utf8Of({0x05D0, 0x85}), pagetest::kRightToLeftParagraphs + 1), 1)),
         false},
        {"a construction ending in a cut character", document(pagetest::PointsXml(2) + "\xE2\x82"), false},
        {"a construction declaring an unknown encoding",
         document("<?xml version=\"1.0\" encoding=\"bogus-9\"?>\n" + pagetest::PointsXml(2).substr(pagetest::PointsXml(2).find('\n') + 1)),
         false},
        {"U+FEFF right after the declaration", [] {
             std::string xml = pagetest::PointsXml(2);
             return pagetest::Zip({{"geogebra.xml", xml.insert(xml.find('\n'), "\xEF\xBB\xBF")}});
         }(), false},
        {"an element name of 300 characters",
         document(pagetest::ConstructionWith("<e" + std::string(299, 'x') + "/>\n")), false},
        {"20 texts of 5,000 characters with their quotes", document(pagetest::TextsXml(std::string(4998, 'x'), 20)), true},
        {"20 texts of 5,001 characters with their quotes", document(pagetest::TextsXml(std::string(4999, 'x'), 20)), false},
        {"an entry of more than 4 MiB", Directory({{4 * mib, 4 * mib + 1}}), false},
        {"entries of more than 8 MiB together", Directory({{3 * mib, 3 * mib}, {3 * mib, 3 * mib}, {3 * mib, 3 * mib}}), false},
        {"an entry packed past what deflate can do", Directory({{64, 64 * 1101}}), false},
        {"too many entries", Directory(std::vector<std::pair<std::uint32_t, std::uint32_t>>(257, {1, 1})), false},
        {"a damaged directory", Directory({{1, 1}}).substr(10), false},
        {"a file over 8 MiB", std::string(8 * mib + 1, 'x'), false},
    };
    for (pagetest::HostileArchive& scripted : pagetest::ScriptedArchives())
        cases.push_back({scripted.what, std::move(scripted.bytes), false});
    for (pagetest::HostileArchive& costly : pagetest::CostlyArchives())
        cases.push_back({costly.what, std::move(costly.bytes), false});
    // No case, honest or hostile, costs the check more than a bounded number of steps
    // for each byte it was given (the archive and what the entries it unpacks declare),
    // as the check counts them (GgbCheckWork), which no load of the machine changes.
    std::vector<GgbCheckWork> checks;
    SetGgbCheckObserver([&](const GgbCheckWork& work) { checks.push_back(work); });
    const quint64 perByte = pagetest::kCheckStepsPerByte;
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "case" + std::to_string(++n) + ".ggb";
        TestFolder::Write(local / "in" / name, c.bytes);
        std::wstring title;
        checks.clear();
        EXPECT_EQ(AddBoardDocFromFile(title, docs, L"b1", In(name)) != FALSE, c.accepted) << c.what;
        EXPECT_EQ(ReadFileAsBase64(In(name)).empty(), !c.accepted) << c.what;
        // Only a file past the size limit is refused unread.
        EXPECT_EQ(checks.empty(), c.bytes.size() > static_cast<std::size_t>(kMaxGgbFileBytes)) << c.what;
        for (const GgbCheckWork& work : checks)
            EXPECT_LE(work.steps, perByte * work.bytes) << c.what << ": " << work.steps / std::max<quint64>(work.bytes, 1)
                                                        << " steps a byte of " << work.bytes;
    }
    // A content file that was changed on disk past the limits is not read either.
    ASSERT_FALSE(docs.empty());
    TestFolder::Write(fs::path(platform::ToUtf8(docs.front().contentFilePath)),
                      Utf16Le(QByteArray::fromStdString(Directory({{1, 4 * mib + 1}})).toBase64().toStdString()));
    std::wstring text;
    EXPECT_FALSE(ReadBoardDocContent(docs.front(), text));
    // A FIFO at a document's or a content file's name is refused at once, never waited on.
    ASSERT_EQ(::mkfifo((local / "in" / "fifo.ggb").c_str(), 0600), 0);
    std::wstring title;
    EXPECT_FALSE(AddBoardDocFromFile(title, docs, L"b1", In("fifo.ggb")));
    const fs::path content(platform::ToUtf8(docs.front().contentFilePath));
    fs::remove(content);
    ASSERT_EQ(::mkfifo(content.c_str(), 0600), 0);
    EXPECT_FALSE(ReadBoardDocContent(docs.front(), text));
}

// The rules weigh a run by whether the page's fonts draw its first character: their
// table (`drawn`) is what the fonts the product installs draw, read from the fonts the
// page names as the system finds them now (NanumGothic, DejaVu Sans) by the table's own
// tool.
TEST(GgbRules, TheDrawnCharactersAreWhatThePageFontsDraw)
{
    const char* source = std::getenv("SUITE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    QStringList fonts;
    for (const QString family : {QStringLiteral("NanumGothic"), QStringLiteral("DejaVu Sans")}) {
        QProcess match;
        match.start(QStringLiteral("fc-match"), {QStringLiteral("--format=%{family[0]}\n%{file}"), family});
        ASSERT_TRUE(match.waitForFinished(30000)) << family.toStdString();
        const QStringList found = QString::fromUtf8(match.readAllStandardOutput()).split(QLatin1Char('\n'));
        ASSERT_EQ(found.size(), 2) << family.toStdString();
        EXPECT_EQ(found[0], family) << "the page's font is installed";
        fonts << found[1];
    }
    QProcess tool;
    tool.start(QStringLiteral("python3"),
               QStringList{QString::fromUtf8(source) + QStringLiteral("/planiform/page/make_ggb.py"), QStringLiteral("drawn")} +
                   fonts);
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    std::string made;
    for (const QString& part : QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char(','))) {
        const QString range = part.trimmed().remove(QLatin1Char('"'));
        if (!range.isEmpty())
            made += range.toStdString() + " ";
    }
    std::string table;
    for (const auto& [low, high] : ggbrules::kDrawn) {
        char range[32];
        std::snprintf(range, sizeof range, "%04X-%04X ", static_cast<unsigned>(low), static_cast<unsigned>(high));
        table += range;
    }
    EXPECT_EQ(made, table);
}

// A character that none of the system's fonts draws is drawn as a box, and the web engine
// looks it up again through every font of the system for each run of text that starts
// with it: a worksheet in a script without a font takes several times as long to draw as
// the same worksheet in Hangul. Every character of every class's worksheet has a font
// installed (scripts/deps), which the engine finds once and keeps.
TEST(GgbRules, EveryClassWorksheetHasAnInstalledFontForEachCharacter)
{
    QProcess list;
    list.start(QStringLiteral("fc-list"), {QStringLiteral("--format=%{charset}\n")});
    ASSERT_TRUE(list.waitForFinished(60000));
    ASSERT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
    // Each font's character set: ranges of code points in hex ("20-7e a0 ...").
    std::vector<std::pair<char32_t, char32_t>> drawn;
    for (const QString& part : QString::fromUtf8(list.readAllStandardOutput()).split(QRegularExpression(QStringLiteral("\\s+")),
                                                                                     Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(QLatin1Char('-'));
        bool lowOk = false;
        bool highOk = false;
        const auto low = static_cast<char32_t>(ends.front().toUInt(&lowOk, 16));
        const auto high = static_cast<char32_t>(ends.back().toUInt(&highOk, 16));
        ASSERT_TRUE(lowOk && highOk && ends.size() <= 2) << part.toStdString();
        drawn.emplace_back(low, high);
    }
    const auto hasFont = [&](char32_t code) {
        return std::any_of(drawn.begin(), drawn.end(), [&](const auto& range) { return range.first <= code && code <= range.second; });
    };
    std::vector<std::pair<std::string, std::string>> sheets{{"Korean", pagetest::WorksheetXml(10)},
                                                            {"Hangul alone", pagetest::WorksheetXml(10, true)}};
    for (const pagetest::WorksheetLanguage& language : pagetest::WorksheetLanguages())
        sheets.emplace_back(language.name, pagetest::WorksheetOf(static_cast<int>(language.shapes.size()), language.shapes));
    for (const auto& [name, xml] : sheets) {
        std::set<char32_t> boxes;
        for (const wchar_t c : platform::FromUtf8(xml))
            if (static_cast<char32_t>(c) >= 0x20 && !hasFont(static_cast<char32_t>(c)))
                boxes.insert(static_cast<char32_t>(c));
        std::string codes;
        for (const char32_t code : boxes)
            codes += QStringLiteral(" U+%1").arg(static_cast<unsigned>(code), 4, 16, QLatin1Char('0')).toUpper().toStdString();
        EXPECT_TRUE(boxes.empty()) << name << ": no installed font draws" << codes;
    }
}
