// Pen input latency: from a mouse-move event sent to the canvas to the canvas ready to
// paint (the move's ink drawn onto the page layer and its small area invalidated), on a
// 1920 x 1080 client over a 2000 x 1143 whiteboard page holding 1,000 or 10,000
// objects. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bin/slatehall_tools_bench
//
// The objects sit in the page's drawing list: the history cap is switched off (objects
// are not kept as a 100-object history) so that the list really holds them; a pen move touches only its own segment, so the figure
// should not grow with the page. The second argument is the pause after each sent
// chunk: 0, or the 2 ms the pen holds the thread after every ninth move.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <memory>

#include "slatehall/engine/canvas/BoardContainerLink.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/model/PageStore.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "slatehall/engine/tools/StrokeTools.h"
#include "slatehall/engine/tools/ToolObj.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/Language.h"
#include "slatehall/contents/DlgContentsList.h"
#include "uikit/SkinTables.h"

namespace {

class BenchContainer : public IBoardContainer {
public:
    HWND GetHostWindow() const override { return HWND(); }
    bool IsSingleBoardMode() const override { return true; }
    QWidget* GetListArea() override { return nullptr; }
    void SetFlashPageShown(bool, const std::wstring&) override {}
    void SendContentPacket(const std::wstring&) override {}
    void OnBoardDoubleClick(const std::wstring&) override {}
};

void Send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void BM_PenMoveLatency(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    CToolPoly::SetChunkPause(static_cast<unsigned>(state.range(1)));
    InstallBoardTools();
    SetDrawTypeRegistry(BoardDrawTypeRegistry());
    GetBoardSettings().keepObjects = FALSE;
    BenchContainer container;
    auto canvas = std::make_unique<CViewBoard>();
    canvas->resize(1920, 1080);
    canvas->OnInitialUpdate();
    canvas->CreateDefaultWhiteboard(FALSE, &container, L"bench", L"Bench",
                                    new CDlgContentsList(FALSE, canvas.get(), canvas.get()));
    canvas->show();
    QApplication::processEvents();
    CObjectDrawing* drawing = canvas->Page().Drawing();
    for (int i = 0; i < objects; ++i) {
        stDRAW_DATA data;
        data.type = i % 2 ? DRAW_FILLED_RECTANGLE : DRAW_ELLIPSE;
        const LONG x = (i * 37) % 1800;
        const LONG y = (i * 53) % 1000;
        data.rect = {x, y, x + 80, y + 60};
        std::unique_ptr<CDrawObj> obj = CreateDrawObject(data);
        obj->AssignOwner(L"bench", i + 1);
        drawing->AddObject(obj.release());
    }
    SetDrawType(canvas->GetDrawData(), DRAW_PEN);
    canvas->GetDrawData()->width = 4;
    QWidget* viewport = canvas->viewport();
    canvas->RenderClient();  // warm caches

    int step = 0;
    QPoint at(200, 200);
    Send(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    for (auto _ : state) {
        // A stroke wanders over the page and starts again now and then.
        ++step;
        at = QPoint(200 + (step * 7) % 1500, 200 + (step * 3) % 700);
        Send(viewport, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        // A move's ink waits for the layer to be read; the paint after it reads the layer
        // first. Read here, every move pays for its own ink, as with a paint after each.
        benchmark::DoNotOptimize(canvas->Page().PageLayer());
        if (step % 500 == 0) {
            state.PauseTiming();
            Send(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            drawing->ClearPage();
            for (int i = 0; i < objects; ++i) {
                stDRAW_DATA data;
                data.type = DRAW_FILLED_RECTANGLE;
                const LONG x = (i * 37) % 1800;
                const LONG y = (i * 53) % 1000;
                data.rect = {x, y, x + 80, y + 60};
                std::unique_ptr<CDrawObj> obj = CreateDrawObject(data);
                obj->AssignOwner(L"bench", i + 1);
                drawing->AddObject(obj.release());
            }
            Send(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            state.ResumeTiming();
        }
    }
    Send(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    state.counters["objects"] = static_cast<double>(drawing->GetCount());
    canvas.reset();
    ClearPageDrawings();
    DeleteViewDrawData();
}
BENCHMARK(BM_PenMoveLatency)->Args({1000, 0})->Args({10000, 0})->Args({1000, 2})->Args({10000, 2})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InitSkinTables(BoardSkinTables());
    ChangeSkinLanguage(1033);
    InitSkinResources();
    ResetBoardSettings();
    SetCurrentOwnerId(L"bench");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
