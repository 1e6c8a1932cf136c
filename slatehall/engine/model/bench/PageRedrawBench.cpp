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

// A page of `count` objects as a lesson gathers them: mostly pen strokes and shapes,
// some highlighting, text and lines, a few eraser strokes. Fixed seed.
std::unique_ptr<CObjectDrawing> MixedPage(int count)
{
    auto page = std::make_unique<CObjectDrawing>(L"bench", L"page");
    std::mt19937 random(20240607);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    static const int kShapes[] = {DRAW_RECTANGLE,    DRAW_FILLED_RECTANGLE, DRAW_ELLIPSE,      DRAW_FILLED_ELLIPSE,
                                  DRAW_TRIANGLE,     DRAW_RIGHT_TRIANGLE,   DRAW_PENTAGON,     DRAW_FILLED_HEXAGON,
                                  DRAW_DIAMOND,      DRAW_FILLED_DIAMOND,   DRAW_ROUND_RECTANGLE};
    static const int kLines[] = {DRAW_LINE, DRAW_ARROW_LINE, DRAW_DASHED_LINE, DRAW_AXES};
    static const wchar_t* kTexts[] = {L"x + y = 12", L"Photosynthesis", L"Question 3\n(a) 42 (b) 17", L"Good!"};
    for (int i = 0; i < count; ++i) {
        const int pick = uniform(0, 99);
        stDRAW_DATA data;
        data.lineColor = RGB(uniform(0, 255), uniform(0, 255), uniform(0, 255));
        data.fillColor = RGB(uniform(0, 255), uniform(0, 255), uniform(0, 255));
        data.width = uniform(2, 8);
        const int x = uniform(0, kPageWidth - 200);
        const int y = uniform(0, kPageHeight - 150);
        data.rect = {x + uniform(20, 200), y + uniform(20, 150), x, y};
        std::vector<POINT> stroke;
        if (pick < 35 || pick >= 98 || (pick >= 35 && pick < 45)) {
            data.type = pick < 35 ? DRAW_PEN : pick < 45 ? DRAW_HIGHLIGHTER : DRAW_ERASER_PEN;
            if (data.type == DRAW_HIGHLIGHTER)
                data.width = 20;
            if (data.type == DRAW_ERASER_PEN) {
                data.lineColor = 0xFF00FF;
                data.width = 20;
            }
            POINT p{x, y};
            const int points = uniform(20, 60);
            for (int k = 0; k < points; ++k) {
                stroke.push_back(p);
                p.x = std::clamp(p.x + uniform(-2, 8), 0, kPageWidth - 1);
                p.y = std::clamp(p.y + uniform(-6, 6), 0, kPageHeight - 1);
            }
        } else if (pick < 78) {
            data.type = kShapes[uniform(0, std::size(kShapes) - 1)];
        } else if (pick < 88) {
            data.type = DRAW_TEXT;
            data.font.lfHeight = -uniform(14, 40);
            data.font.lfWeight = 400;
            data.text = kTexts[uniform(0, std::size(kTexts) - 1)];
            data.rect = {x, y, x, y};
        } else {
            data.type = kLines[uniform(0, std::size(kLines) - 1)];
        }
        std::unique_ptr<CDrawObj> obj = CreateDrawObject(data);
        if (auto* poly = dynamic_cast<CDrawPoly*>(obj.get())) {
            for (POINT p : stroke)
                poly->AddPoint(p);
            poly->RecalcBounds();
        }
        obj->AssignOwner(L"bench", i + 1);
        page->AddObject(obj.release());
    }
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
