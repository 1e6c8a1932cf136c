#include <gtest/gtest.h>

#include <QApplication>
#include <QImageReader>

#include <filesystem>
#include <fstream>

#include "quillpad/paper/PaperBack.h"
#include "quillpad/paper/PaperEdit.h"
#include "quillpad/paper/PaperGeometry.h"
#include "quillpad/rtf/RtfCodec.h"
#include "quillpad/tests/QuillpadTestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kBadEssay[] = L"잘못된 논술자료 입니다.";

// `count` short lines, "줄 1" to "줄 <count>".
QString NumberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("줄 %1").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// Dark pixels inside text row `k` of a page image, the grid's vertical lines left out.
int InkInRow(const QImage& page, const PaperGeometry& g, int k)
{
    int ink = 0;
    const int top = g.marginTop + 5 + k * g.RowPitch();
    for (int y = top + 2; y < top + g.cellHeight - 8; ++y)
        for (int x = g.marginLeft + 2; x < g.marginLeft + g.RowWidth() - 2; ++x) {
            const int offset = (x - g.marginLeft) % g.cellWidth;
            if (offset <= 1 || offset >= g.cellWidth - 1)
                continue;
            if (qGray(page.pixel(x, y)) < 128)
                ++ink;
        }
    return ink;
}

class PaperTest : public ::testing::Test {
protected:
    fs::path Essay(const std::string& name) const { return settings.Folder() / name; }
    QuillpadSettingsScope settings;
    BoardAnswers answers;
    CPaperBack paper{nullptr};
};

}  // namespace

TEST(PaperGeometryTest, PaperTypeComesFromTheLastUnderscore)
{
    const struct {
        const wchar_t* path;
        int type;
    } cases[] = {
        {L"/w/Essay_2.rtf", 2}, {L"/w/my_essay.rtf", 0}, {L"/w/Essay.rtf", -1},
        {L"/w/Essay_7.rtf", 7}, {L"/w/a_b_1.rtf", 1},    {L"/w/x_1/Essay.rtf", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPaperTypeFromFileName(c.path), c.type) << QString::fromWCharArray(c.path).toStdString();
    EXPECT_EQ(PagesForLines(0, 10), 0);
    EXPECT_EQ(PagesForLines(1, 10), 1);
    EXPECT_EQ(PagesForLines(20, 10), 2);
    EXPECT_EQ(PagesForLines(21, 10), 3);
}

TEST_F(PaperTest, OpensOnlyNamesWithAPaperType)
{
    const struct {
        const char* name;
        bool opens;
        int type;
    } cases[] = {{"Essay_2.rtf", true, 2}, {"my_essay.rtf", true, 0}, {"Essay.rtf", false, 0}, {"Essay_7.rtf", false, 0}};
    for (const auto& c : cases) {
        answers.boxes.clear();
        EXPECT_EQ(paper.OpenPaper(W(Essay(c.name))), c.opens ? TRUE : FALSE) << c.name;
        EXPECT_EQ(paper.IsOpen(), c.opens) << c.name;
        EXPECT_EQ(paper.PaperType(), c.type) << c.name;
        EXPECT_EQ(answers.boxes, c.opens ? std::vector<std::wstring>{} : std::vector<std::wstring>{kBadEssay});
    }
}

TEST_F(PaperTest, KoreanTextSurvivesClosingAndReopening)
{
    const fs::path file = Essay("Essay_1.rtf");
    ASSERT_TRUE(paper.OpenPaper(W(file)));
    EXPECT_FALSE(paper.IsModified());
    const QString text = QStringLiteral("원고지에 쓰는 첫 줄\n둘째 줄에는 {괄호}와 \\ 도 있다");
    paper.Edit()->insertPlainText(text);
    EXPECT_TRUE(paper.IsModified());
    paper.ClosePaper();
    EXPECT_FALSE(paper.IsOpen());
    const auto stored = rtf::ReadRtf(TestFolder::Read(file));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(QString::fromStdWString(*stored), text);
    ASSERT_TRUE(paper.OpenPaper(W(file)));
    EXPECT_EQ(paper.Edit()->toPlainText(), text);
    EXPECT_FALSE(paper.IsModified());
}

TEST_F(PaperTest, HandMadeCodePageEssayLoads)
{
    const fs::path file = Essay("Old_0.rtf");
    TestFolder::Write(file, "{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}}"
                            "\\f0 \\'c7\\'d1\\'b1\\'db\\par \\u45436?\\u49696?}");
    ASSERT_TRUE(paper.OpenPaper(W(file)));
    EXPECT_EQ(paper.Edit()->toPlainText(), QStringLiteral("한글\n논술"));
}

TEST_F(PaperTest, UnreadableEssayIsRefusedAndKeepsItsBytes)
{
    const fs::path bad = Essay("Broken_0.rtf");
    const std::string bytes = "{\\rtf1 {\\b unbalanced";
    TestFolder::Write(bad, bytes);
    ASSERT_TRUE(paper.OpenPaper(W(Essay("Good_0.rtf"))));
    EXPECT_FALSE(paper.OpenPaper(W(bad)));
    EXPECT_FALSE(paper.IsOpen());
    EXPECT_EQ(answers.boxes, std::vector<std::wstring>{kBadEssay});
    ASSERT_TRUE(paper.OpenPaper(W(Essay("Other_0.rtf"))));
    paper.ClosePaper();
    EXPECT_EQ(TestFolder::Read(bad), bytes);
    TestFolder::Write(Essay("Bin_0.rtf"), "{\\rtf1 \\bin999 x}");
    EXPECT_FALSE(paper.OpenPaper(W(Essay("Bin_0.rtf"))));
    EXPECT_EQ(TestFolder::Read(Essay("Bin_0.rtf")), "{\\rtf1 \\bin999 x}");
}

TEST_F(PaperTest, EveryKindOfChangeMarksTheEssay)
{
    ASSERT_TRUE(paper.OpenPaper(W(Essay("Essay_0.rtf"))));
    paper.Edit()->insertPlainText(QStringLiteral("가나"));
    paper.Edit()->SetModified(FALSE);
    paper.Edit()->undo();  // not a key release
    EXPECT_TRUE(paper.IsModified());
}

TEST_F(PaperTest, LongParagraphWrapsAtThePaperWidth)
{
    ASSERT_TRUE(paper.OpenPaper(W(Essay("Essay_0.rtf"))));
    EXPECT_EQ(paper.Edit()->GetLineCount(), 1);
    const QString paragraph(30, QChar(0xAC00));  // thirty Hangul syllables, wider than a row
    paper.Edit()->insertPlainText(paragraph);
    const QStringList lines = paper.Edit()->GetLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.join(QString()), paragraph);
    EXPECT_GE(lines.front().size(), 15);
}

TEST_F(PaperTest, EmptyEssayExportsOnePageOfThePaperSize)
{
    const struct {
        const char* name;
        int width;
        int height;
    } cases[] = {{"Essay_0.rtf", 1403, 992}, {"Essay_1.rtf", 992, 1403}, {"Essay_2.rtf", 1403, 1984}};
    for (const auto& c : cases) {
        ASSERT_TRUE(paper.OpenPaper(W(Essay(c.name))));
        EXPECT_EQ(paper.GetPageCount(), 1);
        std::vector<std::wstring> files;
        ASSERT_TRUE(paper.ExportPagesAsJpeg(files)) << c.name;
        ASSERT_EQ(files.size(), 1u);
        const std::string title = fs::path(c.name).stem().string();
        // In the work folder's folder of this process's own, which another board's end leaves.
        EXPECT_EQ(fs::path(files[0]), fs::path(platform::ToUtf8(ProcessFolder(ProcessFolderKind::kPages))) /
                                          (title + "_001.jpg"));
        EXPECT_EQ(QImageReader(QString::fromStdWString(files[0])).size(), QSize(c.width, c.height)) << c.name;
    }
}

TEST_F(PaperTest, TwentyOneLinesMakeThreePagesTheLastWithOneLine)
{
    ASSERT_TRUE(paper.OpenPaper(W(Essay("Essay_0.rtf"))));
    paper.Edit()->insertPlainText(NumberedLines(21));
    EXPECT_EQ(paper.Edit()->GetLineCount(), 21);
    EXPECT_EQ(paper.GetPageCount(), 3);
    std::vector<std::wstring> files;
    ASSERT_TRUE(paper.ExportPagesAsJpeg(files));
    ASSERT_EQ(files.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(fs::path(files[n - 1]).filename(), QStringLiteral("Essay_0_%1.jpg").arg(n, 3, 10, QLatin1Char('0')).toStdString());
        EXPECT_TRUE(fs::is_regular_file(fs::path(files[n - 1])));
    }
    const PaperGeometry g = *paper.Geometry();
    const QImage first = paper.RenderPage(0);
    const QImage last = paper.RenderPage(2);
    for (int k = 0; k < g.rowsPerPage; ++k)
        EXPECT_GT(InkInRow(first, g, k), 0) << "row " << k << " of page 1";
    EXPECT_GT(InkInRow(last, g, 0), 0);
    for (int k = 1; k < g.rowsPerPage; ++k)
        EXPECT_EQ(InkInRow(last, g, k), 0) << "row " << k << " of page 3";
}

TEST_F(PaperTest, UnwritablePageFailsTheExport)
{
    ASSERT_TRUE(paper.OpenPaper(W(Essay("Essay_0.rtf"))));
    paper.Edit()->insertPlainText(NumberedLines(11));
    // A folder where the second page's file should go: the page cannot be written.
    fs::create_directories(fs::path(platform::ToUtf8(ProcessFolder(ProcessFolderKind::kPages))) / "Essay_0_002.jpg");
    std::vector<std::wstring> files;
    EXPECT_FALSE(paper.ExportPagesAsJpeg(files));
    paper.ClosePaper();
    EXPECT_FALSE(paper.ExportPagesAsJpeg(files));
}

// Where a person reads the text: on the paper window and on the submitted page image.
// Each character stands inside its own cell (a space leaves one empty), never across
// a cell border or in the strip between rows, and a row holds as many characters as
// it has cells.
TEST_F(PaperTest, EveryCharacterSitsInItsOwnCell)
{
    struct Case {
        const char* what;
        QString text;
        std::vector<std::string> rows;  // per row, 'X' for a cell with ink, '.' for an empty one
    };
    const Case cases[] = {
        {"Hangul with spaces", QStringLiteral("가 나 다라"), {"X.X.XX"}},
        {"Latin, digits and marks", QStringLiteral("ab c 12, 학교."), {"XX.X.XXX.XXX"}},
    };
    const auto pattern = [](const QImage& image, int left, int top, const PaperGeometry& g, int row, int cells) {
        std::string found;
        const int y0 = top + row * g.RowPitch();
        for (int cell = 0; cell < cells; ++cell) {
            int ink = 0;
            for (int y = y0 + 2; y < y0 + g.cellHeight - 2; ++y)
                for (int x = left + cell * g.cellWidth + 2; x < left + (cell + 1) * g.cellWidth - 2; ++x)
                    ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            found += ink > 0 ? 'X' : '.';
        }
        return found;
    };
    const auto inkInStrips = [](const QImage& image, int left, int top, const PaperGeometry& g, int rows) {
        int ink = 0;
        for (int row = 0; row < rows; ++row) {
            const int y0 = top + row * g.RowPitch() + g.cellHeight;
            for (int y = y0 + 2; y < y0 + g.gap - 2; ++y)
                for (int x = left + 2; x < left + g.RowWidth() - 2; ++x)
                    ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
        return ink;
    };
    for (const char* name : {"Essay_0.rtf", "Essay_2.rtf"}) {
        ASSERT_TRUE(paper.OpenPaper(W(Essay(name))));
        paper.resize(1000, 1400);
        paper.show();
        const PaperGeometry g = *paper.Geometry();
        std::vector<Case> all(std::begin(cases), std::end(cases));
        all.push_back({"a row and one more", QString(g.CellsPerRow() + 1, QChar(0xAC00)),
                       {std::string(static_cast<std::size_t>(g.CellsPerRow()), 'X'), "X"}});
        for (const auto& c : all) {
            paper.Edit()->selectAll();
            paper.Edit()->insertPlainText(c.text);
            const QImage screen = paper.grab().toImage();
            const QImage page = paper.RenderPage(0);
            const int rows = static_cast<int>(c.rows.size());
            for (int row = 0; row < rows; ++row) {
                const int cells = static_cast<int>(c.rows[static_cast<std::size_t>(row)].size());
                EXPECT_EQ(pattern(screen, CPaperBack::kTextLeft, CPaperBack::kTextTop, g, row, g.CellsPerRow()).substr(0, cells),
                          c.rows[static_cast<std::size_t>(row)])
                    << name << ", " << c.what << ", row " << row << " on screen";
                EXPECT_EQ(pattern(page, g.marginLeft, g.marginTop, g, row, g.CellsPerRow()).substr(0, cells),
                          c.rows[static_cast<std::size_t>(row)])
                    << name << ", " << c.what << ", row " << row << " on the page";
            }
            EXPECT_EQ(inkInStrips(screen, CPaperBack::kTextLeft, CPaperBack::kTextTop, g, rows + 1), 0) << name << ", " << c.what;
            EXPECT_EQ(inkInStrips(page, g.marginLeft, g.marginTop, g, rows + 1), 0) << name << ", " << c.what;
            EXPECT_EQ(paper.Edit()->GetLineCount(), rows) << name << ", " << c.what;
        }
    }
}

// Marks above the basic plane (two UTF-16 units each) count one each toward the bound
// of marks a character may carry, as those below it do.
TEST(PaperMarks, MarksAboveTheBasicPlaneCountTowardTheBound)
{
    const auto letter = [](int marks, char32_t mark) {
        QString text = QStringLiteral("a");
        for (int i = 0; i < marks; ++i)
            text += QString::fromUcs4(&mark, 1);
        return text + QStringLiteral("b");
    };
    const int most = CPaperEdit::kMaxMarksPerCharacter;
    for (const char32_t mark : {char32_t{0x0301}, char32_t{0x1D167}}) {  // acute accent; a combining tremolo
        SCOPED_TRACE(static_cast<unsigned>(mark));
        EXPECT_TRUE(CPaperEdit::MarksWithinBound(letter(most, mark)));
        EXPECT_FALSE(CPaperEdit::MarksWithinBound(letter(most + 1, mark)));
    }
}
