#include "quillpad/paper/PaperLines.h"

#include <QTextLayout>

namespace {

void SubstitutePaperFace()
{
    static const bool done = [] {
        QFont::insertSubstitution(QString::fromUtf16(kPaperFace), QStringLiteral("NanumGothicCoding"));
        return true;
    }();
    (void)done;
}

}  // namespace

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

QStringList PaperLines(const QString& text, const QFont& font, int width)
{
    QStringList lines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            lines.push_back(QString());
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(PaperTextOption());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.push_back(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
    }
    return lines;
}
