#include "quillpad/paper/PaperEdit.h"

#include <QFile>
#include <QInputMethodEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QFontMetricsF>
#include <QSaveFile>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QAbstractTextDocumentLayout>
#include <QTextFrame>

#include <algorithm>

#include "kits/typeshift/Typeshift.h"
#include "platform/Format.h"
#include "platform/ui/RegularQFile.h"
#include "platform/ui/Window.h"
#include "quillpad/QuillpadModule.h"
#include "quillpad/paper/PaperLines.h"
#include "quillpad/rtf/RtfCodec.h"

namespace {

// An essay file larger than this is no essay (a 1000-character paper holds a few KB).
constexpr qint64 kMaxRtfBytes = 16 * 1024 * 1024;
// Typeshift's input-mode flag for the paper.
constexpr DWORD kImeMode = 8;
// The caret's margin kept visible around it.
constexpr int kCaretMargin = 18;
// The tallest document the text layout finishes laying out, in pixels (INT_MAX / 256:
// past it the layout takes the height for unbounded and never ends).
constexpr qint64 kLayoutHeightLimit = 8388607;
// The most rows an essay takes on any paper. The window lays an essay out on the
// interface thread as it opens, and a row costs up to about 0.3 ms there (rows of characters of
// many scripts, each drawn in a font of its own; rows of Hangul about a third of it):
// 8,000 rows open within a few seconds on a busy machine. That is 800 pages of the
// 200-character paper, 400 of the 400-character one and 200 of the 1000-character one.
constexpr qint64 kMaxRows = 8000;
constexpr wchar_t kTooLong[] = L"원고지에 담을 수 없을 만큼 긴 논술자료입니다 (원고지 %d쪽까지).";
constexpr wchar_t kTooManyMarks[] = L"원고지 한 칸에 담을 수 없는 글자가 있습니다 (한 글자에 붙는 부호는 %d개까지).";
// The characters each side of an insertion that may carry the run of marks it joins:
// a run one past the bound, each mark a surrogate pair.
constexpr int kMarkContext = 2 * (CPaperEdit::kMaxMarksPerCharacter + 1);

bool IsMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

}  // namespace

// The paper's lines of one paragraph, kept with it until it changes.
struct ParagraphLinesData : QTextBlockUserData {
    explicit ParagraphLinesData(QStringList l) : lines(std::move(l)) {}
    QStringList lines;
};

// Gives each character one cell through the layout's own formats: nothing of it goes
// into the text, its undo steps or the saved essay. It also keeps each paragraph's
// paper lines: only a changed paragraph is laid out again, never the whole essay.
class CPaperEdit::CellSpacing : public QSyntaxHighlighter {
public:
    explicit CellSpacing(QTextDocument* document) : QSyntaxHighlighter(document) {}
    void SetPaper(const QFont& font, int cellWidth, int cells)
    {
        m_font = font;
        m_cellWidth = cellWidth;
        m_cells = cells;
        rehighlight();
    }
    // The lines of a paragraph: kept ones, else laid out now.
    QStringList Lines(const QTextBlock& block) const
    {
        if (const auto* data = dynamic_cast<const ParagraphLinesData*>(block.userData()))
            return data->lines;
        return ParagraphLines(block.text(), m_font, m_cellWidth, m_cells);
    }
    int LineCount(const QTextBlock& block) const
    {
        if (const auto* data = dynamic_cast<const ParagraphLinesData*>(block.userData()))
            return static_cast<int>(data->lines.size());
        return static_cast<int>(ParagraphLines(block.text(), m_font, m_cellWidth, m_cells).size());
    }

protected:
    void highlightBlock(const QString& text) override
    {
        if (m_cellWidth <= 0)
            return;
        for (const QTextLayout::FormatRange& range : CellFormats(text, m_font, m_cellWidth))
            setFormat(range.start, range.length, range.format);
        setCurrentBlockUserData(new ParagraphLinesData(ParagraphLines(text, m_font, m_cellWidth, m_cells)));
    }

private:
    QFont m_font;
    int m_cellWidth = 0;
    int m_cells = 0;
};

CPaperEdit::CPaperEdit(std::function<void(const QRect&)> onKeyUp) : m_onKeyUp(std::move(onKeyUp))
{
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_quiet)
            m_modified = TRUE;
    });
}

void CPaperEdit::OnCreate()
{
    // The grid of the paper window shows through.
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    setAcceptRichText(false);
    document()->setDocumentMargin(0);
    setWordWrapMode(PaperTextOption().wrapMode());
}

void CPaperEdit::SetPaper(const PaperGeometry& paper, const QFont& font)
{
    m_paperFont = font;
    m_width = paper.TextWidth();
    m_cellWidth = paper.cellWidth;
    m_cells = paper.CellsPerRow();
    m_rowPitch = paper.RowPitch();
    m_rowsPerPage = paper.rowsPerPage;
    setFont(font);
    document()->setDefaultFont(font);
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(m_width);
    QTextFrameFormat frame = document()->rootFrame()->frameFormat();
    frame.setTopMargin(0);
    frame.setLeftMargin(0);
    frame.setRightMargin(0);
    frame.setBottomMargin(0);
    document()->rootFrame()->setFrameFormat(frame);
    if (!m_cellSpacing)
        m_cellSpacing = new CellSpacing(document());
    m_cellSpacing->SetPaper(font, m_cellWidth, m_cells);
    ApplyRowHeight();
    // A line of fixed height puts its baseline where the layout chooses; the layer is
    // moved so that the font's box stands in the middle of the first row's cells (and
    // so of every row: lines and rows have the same pitch).
    document()->setTextWidth(m_width);
    (void)document()->documentLayout()->documentSize();
    const QTextBlock first = document()->firstBlock();
    qreal baseline = QFontMetricsF(font).ascent();
    if (first.layout() && first.layout()->lineCount() > 0) {
        const QTextLine line = first.layout()->lineAt(0);
        baseline = first.layout()->position().y() + line.y() + line.ascent();
    }
    const QFontMetricsF metrics(font);
    const qreal wanted = (paper.cellHeight - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
    m_offsetFromGrid = qRound(wanted - baseline);
}

// Each text line takes one row of the grid: the cells and the strip under them. The
// paper's layout is no edit of the user's: it leaves no step to undo.
void CPaperEdit::ApplyRowHeight()
{
    if (m_rowPitch <= 0)
        return;
    const bool quiet = m_quiet;
    m_quiet = true;
    document()->setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(m_rowPitch, QTextBlockFormat::FixedHeight);
    cursor.mergeBlockFormat(format);
    QTextCursor typing = textCursor();
    QTextBlockFormat typingFormat = typing.blockFormat();
    typingFormat.setLineHeight(m_rowPitch, QTextBlockFormat::FixedHeight);
    typing.setBlockFormat(typingFormat);
    document()->setUndoRedoEnabled(true);
    m_quiet = quiet;
}

// The text replaces the document's in one insertion into an empty paragraph that
// already has the row height: each paragraph the insertion makes takes that format as
// it is made, so an essay of any length is read in one pass, with no second pass over
// its paragraphs, and neither step is one the user could undo.
void CPaperEdit::SetTextQuietly(const QString& text)
{
    m_quiet = true;
    setPlainText(QString());
    QTextDocument* document = this->document();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    if (m_rowPitch > 0) {
        QTextBlockFormat format = cursor.blockFormat();
        format.setLineHeight(m_rowPitch, QTextBlockFormat::FixedHeight);
        cursor.setBlockFormat(format);
    }
    cursor.insertText(text);
    document->setUndoRedoEnabled(true);
    document->setModified(false);
    moveCursor(QTextCursor::Start);
    m_quiet = false;
}

void CPaperEdit::ClearText() { SetTextQuietly(QString()); }

CPaperEdit::EssayLoad CPaperEdit::LoadEssay(const std::wstring& path)
{
    QFile file(QString::fromStdWString(path));
    if (!platform::OpenRegularForReading(file) || file.size() > kMaxRtfBytes)
        return EssayLoad::Unreadable;
    const QByteArray bytes = file.readAll();
    const std::optional<std::wstring> text = rtf::ReadRtf(std::string_view(bytes.constData(), bytes.size()));
    if (!text)
        return EssayLoad::Unreadable;
    // The marks first: the rows are counted by laying paragraphs out, which a long run
    // of marks makes slow.
    const QString essay = QString::fromStdWString(*text);
    if (!MarksWithinBound(essay))
        return EssayLoad::TooManyMarks;
    if (!FitsOnPaper(essay))
        return EssayLoad::TooLong;
    SetTextQuietly(essay);
    return EssayLoad::Loaded;
}

BOOL CPaperEdit::LoadRtf(const std::wstring& path) { return LoadEssay(path) == EssayLoad::Loaded ? TRUE : FALSE; }

int CPaperEdit::MaxPages() const
{
    if (m_rowPitch <= 0 || m_rowsPerPage <= 0)
        return 0;
    // A page short of the height limit: the layer stands a little below the paper's top.
    const qint64 layoutPages = kLayoutHeightLimit / (static_cast<qint64>(m_rowPitch) * m_rowsPerPage) - 1;
    return static_cast<int>(std::min(layoutPages, kMaxRows / m_rowsPerPage));
}

// Every character takes one cell and a row holds `m_cells` of them, spaces at a row's
// end aside (they hang past it). So a paragraph takes at least one row per `m_cells`
// characters other than spaces (counted as `m_cells` + 1 against the rounding of the
// cells' widths); and as a row is broken only before a word that does not fit on it,
// two rows in a row hold more than `m_cells` characters. Only a text between the two
// bounds is laid out here to count its rows. The spaces hanging past rows cost their
// layout too: a text longer than the rows left hold (each of its `m_cells` characters
// a surrogate pair, one space hanging past it and its paragraph's end) is refused
// whatever its rows.
bool CPaperEdit::FitsOnPaper(const QString& text, qsizetype rowsTaken) const
{
    const qsizetype limit = static_cast<qsizetype>(MaxPages()) * m_rowsPerPage;
    if (m_cells <= 0)
        return true;
    if (text.size() > std::max<qsizetype>(0, limit - rowsTaken) * (2 * m_cells + 2))
        return false;
    qsizetype least = rowsTaken;
    qsizetype most = rowsTaken;
    qsizetype characters = 0;
    qsizetype marks = 0;
    const auto endParagraph = [&] {
        least += std::max<qsizetype>(1, (marks + m_cells) / (m_cells + 1));
        most += 2 * (characters / (m_cells + 1)) + 2;
        characters = marks = 0;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            endParagraph();
            if (least > limit)
                return false;
            continue;
        }
        if (c.isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate())
            continue;  // one character with the one before it
        ++characters;
        if (!c.isSpace())
            ++marks;
    }
    endParagraph();
    if (least > limit)
        return false;
    if (most <= limit)
        return true;
    qsizetype rows = rowsTaken;
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        rows += ParagraphLines(text.mid(start, end - start), m_paperFont, m_cellWidth, m_cells).size();
        if (rows > limit)
            return false;
        start = end + 1;
    }
    return true;
}

bool CPaperEdit::MarksWithinBound(const QString& text)
{
    int run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // The pair's two halves are read before the index moves past the first: the
        // order in which a call's arguments are read is the compiler's.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        run = IsMark(c) ? run + 1 : 0;
        if (run > kMaxMarksPerCharacter)
            return false;
    }
    return true;
}

std::wstring CPaperEdit::TooManyMarksText() { return platform::FormatW(kTooManyMarks, kMaxMarksPerCharacter); }

// The text replaces the selection: the marks it adds join those before the selection and
// those after it.
bool CPaperEdit::AddingFits(const QString& text)
{
    if (text.isEmpty())
        return true;
    const QTextCursor cursor = textCursor();
    QString joined;
    for (int at = std::max(0, cursor.selectionStart() - kMarkContext); at < cursor.selectionStart(); ++at)
        joined += document()->characterAt(at);
    joined += text;
    const int end = document()->characterCount();
    for (int at = cursor.selectionEnd(); at < end && at < cursor.selectionEnd() + kMarkContext; ++at)
        joined += document()->characterAt(at);
    if (!MarksWithinBound(joined)) {
        ShowQuillpadBox(this, TooManyMarksText());
        return false;
    }
    if (!FitsOnPaper(text, GetLineCount())) {
        ShowQuillpadBox(this, TooLongText());
        return false;
    }
    return true;
}

void CPaperEdit::insertFromMimeData(const QMimeData* source)
{
    if (source && source->hasText() && !AddingFits(source->text()))
        return;
    CRichEditCtrlEx::insertFromMimeData(source);
}

// A key that writes takes one character or a new paragraph, counted as what the paper
// must still hold; keys that only move or delete are never refused.
void CPaperEdit::keyPressEvent(QKeyEvent* event)
{
    QString typed;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        typed = QStringLiteral("\n");
    else if (!(event->modifiers() & Qt::ControlModifier) && !event->text().isEmpty() &&
             (event->text().at(0).isPrint() || event->text().at(0) == QLatin1Char('\t')))
        typed = event->text();
    if (!AddingFits(typed)) {
        event->accept();
        return;
    }
    CRichEditCtrlEx::keyPressEvent(event);
}

void CPaperEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (!AddingFits(event->commitString())) {
        // The composition ends without its text.
        QInputMethodEvent cleared;
        CRichEditCtrlEx::inputMethodEvent(&cleared);
        event->accept();
        return;
    }
    CRichEditCtrlEx::inputMethodEvent(event);
}

std::wstring CPaperEdit::TooLongText() const { return platform::FormatW(kTooLong, MaxPages()); }

BOOL CPaperEdit::SaveRtf(const std::wstring& path) const
{
    const int halfPoints = m_paperFont.pixelSize() > 0 ? m_paperFont.pixelSize() * 3 / 2 : 24;
    const std::string bytes =
        rtf::WriteRtf(toPlainText().toStdWString(), QString::fromUtf16(kPaperFace).toStdWString(), halfPoints);
    QSaveFile file(QString::fromStdWString(path));
    if (!file.open(QIODevice::WriteOnly))
        return FALSE;
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        file.cancelWriting();
        return FALSE;
    }
    return file.commit() ? TRUE : FALSE;
}

QStringList CPaperEdit::GetLines() const
{
    if (!m_cellSpacing)
        return PaperLines(toPlainText(), m_paperFont, m_cellWidth, m_cells);
    QStringList lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += m_cellSpacing->Lines(block);
    return lines;
}

int CPaperEdit::GetLineCount() const
{
    if (!m_cellSpacing)
        return static_cast<int>(GetLines().size());
    int count = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        count += m_cellSpacing->LineCount(block);
    return count;
}

QString CPaperEdit::GetLine(int index) const
{
    const QStringList lines = GetLines();
    return index >= 0 && index < lines.size() ? lines.at(index) : QString();
}

void CPaperEdit::focusInEvent(QFocusEvent* event)
{
    CRichEditCtrlEx::focusInEvent(event);
    Typeshift_SetIMEMode(platform::HandleOf(this), kImeMode, 0, TRUE);
}

void CPaperEdit::keyReleaseEvent(QKeyEvent* event)
{
    if (m_onKeyUp) {
        const QRect caret = cursorRect();
        const QFontMetrics metrics(m_paperFont);
        const QPoint topLeft = viewport()->mapToGlobal(caret.topLeft());
        m_onKeyUp(QRect(topLeft, QSize(metrics.averageCharWidth() + kCaretMargin, metrics.height() + kCaretMargin)));
    }
    CRichEditCtrlEx::keyReleaseEvent(event);
}
