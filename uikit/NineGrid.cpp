#include "uikit/NineGrid.h"

#include "platform/ui/RectConvert.h"

void NineGridTargets(const RECT (&s)[9], int w, int h, RECT (&d)[9])
{
    const auto moved = [](RECT r, int dx, int dy) {
        return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    };
    d[0] = s[0];
    d[1] = s[1];
    d[1].right = w - s[2].Width();
    d[2] = moved(s[2], w - s[2].right, 0);
    d[3] = s[3];
    d[3].bottom = h - s[6].Height();
    d[4] = s[4];
    d[4].right = w - s[8].Width();
    d[4].bottom = h - s[8].Height();
    d[5] = moved(s[5], w - s[5].right, 0);
    d[5].bottom = h - s[8].Height();
    d[6] = moved(s[6], 0, h - s[6].bottom);
    d[7] = moved(s[7], 0, h - s[7].bottom);
    d[7].right = w - s[8].Width();
    d[8] = moved(s[8], w - s[8].right, h - s[8].bottom);
}

void DrawNineGrid(QPainter& painter, const QImage& picture, const RECT (&cells)[9], int width, int height)
{
    RECT targets[9];
    NineGridTargets(cells, width, height, targets);
    for (int i = 0; i < 9; ++i) {
        const QRect source = platform::ToQRect(cells[i]);
        const RECT& target = targets[i];
        if (source.width() <= 0 || source.height() <= 0)
            continue;
        if (i == 0 || i == 2 || i == 6 || i == 8) {
            painter.drawImage(QPoint(target.left, target.top), picture, source);
            continue;
        }
        for (int y = target.top; y < target.bottom; y += source.height()) {
            for (int x = target.left; x < target.right; x += source.width())
                painter.drawImage(QPoint(x, y), picture, source);
        }
    }
}
