#include "kits/scnlib/ScnLib.h"

#include <algorithm>
#include <memory>
#include <string>

#include "kits/scnlib/LogoFont.h"
#include "kits/scnlib/RecordingPipeline.h"
#include "platform/TextCodec.h"
#include "platform/audio/AudioEndpoints.h"

namespace {

constexpr int kMaxQuality = 51;
constexpr int kDefaultQuality = 23;

struct Kit {
    bool initialized = false;
    RECT region{};
    double fps = 25.0;
    int quality = kDefaultQuality;
    int microphone = -1;
    int speaker = -1;
    bool recordSpeaker = false;
    bool recordMicrophone = true;
    std::optional<scnlib::OverlayText> logo;
    scnlib::OverlayAnchor anchor;
    std::string path;
    std::unique_ptr<scnlib::RecordingPipeline> recording;
};

Kit& TheKit()
{
    static Kit kit;
    return kit;
}

// The PulseAudio source for one sound; "" is the server's default.
std::string SourceName(bool speaker, int device)
{
    const std::string name = platform::AudioDeviceServerName(!speaker, device);
    if (!speaker)
        return name;
    return name.empty() ? std::string() : name + ".monitor";
}

scnlib::RecordingSettings SettingsOf(const Kit& kit)
{
    scnlib::RecordingSettings s;
    s.container = scnlib::Container::Mp4;
    s.video = scnlib::VideoCodec::H264;
    s.audio = scnlib::AudioCodec::Aac;
    s.area = kit.region;
    s.fps = kit.fps;
    s.crf = kit.quality;
    if (kit.recordSpeaker)
        s.audioSources.push_back(SourceName(true, kit.speaker));
    if (kit.recordMicrophone)
        s.audioSources.push_back(SourceName(false, kit.microphone));
    // The speaker without a chosen output: the default output's monitor.
    if (kit.recordSpeaker && s.audioSources.front().empty())
        s.audioSources.front() = "@DEFAULT_MONITOR@";
    if (kit.logo) {
        s.overlay = kit.logo;
        s.overlay->anchor = kit.anchor;
    }
    s.path = kit.path;
    return s;
}

}  // namespace

extern "C" {

BOOL ScnLib_Initialize()
{
    TheKit().initialized = scnlib::InitGStreamer();
    return TheKit().initialized ? TRUE : FALSE;
}

void ScnLib_Uninitialize()
{
    Kit& kit = TheKit();
    kit.recording.reset();
    kit.initialized = false;
}

void ScnLib_EnableGPUAcceleration(BOOL) {}

BOOL ScnLib_IsRecording() { return TheKit().recording ? TRUE : FALSE; }

BOOL ScnLib_IsPaused()
{
    const Kit& kit = TheKit();
    return kit.recording && kit.recording->Paused() ? TRUE : FALSE;
}

void ScnLib_SetCaptureRegion(int left, int top, int right, int bottom)
{
    TheKit().region = RECT{left, top, right, bottom};
}

void ScnLib_SetVideoFrameRate(double fps)
{
    if (fps > 0 && fps <= 120)
        TheKit().fps = fps;
}

void ScnLib_SetVideoQuality(int quality) { TheKit().quality = std::clamp(quality, 0, kMaxQuality); }

int ScnLib_GetVideoQuality() { return TheKit().quality; }

void ScnLib_SelectAudioSourceDevice(int source, int device)
{
    (source == 1 ? TheKit().speaker : TheKit().microphone) = device;
}

void ScnLib_RecordAudioSource(BOOL speaker, BOOL microphone)
{
    TheKit().recordSpeaker = speaker != FALSE;
    TheKit().recordMicrophone = microphone != FALSE;
}

void ScnLib_SetLogoTextW(const wchar_t* text, const LOGFONTW* font, COLORREF colour, BOOL show)
{
    Kit& kit = TheKit();
    if (!show || !text || !*text) {
        kit.logo.reset();
        return;
    }
    scnlib::OverlayText logo;
    logo.text = platform::ToUtf8(text);
    logo.fontDesc = font ? scnlib::PangoFontOf(*font) : std::string();
    logo.colour = colour;
    kit.logo = std::move(logo);
}

void ScnLib_SetLogoPosition(int anchor, int marginX, int marginY)
{
    TheKit().anchor = scnlib::OverlayAnchor{anchor, marginX, marginY};
}

void ScnLib_SetVideoPathW(const wchar_t* path) { TheKit().path = path ? platform::ToUtf8(path) : std::string(); }

BOOL ScnLib_StartRecording()
{
    Kit& kit = TheKit();
    if (!kit.initialized || kit.recording || kit.path.empty())
        return FALSE;
    std::string error;
    kit.recording = scnlib::RecordingPipeline::Start(SettingsOf(kit), error);
    return kit.recording ? TRUE : FALSE;
}

BOOL ScnLib_PauseRecording()
{
    Kit& kit = TheKit();
    if (!kit.recording || kit.recording->Paused())
        return FALSE;
    kit.recording->Pause();
    return TRUE;
}

BOOL ScnLib_ResumeRecording()
{
    Kit& kit = TheKit();
    if (!kit.recording || !kit.recording->Paused())
        return FALSE;
    kit.recording->Resume();
    return TRUE;
}

BOOL ScnLib_StopRecording()
{
    Kit& kit = TheKit();
    if (!kit.recording)
        return FALSE;
    const bool finished = kit.recording->Stop();
    kit.recording.reset();
    return finished ? TRUE : FALSE;
}

BOOL ScnLib_HasFailed()
{
    const Kit& kit = TheKit();
    return kit.recording && kit.recording->Failed() ? TRUE : FALSE;
}
}
