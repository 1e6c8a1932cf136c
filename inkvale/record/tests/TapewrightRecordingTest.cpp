// A lecture recording through the recorder and the real kit on a private X server and
// PulseAudio daemon: the microphone chosen in the settings (not the first input) is
// the one heard, and a pause leaves no gap in the file; a recording that fails on a full
// disk is neither listed nor handed on.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "inkvale/record/Tapewright.h"
#include "inkvale/shell/ClientConfig.h"
#include "kits/scnlib/ScnLib.h"
#include "media/eyeglen/Eyeglen.h"
#include "media/stowkeep/Stowkeep.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/audio/AudioEndpoints.h"
#include "testing/FileSizeLimit.h"
#include "testing/MediaProbe.h"
#include "testing/RecordingRig.h"
#include "testing/PulseAudioServer.h"
#include "testing/TestFolder.h"
#include "testing/ToneMicrophone.h"
#include "testing/XvfbServer.h"

namespace {

// Records for `duration` of wall time: the file's length is what is being tested.
void RecordFor(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

// The position in the wave-in list of the input the server names `serverName`.
int WaveInPosition(const std::string& serverName)
{
    const platform::AudioEndpoints endpoints = platform::QueryAudioEndpoints();
    for (int pos = 0; pos < Eyeglen_GetInputDeviceCount(); ++pos) {
        int deviceId = -1;
        if (Eyeglen_GetInputDeviceCaps(pos, deviceId) && deviceId >= 0 &&
            static_cast<std::size_t>(deviceId) < endpoints.inputs.size() &&
            endpoints.inputs[static_cast<std::size_t>(deviceId)].serverName == serverName)
            return pos;
    }
    return -1;
}

// Recordings saved by themselves into `folder`/record, from the test microphone.
CClientConfig AutoSavingConfig(const TestFolder& folder)
{
    CClientConfig config;
    config.m_szRecordPath = platform::FromUtf8((folder / "record").string());
    config.m_nRecAutoSave = 1;
    config.m_nMicrophone = WaveInPosition("suite_mic");
    return config;
}

TEST(TapewrightRecordingTest, ThreeSecondsWithOneSecondPausedRecordTheChosenMicrophone)
{
    XvfbServer xvfb(640, 480);
    ASSERT_TRUE(xvfb.Running());
    xvfb.UseInThisProcess();
    PulseAudioServer pulse;
    ASSERT_TRUE(pulse.Running()) << pulse.Error();
    pulse.UseInThisProcess();
    // A silent input first, so that the chosen one is not simply the first.
    ASSERT_TRUE(pulse.Pactl({"load-module", "module-null-source", "source_name=aaa_silent", "description=Silent"}));
    ToneMicrophone mic(pulse, "suite_mic");
    ASSERT_TRUE(mic.Running());
    Eyeglen_Refresh();

    TestFolder folder;
    CClientConfig config = AutoSavingConfig(folder);
    ASSERT_GT(config.m_nMicrophone, 0);
    config.m_nRecTextPosition = 5;
    config.m_szRecTextValue = L"REC";
    CTapewright::Initialize(config);

    ASSERT_TRUE(CTapewright::ScnLib_StartRecording(HWND{}, 0, 0, 320, 240));
    RecordFor(std::chrono::seconds(1));
    ASSERT_TRUE(::ScnLib_PauseRecording());
    RecordFor(std::chrono::seconds(1));
    EXPECT_FALSE(CTapewright::ScnLib_StartRecording(HWND{}, 0, 0, 320, 240));  // resumes
    EXPECT_FALSE(::ScnLib_IsPaused());
    RecordFor(std::chrono::seconds(1));
    CTapewright::ScnLib_StopRecording();
    EXPECT_EQ(CTapewright::IsRecording(), 0);

    const std::filesystem::path file = platform::ToUtf8(CTapewright::LastRecordedPath());
    EXPECT_EQ(file.parent_path(), folder / "record");
    const MediaInfo info = ProbeMedia(file);
    ASSERT_TRUE(info.readable) << file;
    const MediaStream* video = info.Find("video");
    const MediaStream* audio = info.Find("audio");
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->codec, "h264");
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(audio->codec, "aac");
    EXPECT_GT(info.duration, 1.6);
    EXPECT_LT(info.duration, 2.6);
    EXPECT_GT(Rms(DecodeAudio(file, 8000, 1)), 1000.0);  // the tone, not the silent input
    CTapewright::Uninitialize();
}

// A full disk ends the recording part-way: what was written plays, so the recording is
// listed and handed on like any other, and the stop's words say what it lacks.
TEST(TapewrightRecordingTest, ARecordingCutByAFullDiskIsListedWithWhatItLacks)
{
    RecordingRig rig(640, 480);
    ASSERT_TRUE(rig.Ready()) << rig.Error();
    Eyeglen_Refresh();

    TestFolder folder;
    CClientConfig config = AutoSavingConfig(folder);
    CTapewright::Initialize(config);
    const int listed = Stowkeep_GetCount();

    ASSERT_TRUE(CTapewright::ScnLib_StartRecording(HWND{}, 0, 0, 320, 240));
    const std::filesystem::path file = platform::ToUtf8(CTapewright::CurrentRecordingPath());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::filesystem::file_size(file) < 20000 && std::chrono::steady_clock::now() < deadline)
        RecordFor(std::chrono::milliseconds(50));
    CTapewrightRecorder recorder;
    {
        const FileSizeLimit full(std::filesystem::file_size(file) + 30000);
        while (!recorder.Failed() && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(30))
            RecordFor(std::chrono::milliseconds(50));
        ASSERT_TRUE(recorder.Failed()) << "the full disk went unnoticed";
        EXPECT_TRUE(recorder.IsRecording());
        EXPECT_TRUE(recorder.StopRecording()) << "the part written plays: it is filed";
    }
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_EQ(Stowkeep_GetCount(), listed + 1);
    EXPECT_EQ(std::filesystem::path(platform::ToUtf8(CTapewright::LastRecordedPath())), file);
    const MediaInfo info = ProbeMedia(file);
    ASSERT_TRUE(info.readable) << file;
    EXPECT_NE(info.Find("video"), nullptr);
    // Where the file ends and how much never reached it, said as a full disk.
    platform::SetThreadUILanguage(1033);
    const std::wstring said = CTapewright::LastStopLoss();
    platform::SetThreadUILanguage(0);
    EXPECT_NE(said.find(L"The disk is full: the recording was not saved from 00:00:0"), std::wstring::npos)
        << "the person is told that the disk is full and from where the recording lacks: " << platform::ToUtf8(said);
    EXPECT_EQ(said.find(L"could not keep up"), std::wstring::npos) << platform::ToUtf8(said);
    CTapewright::Uninitialize();
}

// The clock set back to an earlier recording's second (put right by the network, reset
// at each boot): the automatic name is taken, the earlier file stays as it was, and the
// new recording goes to the next free name, which is the one stopped and listed.
TEST(TapewrightRecordingTest, AnAutomaticNameThatIsTakenRecordsUnderTheNextOne)
{
    RecordingRig rig(640, 480);
    ASSERT_TRUE(rig.Ready()) << rig.Error();
    Eyeglen_Refresh();

    TestFolder folder;
    CClientConfig config = AutoSavingConfig(folder);
    CTapewright::Initialize(config);
    const int listed = Stowkeep_GetCount();

    ASSERT_TRUE(CTapewright::ScnLib_StartRecording(HWND{}, 0, 0, 320, 240));
    RecordFor(std::chrono::milliseconds(600));
    ASSERT_TRUE(CTapewright::ScnLib_StopRecording());
    const std::filesystem::path first = platform::ToUtf8(CTapewright::LastRecordedPath());
    const std::string firstBytes = TestFolder::Read(first);
    ASSERT_FALSE(firstBytes.empty());

    // Back to the middle of the first recording's second.
    std::tm tm{};
    ASSERT_TRUE(strptime(first.stem().c_str(), "record_%Y%m%d_%H%M%S", &tm)) << first;
    tm.tm_isdst = -1;
    const auto then = std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(500);
    platform::SetClockOffset(std::chrono::duration_cast<std::chrono::milliseconds>(then - std::chrono::system_clock::now()));
    const bool started = CTapewright::ScnLib_StartRecording(HWND{}, 0, 0, 320, 240);
    platform::SetClockOffset(std::chrono::milliseconds(0));
    ASSERT_TRUE(started);
    const std::filesystem::path second = folder / "record" / (first.stem().string() + "_2.mp4");
    EXPECT_EQ(std::filesystem::path(platform::ToUtf8(CTapewright::CurrentRecordingPath())), second);
    RecordFor(std::chrono::milliseconds(600));
    ASSERT_TRUE(CTapewright::ScnLib_StopRecording());
    EXPECT_EQ(std::filesystem::path(platform::ToUtf8(CTapewright::LastRecordedPath())), second);
    EXPECT_TRUE(TestFolder::Read(first) == firstBytes) << "the earlier recording was written over";
    EXPECT_TRUE(ProbeMedia(second).readable);
    EXPECT_EQ(Stowkeep_GetCount(), listed + 2);
    CTapewright::Uninitialize();
}

TEST(TapewrightRecordingTest, AListThatCannotBeSavedIsToldAndTheFileStillHandedOn)
{
    RecordingRig rig(640, 480);
    ASSERT_TRUE(rig.Ready()) << rig.Error();
    Eyeglen_Refresh();

    TestFolder folder;
    setenv("VARSK_LOCAL_APPDATA", (folder / "local").c_str(), 1);
    // A folder where the list file belongs: the list can be read as empty but never written.
    std::filesystem::create_directories(folder / "local" / "ListTest" / "media_fileinfo.ini");
    Stowkeep_Init(L"ListTest", L"", 0);
    CClientConfig config = AutoSavingConfig(folder);
    config.m_szCaption = L"Inkvale";
    CTapewright::Initialize(config);
    platform::SetThreadUILanguage(1033);

    std::vector<platform::ModalRequest> shown;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
        if (r.kind == platform::ModalRequest::Kind::MessageBox)
            shown.push_back(r);
        return IDOK;
    });
    ASSERT_TRUE(CTapewright::ScnLib_StartRecording(HWND{}, 0, 0, 320, 240));
    RecordFor(std::chrono::seconds(1));
    EXPECT_TRUE(CTapewright::ScnLib_StopRecording());
    ASSERT_EQ(shown.size(), 1u);
    // Text 1801 of the language shown, under the program's caption.
    EXPECT_EQ(shown[0].text, L"The list of recordings could not be saved.");
    EXPECT_EQ(shown[0].caption, L"Inkvale");
    platform::SetThreadUILanguage(0);
    EXPECT_FALSE(CTapewright::LastRecordedPath().empty());  // the file is still handed on
    CTapewright::Uninitialize();
    unsetenv("VARSK_LOCAL_APPDATA");
}

}  // namespace
