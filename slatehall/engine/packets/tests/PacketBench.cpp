// Board packets: building a pen-chunk body with its envelope, a content text envelope,
// a burst of 10,000 received pen chunks through the receive entry, ring, worker and
// receiver into a page drawing, and the CPU the idle receive worker uses. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/bin/slatehall_packets_bench
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/TextCodec.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/packets/BoardPacketBodies.h"
#include "slatehall/engine/packets/BoardPacketEnvelope.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/packets/PacketReceiver.h"

namespace {

constexpr int kBurst = 10000;

std::vector<POINT> ChunkPoints(int n)
{
    std::vector<POINT> points;
    for (int i = 0; i < 19; ++i)
        points.push_back({static_cast<LONG>(n % 1000 + i), static_cast<LONG>(i * 3)});
    return points;
}

std::vector<BYTE> Envelope(const std::wstring& boardId, int type, const boardpkt::Bytes& body)
{
    std::vector<BYTE> out;
    const std::u16string head = platform::ToUtf16(boardId + L"\x01" + std::to_wstring(type) + L"\x01");
    out.reserve(2 * head.size() + body.size() + 1);
    for (const char16_t c : head) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
    out.insert(out.end(), body.begin(), body.end());
    if (out.size() % 2)
        out.push_back(0);
    return out;
}

// Applies each chunk to a real page drawing (history of 100, as the canvas keeps) and checks that the numbers come in order.
class PageCanvas : public IPacketCanvas {
public:
    std::wstring CurrentPageKey() const override { return L"page"; }
    void PostRecord(CanvasRecord posted) override
    {
        const auto* stroke = std::get_if<StrokeRecord>(&posted.typed);
        if (!stroke)
            return;
        const stDRAW_DATA record = StoredRecord(*stroke);
        if (record.number != expected)
            disorder = true;
        expected = record.number + 1;
        std::unique_ptr<CDrawObj> obj = CreateDrawObject(record);
        auto* poly = static_cast<CDrawPoly*>(obj.get());
        for (int i = 0; i < record.pointCount; ++i)
            poly->AddPoint(record.points[i]);
        poly->AssignOwner(record.owner.c_str(), record.number);
        page.AddObject(obj.release());
        // The canvas keeps 100 objects in the page's history and bakes the older ones.
        page.TrimHistory(100, [](CDrawObj&) {});
        applied.fetch_add(1, std::memory_order_release);
    }
    CObjectDrawing page{L"bench", L"page"};
    int expected = 0;
    bool disorder = false;
    std::atomic<int> applied{0};
};

class OneBoard : public IBoardPacketTarget {
public:
    std::shared_ptr<IPacketCanvas> FindBoardCanvas(std::wstring_view id) override
    {
        return id == L"STUDENT01" ? canvas : nullptr;
    }
    std::shared_ptr<IPacketWebView> SharedWebView() override { return nullptr; }
    std::shared_ptr<PageCanvas> canvas = std::make_shared<PageCanvas>();
};

void BM_PenChunkEncodeAndEnvelope(benchmark::State& state)
{
    int n = 0;
    const std::vector<POINT> points = ChunkPoints(0);
    for (auto _ : state) {
        const boardpkt::Bytes body = boardpkt::EncodeStroke({0x0000FF, L"teacher01", n++, 3, points});
        auto text = Envelope(L"STUDENT01", DRAW_PEN, body);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PenChunkEncodeAndEnvelope);

void BM_ContentTextEnvelope(benchmark::State& state)
{
    for (auto _ : state) {
        const std::wstring payload = boardpkt::FormatContentText({1, L"lesson.pdf", L"Page 003", L"lesson_3.jpg"});
        const std::wstring text = FormatBoardPacketText(L"LUMORAPLUS4_COMMON_WB", DRAW_CONTENT, payload.c_str());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ContentTextEnvelope);

// 10,000 pen chunks fed to the receive entry as fast as it takes them; the time runs
// until the last one is applied to the page. Fails when one is lost or out of order.
void BM_ReceiveBurstOfPenChunks(benchmark::State& state)
{
    std::vector<std::vector<BYTE>> texts;
    for (int i = 0; i < kBurst; ++i)
        texts.push_back(Envelope(L"STUDENT01", DRAW_PEN,
                                 boardpkt::EncodeStroke({0x0000FF, L"teacher01", i, 3, ChunkPoints(i)})));
    for (auto _ : state) {
        OneBoard target;
        CBoardPacketReceiver receiver(target);
        SetActivePacketReceiver(&receiver);
        const auto start = std::chrono::steady_clock::now();
        for (auto& text : texts)
            ServerPacketReceivedEntry(text.data(), static_cast<int>(text.size() / 2));
        const auto fed = std::chrono::steady_clock::now();
        while (target.canvas->applied.load(std::memory_order_acquire) < kBurst) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60))
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const auto done = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(done - start).count());
        state.counters["entry_us_per_packet"] =
            std::chrono::duration<double, std::micro>(fed - start).count() / kBurst;
        state.counters["ring_nodes"] = static_cast<double>(receiver.Ring().NodeCount());
        SetActivePacketReceiver(nullptr);
        if (target.canvas->applied.load() != kBurst || target.canvas->disorder ||
            target.canvas->expected != kBurst)
            state.SkipWithError("packets lost or reordered");
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_ReceiveBurstOfPenChunks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same burst queued first, then taken out and applied on this thread: the cost of
// the ring's pop, the routing and the receiver without any thread hand-over.
void BM_ApplyQueuedPenChunks(benchmark::State& state)
{
    std::vector<std::vector<BYTE>> texts;
    for (int i = 0; i < kBurst; ++i)
        texts.push_back(Envelope(L"STUDENT01", DRAW_PEN,
                                 boardpkt::EncodeStroke({0x0000FF, L"teacher01", i, 3, ChunkPoints(i)})));
    for (auto _ : state) {
        state.PauseTiming();
        OneBoard target;
        CBoardPacketReceiver receiver(target, false);
        for (auto& text : texts)
            receiver.ServerPacketReceived(text.data(), static_cast<int>(text.size() / 2));
        state.ResumeTiming();
        while (receiver.ProcessReceivedPacket()) {
        }
        if (target.canvas->expected != kBurst || target.canvas->disorder)
            state.SkipWithError("packets lost or reordered");
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_ApplyQueuedPenChunks)->Unit(benchmark::kMillisecond)->Iterations(5);

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The receive worker polls its ring every millisecond while nothing arrives.
void BM_IdleReceiveWorkerCpu(benchmark::State& state)
{
    for (auto _ : state) {
        OneBoard target;
        CBoardPacketReceiver receiver(target);
        const double cpu0 = ProcessCpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["cpu_percent_of_one_core"] = 100.0 * (ProcessCpuSeconds() - cpu0) / wall;
    }
}
BENCHMARK(BM_IdleReceiveWorkerCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
