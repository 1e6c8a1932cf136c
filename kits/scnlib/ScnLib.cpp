#include "kits/scnlib/ScnLib.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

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
    std::wstring written;  // the file the last recording started writes
    // The recording and the stop's state, under `mutex`: the stop runs beside the
    // callers that ask about the state.
    std::mutex mutex;
    std::shared_ptr<scnlib::RecordingPipeline> recording;
    bool stopping = false;
    std::optional<scnlib::RecordingResult> last;  // what the last stop found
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

std::shared_ptr<scnlib::RecordingPipeline> Running()
{
    Kit& kit = TheKit();
    std::lock_guard lock(kit.mutex);
    return kit.recording;
}

// The stretch `index` of a kind (`stretches`) the last stop found: its place and length.
BOOL LastStretch(std::vector<std::pair<int, int>> scnlib::RecordingLossMs::*stretches, int index, int* atMs,
                 int* lengthMs)
{
    Kit& kit = TheKit();
    std::lock_guard lock(kit.mutex);
    if (!kit.last || index < 0)
        return FALSE;
    const scnlib::RecordingLossMs ms(*kit.last);
    const std::vector<std::pair<int, int>>& each = ms.*stretches;
    if (static_cast<std::size_t>(index) >= each.size())
        return FALSE;
    if (atMs)
        *atMs = each[static_cast<std::size_t>(index)].first;
    if (lengthMs)
        *lengthMs = each[static_cast<std::size_t>(index)].second;
    return TRUE;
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
    ScnLib_StopRecording();
    TheKit().initialized = false;
}

void ScnLib_EnableGPUAcceleration(BOOL) {}

BOOL ScnLib_IsRecording() { return Running() ? TRUE : FALSE; }

BOOL ScnLib_IsPaused()
{
    const auto recording = Running();
    return recording && recording->Paused() ? TRUE : FALSE;
}

BOOL ScnLib_IsStopping()
{
    Kit& kit = TheKit();
    std::lock_guard lock(kit.mutex);
    return kit.stopping ? TRUE : FALSE;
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

int ScnLib_GetVideoPathW(wchar_t* buffer, int size)
{
    Kit& kit = TheKit();
    std::lock_guard lock(kit.mutex);
    if (buffer && size > 0) {
        const std::size_t n = std::min(kit.written.size(), static_cast<std::size_t>(size - 1));
        std::copy_n(kit.written.data(), n, buffer);
        buffer[n] = L'\0';
    }
    return static_cast<int>(kit.written.size());
}

BOOL ScnLib_StartRecording()
{
    Kit& kit = TheKit();
    {
        std::lock_guard lock(kit.mutex);
        if (!kit.initialized || kit.recording || kit.stopping || kit.path.empty())
            return FALSE;
    }
    std::string error;
    std::shared_ptr<scnlib::RecordingPipeline> recording = scnlib::RecordingPipeline::Start(SettingsOf(kit), error);
    if (!recording)
        return FALSE;
    std::lock_guard lock(kit.mutex);
    kit.written = platform::FromUtf8(recording->Path());
    kit.recording = std::move(recording);
    return TRUE;
}

BOOL ScnLib_PauseRecording()
{
    const auto recording = Running();
    if (!recording || recording->Paused())
        return FALSE;
    recording->Pause();
    return TRUE;
}

BOOL ScnLib_ResumeRecording()
{
    const auto recording = Running();
    if (!recording || !recording->Paused())
        return FALSE;
    recording->Resume();
    return TRUE;
}

BOOL ScnLib_StopRecording()
{
    Kit& kit = TheKit();
    std::shared_ptr<scnlib::RecordingPipeline> recording;
    {
        std::lock_guard lock(kit.mutex);
        if (!kit.recording || kit.stopping)
            return FALSE;
        recording = std::exchange(kit.recording, nullptr);
        kit.stopping = true;
    }
    const bool finished = recording->Stop();
    const scnlib::RecordingResult result = recording->Result();
    recording.reset();
    std::lock_guard lock(kit.mutex);
    kit.stopping = false;
    kit.last = result;
    return finished ? TRUE : FALSE;
}

BOOL ScnLib_GetLastRecordingLoss(int* soundLostAtMs, int* soundLostMs, int* soundDroppedMs, int* pictureDroppedMs,
                                 BOOL* unfinished)
{
    Kit& kit = TheKit();
    std::lock_guard lock(kit.mutex);
    if (!kit.last)
        return FALSE;
    const scnlib::RecordingLossMs ms(*kit.last);
    if (soundLostAtMs)
        *soundLostAtMs = ms.soundLostAt;
    if (soundLostMs)
        *soundLostMs = ms.soundLost;
    if (soundDroppedMs)
        *soundDroppedMs = ms.soundDropped;
    if (pictureDroppedMs)
        *pictureDroppedMs = ms.pictureDropped;
    if (unfinished)
        *unfinished = kit.last->unfinished ? TRUE : FALSE;
    return TRUE;
}

BOOL ScnLib_GetLastRecordingGaps(int* mutedAtMs, int* mutedMs, int* droppedAtMs)
{
    Kit& kit = TheKit();
    std::lock_guard lock(kit.mutex);
    if (!kit.last)
        return FALSE;
    const scnlib::RecordingLossMs ms(*kit.last);
    if (mutedAtMs)
        *mutedAtMs = ms.soundMutedAt;
    if (mutedMs)
        *mutedMs = ms.soundMuted;
    if (droppedAtMs)
        *droppedAtMs = ms.droppedAt;
    return TRUE;
}

BOOL ScnLib_GetLastRecordingLostStretch(int index, int* atMs, int* lengthMs)
{
    return LastStretch(&scnlib::RecordingLossMs::soundLostStretches, index, atMs, lengthMs);
}

BOOL ScnLib_GetLastRecordingMutedStretch(int index, int* atMs, int* lengthMs)
{
    return LastStretch(&scnlib::RecordingLossMs::soundMutedStretches, index, atMs, lengthMs);
}

BOOL ScnLib_GetLastRecordingMissingStretch(int index, int* atMs, int* lengthMs)
{
    return LastStretch(&scnlib::RecordingLossMs::soundMissingStretches, index, atMs, lengthMs);
}

BOOL ScnLib_GetRecordingLostStretch(int index, int* atMs, int* lengthMs)
{
    const auto recording = Running();
    if (!recording || index < 0)
        return FALSE;
    const scnlib::RecordingLossMs ms(recording->SoFar());
    if (static_cast<std::size_t>(index) >= ms.soundMissingStretches.size())
        return FALSE;
    if (atMs)
        *atMs = ms.soundMissingStretches[static_cast<std::size_t>(index)].first;
    if (lengthMs)
        *lengthMs = ms.soundMissingStretches[static_cast<std::size_t>(index)].second;
    return TRUE;
}

BOOL ScnLib_LastRecordingFilledTheDisk()
{
    Kit& kit = TheKit();
    std::lock_guard lock(kit.mutex);
    return kit.last && kit.last->diskFull ? TRUE : FALSE;
}

BOOL ScnLib_HasFailed()
{
    const auto recording = Running();
    return recording && recording->Failed() ? TRUE : FALSE;
}
}
