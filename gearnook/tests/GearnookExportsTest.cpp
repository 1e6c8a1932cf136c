// The library's exports as the main program uses them: settings in, a wizard run (here
// answered by a script that clicks as a person would), settings out. The devices are a
// private PulseAudio server's (a null sink and a microphone hearing it) and the test
// cameras of this program.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QSlider>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gearnook/Gearnook.h"
#include "media/eyeglen/Eyeglen.h"
#include "media/lensreel/Lensreel.h"
#include "media/lensreel/tests/FrameCapture.h"
#include "platform/ui/Messages.h"
#include "platform/Locale.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "gearnook/tests/AudioPeer.h"
#include "testing/PumpEvents.h"

namespace {

constexpr int kFinish = 4099;
constexpr int kCancel = 4098;

class AudioAndCameras : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_pulse.Running()) << m_pulse.Error();
        m_pulse.UseInThisProcess();
        m_listener = AddSpeakerAndMicrophone(m_pulse);
        ASSERT_NE(m_listener, nullptr);
        ASSERT_EQ(Lensreel_Init(HWND(), 0), 1);
        Eyeglen_Refresh();
    }
    void TearDown() override
    {
        Lensreel_Release();
        m_listener.reset();
    }
    PulseAudioServer& Pulse() { return m_pulse; }

private:
    PulseAudioServer m_pulse;
    std::unique_ptr<ChildProcess> m_listener;
};

AudioAndCameras* const g_devices =
    static_cast<AudioAndCameras*>(::testing::AddGlobalTestEnvironment(new AudioAndCameras));

struct Settings {
    long camIdx = -9, width = -9, height = -9, fps = -9, micId = -9, spkId = -9, micVol = -9, spkVol = -9;
    int checkOption = -9, flipVertical = -9;
    std::wstring camName;
};

Settings Current()
{
    Settings s;
    wchar_t name[256];
    std::fill(std::begin(name), std::end(name), L'#');
    VarskDev_GetSetting(s.camIdx, name, s.width, s.height, s.fps, s.micId, s.spkId, s.micVol, s.spkVol,
                        s.checkOption, s.flipVertical);
    s.camName = name;
    return s;
}

QDialog* OpenWizard()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible() && !dialog->isHidden())
            return dialog;
    return nullptr;
}

void Click(QWidget& wizard, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(platform::GetDlgItem(&wizard, id));
    ASSERT_TRUE(button && button->isVisible() && button->isEnabled()) << id;
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Runs `call` with every wizard it opens driven by `script` (ended with Cancel when the
// script leaves it open).
int RunWizard(const std::function<int()>& call, const std::function<void(QDialog&)>& script)
{
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
        if (!request.dialog)
            return IDCANCEL;
        QCoreApplication::processEvents();
        script(*request.dialog);
        return IDCANCEL;
    });
    return call();
}

int Modal(long micVol, long spkVol, const std::function<void(QDialog&)>& script)
{
    return RunWizard([&] { return VarskDev_CheckModal(0, L"ignored", 320, 240, -1, -1, micVol, spkVol, 1, 0); },
                     script);
}

int Modal2(long fps, const wchar_t* camName, const std::function<void(QDialog&)>& script)
{
    return RunWizard(
        [&] { return VarskDev_CheckModal2(0, camName, 320, 240, fps, -1, -1, 128, 128, 0, 0); }, script);
}

void Escape(QDialog& wizard) { QTest::keyClick(&wizard, Qt::Key_Escape); }

// Hears the modeless wizard.
class Status : public VarskDev_CheckStatus {
public:
    void OnCheckStatus(int event, VarskDev_CheckData* data) override { events.emplace_back(event, data->result); }
    QWidget* GetParentWnd() override { return &owner; }
    std::vector<std::pair<int, int>> events;
    QWidget owner;
};

int Modeless(Status& status)
{
    return VarskDev_CheckModaless2(&status, 0, L"Test Camera", 320, 240, 10, -1, -1, 0, 0, 0, 0);
}

// The fonts the wizard's windows were given.
std::set<std::string> FontFaces(QWidget& wizard)
{
    std::set<std::string> faces;
    for (const QWidget* child : wizard.findChildren<QWidget*>())
        faces.insert(child->font().family().toStdString());
    faces.insert(wizard.font().family().toStdString());
    return faces;
}

// Declared first: the settings before any wizard ran.
TEST(GearnookExports, SettingsAtLoad)
{
    const Settings s = Current();
    EXPECT_EQ(s.camIdx, 0);
    EXPECT_EQ(s.camName, L"");
    EXPECT_EQ(s.width, 160);
    EXPECT_EQ(s.height, 120);
    EXPECT_EQ(s.fps, 5);
    EXPECT_EQ(s.micId, -1);
    EXPECT_EQ(s.spkId, -1);
    EXPECT_EQ(s.micVol, 0);
    EXPECT_EQ(s.spkVol, 0);
    EXPECT_EQ(s.checkOption, 0);
    EXPECT_EQ(s.flipVertical, 0);
}

TEST(GearnookExports, VolumesRoundTripAndTheFourStepWizardKeepsTheFrameRate)
{
    EXPECT_EQ(Modal(255, 128, Escape), IDCANCEL);
    Settings s = Current();
    EXPECT_EQ(s.micVol, 255);
    EXPECT_EQ(s.spkVol, 128) << "128 in, 32896 kept, 128 out";
    EXPECT_EQ(s.fps, 5);
    EXPECT_EQ(s.width, 320);
    EXPECT_EQ(s.checkOption, 1) << "the option box was left unticked";
    EXPECT_EQ(s.camName, L"Test Camera") << "the camera the wizard chose, not the argument";
    EXPECT_GE(s.micId, 0) << "the wizard took the first microphone";

    // The three-step wizard sets the frame rate; the four-step one leaves it.
    EXPECT_EQ(Modal2(12, nullptr, Escape), IDCANCEL);
    EXPECT_EQ(Current().fps, 12);
    EXPECT_EQ(Modal(1, 1, Escape), IDCANCEL);
    EXPECT_EQ(Current().fps, 12);
    EXPECT_EQ(Current().micVol, 1) << "1 in, 257 kept, 1 out";

    // A camera name left out is taken as none; a buffer left out is not written.
    EXPECT_EQ(Modal2(7, nullptr, Escape), IDCANCEL);
    s = Settings{};
    VarskDev_GetSetting(s.camIdx, nullptr, s.width, s.height, s.fps, s.micId, s.spkId, s.micVol, s.spkVol,
                        s.checkOption, s.flipVertical);
    EXPECT_EQ(s.fps, 7);
}

TEST(GearnookExports, OneModelessWizardAtATimeReportsOpeningAndClosing)
{
    Status status;
    EXPECT_EQ(Modeless(status), 0);
    QDialog* wizard = OpenWizard();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->parentWidget(), &status.owner);
    EXPECT_EQ(status.events, (std::vector<std::pair<int, int>>{{0, 0}}));

    Status second;
    EXPECT_EQ(Modeless(second), 0);
    EXPECT_TRUE(second.events.empty()) << "no second wizard";
    EXPECT_EQ(Modal(0, 0, Escape), -1) << "nor a modal one beside it";

    Escape(*wizard);
    EXPECT_EQ(status.events, (std::vector<std::pair<int, int>>{{0, 0}, {3, IDCANCEL}}));
    QPointer<QDialog> gone(wizard);
    ASSERT_TRUE(PumpUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return gone.isNull();
    }));

    // Now another opens, and its finish button ends it with IDOK.
    EXPECT_EQ(Modeless(second), 0);
    ASSERT_NE(OpenWizard(), nullptr);
    Click(*OpenWizard(), kFinish);
    EXPECT_EQ(second.events, (std::vector<std::pair<int, int>>{{0, 0}, {3, IDOK}}));
    EXPECT_EQ(Current().fps, 10);
}

TEST(GearnookExports, ThePersonWalksThroughEveryStepWithRealDevices)
{
    ASSERT_TRUE(g_devices->Pulse().Pactl({"set-sink-volume", "spk", "20%"}));
    const int result = Modal(100, 100, [](QDialog& wizard) {
        Click(wizard, 4101);  // speaker
        auto* speakers = qobject_cast<QComboBox*>(platform::GetDlgItem(&wizard, 4130));
        ASSERT_NE(speakers, nullptr);
        const int spk = speakers->findText("spk");
        ASSERT_GE(spk, 0);
        speakers->setCurrentIndex(spk);
        emit speakers->activated(spk);
        Click(wizard, 4122);  // play
        Click(wizard, 4124);  // not heard: the volume shows
        auto* slider = qobject_cast<QSlider*>(platform::GetDlgItem(&wizard, 4128));
        ASSERT_NE(slider, nullptr);
        EXPECT_TRUE(PumpUntil([&] { return slider->value() == 13107; })) << "the sink's 20 %";
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() / 2, slider->height() / 2));
        EXPECT_TRUE(PumpUntil([] { return std::abs(Current().spkVol - 127) <= 1; })) << "the sink's change came back";
        Click(wizard, 4123);  // heard
        Click(wizard, 4126);  // next: microphone
        Click(wizard, 4138);  // the meter moved
        Click(wizard, 4141);  // next: voice
        Click(wizard, 4153);  // heard myself
        Click(wizard, 4152);  // next: camera
        Click(wizard, 4171);  // seen
        Click(wizard, kFinish);
    });
    EXPECT_EQ(result, IDOK);
    const Settings s = Current();
    EXPECT_EQ(s.spkId, Eyeglen_GetOutputDeviceIndex(L"spk"));
    EXPECT_EQ(s.micId, Eyeglen_GetInputDeviceIndex(L"mic"));
    EXPECT_EQ(s.camName, L"Test Camera");
    EXPECT_EQ(s.width, 320);
    EXPECT_NEAR(s.spkVol, 127, 1) << "the slider's middle";
    EXPECT_NE(g_devices->Pulse().Pactl({"get-sink-volume", "spk"}).value_or("").find("50%"), std::string::npos);
}

TEST(GearnookExports, TheFrameRateSliderOfTheThreeStepWizard)
{
    const int result = Modal2(5, L"Test Camera", [](QDialog& wizard) {
        Click(wizard, 4103);  // camera
        auto* slider = qobject_cast<QSlider*>(platform::GetDlgItem(&wizard, 4229));
        ASSERT_TRUE(slider && slider->isVisible());
        // From the middle to the right: 15 and a half, taken as 15 or 16.
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->width() / 2, slider->height() / 2));
        Click(wizard, kCancel);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_NEAR(Current().fps, 15, 1);
}

TEST(GearnookExports, TheCameraViewerRunsOnThroughTheWizardsCameraStep)
{
    // The main program's camera viewer streams the test camera at 30 frames a second.
    FrameCapture& viewer = FrameCapture::Instance();
    Lensreel_SetCallbakFunc(reinterpret_cast<void*>(&FrameCapture::Callback), 1);
    ASSERT_EQ(1, Lensreel_StartCapture(0, 0, 0, 30));
    const auto moreFrames = [&](int count) {
        const int target = viewer.frames + count;
        return PumpUntil([&] { return viewer.frames >= target; });
    };
    EXPECT_TRUE(moreFrames(10)) << "the viewer runs before the wizard";

    bool duringCameraStep = false;
    const int result = Modal2(15, L"Test Camera", [&](QDialog& wizard) {
        Click(wizard, 4103);  // camera: the wizard's own preview starts
        duringCameraStep = moreFrames(10);
        Click(wizard, kCancel);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(duringCameraStep) << "the viewer runs while the wizard shows the camera";
    EXPECT_TRUE(moreFrames(30)) << "the viewer runs after the wizard closed";
    EXPECT_EQ(1, Lensreel_IsStartCapture());

    Lensreel_StopCapture();
    Lensreel_SetCallbakFunc(nullptr, 1);
}

}  // namespace

// The wizard's font face is the language module's, read before every wizard: after the
// host changed its language the next wizard shows the new face.
TEST(GearnookExports, EachWizardTakesTheFontFaceOfTheLanguageShownNow)
{
    const LANGID before = platform::GetThreadUILanguage();
    const struct {
        LANGID language;
        const char* face;
    } runs[] = {{1042, "NanumBarunGothic"}, {1041, "Noto Sans CJK JP"}, {1042, "NanumBarunGothic"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.language);
        platform::SetThreadUILanguage(run.language);
        std::set<std::string> faces;
        Modal(0, 0, [&](QDialog& wizard) {
            faces = FontFaces(wizard);
            Escape(wizard);
        });
        EXPECT_TRUE(faces.count(run.face)) << "no window in " << run.face;
    }
    platform::SetThreadUILanguage(before);
}
