// A 500-point pen stroke on a page of 500 objects: the time of one mouse move with the
// repaint of the 800 x 600 client, on the desktop board, on plain QPainter drawing the
// same segments into a 3000 x 3000 QImage shown by a widget, and on the main board's
// canvas. Run by hand:
//   QT_QPA_PLATFORM=offscreen build-bench/bin/glasspane_pen_bench
// and compare BM_DeskPenMove with BM_PlainPenMove and BM_MainBoardPenMove.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <memory>

#include "glasspane/Glasspane.h"
#include "glasspane/GlasspaneModule.h"
#include "glasspane/board/ViewBoard.h"
#include "glasspane/model/DataContentsItem.h"
#include "slatehall/engine/canvas/BoardContainerLink.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/model/PageStore.h"
#include "slatehall/engine/model/bench/ObjectMix.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "slatehall/engine/tools/StrokeTools.h"
#include "slatehall/engine/tools/ToolObj.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/Language.h"
#include "slatehall/contents/DlgContentsList.h"
#include "uikit/SkinTables.h"

namespace {

constexpr int kClientWidth = 800;
constexpr int kClientHeight = 600;
constexpr int kObjects = 500;
constexpr int kStrokePoints = 500;

void Send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// The stroke's path: point `step` of a zigzag over the client.
QPoint StrokePoint(int step) { return QPoint(60 + (step * 7) % 680, 60 + (step * 3) % 480); }

// Runs 500-point strokes: press, moves (each timed with `frame`), release.
template <class Move, class Press, class Release>
void RunStrokes(benchmark::State& state, Press press, Move move, Release release)
{
    int step = 0;
    press(StrokePoint(0));
    for (auto _ : state) {
        ++step;
        move(StrokePoint(step));
        if (step % kStrokePoints == 0) {
            state.PauseTiming();
            release(StrokePoint(step));
            press(StrokePoint(step));
            state.ResumeTiming();
        }
    }
    release(StrokePoint(step));
}

void BM_DeskPenMove(benchmark::State& state)
{
    QWidget host;
    host.resize(kClientWidth, kClientHeight);
    host.show();
    Glasspane_Create(platform::HandleOf(&host), RECT{0, 0, kClientWidth, kClientHeight});
    Glasspane_Start();
    QApplication::processEvents();
    glasspane::CViewBoard* canvas = glasspane::ActiveBoardCanvas();
    {
        QPainter dc(canvas->GetPageWorkDC());
        for (auto& obj : benchmix::MixedObjects(kObjects, kClientWidth, kClientHeight)) {
            obj->Draw(dc, canvas->CurrentPage());
            canvas->AddObject(std::move(obj));
        }
    }
    Glasspane_SetColor(0x0000FF);
    Glasspane_SetLineWidth(4);
    Glasspane_SetDrawTool(DESKTOOL_PEN);
    QImage frame(kClientWidth, kClientHeight, QImage::Format_ARGB32_Premultiplied);
    RunStrokes(
        state, [&](QPoint p) { Send(canvas, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); },
        [&](QPoint p) {
            Send(canvas, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
            QPainter dc(&frame);
            canvas->PaintClient(dc, frame.rect());
        },
        [&](QPoint p) { Send(canvas, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); });
    state.counters["objects"] = static_cast<double>(canvas->PageDrawing()->GetCount());
    Glasspane_Delete();
}
BENCHMARK(BM_DeskPenMove)->Unit(benchmark::kMicrosecond);

// Plain pictures for the objects that draw on the page's own (erasers).
class PlainSurfaces : public IDrawCanvas {
public:
    explicit PlainSurfaces(const QImage& page) : m_page(page) {}
    const QImage* GetPageImage() const override { return &m_page; }
    const QImage* GetPageLayer() const override { return &m_page; }

private:
    const QImage& m_page;
};

// What a widget showing a 3000 x 3000 picture does at the least: the segment drawn into
// the picture, and the client's part of the picture drawn over the key colour.
void BM_PlainPenMove(benchmark::State& state)
{
    QImage page(3000, 3000, QImage::Format_RGB32);
    page.fill(ToQColor(0xFF00FE));
    {
        const QImage base = page.copy();
        PlainSurfaces surfaces(base);
        QPainter dc(&page);
        for (auto& obj : benchmix::MixedObjects(kObjects, kClientWidth, kClientHeight))
            obj->Draw(dc, &surfaces);
    }
    QImage frame(kClientWidth, kClientHeight, QImage::Format_ARGB32_Premultiplied);
    QPen pen(Qt::red, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QPoint last;
    RunStrokes(
        state, [&](QPoint p) { last = p; },
        [&](QPoint p) {
            {
                QPainter dc(&page);
                dc.setRenderHint(QPainter::Antialiasing);
                dc.setPen(pen);
                dc.drawLine(last, p);
            }
            last = p;
            QPainter dc(&frame);
            dc.fillRect(frame.rect(), Qt::transparent);
            dc.drawImage(QPoint(0, 0), page, frame.rect());
        },
        [](QPoint) {});
}
BENCHMARK(BM_PlainPenMove)->Unit(benchmark::kMicrosecond);

class BenchContainer : public IBoardContainer {
public:
    HWND GetHostWindow() const override { return HWND(); }
    bool IsSingleBoardMode() const override { return true; }
    QWidget* GetListArea() override { return nullptr; }
    void SetFlashPageShown(bool, const std::wstring&) override {}
    void SendContentPacket(const std::wstring&) override {}
    void OnBoardDoubleClick(const std::wstring&) override {}
};

void BM_MainBoardPenMove(benchmark::State& state)
{
    InitSkinTables(BoardSkinTables());
    ChangeSkinLanguage(1033);
    InitSkinResources();
    ResetBoardSettings();
    SetCurrentOwnerId(L"bench");
    InstallBoardTools();
    SetDrawTypeRegistry(BoardDrawTypeRegistry());
    BenchContainer container;
    auto canvas = std::make_unique<CViewBoard>();
    canvas->resize(kClientWidth, kClientHeight);
    canvas->OnInitialUpdate();
    canvas->CreateDefaultWhiteboard(FALSE, &container, L"bench", L"Bench",
                                    new CDlgContentsList(FALSE, canvas.get(), canvas.get()));
    canvas->show();
    QApplication::processEvents();
    {
        QPainter dc(canvas->Page().PageLayer());
        for (auto& obj : benchmix::MixedObjects(kObjects, kClientWidth, kClientHeight)) {
            obj->Draw(dc, &canvas->Page());
            canvas->AddObject(obj.release());
        }
    }
    SetDrawType(canvas->GetDrawData(), DRAW_PEN);
    canvas->GetDrawData()->width = 4;
    QWidget* viewport = canvas->viewport();
    QImage frame(kClientWidth, kClientHeight, QImage::Format_RGB32);
    RunStrokes(
        state, [&](QPoint p) { Send(viewport, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); },
        [&](QPoint p) {
            Send(viewport, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
            QPainter dc(&frame);
            canvas->PaintClient(dc);
        },
        [&](QPoint p) { Send(viewport, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); });
    canvas.reset();
    ClearPageDrawings();
    DeleteViewDrawData();
}
BENCHMARK(BM_MainBoardPenMove)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
