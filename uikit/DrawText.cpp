#include "uikit/DrawText.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/RectConvert.h"

namespace {

struct Layout {
    std::vector<QString> lines;
    qreal width = 0;
    qreal lineHeight = 0;
};

std::vector<QString> Wrap(const QFont& font, const QString& paragraph, qreal width, bool breakWords)
{
    if (paragraph.isEmpty())
        return {QString()};
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(breakWords ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
    layout.setTextOption(option);
    std::vector<QString> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        lines.push_back(paragraph.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

Layout LayOut(const QFont& font, const QString& text, const RECT& rect, UINT format)
{
    const QFontMetricsF metrics(font);
    Layout result;
    result.lineHeight = (format & DT_EXTERNALLEADING) ? metrics.lineSpacing() : metrics.height();
    if (format & DT_SINGLELINE) {
        QString line = text;
        line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        line.remove(QLatin1Char('\r'));
        result.lines.push_back(line);
    } else {
        QString all = text;
        all.remove(QLatin1Char('\r'));
        for (const QString& paragraph : all.split(QLatin1Char('\n'))) {
            if (format & DT_WORDBREAK) {
                for (QString& line : Wrap(font, paragraph, rect.Width(), (format & DT_EDITCONTROL) != 0))
                    result.lines.push_back(std::move(line));
            } else {
                result.lines.push_back(paragraph);
            }
        }
    }
    for (const QString& line : result.lines)
        result.width = std::max(result.width, metrics.horizontalAdvance(line));
    return result;
}

}  // namespace

int DrawText(QPainter& painter, const QString& text, RECT& rect, UINT format)
{
    if (format & DT_CALCRECT) {
        rect = CalcTextRect(painter.font(), text, rect, format);
        return rect.Height();
    }
    const Layout layout = LayOut(painter.font(), text, rect, format);
    const int height = static_cast<int>(std::ceil(layout.lineHeight * static_cast<qreal>(layout.lines.size())));
    const QFontMetricsF metrics(painter.font());
    qreal y = rect.top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect.top + (rect.Height() - layout.lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect.bottom - layout.lineHeight;
    }
    painter.save();
    painter.setClipRect(platform::ToQRect(rect), Qt::IntersectClip);
    for (QString line : layout.lines) {
        if ((format & DT_SINGLELINE) && (format & DT_WORD_ELLIPSIS))
            line = metrics.elidedText(line, Qt::ElideRight, rect.Width());
        const qreal width = metrics.horizontalAdvance(line);
        qreal x = rect.left;
        if (format & DT_CENTER)
            x = rect.left + (rect.Width() - width) / 2;
        else if (format & DT_RIGHT)
            x = rect.right - width;
        painter.drawText(QPointF(x, y + metrics.ascent()), line);
        y += layout.lineHeight;
    }
    painter.restore();
    return height;
}

RECT CalcTextRect(const QFont& font, const QString& text, RECT rect, UINT format)
{
    const Layout layout = LayOut(font, text, rect, format);
    rect.right = rect.left + static_cast<int>(std::ceil(layout.width));
    rect.bottom = rect.top + static_cast<int>(std::ceil(layout.lineHeight * static_cast<qreal>(layout.lines.size())));
    return rect;
}
