// devengine-demo: the device test engine on a window: speaker, microphone and camera
// combo boxes, the speaker volume slider, the microphone level bar and the camera
// preview. It plays the sample sound in a loop on the chosen speaker, shows the chosen
// microphone's level and the chosen camera's picture.
//
//   devengine-demo [--screenshot FILE --seconds N]
//
// With --screenshot the window is saved as a PNG after N seconds and the program ends.
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

#include "gearnook/CDevicePack.h"
#include "gearnook/CProgressSkin.h"
#include "gearnook/DeviceSettings.h"
#include "media/eyeglen/Eyeglen.h"
#include "media/lensreel/Lensreel.h"

namespace {

// The window the engine reports to: it takes the devices the engine chose.
class DemoWindow : public QWidget, public platform::MessageWindow {
public:
    DemoWindow() : MessageWindow(this) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != UM_DEVICE_ENGINE)
            return MessageWindow::WindowProc(message, wParam, lParam);
        gearnook::DeviceSettings& s = gearnook::CurrentSettings();
        if (wParam == kMicChosen)
            s.micId = static_cast<int>(lParam);
        else if (wParam == kSpeakerChosen)
            s.spkId = static_cast<int>(lParam);
        else if (wParam == kCameraChosen)
            s.camIdx = static_cast<int>(lParam);
        return 0;
    }
};

// A plain three-slice skin: light edges around a lighter middle.
QImage LevelSkin()
{
    QImage skin(30, 22, QImage::Format_RGB32);
    skin.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter painter(&skin);
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    painter.drawLine(0, 0, 29, 0);
    painter.drawLine(0, 21, 29, 21);
    painter.drawLine(0, 0, 0, 21);
    painter.drawLine(29, 0, 29, 21);
    return skin;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::string screenshot;
    int seconds = 3;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0)
            screenshot = argv[++i];
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1, std::atoi(argv[++i]));
    }

    Lensreel_Init(HWND(), 0);
    Eyeglen_Refresh();
    gearnook::DeviceSettings& s = gearnook::CurrentSettings();
    s.width = 640;
    s.height = 480;

    DemoWindow window;
    window.setWindowTitle("Device test");
    auto* layout = new QGridLayout(&window);
    auto* speakers = new QComboBox;
    auto* mics = new QComboBox;
    auto* cameras = new QComboBox;
    auto* volume = new QSlider(Qt::Horizontal);
    auto* level = new CProgressSkin;
    level->m_hBkBitmap = LevelSkin();
    level->m_rcMargin = {4, 3, 4, 3};
    level->SetRange(0, 100);
    level->setFixedHeight(22);
    auto* preview = new QWidget;
    preview->setMinimumSize(320, 240);
    layout->addWidget(new QLabel("Speaker"), 0, 0);
    layout->addWidget(speakers, 0, 1);
    layout->addWidget(new QLabel("Volume"), 1, 0);
    layout->addWidget(volume, 1, 1);
    layout->addWidget(new QLabel("Microphone"), 2, 0);
    layout->addWidget(mics, 2, 1);
    layout->addWidget(new QLabel("Level"), 3, 0);
    layout->addWidget(level, 3, 1);
    layout->addWidget(new QLabel("Camera"), 4, 0);
    layout->addWidget(cameras, 4, 1);
    layout->addWidget(preview, 5, 0, 1, 2);
    window.show();

    CDevicePack engine;
    engine.Initialize(window.GetSafeHwnd());
    engine.FillSpeakerList(platform::HandleOf(speakers));
    engine.FillMicList(platform::HandleOf(mics));
    engine.FillCameraList(platform::HandleOf(cameras));
    app.processEvents();  // the chosen devices come back as posted messages
    engine.SelectResolution(s.camIdx);
    engine.CheckOutputVolume(true, platform::HandleOf(volume), s.spkId);
    QObject::connect(volume, &QSlider::sliderMoved, [&engine](int v) { engine.SetSpeakerVolume(static_cast<UINT>(v)); });
    engine.CheckOutput(true, s.spkId);
    engine.PlaySample(true);
    engine.CheckInput(true, level->GetSafeHwnd(), static_cast<UINT>(s.micId));
    engine.SetPreviewWnd(platform::HandleOf(preview));
    engine.CheckVideo(true, s.camIdx);

    if (!screenshot.empty()) {
        QTimer::singleShot(seconds * 1000, [&] {
            const bool saved = window.grab().save(QString::fromStdString(screenshot), "PNG");
            std::printf("%s %s\n", saved ? "saved" : "not saved", screenshot.c_str());
            app.quit();
        });
    }
    const int result = app.exec();
    engine.Uninitialize();
    Lensreel_Release();
    return result;
}
