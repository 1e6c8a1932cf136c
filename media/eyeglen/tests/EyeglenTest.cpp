// The device lists: audio from a private PulseAudio daemon, cameras from the camera
// engine's test cameras (set for this program: "Camera A", "ASUS Virtual Camera",
// "Camera C"), observers, and injected hot-plug events settled on a manual clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "media/eyeglen/Eyeglen.h"
#include "media/eyeglen/EyeglenHotPlug.h"
#include "media/lensreel/Lensreel.h"
#include "testing/PulseAudioServer.h"

namespace {

using eyeglen::DeviceEvent;

PulseAudioServer* g_pulse = nullptr;

// Before anything reads them the audio lists are empty; then the daemon starts.
class DeviceEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        int id = -1;
        EXPECT_EQ(0, Eyeglen_GetInputDeviceCount());
        EXPECT_EQ(0, Eyeglen_GetOutputDeviceCount());
        EXPECT_EQ(nullptr, Eyeglen_GetOutputDeviceCaps(0, id));
        EXPECT_EQ(-1, Eyeglen_GetOutputDeviceIndex(L"Null Output"));
        m_pulse = std::make_unique<PulseAudioServer>();
        ASSERT_TRUE(m_pulse->Running()) << m_pulse->Error();
        m_pulse->UseInThisProcess();
        g_pulse = m_pulse.get();
        Lensreel_Init(HWND(), 0);
    }
    void TearDown() override
    {
        g_pulse = nullptr;
        m_pulse.reset();
    }

private:
    std::unique_ptr<PulseAudioServer> m_pulse;
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new DeviceEnvironment);

// A null source named `description`, unloaded with the object.
class NullSource {
public:
    explicit NullSource(const std::string& description)
    {
        const auto index = g_pulse->Pactl({"load-module", "module-null-source",
                                           "description=\"" + description + "\""});
        EXPECT_TRUE(index) << "load-module failed";
        m_index = index.value_or("");
    }
    ~NullSource() { Unload(); }
    void Unload()
    {
        if (!m_index.empty())
            g_pulse->Pactl({"unload-module", m_index});
        m_index.clear();
    }

private:
    std::string m_index;
};

std::wstring InputName(int pos, int* id = nullptr)
{
    int deviceId = -1;
    const wchar_t* name = Eyeglen_GetInputDeviceCaps(pos, deviceId);
    if (id)
        *id = deviceId;
    return name ? name : L"<null>";
}

struct Call {
    bool inChanged;
    int inKind;
    bool outChanged;
    int outKind;
    friend bool operator==(const Call&, const Call&) = default;
};

class Observer : public Device_Change {
public:
    Observer() = default;
    Observer(const Observer& other) : Device_Change(other) {}
    void OnChangeVideo(char kind) override { video.push_back(kind); }
    void OnChangeInput(bool inChanged, char inKind, bool outChanged, char outKind) override
    {
        input.push_back({inChanged, inKind, outChanged, outKind});
    }
    std::vector<Call> input;
    std::vector<int> video;
};

// Events a test fires by hand.
class InjectedSource : public eyeglen::DeviceEventSource {
public:
    bool Start(std::function<void(DeviceEvent)> onEvent) override
    {
        m_onEvent = std::move(onEvent);
        return true;
    }
    void Fire(DeviceEvent code) { m_onEvent(code); }

private:
    std::function<void(DeviceEvent)> m_onEvent;
};

// A settle timer on a clock that moves only when the test moves it.
class ManualTimer : public eyeglen::SettleTimer {
public:
    void Start(std::chrono::milliseconds delay, std::function<void()> onExpired) override
    {
        m_deadline = m_now + delay;
        m_onExpired = std::move(onExpired);
    }
    void Stop() override { m_deadline.reset(); }
    void Advance(std::chrono::milliseconds by)
    {
        m_now += by;
        if (m_deadline && m_now >= *m_deadline) {
            m_deadline.reset();
            m_onExpired();
        }
    }

private:
    std::chrono::milliseconds m_now{0};
    std::optional<std::chrono::milliseconds> m_deadline;
    std::function<void()> m_onExpired;
};

TEST(EyeglenAudio, ListsFollowTheServerAtEachRefresh)
{
    Eyeglen_Refresh();
    EXPECT_EQ(0, Eyeglen_GetInputDeviceCount()) << "the output's monitor is no input";
    ASSERT_EQ(1, Eyeglen_GetOutputDeviceCount());
    int id = -1;
    EXPECT_STREQ(L"Null Output", Eyeglen_GetOutputDeviceCaps(0, id));
    EXPECT_EQ(0, id);

    NullSource mic("Desk Microphone");
    EXPECT_EQ(0, Eyeglen_GetInputDeviceCount()) << "until the next refresh";
    Eyeglen_Refresh();
    ASSERT_EQ(1, Eyeglen_GetInputDeviceCount());
    EXPECT_EQ(L"Desk Microphone", InputName(0, &id));
    EXPECT_EQ(0, id);
    EXPECT_EQ(L"<null>", InputName(1));
    EXPECT_EQ(L"<null>", InputName(-1));
    EXPECT_EQ(0, Eyeglen_GetInputDeviceIndex(L"desk MICROPHONE"));
    EXPECT_EQ(-1, Eyeglen_GetInputDeviceIndex(L"Null Output"));
    EXPECT_EQ(0, Eyeglen_GetOutputDeviceIndex(L"null output"));

    wchar_t name[32];
    EXPECT_EQ(1, Eyeglen_GetInputDeviceNameByID(0, name, 32));
    EXPECT_STREQ(L"Desk Microphone", name);
    EXPECT_EQ(1, Eyeglen_GetInputDeviceNameByID(0, name, 5));
    EXPECT_STREQ(L"Desk", name);
    EXPECT_EQ(0, Eyeglen_GetInputDeviceNameByID(1, name, 32));
    EXPECT_EQ(0, Eyeglen_GetInputDeviceNameByID(-1, name, 32));
    EXPECT_EQ(1, Eyeglen_GetOutputDeviceNameByID(0, name, 32));
    EXPECT_STREQ(L"Null Output", name);

    mic.Unload();
    Eyeglen_Refresh();
    EXPECT_EQ(0, Eyeglen_GetInputDeviceCount());
}

TEST(EyeglenAudio, NamesHoldThirtyOneCharacters)
{
    NullSource mic("Microphone with a name much longer than fits");
    Eyeglen_Refresh();
    ASSERT_EQ(1, Eyeglen_GetInputDeviceCount());
    EXPECT_EQ(L"Microphone with a name much lo", InputName(0).substr(0, 30));
    EXPECT_EQ(31u, InputName(0).size());
    wchar_t name[64];
    ASSERT_EQ(1, Eyeglen_GetInputDeviceNameByID(0, name, 64));
    EXPECT_EQ(InputName(0), name);
    mic.Unload();
    Eyeglen_Refresh();
}

TEST(EyeglenAudio, AnotherDeviceAtTheSameIdLeavesTheList)
{
    auto first = std::make_unique<NullSource>("First Microphone");
    Eyeglen_Refresh();
    first.reset();
    NullSource second("Second Microphone");
    Eyeglen_Refresh();
    ASSERT_EQ(1, Eyeglen_GetInputDeviceCount());
    EXPECT_EQ(L"First Microphone", InputName(0)) << "ids are compared, not names";
    wchar_t name[32];
    ASSERT_EQ(1, Eyeglen_GetInputDeviceNameByID(0, name, 32));
    EXPECT_STREQ(L"Second Microphone", name) << "asked now";
    second.Unload();
    Eyeglen_Refresh();
}

TEST(EyeglenCameras, ListsTheCamerasOnceWithoutTheVirtualOnes)
{
    ASSERT_EQ(2, Eyeglen_GetCount());
    int camIdx = -1;
    EXPECT_STREQ(L"Camera A", Eyeglen_GetDeciveName(0, camIdx));
    EXPECT_EQ(0, camIdx);
    EXPECT_STREQ(L"Camera C", Eyeglen_GetDeciveName(1, camIdx));
    EXPECT_EQ(2, camIdx);
    camIdx = 77;
    EXPECT_EQ(nullptr, Eyeglen_GetDeciveName(2, camIdx));
    EXPECT_EQ(nullptr, Eyeglen_GetDeciveName(-1, camIdx));
    EXPECT_EQ(77, camIdx);
    EXPECT_STREQ(L"Camera C", Eyeglen_GetDeciveName(2));
    EXPECT_EQ(nullptr, Eyeglen_GetDeciveName(1));
    EXPECT_EQ(2, Eyeglen_GetDeciveIndex(L"camera c"));
    EXPECT_EQ(-1, Eyeglen_GetDeciveIndex(L"ASUS Virtual Camera"));

    const struct {
        int camIdx, n, result, width, height;
    } sizes[] = {{0, 0, 1, 640, 480}, {0, 1, 1, 1280, 720}, {0, 2, 0, 0, 0}, {2, 0, 1, 320, 240}, {1, 0, 0, 0, 0}};
    EXPECT_EQ(2, Eyeglen_GetResCount(0)) << "640x480 twice is one size";
    EXPECT_EQ(0, Eyeglen_GetResCount(1));
    for (const auto& s : sizes) {
        int width = -1, height = -1;
        EXPECT_EQ(s.result, Eyeglen_GetRes(s.camIdx, s.n, width, height)) << s.camIdx << "/" << s.n;
        EXPECT_EQ(std::tie(s.width, s.height), std::tie(width, height)) << s.camIdx << "/" << s.n;
    }

    // A camera plugged in later is not listed.
    ::setenv("VARSK_TEST_CAMERAS", "Camera A|Camera B|Camera C|Camera D", 1);
    EXPECT_EQ(2, Eyeglen_GetCount());
}

// The watch runs on events fired by the test and a clock it moves.
class EyeglenObservers : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto source = std::make_unique<InjectedSource>();
        auto timer = std::make_unique<ManualTimer>();
        m_events = source.get();
        m_clock = timer.get();
        eyeglen::UseHotPlugSource(std::move(source), std::move(timer));
        Eyeglen_Refresh();
    }
    InjectedSource* m_events = nullptr;
    ManualTimer* m_clock = nullptr;
};

TEST_F(EyeglenObservers, SettledEventsReachTheRegisteredObservers)
{

    Observer observer;
    auto copy = std::make_unique<Observer>(observer);  // a copy is not registered
    NullSource headset("USB Headset");
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            m_clock->Advance(std::chrono::seconds(1));
        m_events->Fire(DeviceEvent::Arrival);
    }
    m_clock->Advance(std::chrono::milliseconds(2999));
    EXPECT_TRUE(observer.input.empty()) << "3 s after the last arrival, not before";
    m_clock->Advance(std::chrono::milliseconds(1));
    EXPECT_EQ((std::vector<Call>{Call{true, 1, false, 0}}), observer.input);
    EXPECT_TRUE(copy->input.empty());
    EXPECT_EQ(1, Eyeglen_GetInputDeviceCount()) << "the check replaced the list";
    copy.reset();

    // Nothing changed: the check tells no one.
    m_events->Fire(DeviceEvent::Arrival);
    m_clock->Advance(std::chrono::seconds(3));
    EXPECT_EQ(1u, observer.input.size());

    headset.Unload();
    m_events->Fire(DeviceEvent::RemoveComplete);
    m_clock->Advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(1u, observer.input.size());
    m_clock->Advance(std::chrono::milliseconds(1));
    ASSERT_EQ(2u, observer.input.size());
    EXPECT_EQ((Call{true, -1, false, 0}), observer.input.back());
    EXPECT_TRUE(observer.video.empty());
}

TEST_F(EyeglenObservers, AnObserverGoneIsNotCalled)
{

    Observer first;
    auto second = std::make_unique<Observer>();
    Observer third;
    second.reset();
    NullSource mic("Microphone");
    m_events->Fire(DeviceEvent::Arrival);
    m_clock->Advance(std::chrono::seconds(3));
    EXPECT_EQ(1u, first.input.size());
    EXPECT_EQ(1u, third.input.size());
    mic.Unload();
    Eyeglen_Refresh();
}

}  // namespace
