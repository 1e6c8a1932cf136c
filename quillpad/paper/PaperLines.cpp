#include "quillpad/paper/PaperLines.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>

#include <atomic>

namespace {

std::atomic<int> g_paragraphsLaidOut{0};

void SubstitutePaperFace()
{
    static const bool done = [] {
        QFont::insertSubstitution(QString::fromUtf16(kPaperFace), QStringLiteral("NanumGothicCoding"));
        return true;
    }();
    (void)done;
}

}  // namespace

int ParagraphsLaidOut() { return g_paragraphsLaidOut.load(std::memory_order_relaxed); }

QFont PaperFont(const PaperGeometry& paper)
{
    SubstitutePaperFace();
    QFont font(QString::fromUtf16(kPaperFace));
    font.setPixelSize(paper.fontHeight);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

QTextOption PaperTextOption()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

QStringList CellCharacters(const QString& line)
{
    QStringList characters;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const qsizetype length = line.at(i).isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate() ? 2 : 1;
        characters.push_back(line.mid(i, length));
        i += length - 1;
    }
    return characters;
}

QList<QTextLayout::FormatRange> CellFormats(const QString& paragraph, const QFont& font, int cellWidth)
{
    // Advances by font size and character: a paragraph is formatted again on each change.
    static QHash<quint64, qreal> advances;
    const QFontMetricsF metrics(font);
    QList<QTextLayout::FormatRange> ranges;
    qsizetype at = 0;
    for (const QString& character : CellCharacters(paragraph)) {
        const quint64 key = (static_cast<quint64>(font.pixelSize()) << 32) | character.toUcs4().value(0);
        auto found = advances.constFind(key);
        if (found == advances.constEnd())
            found = advances.insert(key, metrics.horizontalAdvance(character));
        const qreal spacing = cellWidth - *found;
        if (!ranges.isEmpty() && ranges.back().start + ranges.back().length == at &&
            ranges.back().format.fontLetterSpacing() == spacing) {
            ranges.back().length += character.size();
        } else {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(at);
            range.length = static_cast<int>(character.size());
            range.format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            range.format.setFontLetterSpacing(spacing);
            ranges.push_back(range);
        }
        at += character.size();
    }
    return ranges;
}

QStringList ParagraphLines(const QString& paragraph, const QFont& font, int cellWidth, int cells)
{
    if (paragraph.isEmpty())
        return {QString()};
    g_paragraphsLaidOut.fetch_add(1, std::memory_order_relaxed);
    QStringList lines;
    QTextLayout layout(paragraph, font);
    layout.setTextOption(PaperTextOption());
    layout.setFormats(CellFormats(paragraph, font, cellWidth));
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(cellWidth * cells);
        lines.push_back(paragraph.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

QStringList PaperLines(const QString& text, const QFont& font, int cellWidth, int cells)
{
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n')))
        lines += ParagraphLines(paragraph, font, cellWidth, cells);
    return lines;
}
