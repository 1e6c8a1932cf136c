#include "slatehall/engine/model/DrawText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <algorithm>

#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawData.h"

namespace {

constexpr int kDefaultPixelHeight = 16;  // the character height GDI picks for a height of 0
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;

QString ToQString(const std::wstring& text)
{
    return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QFont FontFromLogFont(const LOGFONTW& font)
{
    QFont out;
    std::size_t faceLength = 0;
    while (faceLength < LF_FACESIZE && font.lfFaceName[faceLength] != 0)
        ++faceLength;
    if (faceLength > 0)
        out.setFamily(QString::fromUtf16(font.lfFaceName, static_cast<qsizetype>(faceLength)));
    if (font.lfHeight < 0) {
        out.setPixelSize(-font.lfHeight);
    } else if (font.lfHeight > 0) {
        // A positive height is the cell height (character height plus internal leading).
        out.setPixelSize(font.lfHeight);
        const int cell = QFontMetrics(out).height();
        if (cell > 0)
            out.setPixelSize(std::max(1, font.lfHeight * font.lfHeight / cell));
    } else {
        out.setPixelSize(kDefaultPixelHeight);
    }
    const LONG weight = font.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<LONG>(font.lfWeight, 1, 1000);
    out.setWeight(static_cast<QFont::Weight>(weight));
    out.setItalic(font.lfItalic != 0);
    out.setUnderline(font.lfUnderline != 0);
    out.setStrikeOut(font.lfStrikeOut != 0);
    return out;
}

RECT MeasureText(const LOGFONTW& font, const std::wstring& text, LONG left, LONG top)
{
    const QFontMetrics metrics(FontFromLogFont(font));
    const QRect measured = metrics.boundingRect(QRect(left, top, 0, 0), kTextFlags, ToQString(text));
    return {left, top, left + measured.width(), top + measured.height()};
}

CDrawText::CDrawText(const stDRAW_DATA& data) : CDrawObj(data), m_font(data.font), m_text(data.text) {}

void CDrawText::Draw(QPainter& dc, const IDrawCanvas*)
{
    // The font and the text never change, so neither does the measured size.
    const QFont font = FontFromLogFont(m_font);
    const QString text = ToQString(m_text);
    if (!m_measured.isValid())
        m_measured = QFontMetrics(font).boundingRect(QRect(0, 0, 0, 0), kTextFlags, text).size();
    const RECT size{m_rect.left, m_rect.top, m_rect.left + m_measured.width(), m_rect.top + m_measured.height()};
    if (!(size == m_rect)) {
        m_rect = size;
        RecomputeBounds();
    }
    if (m_measured.isEmpty())
        return;
    const QRect target(m_rect.left, m_rect.top, m_measured.width(), m_measured.height());
    auto drawText = [&](QPainter& p, const QRect& where) {
        p.setFont(font);
        p.setPen(ToQColor(m_pen.lopnColor));
        p.setBrush(Qt::NoBrush);
        p.drawText(where, kTextFlags, text);
    };
    if (!dc.transform().isIdentity()) {
        dc.save();
        drawText(dc, target);
        dc.restore();
        return;
    }
    if (m_rendered.isNull() || m_renderedColor != m_pen.lopnColor) {
        m_rendered = QImage(m_measured, QImage::Format_ARGB32_Premultiplied);
        m_rendered.fill(Qt::transparent);
        QPainter p(&m_rendered);
        drawText(p, QRect(QPoint(0, 0), m_measured));
        m_renderedColor = m_pen.lopnColor;
    }
    dc.save();
    dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
    dc.drawImage(target.topLeft(), m_rendered);
    dc.restore();
}
