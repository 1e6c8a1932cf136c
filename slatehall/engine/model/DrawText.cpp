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
    const QFont font = FontFromLogFont(m_font);
    const QString text = ToQString(m_text);
    const QRect measured =
        QFontMetrics(font).boundingRect(QRect(m_rect.left, m_rect.top, 0, 0), kTextFlags, text);
    const RECT size{m_rect.left, m_rect.top, m_rect.left + measured.width(), m_rect.top + measured.height()};
    if (!(size == m_rect)) {
        m_rect = size;
        RecomputeBounds();
    }
    dc.save();
    dc.setFont(font);
    dc.setPen(ToQColor(m_pen.lopnColor));
    dc.setBrush(Qt::NoBrush);
    dc.drawText(QRect(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top),
                kTextFlags, text);
    dc.restore();
}
