// Frames of the board canvas on a 1920 x 1080 client with 1,000 objects on the page,
// beside the drawing model's own full redraw of the same objects. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bin/slatehall_canvas_bench
//
// A canvas frame is PaintClient into a client-sized picture, as the screen paint does:
// the page picture from the page layer (copied at 100, through the zoom bitmap cache
// otherwise) and the live list. Objects reach the layer once, when they are added.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "platform/WinGdi.h"
#include "slatehall/engine/canvas/BoardContainerLink.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/model/bench/ObjectMix.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/Language.h"
#include "slatehall/contents/DlgContentsList.h"
#include "uikit/SkinTables.h"

namespace {

constexpr int kClientWidth = 1920;
constexpr int kClientHeight = 1080;
constexpr int kObjects = 1000;

class GridContainer : public IBoardContainer {
public:
    HWND GetHostWindow() const override { return {}; }
    bool IsSingleBoardMode() const override { return false; }  // no scroll bars: the client is the window
    QWidget* GetListArea() override { return nullptr; }
    void SetFlashPageShown(bool, const std::wstring&) override {}
    void SendContentPacket(const std::wstring&) override {}
    void OnBoardDoubleClick(const std::wstring&) override {}
};

struct Board {
    Board()
    {
        canvas.resize(kClientWidth, kClientHeight);
        canvas.OnInitialUpdate();
        canvas.CreateDefaultWhiteboard(FALSE, &container, L"bench", L"Bench",
                                       new CDlgContentsList(FALSE, &canvas, &canvas));
        canvas.show();
        frame = QImage(kClientWidth, kClientHeight, QImage::Format_RGB32);
        Frame();  // the first paint of the empty page, as a shown window gets
    }
    // As the tools do: each object drawn onto the page layer once, then kept by the page.
    void AddObjects(std::vector<std::unique_ptr<CDrawObj>> objects)
    {
        QPainter dc(canvas.Page().PageLayer());
        for (auto& obj : objects) {
            obj->Draw(dc, &canvas.Page());
            canvas.AddObject(obj.release());
        }
    }
    void Frame()
    {
        QPainter dc(&frame);
        canvas.PaintClient(dc);
    }
    GridContainer container;
    CViewBoard canvas;
    QImage frame;
};

class PageSurfaces : public IDrawCanvas {
public:
    PageSurfaces() : image(kClientWidth, kClientHeight, QImage::Format_RGB32)
    {
        image.fill(Qt::white);
        layer = image.copy();
    }
    const QImage* GetPageImage() const override { return &image; }
    const QImage* GetPageLayer() const override { return &layer; }
    void Redraw(const CObjectDrawing& page)
    {
        QPainter dc(&layer);
        dc.setCompositionMode(QPainter::CompositionMode_Source);
        dc.drawImage(0, 0, image);
        dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
        page.DrawObjects(dc, this);
    }
    QImage image;
    QImage layer;
};

std::unique_ptr<CObjectDrawing> ModelPage()
{
    auto page = std::make_unique<CObjectDrawing>(L"bench", L"model");
    for (auto& obj : benchmix::MixedObjects(kObjects, kClientWidth, kClientHeight))
        page->AddObject(obj.release());
    return page;
}

// The model's own full redraw of the 1,000 objects (warm: each object drawn before).
void BM_ModelRedraw(benchmark::State& state)
{
    auto page = ModelPage();
    PageSurfaces surfaces;
    surfaces.Redraw(*page);
    for (auto _ : state) {
        surfaces.Redraw(*page);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ModelRedraw)->Unit(benchmark::kMillisecond);

// The model's first drawing of 1,000 freshly made objects.
void BM_ModelFirstDraw(benchmark::State& state)
{
    PageSurfaces surfaces;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = ModelPage();
        state.ResumeTiming();
        surfaces.Redraw(*page);
        benchmark::ClobberMemory();
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ModelFirstDraw)->Unit(benchmark::kMillisecond)->Iterations(5);

// The canvas with 1,000 freshly made objects: each drawn onto the layer and added
// (past 100 the oldest are baked), then the first frame.
void BM_CanvasFirstDraw(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto board = std::make_unique<Board>();
        board->canvas.GetDrawData()->zoom = 100;
        auto objects = benchmix::MixedObjects(kObjects, kClientWidth, kClientHeight);
        state.ResumeTiming();
        board->AddObjects(std::move(objects));
        board->Frame();
        benchmark::ClobberMemory();
        state.PauseTiming();
        board.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CanvasFirstDraw)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same without the baked buffer's work: every object stays in the history.
void BM_CanvasFirstDrawNoBaking(benchmark::State& state)
{
    GetBoardSettings().keepObjects = FALSE;
    BM_CanvasFirstDraw(state);
    GetBoardSettings().keepObjects = TRUE;
}
BENCHMARK(BM_CanvasFirstDrawNoBaking)->Unit(benchmark::kMillisecond)->Iterations(5);

// A repaint with warm caches at a zoom (no change since the last frame).
void BM_CanvasRepaint(benchmark::State& state)
{
    Board board;
    board.AddObjects(benchmix::MixedObjects(kObjects, kClientWidth, kClientHeight));
    board.canvas.GetDrawData()->zoom = static_cast<int>(state.range(0));
    board.Frame();
    for (auto _ : state) {
        board.Frame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CanvasRepaint)->Arg(100)->Arg(50)->Arg(150)->Arg(996)->Unit(benchmark::kMillisecond);

// Scrolling: every frame 12 pixels further down (and back at the end).
void BM_CanvasScroll(benchmark::State& state)
{
    Board board;
    board.AddObjects(benchmix::MixedObjects(kObjects, kClientWidth, kClientHeight));
    board.canvas.GetDrawData()->zoom = static_cast<int>(state.range(0));
    board.Frame();
    QScrollBar* bar = board.canvas.verticalScrollBar();
    int step = 12;
    for (auto _ : state) {
        if (bar->value() + step > bar->maximum() || bar->value() + step < 0)
            step = -step;
        bar->setValue(bar->value() + step);
        board.Frame();
        benchmark::ClobberMemory();
    }
    state.counters["scroll_range"] = bar->maximum();
}
BENCHMARK(BM_CanvasScroll)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);

// Zooming: every frame another zoom (the whole client is scaled again).
void BM_CanvasZoomStep(benchmark::State& state)
{
    Board board;
    board.AddObjects(benchmix::MixedObjects(kObjects, kClientWidth, kClientHeight));
    static const int kZooms[] = {50, 75, 110, 150, 996, 125, 90, 200};
    std::size_t next = 0;
    for (auto _ : state) {
        board.canvas.GetDrawData()->zoom = kZooms[next++ % std::size(kZooms)];
        board.Frame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CanvasZoomStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    InitSkinTables(BoardSkinTables());
    ChangeSkinLanguage(1033);
    InitSkinResources();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
