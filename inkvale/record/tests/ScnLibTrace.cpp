#include "inkvale/record/tests/ScnLibTrace.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "kits/scnlib/ScnLib.h"
#include "platform/TextCodec.h"

namespace {

enum class State { Idle, Recording, Paused };
State g_state = State::Idle;
bool g_startSucceeds = true;
int g_quality = 23;
int g_loss[5] = {-1, 0, 0, 0, 0};
int g_gaps[3] = {-1, 0, -1};
std::vector<std::pair<int, int>> g_stretches;
bool g_stretchesSet = false;
std::vector<std::pair<int, int>> g_muted;
bool g_mutedSet = false;
std::wstring g_path;  // the path set: the double writes no file, so nothing is taken

void Add(std::string line) { scnlib_trace::Trace().push_back(std::move(line)); }

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

namespace scnlib_trace {

std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

void Reset()
{
    Trace().clear();
    g_state = State::Idle;
    g_startSucceeds = true;
    g_quality = 23;
    SetLoss(-1, 0, 0, 0, false);
    SetGaps(-1, 0, -1);
    g_stretches.clear();
    g_stretchesSet = false;
    g_muted.clear();
    g_mutedSet = false;
}

void SetMutedStretches(std::vector<std::pair<int, int>> stretches)
{
    g_muted = std::move(stretches);
    g_mutedSet = true;
}

void SetLostStretches(std::vector<std::pair<int, int>> stretches)
{
    g_stretches = std::move(stretches);
    g_stretchesSet = true;
}

void SetGaps(int mutedAtMs, int mutedMs, int droppedAtMs)
{
    g_gaps[0] = mutedAtMs;
    g_gaps[1] = mutedMs;
    g_gaps[2] = droppedAtMs;
}

void SetLoss(int soundLostAtMs, int soundLostMs, int soundDroppedMs, int pictureDroppedMs, bool unfinished)
{
    g_loss[0] = soundLostAtMs;
    g_loss[1] = soundLostMs;
    g_loss[2] = soundDroppedMs;
    g_loss[3] = pictureDroppedMs;
    g_loss[4] = unfinished ? 1 : 0;
}

void SetStartResult(bool succeeds) { g_startSucceeds = succeeds; }

std::vector<std::string> Lines(const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : Trace())
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}

}  // namespace scnlib_trace

extern "C" {

BOOL ScnLib_Initialize()
{
    Add("Initialize");
    return TRUE;
}
void ScnLib_Uninitialize()
{
    Add("Uninitialize");
    g_state = State::Idle;
}
void ScnLib_EnableGPUAcceleration(BOOL enable) { Add("EnableGPUAcceleration " + Number(enable)); }
BOOL ScnLib_IsRecording() { return g_state != State::Idle; }
BOOL ScnLib_IsPaused() { return g_state == State::Paused; }
void ScnLib_SetCaptureRegion(int left, int top, int right, int bottom)
{
    Add("SetCaptureRegion " + Number(left) + "," + Number(top) + "," + Number(right) + "," + Number(bottom));
}
void ScnLib_SetVideoFrameRate(double fps) { Add("SetVideoFrameRate " + Number(fps)); }
void ScnLib_SetVideoQuality(int quality)
{
    g_quality = quality;
    Add("SetVideoQuality " + Number(quality));
}
int ScnLib_GetVideoQuality() { return g_quality; }
void ScnLib_SelectAudioSourceDevice(int source, int device)
{
    Add("SelectAudioSourceDevice " + Number(source) + "," + Number(device));
}
void ScnLib_RecordAudioSource(BOOL speaker, BOOL microphone)
{
    Add("RecordAudioSource " + Number(speaker) + "," + Number(microphone));
}
void ScnLib_SetLogoTextW(const wchar_t* text, const LOGFONTW*, COLORREF colour, BOOL show)
{
    Add("SetLogoTextW " + platform::ToUtf8(text ? text : L"") + "," + Number(colour) + "," + Number(show));
}
void ScnLib_SetLogoPosition(int anchor, int marginX, int marginY)
{
    Add("SetLogoPosition " + Number(anchor) + "," + Number(marginX) + "," + Number(marginY));
}
void ScnLib_SetVideoPathW(const wchar_t* path)
{
    Add("SetVideoPathW " + platform::ToUtf8(path ? path : L""));
    g_path = path ? path : L"";
}
namespace {

std::vector<std::pair<int, int>> LostStretches()
{
    if (!g_stretchesSet && g_loss[0] >= 0 && g_loss[1] > 0)
        return {{g_loss[0], g_loss[1]}};
    return g_stretches;
}

std::vector<std::pair<int, int>> MutedStretches()
{
    if (!g_mutedSet && g_gaps[0] >= 0 && g_gaps[1] > 0)
        return {{g_gaps[0], g_gaps[1]}};
    return g_muted;
}

BOOL Stretch(const std::vector<std::pair<int, int>>& stretches, int index, int* atMs, int* lengthMs)
{
    if (index < 0 || static_cast<std::size_t>(index) >= stretches.size())
        return FALSE;
    if (atMs)
        *atMs = stretches[static_cast<std::size_t>(index)].first;
    if (lengthMs)
        *lengthMs = stretches[static_cast<std::size_t>(index)].second;
    return TRUE;
}

}  // namespace

BOOL ScnLib_GetLastRecordingMutedStretch(int index, int* atMs, int* lengthMs)
{
    return Stretch(MutedStretches(), index, atMs, lengthMs);
}

BOOL ScnLib_GetLastRecordingMissingStretch(int index, int* atMs, int* lengthMs)
{
    std::vector<std::pair<int, int>> all = LostStretches(), merged;
    const std::vector<std::pair<int, int>> muted = MutedStretches();
    all.insert(all.end(), muted.begin(), muted.end());
    std::sort(all.begin(), all.end());
    for (const auto& [at, ms] : all) {
        if (!merged.empty() && at <= merged.back().first + merged.back().second)
            merged.back().second = std::max(merged.back().second, at + ms - merged.back().first);
        else
            merged.emplace_back(at, ms);
    }
    return Stretch(merged, index, atMs, lengthMs);
}

BOOL ScnLib_GetLastRecordingLostStretch(int index, int* atMs, int* lengthMs)
{
    const std::vector<std::pair<int, int>> stretches = LostStretches();
    if (index < 0 || static_cast<std::size_t>(index) >= stretches.size())
        return FALSE;
    if (atMs)
        *atMs = stretches[static_cast<std::size_t>(index)].first;
    if (lengthMs)
        *lengthMs = stretches[static_cast<std::size_t>(index)].second;
    return TRUE;
}
// The double loses no sound while it records: its losses are known at the stop alone.
BOOL ScnLib_GetRecordingLostStretch(int, int*, int*) { return FALSE; }
int ScnLib_GetVideoPathW(wchar_t* buffer, int size)
{
    if (buffer && size > 0) {
        const std::size_t n = std::min(g_path.size(), static_cast<std::size_t>(size - 1));
        std::copy_n(g_path.data(), n, buffer);
        buffer[n] = L'\0';
    }
    return static_cast<int>(g_path.size());
}
BOOL ScnLib_StartRecording()
{
    Add("StartRecording");
    if (g_state != State::Idle || !g_startSucceeds)
        return FALSE;
    g_state = State::Recording;
    return TRUE;
}
BOOL ScnLib_PauseRecording()
{
    Add("PauseRecording");
    if (g_state != State::Recording)
        return FALSE;
    g_state = State::Paused;
    return TRUE;
}
BOOL ScnLib_ResumeRecording()
{
    Add("ResumeRecording");
    if (g_state != State::Paused)
        return FALSE;
    g_state = State::Recording;
    return TRUE;
}
// The traced kit never fails part-way.
BOOL ScnLib_HasFailed() { return FALSE; }

BOOL ScnLib_LastRecordingFilledTheDisk() { return FALSE; }

BOOL ScnLib_StopRecording()
{
    Add("StopRecording");
    if (g_state == State::Idle)
        return FALSE;
    g_state = State::Idle;
    return TRUE;
}

// The traced kit stops at once and loses what the test set.
BOOL ScnLib_IsStopping() { return FALSE; }
BOOL ScnLib_GetLastRecordingLoss(int* soundLostAtMs, int* soundLostMs, int* soundDroppedMs, int* pictureDroppedMs,
                                 BOOL* unfinished)
{
    int* out[] = {soundLostAtMs, soundLostMs, soundDroppedMs, pictureDroppedMs};
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = g_loss[i];
    if (unfinished)
        *unfinished = g_loss[4] ? TRUE : FALSE;
    return TRUE;
}

BOOL ScnLib_GetLastRecordingGaps(int* mutedAtMs, int* mutedMs, int* droppedAtMs)
{
    int* out[] = {mutedAtMs, mutedMs, droppedAtMs};
    for (int i = 0; i < 3; ++i)
        if (out[i])
            *out[i] = g_gaps[i];
    return TRUE;
}

}  // extern "C"
