#include "kits/scnlib/VarskRecorder.h"

#include <cmath>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>

#include "kits/scnlib/LogoFont.h"
#include "kits/scnlib/RecordingPipeline.h"
#include "platform/TextCodec.h"
#include "platform/audio/AudioEndpoints.h"

namespace {

constexpr int kMinKbps = 100;
constexpr int kStyleBold = 1;
constexpr int kStyleItalic = 2;

struct Engine {
    bool mixSpeaker = false;
    int audioDevice = -1;
    scnlib::Container container = scnlib::Container::Mp4;
    bool codecsKnown = true;
    SIZE profileSize{};
    int channels = 2;
    int audioBitrate = 128000;
    int sampleRate = 44100;
    int videoKbps = 0;
    // Set for the next start only.
    SIZE outputSize{};
    std::optional<scnlib::OverlayText> overlay;
    std::unique_ptr<scnlib::RecordingPipeline> recording;
    std::optional<scnlib::RecordingResult> last;  // what the last stop found
};

Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

// "640 x 480" → 640 × 480; anything else → 0 × 0.
SIZE SizeOfProfile(const std::wstring& profile)
{
    int w = 0, h = 0;
    if (std::swscanf(profile.c_str(), L"%d x %d", &w, &h) == 2 && w > 0 && h > 0)
        return SIZE{w, h};
    return SIZE{};
}

scnlib::RecordingSettings SettingsFor(const Engine& e, const wchar_t* path, RECT area)
{
    scnlib::RecordingSettings s;
    s.container = e.container;
    s.area = area;
    s.path = platform::ToUtf8(path);
    s.audioSources.push_back(platform::AudioDeviceServerName(true, e.audioDevice));
    if (e.mixSpeaker)
        s.audioSources.push_back("@DEFAULT_MONITOR@");
    switch (e.container) {
    case scnlib::Container::Avi:
        s.audio = scnlib::AudioCodec::Pcm;
        break;
    case scnlib::Container::Asf:
        s.video = scnlib::VideoCodec::Wmv2;
        s.audio = scnlib::AudioCodec::Wma;
        s.outputSize = e.profileSize;
        break;
    case scnlib::Container::Mp4:
        s.channels = e.channels;
        s.sampleRate = e.sampleRate;
        s.audioBitrate = e.audioBitrate;
        s.videoKbps = e.videoKbps >= kMinKbps ? e.videoKbps : 0;
        break;
    }
    if (e.outputSize.cx > 0 && e.outputSize.cy > 0)
        s.outputSize = e.outputSize;
    s.overlay = e.overlay;
    return s;
}

}  // namespace

extern "C" {

int VARSKRECORDER_Init() { return scnlib::InitGStreamer() ? 1 : 0; }

void VARSKRECORDER_Release() { TheEngine().recording.reset(); }

void VARSKRECORDER_AudioMixWithSpeaker(int mix) { TheEngine().mixSpeaker = mix != 0; }

void VARSKRECORDER_SetAudioDevice(int device) { TheEngine().audioDevice = device; }

void VARSKRECORDER_SetOutput_AVI(const wchar_t* videoCodec, const wchar_t* audioCodec)
{
    Engine& e = TheEngine();
    e.container = scnlib::Container::Avi;
    const std::wstring video = videoCodec ? videoCodec : L"";
    const std::wstring audio = audioCodec ? audioCodec : L"";
    e.codecsKnown = video.find(L"264") != std::wstring::npos && audio == L"PCM";
}

void VARSKRECORDER_SetOutput_WMV(const wchar_t* profile)
{
    Engine& e = TheEngine();
    e.container = scnlib::Container::Asf;
    e.codecsKnown = true;
    e.profileSize = SizeOfProfile(profile ? profile : L"");
}

void VARSKRECORDER_SetOutput_MP4(int channels, int audioBitrate, int sampleRate, int videoBitrate)
{
    Engine& e = TheEngine();
    e.container = scnlib::Container::Mp4;
    e.codecsKnown = true;
    e.channels = channels;
    e.audioBitrate = audioBitrate;
    e.sampleRate = sampleRate;
    e.videoKbps = videoBitrate;
}

void VARSKRECORDER_SetOutputSize(int width, int height) { TheEngine().outputSize = SIZE{width, height}; }

void VARSKRECORDER_SetOverlayText(int x, int y, const wchar_t* text, int fontStyle, const wchar_t* faceName,
                                  int pointSize, COLORREF colour)
{
    if (!text || !*text)
        return;
    scnlib::OverlayText overlay;
    overlay.text = platform::ToUtf8(text);
    const int pixels = pointSize * 96 / 72;
    overlay.fontDesc = scnlib::PangoFont(platform::ToUtf16(faceName ? faceName : L""), pixels,
                                         (fontStyle & kStyleBold) != 0, (fontStyle & kStyleItalic) != 0);
    overlay.colour = colour;
    overlay.anchor = scnlib::OverlayAnchor{0, x, y};
    TheEngine().overlay = std::move(overlay);
}

int VARSKRECORDER_StartRecord(const wchar_t* path, int left, int top, int right, int bottom)
{
    Engine& e = TheEngine();
    const bool ready = !e.recording && e.codecsKnown && path && *path;
    if (ready) {
        std::string error;
        e.recording = scnlib::RecordingPipeline::Start(SettingsFor(e, path, RECT{left, top, right, bottom}), error);
    }
    e.outputSize = SIZE{};
    e.overlay.reset();
    return ready && e.recording ? 1 : 0;
}

void VARSKRECORDER_PauseRecord()
{
    if (TheEngine().recording)
        TheEngine().recording->Pause();
}

void VARSKRECORDER_ResumeRecord()
{
    if (TheEngine().recording)
        TheEngine().recording->Resume();
}

int VARSKRECORDER_HasFailed()
{
    const Engine& e = TheEngine();
    return e.recording && e.recording->Failed() ? 1 : 0;
}

int VARSKRECORDER_StopRecord()
{
    Engine& e = TheEngine();
    const bool finished = e.recording && e.recording->Stop();
    if (e.recording)
        e.last = e.recording->Result();
    e.recording.reset();
    return finished ? 1 : 0;
}

int VARSKRECORDER_GetLastLoss(int* soundLostAtMs, int* soundLostMs, int* soundDroppedMs, int* pictureDroppedMs,
                              int* unfinished)
{
    const Engine& e = TheEngine();
    if (!e.last)
        return 0;
    const scnlib::RecordingLossMs ms(*e.last);
    if (soundLostAtMs)
        *soundLostAtMs = ms.soundLostAt;
    if (soundLostMs)
        *soundLostMs = ms.soundLost;
    if (soundDroppedMs)
        *soundDroppedMs = ms.soundDropped;
    if (pictureDroppedMs)
        *pictureDroppedMs = ms.pictureDropped;
    if (unfinished)
        *unfinished = e.last->unfinished ? 1 : 0;
    return 1;
}

int VARSKRECORDER_GetLastGaps(int* mutedAtMs, int* mutedMs, int* droppedAtMs)
{
    const Engine& e = TheEngine();
    if (!e.last)
        return 0;
    const scnlib::RecordingLossMs ms(*e.last);
    if (mutedAtMs)
        *mutedAtMs = ms.soundMutedAt;
    if (mutedMs)
        *mutedMs = ms.soundMuted;
    if (droppedAtMs)
        *droppedAtMs = ms.droppedAt;
    return 1;
}

int VARSKRECORDER_GetLastLostStretch(int index, int* atMs, int* lengthMs)
{
    const Engine& e = TheEngine();
    if (!e.last || index < 0)
        return 0;
    const scnlib::RecordingLossMs ms(*e.last);
    if (static_cast<std::size_t>(index) >= ms.soundLostStretches.size())
        return 0;
    if (atMs)
        *atMs = ms.soundLostStretches[static_cast<std::size_t>(index)].first;
    if (lengthMs)
        *lengthMs = ms.soundLostStretches[static_cast<std::size_t>(index)].second;
    return 1;
}
}
