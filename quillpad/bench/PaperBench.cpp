// Long essays on the manuscript paper: one keystroke in the middle of the longest essay
// the 1000-character paper holds with the repaint of what the window shows (the goal is a frame, 16 ms), and
// reading a 16 MiB essay made of short control words (the goal is under 1 s). Run by
// hand:
//   QT_QPA_PLATFORM=offscreen build-bench/bin/quillpad_paper_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>

#include <memory>
#include <string>

#include "quillpad/paper/PaperBack.h"
#include "quillpad/paper/PaperEdit.h"
#include "quillpad/rtf/RtfCodec.h"
#include "testing/TestFolder.h"

namespace {

// The longest essay of 200-character paragraphs (8 rows each) the 1000-character paper
// holds, shown in an 800 x 700 window scrolled to the caret in its middle.
struct LongEssay {
    TestFolder folder;
    QScrollArea window;
    CPaperBack* paper = nullptr;

    LongEssay()
    {
        window.resize(800, 700);
        paper = new CPaperBack(nullptr);
        paper->resize(1000, 20000);
        window.setWidget(paper);
        paper->OpenPaper(QString::fromStdString((folder / "Essay_2.rtf").string()).toStdWString());
        QString text;
        const QString paragraph = QString(200, QChar(0xAC00)) + QLatin1Char('\n');
        const int rows = paper->Edit()->MaxPages() * paper->Geometry()->rowsPerPage;
        for (int taken = 8; taken <= rows; taken += 8)
            text += paragraph;
        text.chop(1);
        paper->Edit()->setPlainText(text);
        window.show();
        QTextCursor caret = paper->Edit()->textCursor();
        caret.setPosition(2000);
        paper->Edit()->setTextCursor(caret);
        paper->Edit()->setFocus();
        QApplication::processEvents();
    }
};

void BM_KeystrokeInALongEssay(benchmark::State& state)
{
    LongEssay essay;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(essay.paper->Edit(), &press);
        QApplication::sendEvent(essay.paper->Edit(), &release);
        essay.window.viewport()->repaint();
    }
}
BENCHMARK(BM_KeystrokeInALongEssay)->Unit(benchmark::kMillisecond);

void BM_ReadA16MiBEssay(benchmark::State& state)
{
    std::string rtf = "{\\rtf1 ";
    while (rtf.size() < 16u * 1024 * 1024 - 8)
        rtf += "a\\b ";
    rtf += "}";
    for (auto _ : state)
        benchmark::DoNotOptimize(rtf::ReadRtf(rtf));
}
BENCHMARK(BM_ReadA16MiBEssay)->Unit(benchmark::kMillisecond);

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
