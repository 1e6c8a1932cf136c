// markscanhost: opens the answer sheet of a test on a classroom server in a small
// host window, as the main program's exam road does (without the board), for a
// person to try the sheet and for tests. Without --server it starts the classroom
// test server with its demo tests.
//
//   markscanhost [--server PORT] [--host ADDRESS] [--site CODE] [--estimate ID]
//                [--member ID] [--name NAME] [--academy ID] [--task N] [--mode 0|1]
//                [--lang LANGID] [--size WIDTHxHEIGHT] [--render FILE.png]
//
// The host prints "UM_OMR_SUBMIT wParam=W lParam=L" when the sheet asks for the
// submission. With --render it draws the window into FILE.png and ends.
#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "markscan/Markscan.h"
#include "platform/Locale.h"
#include "platform/TextCodec.h"
#include "platform/ui/Window.h"
#include "testing/ClassroomServer.h"

namespace {

struct Options {
    std::wstring host = L"127.0.0.1";
    int port = 0;  // 0: start the test server
    std::wstring site = L"demo-academy";
    int estimate = 31;
    std::wstring member = L"hanbit_s01";
    std::wstring name = L"이민준";
    int academy = 5;
    int task = 1;
    int mode = 0;
    LANGID language = 1042;
    int width = 340;
    int height = 640;
    QString render;
};

// The host window: the answer sheet fills it, and it takes the sheet's request.
class HostWindow : public QWidget, public platform::MessageWindow {
public:
    HostWindow() : MessageWindow(this) {}

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UM_OMR_SUBMIT) {
            std::printf("UM_OMR_SUBMIT wParam=%lu lParam=%ld\n", static_cast<unsigned long>(wParam),
                        static_cast<long>(lParam));
            std::fflush(stdout);
        }
        return 0;
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        Markscan_OMRMoveWindow(RECT{0, 0, width(), height()});
    }
};

std::optional<Options> ParseArguments(const QStringList& args)
{
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (i + 1 >= args.size())
            return std::nullopt;
        const QString value = args[++i];
        bool ok = true;
        if (arg == QLatin1String("--server"))
            o.port = value.toInt(&ok);
        else if (arg == QLatin1String("--host"))
            o.host = value.toStdWString();
        else if (arg == QLatin1String("--site"))
            o.site = value.toStdWString();
        else if (arg == QLatin1String("--estimate"))
            o.estimate = value.toInt(&ok);
        else if (arg == QLatin1String("--member"))
            o.member = value.toStdWString();
        else if (arg == QLatin1String("--name"))
            o.name = value.toStdWString();
        else if (arg == QLatin1String("--academy"))
            o.academy = value.toInt(&ok);
        else if (arg == QLatin1String("--task"))
            o.task = value.toInt(&ok);
        else if (arg == QLatin1String("--mode"))
            o.mode = value.toInt(&ok);
        else if (arg == QLatin1String("--lang"))
            o.language = static_cast<LANGID>(value.toUInt(&ok));
        else if (arg == QLatin1String("--render"))
            o.render = value;
        else if (arg == QLatin1String("--size")) {
            const QStringList parts = value.split(QLatin1Char('x'));
            bool okHeight = false;
            ok = parts.size() == 2;
            if (ok) {
                o.width = parts[0].toInt(&ok);
                o.height = parts[1].toInt(&okHeight);
            }
            ok = ok && okHeight && o.width > 0 && o.height > 0;
        } else
            return std::nullopt;
        if (!ok)
            return std::nullopt;
    }
    return o;
}

// The exam road of the main program, as far as the answer sheet goes: which task's
// answers the sheet shows. False (with a line on stderr) where the program would stop.
bool SelectAnswers(const Options& o)
{
    const bool submitted = Markscan_IsSubmitted(o.task) != 0;
    if (o.mode == 1) {
        if (!submitted) {
            std::fprintf(stderr, "markscanhost: task %d was not submitted\n", o.task);
            return false;
        }
        Markscan_GetEstimateMemberResultTask(o.task);
        return true;
    }
    if (submitted) {
        Markscan_SetSubmittedCurTask(1);
        Markscan_GetEstimateMemberResultTask(o.task);
        return true;
    }
    if (o.task > 1) {
        if (!Markscan_IsSubmitted(o.task - 1)) {
            std::fprintf(stderr, "markscanhost: task %d was not submitted before task %d\n", o.task - 1, o.task);
            return false;
        }
        Markscan_GetEstimateMemberResultTask(o.task - 1);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::optional<Options> parsed = ParseArguments(QApplication::arguments());
    if (!parsed) {
        std::fprintf(stderr,
                     "usage: markscanhost [--server PORT] [--host ADDRESS] [--site CODE] [--estimate ID] "
                     "[--member ID] [--name NAME] [--academy ID] [--task N] [--mode 0|1] [--lang LANGID] "
                     "[--size WIDTHxHEIGHT] [--render FILE.png]\n");
        return 2;
    }
    Options o = *parsed;
    platform::SetThreadUILanguage(o.language);
    platform::SetThreadLocale(o.language);

    std::unique_ptr<ClassroomServer> server;
    if (o.port == 0) {
        try {
            server = std::make_unique<ClassroomServer>();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "markscanhost: %s\n", e.what());
            return 1;
        }
        o.port = static_cast<int>(server->Port());
        std::printf("classroom test server on 127.0.0.1:%d\n", o.port);
    }

    HostWindow host;
    host.resize(o.width, o.height);
    host.setWindowTitle(QStringLiteral("markscanhost"));
    Markscan_SetServerInfo(o.host.c_str(), o.port);
    Markscan_SetSite(o.site.c_str(), L"127.0.0.1", 0, L"");
    Markscan_SetEstimateMode(host.GetSafeHwnd(), o.mode);
    if (!Markscan_GetEstimate(o.member.c_str(), o.name.c_str(), o.academy, o.estimate, o.task, o.mode)) {
        std::fprintf(stderr, "markscanhost: the test %d could not be loaded\n", o.estimate);
        return 1;
    }
    if (!SelectAnswers(o))
        return 1;
    std::printf("%s\n", platform::ToUtf8(Markscan_GetEstimateTitle()).c_str());
    Markscan_OMRCreateWindow(&host, RECT{0, 0, o.width, o.height});
    Markscan_OMRCreateQuestion();

    int result = 0;
    if (o.render.isEmpty()) {
        host.show();
        std::fflush(stdout);
        result = app.exec();
    } else {
        host.show();
        QApplication::processEvents();
        QImage image(host.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        host.render(&image);
        if (!image.save(o.render, "PNG")) {
            std::fprintf(stderr, "markscanhost: cannot write %s\n", qPrintable(o.render));
            result = 1;
        }
    }
    Markscan_OMRDeleteWindow();
    return result;
}
