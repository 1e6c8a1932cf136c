// DrawBitmapNineGrid against QPainter's own scaled drawing of the same picture: the
// 400 x 167 popup skin stretched over a 1024 x 734 window. The nine-grid run also
// reports its time as a ratio to the scaled drawImage (counter "vs_drawImage").
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <chrono>

#include "inkvale/ui/DrawBitmapNineGrid.h"

namespace {

constexpr QSize kSource(400, 167);
constexpr RECT kDestination{0, 0, 1024, 734};
constexpr RECT kMargins{25, 34, 50, 54};

QImage Picture()
{
    QImage image(kSource, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, kSource.height());
    gradient.setColorAt(0, QColor(238, 243, 251));
    gradient.setColorAt(1, Qt::white);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QColor(185, 195, 211));
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    return image;
}

QImage Target()
{
    QImage target(kDestination.right, kDestination.bottom, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    return target;
}

void ScaledDrawImage(const QImage& picture, QImage& target)
{
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, kDestination.right, kDestination.bottom), picture);
}

void NineGrid(const QImage& picture, QImage& target)
{
    QPainter painter(&target);
    DrawBitmapNineGrid(RECT{0, 0, kSource.width(), kSource.height()}, kMargins, painter, picture, kDestination);
}

// Seconds per call of `draw`, measured over a fixed number of calls.
template <class Draw>
double SecondsPerCall(Draw draw)
{
    constexpr int kCalls = 20;
    const QImage picture = Picture();
    QImage target = Target();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i)
        draw(picture, target);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kCalls;
}

void BM_ScaledDrawImage(benchmark::State& state)
{
    const QImage picture = Picture();
    QImage target = Target();
    for (auto _ : state) {
        ScaledDrawImage(picture, target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_ScaledDrawImage)->Unit(benchmark::kMillisecond);

void BM_DrawBitmapNineGrid(benchmark::State& state)
{
    const QImage picture = Picture();
    QImage target = Target();
    for (auto _ : state) {
        NineGrid(picture, target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["vs_drawImage"] = SecondsPerCall(NineGrid) / SecondsPerCall(ScaledDrawImage);
}
BENCHMARK(BM_DrawBitmapNineGrid)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
