// gearnook-demo: one of the device wizards on its own, run through the library's
// exports as the main program runs it, then the settings it gives back.
//
//   gearnook-demo [main | olympiad | check | modeless] [--screenshot FILE]
//
// main (the default) is the four-step wizard, olympiad the same over the Olympiad
// engine, check the three-step wizard and modeless the three-step wizard without a
// modal loop. With --screenshot the wizard is saved as a PNG once it shows and then
// cancelled, so the demo also runs without a person (for example offscreen).
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "gearnook/Gearnook.h"
#include "media/eyeglen/Eyeglen.h"
#include "media/lensreel/Lensreel.h"
#include "platform/TextCodec.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kCancelButton = 4098;
constexpr int kShotDelayMs = 1000;

struct Settings {
    long camIdx = 0, width = 0, height = 0, fps = 0, micId = 0, spkId = 0, micVol = 0, spkVol = 0;
    int checkOption = 0, flipVertical = 0;
    wchar_t camName[256] = {};
};

Settings Current()
{
    Settings s;
    VarskDev_GetSetting(s.camIdx, s.camName, s.width, s.height, s.fps, s.micId, s.spkId, s.micVol, s.spkVol,
                        s.checkOption, s.flipVertical);
    return s;
}

void Print(int result)
{
    const Settings s = Current();
    std::printf("result %d: camera %ld \"%s\" %ldx%ld %ld fps flip %d, microphone %ld volume %ld, speaker %ld "
                "volume %ld, option %d\n",
                result, s.camIdx, platform::ToUtf8(s.camName).c_str(), s.width, s.height, s.fps, s.flipVertical,
                s.micId, s.micVol, s.spkId, s.spkVol, s.checkOption);
}

void Save(QWidget& wizard, const std::string& file)
{
    const bool saved = wizard.grab().save(QString::fromStdString(file), "PNG");
    std::printf("%s %s\n", saved ? "saved" : "not saved", file.c_str());
}

// Hears the modeless wizard; the demo ends when it closes.
class DemoStatus : public VarskDev_CheckStatus {
public:
    void OnCheckStatus(int event, VarskDev_CheckData* data) override
    {
        std::printf("status event %d, result %d\n", event, data->result);
        if (event == 3)
            QTimer::singleShot(0, qApp, [data = data->result] {
                Print(data);
                QApplication::quit();
            });
    }
    QWidget* GetParentWnd() override { return nullptr; }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::string wizard = "main";
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
            screenshot = argv[++i];
        else
            wizard = argv[i];
    }

    Lensreel_Init(HWND(), 0);
    Eyeglen_Refresh();
    const Settings s = Current();
    const auto args = [&](auto run) {
        return run(s.camIdx, s.camName, s.width, s.height, s.fps, s.micId, s.spkId, s.micVol, s.spkVol, 1,
                   s.flipVertical);
    };

    int result = 0;
    if (wizard == "modeless") {
        DemoStatus status;
        VarskDev_CheckModaless2(&status, s.camIdx, s.camName, s.width, s.height, s.fps, s.micId, s.spkId, s.micVol,
                                s.spkVol, 1, s.flipVertical);
        if (!screenshot.empty()) {
            QTimer::singleShot(kShotDelayMs, [&] {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible()) {
                        Save(*dialog, screenshot);
                        platform::PostMessage(platform::HandleOf(dialog), WM_COMMAND,
                                              MAKEWPARAM(kCancelButton, 0), 0);
                    }
                }
            });
        }
        result = app.exec();
    } else {
        std::unique_ptr<platform::ScopedModalAnswerer> answerer;
        if (!screenshot.empty()) {
            answerer = std::make_unique<platform::ScopedModalAnswerer>([&](platform::ModalRequest& request) {
                const platform::NestedWaitScope waiting;
                QEventLoop wait;
                QTimer::singleShot(kShotDelayMs, &wait, &QEventLoop::quit);
                wait.exec();
                if (request.dialog)
                    Save(*request.dialog, screenshot);
                return IDCANCEL;
            });
        }
        if (wizard == "check")
            result = args(VarskDev_CheckModal2);
        else if (wizard == "olympiad")
            result = args(VarskDev_CheckOlympiad);
        else
            result = VarskDev_CheckModal(s.camIdx, s.camName, s.width, s.height, s.micId, s.spkId, s.micVol, s.spkVol,
                                         1, s.flipVertical);
        Print(result);
        result = 0;
    }
    Lensreel_Release();
    return result;
}
