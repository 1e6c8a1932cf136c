// Redrawing a 1920 x 1080 page of mixed drawing objects, and drawing one more pen
// point of a live stroke on such a page. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bin/slatehall_model_bench
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

#include "slatehall/engine/model/DrawCanvas.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/model/bench/ObjectMix.h"

namespace {

constexpr int kPageWidth = 1920;
constexpr int kPageHeight = 1080;

class BenchCanvas : public IDrawCanvas {
public:
    BenchCanvas() : pageImage(kPageWidth, kPageHeight, QImage::Format_RGB32)
    {
        pageImage.fill(Qt::white);
        pageLayer = pageImage.copy();
    }
    const QImage* GetPageImage() const override { return &pageImage; }
    const QImage* GetPageLayer() const override { return &pageLayer; }

    // Rebuilds the page layer from the page image and replays every kept object.
    void Redraw(const CObjectDrawing& page)
    {
        QPainter dc(&pageLayer);
        dc.setCompositionMode(QPainter::CompositionMode_Source);
        dc.drawImage(0, 0, pageImage);
        dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
        page.DrawObjects(dc, this);
    }

    QImage pageImage;
    QImage pageLayer;
};

// A page of the benchmarks' object mix.
std::unique_ptr<CObjectDrawing> MixedPage(int count)
{
    auto page = std::make_unique<CObjectDrawing>(L"bench", L"page");
    for (auto& obj : benchmix::MixedObjects(count, kPageWidth, kPageHeight))
        page->AddObject(obj.release());
    return page;
}

void BM_FullRedraw(benchmark::State& state)
{
    auto page = MixedPage(static_cast<int>(state.range(0)));
    BenchCanvas canvas;
    canvas.Redraw(*page);  // text objects take their measured size at the first drawing
    for (auto _ : state) {
        canvas.Redraw(*page);
        benchmark::ClobberMemory();
    }
    state.counters["objects"] = static_cast<double>(page->GetCount());
    if (const char* out = std::getenv("BENCH_PAGE_PNG"))
        canvas.pageLayer.save(QString::fromUtf8(out) + QString::number(state.range(0)) + ".png");
}
BENCHMARK(BM_FullRedraw)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One mouse move of the pen tool: the point joins the history stroke and the working
// segment; every third new point the segment is drawn onto the page layer.
void BM_PenPoint(benchmark::State& state)
{
    auto page = MixedPage(static_cast<int>(state.range(0)));
    BenchCanvas canvas;
    canvas.Redraw(*page);

    stDRAW_DATA settings;
    settings.type = DRAW_PEN;
    settings.lineColor = RGB(20, 40, 200);
    settings.width = 5;
    auto* history = new CDrawPoly(settings);
    history->AssignOwner(L"bench", 1'000'000);
    history->BeginDrawing();
    page->AddObject(history);
    CDrawPoly segment;
    segment.SetDrawSettings(settings);

    double angle = 0.0;
    POINT last{960, 540};
    segment.AddPoint(last);
    history->AddPoint(last);
    for (auto _ : state) {
        angle += 0.01;
        const POINT p{960 + static_cast<LONG>(400 * std::cos(angle)), 540 + static_cast<LONG>(300 * std::sin(3 * angle))};
        segment.AddPoint(p);
        history->AddPoint(p);
        if (segment.GetPointCount() > 3) {
            segment.RecalcBounds();
            QPainter dc(&canvas.pageLayer);
            segment.Draw(dc, &canvas);
            dc.end();
            POINT joint{};
            segment.GetLastPoint(joint);
            segment.SetDrawSettings(settings);
            segment.AddPoint(joint);
        }
        last = p;
        benchmark::ClobberMemory();
    }
    history->RecalcBounds();
    history->EndDrawing();
}
BENCHMARK(BM_PenPoint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
