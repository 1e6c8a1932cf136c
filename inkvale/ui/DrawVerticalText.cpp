#include "inkvale/ui/DrawVerticalText.h"

#include <QImage>

#include <algorithm>

#include "uikit/DrawText.h"

namespace {

constexpr wchar_t kLineFeed = L'\n';
constexpr wchar_t kSpace = L' ';

SIZE CellSize(const QFont& font)
{
    const RECT w = CalcTextRect(font, QStringLiteral("W"), RECT{}, DT_CALCRECT | DT_SINGLELINE);
    return SIZE{2 * w.Width(), w.Height()};
}

RECT SpaceBox(SIZE cell) { return RECT{cell.cx / 3, cell.cy / 4, cell.cx, cell.cy - cell.cy / 2}; }

QString Character(wchar_t c) { return QString::fromWCharArray(&c, 1); }

}  // namespace

RECT MeasureGlyphInkBox(const QFont& font, wchar_t character, SIZE cell)
{
    if (character == kSpace || cell.cx <= 0 || cell.cy <= 0)
        return SpaceBox(cell);
    // Black on white, without smoothing, so that every pixel is ink or not.
    QImage bitmap(cell.cx, cell.cy, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    QFont sharp = font;
    sharp.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(sharp);
    painter.setPen(Qt::black);
    RECT area{0, 0, cell.cx, cell.cy};
    DrawText(painter, Character(character), area, DT_CENTER);
    painter.end();
    int top = -1;
    int bottom = -1;
    int left = cell.cx;
    int right = -1;
    for (int y = 0; y < cell.cy; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(bitmap.constScanLine(y));
        for (int x = 0; x < cell.cx; ++x) {
            if (qGray(row[x]) >= 128)
                continue;
            if (top < 0)
                top = y;
            bottom = y;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    // A character that leaves no ink (a tab, a glyph the font lacks) takes a space's room.
    if (top < 0)
        return SpaceBox(cell);
    return RECT{left - 1, top - 1, right + 1, bottom + 1};
}

std::vector<std::vector<RECT>> LayOutVerticalText(const RECT& area, const std::wstring& text, const QFont& font)
{
    const SIZE cell = CellSize(font);
    std::vector<std::vector<RECT>> columns;
    std::vector<RECT> column;
    int columnWidth = 0;
    int x = 0;
    int y = 0;
    const auto endColumn = [&] {
        if (column.empty())
            return;
        columnWidth = std::max<int>(columnWidth, 2 * cell.cx / 3);
        const int d = cell.cx - columnWidth;
        for (RECT& r : column) {
            r.left -= d / 2;
            r.right -= d;
        }
        x = column.back().right;
        columns.push_back(std::move(column));
        column.clear();
        columnWidth = 0;
        y = 0;
    };
    for (const wchar_t c : text) {
        if (c == kLineFeed) {
            endColumn();
            continue;
        }
        const RECT ink = MeasureGlyphInkBox(font, c, cell);
        column.push_back(RECT{x, y, x + cell.cx, y + ink.Height()});
        y += ink.Height();
        columnWidth = std::max<int>(columnWidth, ink.Width());
    }
    endColumn();

    if (columns.empty())
        return columns;
    RECT block{columns.front().front().left, 0, columns.front().front().right, 0};
    for (const auto& c : columns)
        for (const RECT& r : c) {
            block.left = std::min(block.left, r.left);
            block.right = std::max(block.right, r.right);
            block.bottom = std::max(block.bottom, r.bottom);
        }
    const int dx = area.right / 2 - block.Width() / 2 - block.left;
    const int dy = area.top;
    for (auto& c : columns)
        for (RECT& r : c)
            r = RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    return columns;
}

int DrawVerticalText(const RECT& area, const std::wstring& text, QPainter& painter)
{
    const QFont font = painter.font();
    const std::vector<std::vector<RECT>> columns = LayOutVerticalText(area, text, font);
    if (columns.empty())
        return 0;
    QRect block;
    for (const auto& c : columns)
        for (const RECT& r : c)
            block |= QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    const Qt::BGMode mode = painter.backgroundMode();
    if (mode == Qt::TransparentMode)
        painter.fillRect(block, painter.background().color());
    painter.setBackgroundMode(Qt::TransparentMode);

    const SIZE cell = CellSize(font);
    std::size_t column = 0;
    std::size_t row = 0;
    for (const wchar_t c : text) {
        if (c == kLineFeed) {
            if (row > 0) {
                ++column;
                row = 0;
            }
            continue;
        }
        const RECT& r = columns[column][row++];
        // The character's ink goes into its rectangle: the cell is drawn from the
        // rectangle's top less the ink's offset in the cell.
        const RECT ink = MeasureGlyphInkBox(font, c, cell);
        RECT target{r.left, r.top - ink.top, r.right, r.top - ink.top + cell.cy};
        DrawText(painter, Character(c), target, DT_CENTER);
    }
    painter.setBackgroundMode(mode);
    return 0;
}
