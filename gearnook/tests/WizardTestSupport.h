#pragma once
// What the wizard tests share: the device test engine over test lists with a record of
// the calls the wizard makes on it, the skin and English texts loaded once, settings as
// at load, and a wizard run modally while a script clicks through it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "gearnook/CDeviceWizardDlg.h"
#include "gearnook/DeviceSettings.h"
#include "gearnook/GearnookSkin.h"
#include "gearnook/StepState.h"
#include "gearnook/tests/EngineTestSupport.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "uikit/Language.h"
#include "uikit/StaticColorEx.h"

namespace wizardtest {

// The plain engine over `lists`, writing down the calls that test, play or show
// something ("Out 1 3": CheckOutput(TRUE, 3)) before it makes them.
class RecordingEngine : public IDeviceBase {
public:
    RecordingEngine(const FakeLists& lists, std::vector<std::string>& calls)
        : m_engine(std::make_unique<FakeLists>(lists)), m_calls(calls)
    {
    }
    CDevicePack& Real() { return m_engine; }

    BOOL Initialize(HWND owner) override { return m_engine.Initialize(owner); }
    void Uninitialize() override { m_engine.Uninitialize(); }
    void FillMicList(HWND combo) override { m_engine.FillMicList(combo); }
    void FillSpeakerList(HWND combo) override { m_engine.FillSpeakerList(combo); }
    BOOL FillCameraList(HWND combo) override { return m_engine.FillCameraList(combo); }
    BOOL SelectResolution(int camIdx) override
    {
        Note("SelectResolution " + std::to_string(camIdx));
        return m_engine.SelectResolution(camIdx);
    }
    BOOL FillResolutionList(int camIdx, HWND combo) override
    {
        Note("FillResolutionList " + std::to_string(camIdx));
        return m_engine.FillResolutionList(camIdx, combo);
    }
    void SetPreviewWnd(HWND preview) override { m_engine.SetPreviewWnd(preview); }
    HWND GetPreviewWnd() override { return m_engine.GetPreviewWnd(); }
    void SetSpeakerVolume(UINT volume) override
    {
        Note("SpeakerVolume " + std::to_string(volume));
        m_engine.SetSpeakerVolume(volume);
    }
    BOOL CheckOutputVolume(bool start, HWND slider, int spkId) override
    {
        Note("OutVolume " + Flag(start) + " " + std::to_string(spkId));
        return m_engine.CheckOutputVolume(start, slider, spkId);
    }
    void SetMicVolume(UINT volume) override
    {
        Note("MicVolume " + std::to_string(volume));
        m_engine.SetMicVolume(volume);
    }
    BOOL CheckInputVolume(bool start, HWND slider, int micId) override
    {
        Note("InVolume " + Flag(start) + " " + std::to_string(micId));
        return m_engine.CheckInputVolume(start, slider, micId);
    }
    void SetLoopback(BOOL on) override
    {
        Note("Loopback " + Flag(on != FALSE));
        m_engine.SetLoopback(on);
    }
    BOOL GetLoopback() override { return m_engine.GetLoopback(); }
    void CheckOutput(bool start, int spkId) override
    {
        Note("Out " + Flag(start) + " " + std::to_string(spkId));
        m_engine.CheckOutput(start, spkId);
    }
    void CheckInput(bool start, HWND levelBar, UINT device) override
    {
        Note("In " + Flag(start) + " " + std::to_string(static_cast<int>(device)));
        m_engine.CheckInput(start, levelBar, device);
    }
    void CheckVideo(bool start, int camIdx) override
    {
        Note("Video " + Flag(start) + " " + std::to_string(camIdx));
        m_engine.CheckVideo(start, camIdx);
    }
    void PlaySample(bool loop) override
    {
        Note("Sample " + Flag(loop));
        m_engine.PlaySample(loop);
    }
    HWND GetMicVolumeWnd() override { return m_engine.GetMicVolumeWnd(); }
    HWND GetSpeakerVolumeWnd() override { return m_engine.GetSpeakerVolumeWnd(); }

private:
    static std::string Flag(bool on) { return on ? "1" : "0"; }
    void Note(std::string call) { m_calls.push_back(std::move(call)); }

    CDevicePack m_engine;
    std::vector<std::string>& m_calls;
};

// The settings as the library has them at load.
inline void ResetSettings()
{
    gearnook::DeviceSettings& s = gearnook::CurrentSettings();
    s.camIdx = 0;
    s.camName.clear();
    s.width = 160;
    s.height = 120;
    s.fps = 5;
    s.micId = s.spkId = -1;
    s.micVolume = s.spkVolume = 0;
    s.checkOption = false;
    s.flipVertical = false;
    s.micName.clear();
    s.spkName.clear();
}

// Two speakers, two microphones and the test cameras of the test program
// (VARSK_TEST_CAMERAS "Test Camera=640x480,320x240|Second Camera=320x240").
inline FakeLists DeviceLists()
{
    FakeLists lists;
    lists.outputs = {{0, L"Null Output"}, {1, L"Headphones"}};
    lists.inputs = {{0, L"Front Mic"}, {2, L"USB Mic"}};
    lists.cameras = {{0, L"Test Camera", {{640, 480}, {320, 240}}}, {1, L"Second Camera", {{320, 240}}}};
    return lists;
}

inline std::string Calls(const std::vector<std::string>& calls)
{
    std::string text;
    for (const std::string& call : calls)
        text += (text.empty() ? "" : ", ") + call;
    return text;
}

class WizardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        gearnook::InitDeviceSkin();
        ChangeSkinLanguage(1033);
        gearnook::LoadDeviceSkin();
    }
    void SetUp() override
    {
        ResetSettings();
        lists = DeviceLists();
    }

    CDeviceWizardDlg::EngineMaker Engine()
    {
        return [this] { return std::make_unique<RecordingEngine>(lists, calls); };
    }
    // The calls made since the last look.
    std::string TakeCalls()
    {
        const std::string text = Calls(calls);
        calls.clear();
        return text;
    }

    // Runs `wizard` modally while `script` drives it; the result it ended with, or
    // IDCANCEL when the script left it open. Message boxes are written down and answered.
    int Run(CDeviceWizardDlg& wizard, const std::function<void()>& script)
    {
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            if (request.kind == platform::ModalRequest::Kind::MessageBox) {
                messages.push_back(request.text);
                return IDOK;
            }
            QCoreApplication::processEvents();  // what the engine posted while it set up
            calls.clear();
            script();
            return IDCANCEL;
        });
        return wizard.DoModal();
    }

    FakeLists lists;
    std::vector<std::string> calls;
    std::vector<std::wstring> messages;
};

inline QWidget* Control(QWidget& wizard, int id) { return platform::GetDlgItem(&wizard, id); }

inline bool Shown(QWidget& wizard, int id)
{
    QWidget* control = Control(wizard, id);
    return control && control->isVisible();
}

// A click on a shown and enabled button, then what it posted is delivered.
inline void Click(QWidget& wizard, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(Control(wizard, id));
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isVisible()) << id << " is hidden";
    ASSERT_TRUE(button->isEnabled()) << id << " is disabled";
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// The dialog's handler of a button, as a click would run it (for buttons the rules
// under test never show).
inline void Command(QWidget& wizard, int id)
{
    platform::SendMessage(platform::HandleOf(&wizard), WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), 0), 0);
    QCoreApplication::processEvents();
}

// The user picks entry `index` of list `id`.
inline void Choose(QWidget& wizard, int id, int index)
{
    auto* list = qobject_cast<QComboBox*>(Control(wizard, id));
    ASSERT_NE(list, nullptr) << id;
    list->setCurrentIndex(index);
    emit list->activated(index);
    QCoreApplication::processEvents();
}

// The texts shown now.
inline QStringList ShownTexts(QWidget& wizard)
{
    QStringList texts;
    // The kit's controls have no meta-object of their own: they are told apart by type.
    for (QWidget* child : wizard.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (const auto* text = dynamic_cast<CStaticColorEx*>(child); text && text->isVisible() &&
                                                                     !text->GetWindowText().isEmpty())
            texts << text->GetWindowText();
    return texts;
}

inline QString Lang(UINT id) { return LangQString(id); }

inline int Step() { return StepState() ? StepState()->step : 0; }

}  // namespace wizardtest
