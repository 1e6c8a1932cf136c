// How long the geometry page takes to open and draw a document, by the page's own clock
// (from the document given to its last unit of work drawn), and the longest slice of
// that work between two turns of the page's event loop: worksheets as classes write them
// in each language at 50, 200 and 400 problems beside the same Korean worksheet written
// in Hangul alone, and the documents that cost the page most (CostlyDocuments). Run by
// scripts/bench (its "geometry" rows, as ratios against Hangul alone), or by hand:
//   build-bench/bin/planiform_page_bench
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "planiform/tests/GgbArchives.h"
#include "planiform/tests/PageTestSupport.h"

namespace {

// The page's window, made at the first benchmark and closed by main before the
// application it lives in ends (a window left to the static destructors outlives it).
std::unique_ptr<CGGBHtmlViewerDlg>& HostSlot()
{
    static std::unique_ptr<CGGBHtmlViewerDlg> host;
    return host;
}

CGGBHtmlViewerDlg* Host()
{
    std::unique_ptr<CGGBHtmlViewerDlg>& host = HostSlot();
    if (!host)
        host = pagetest::HostWithGeometryPage();
    return host.get();
}

// Kind 0: the Korean worksheet in Hangul alone; 1: in Hangul with Latin point names;
// 2 on: the languages of WorksheetLanguages, in order.
std::string Worksheet(int kind, int problems)
{
    if (kind <= 1)
        return pagetest::WorksheetXml(problems, kind == 0);
    return pagetest::WorksheetOf(problems, pagetest::WorksheetLanguages()[static_cast<std::size_t>(kind - 2)].shapes);
}

void Draw(benchmark::State& state, const std::wstring& text)
{
    CGGBHtmlViewerDlg* host = Host();
    if (!host) {
        state.SkipWithError("the page does not load");
        return;
    }
    double longest = 0;
    for (auto _ : state) {
        if (!pagetest::SetAndDraw(*host, text)) {
            state.SkipWithError("the page does not draw it");
            return;
        }
        const QVariantMap shown = pagetest::Evaluate(*host, QStringLiteral("ggbPageState()")).toMap();
        state.SetIterationTime(shown.value(QStringLiteral("drawnIn")).toDouble() / 1000);
        longest = std::max(longest, shown.value(QStringLiteral("longestSlice")).toDouble());
    }
    state.counters["longest_slice_ms"] = longest;
}

void BM_Worksheet(benchmark::State& state)
{
    Draw(state, pagetest::Base64(pagetest::Zip(
                    {{"geogebra.xml", Worksheet(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))}})));
}
BENCHMARK(BM_Worksheet)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 9, 1), {50, 200, 400}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_CostlyDocument(benchmark::State& state)
{
    const pagetest::CostlyDocument costly = pagetest::CostlyDocuments()[static_cast<std::size_t>(state.range(0))];
    std::vector<pagetest::ZipEntry> entries{{"geogebra.xml", costly.xml}};
    if (costly.picture)
        entries.push_back({"picture.png", "not a picture"});
    state.SetLabel(costly.what);
    Draw(state, pagetest::Base64(pagetest::Zip(entries)));
}
BENCHMARK(BM_CostlyDocument)
    ->DenseRange(0, static_cast<int>(pagetest::CostlyDocuments().size()) - 1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Honest worksheets of about 1 MB and 4 MB (HonestWorksheetXml), opened by the page's own
// check (GgbDocument.open) with the construction parsed in pieces and as the whole text
// at once (the reference). A run of one against a run of the other minutes apart weighs
// the load of the moment as much as the parse: each iteration opens the worksheet both
// ways in pairs, one right after the other, the first of each pair in turn (a collection
// of the garbage of one open falls in either), after one pair that warms the page and is
// dropped, and gives the median of the pairs' ratios (pieces / whole) with each way's
// median time. scripts/bench weighs pieces against whole by that ratio.
constexpr int kOpenPairs = 15;

void BM_HonestOpen(benchmark::State& state)
{
    CGGBHtmlViewerDlg* host = Host();
    if (!host) {
        state.SkipWithError("the page does not load");
        return;
    }
    const auto megabytes = static_cast<std::size_t>(state.range(0));
    const std::wstring text = pagetest::Base64(
        pagetest::Zip({{"geogebra.xml", pagetest::HonestWorksheetXml(megabytes * 1000000)}}));
    if (pagetest::Evaluate(*host, QStringLiteral("window.benchDocument = '%1';"
                                                 "GgbDocument.open(benchDocument, 0).document &&"
                                                 "GgbDocument.open(benchDocument, Infinity).document ? 1 : 0")
                                      .arg(QString::fromStdWString(text))) != QVariant(1)) {
        state.SkipWithError("the page does not take the worksheet for editing");
        return;
    }
    const QString pairs = QStringLiteral(R"((function (pairs) {
      function timed(pieces) {
        var start = performance.now();
        GgbDocument.open(benchDocument, pieces);
        return performance.now() - start;
      }
      function median(values) {
        var sorted = values.slice().sort(function (a, b) { return a - b; });
        var half = sorted.length >> 1;
        return sorted.length % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
      }
      var ratios = [], pieces = [], whole = [];
      for (var p = -1; p < pairs; p++) {
        var inPieces, atOnce;
        if (p % 2) { inPieces = timed(0); atOnce = timed(Infinity); }
        else { atOnce = timed(Infinity); inPieces = timed(0); }
        if (p < 0) continue;
        ratios.push(inPieces / atOnce);
        pieces.push(inPieces);
        whole.push(atOnce);
      }
      return { ratio: median(ratios), pieces: median(pieces), whole: median(whole),
               low: Math.min.apply(null, ratios), high: Math.max.apply(null, ratios) };
    })(%1))")
                              .arg(kOpenPairs);
    QVariantMap measured;
    for (auto _ : state) {
        measured = pagetest::Evaluate(*host, pairs, 4 * pagetest::kPageWait).toMap();
        if (measured.value(QStringLiteral("ratio")).toDouble() <= 0) {
            state.SkipWithError("the page does not open the worksheet");
            return;
        }
        state.SetIterationTime(measured.value(QStringLiteral("pieces")).toDouble() / 1000);
    }
    const auto value = [&](const char* key) { return measured.value(QString::fromLatin1(key)).toDouble(); };
    state.counters["pieces_vs_whole"] = value("ratio");
    state.counters["lowest_ratio"] = value("low");
    state.counters["highest_ratio"] = value("high");
    state.counters["pieces_ms"] = value("pieces");
    state.counters["whole_ms"] = value("whole");
    state.counters["pairs"] = kOpenPairs;
}
BENCHMARK(BM_HonestOpen)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same worksheets drawn (from the document given to its last unit drawn), with the
// construction parsed in pieces (0) and as the whole text at once (1, the reference).
void BM_HonestDrawing(benchmark::State& state)
{
    CGGBHtmlViewerDlg* host = Host();
    if (!host) {
        state.SkipWithError("the page does not load");
        return;
    }
    const auto megabytes = static_cast<std::size_t>(state.range(0));
    const QString pieces = state.range(1) == 1 ? QStringLiteral("Infinity") : QStringLiteral("0");
    const std::wstring text = pagetest::Base64(
        pagetest::Zip({{"geogebra.xml", pagetest::HonestWorksheetXml(megabytes * 1000000)}}));
    if (pagetest::Evaluate(*host, QStringLiteral("window.benchDocument = '%1'; GgbDocument.open(benchDocument, %2).document ? 1 : 0")
                                      .arg(QString::fromStdWString(text), pieces)) != QVariant(1)) {
        state.SkipWithError("the page does not take the worksheet for editing");
        return;
    }
    for (auto _ : state) {
        pagetest::Evaluate(*host, QStringLiteral("setBase64Value(benchDocument, %1); 1").arg(pieces));
        if (!pagetest::WaitDrawn(*host)) {
            state.SkipWithError("the page does not draw it");
            return;
        }
        state.SetIterationTime(pagetest::Evaluate(*host, QStringLiteral("ggbPageState().drawnIn")).toDouble() / 1000);
    }
}
BENCHMARK(BM_HonestDrawing)
    ->ArgsProduct({{1, 4}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    HostSlot().reset();
    return 0;
}
