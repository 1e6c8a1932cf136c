// framewick-demo: records a window of its own (a moving ball and a clock) with the
// microphone into an AVI file. Needs an X display.
//   framewick-demo [output.avi] [seconds]
#include <QApplication>
#include <QDateTime>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include "media/framewick/Framewick.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFps = 10;
constexpr unsigned kPcm = 2;

class Stage : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(30, 60, 110));
        const qint64 ms = QDateTime::currentMSecsSinceEpoch();
        const int x = static_cast<int>(ms / 5 % (width() - 60));
        p.setBrush(QColor(250, 200, 40));
        p.drawEllipse(x, height() / 2 - 30, 60, 60);
        p.setPen(Qt::white);
        p.setFont(QFont("DejaVu Sans", 28));
        p.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignTop | Qt::AlignLeft,
                   QDateTime::currentDateTime().toString("hh:mm:ss.zzz"));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::wstring path = argc > 1 ? QString::fromLocal8Bit(argv[1]).toStdWString() : L"framewick-demo.avi";
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    Stage stage;
    stage.setWindowTitle("framewick-demo");
    stage.setFixedSize(kWidth, kHeight);
    stage.show();
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &stage, qOverload<>(&QWidget::update));
    repaint.start(20);

    void* ctx = FramewickCreateCapture(0, nullptr, nullptr, kWidth, kHeight);
    if (!ctx) {
        std::fprintf(stderr, "framewick-demo: no capture context\n");
        return 1;
    }
    RECT area{0, 0, kWidth, kHeight};
    FramewickSetScreenInput(ctx, 1, platform::HandleOf(&stage), &area);
    FramewickSetFileName(ctx, path.c_str());
    FramewickSetAviOptions(ctx, kFps, 85, kFps);
    FramewickSetAviAudioCodec(ctx, kPcm);
    int result = 0;
    // Give the window time to appear before the first grab.
    QTimer::singleShot(500, [&] {
        if (!FramewickStart(ctx)) {
            const unsigned code = static_cast<unsigned>(FramewickGetLastError(ctx));
            const wchar_t* text = FramewickGetLastErrorMsg(code);
            std::fprintf(stderr, "framewick-demo: start failed (%u %ls)\n", code, text ? text : L"");
            result = 1;
            app.quit();
            return;
        }
        QTimer::singleShot(seconds * 1000, [&] {
            FramewickStop(ctx);
            const wchar_t* file = FramewickGetFileName(ctx);
            std::printf("framewick-demo: %ls: %d frames, %d s\n", file ? file : L"", FramewickGetCaptureFrames(ctx),
                        FramewickGetDuration(ctx));
            app.quit();
        });
    });
    app.exec();
    FramewickDestroyCapture(ctx);
    return result;
}
