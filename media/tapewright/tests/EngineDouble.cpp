// A recorder engine double for the facade's tests: every VARSKRECORDER_* call is written
// to a trace, one line per call with its arguments; EngineDouble_Trace reads it.
#include <cwchar>
#include <string>

#include "platform/TextCodec.h"
#include "platform/WinTypes.h"

namespace {
std::string g_trace;
int g_startResult = 1;

void Note(const std::string& line) { g_trace += line + "\n"; }
std::string Text(const wchar_t* t) { return t ? platform::ToUtf8(t) : "(null)"; }
}  // namespace

extern "C" {
SUITE_EXPORT const char* EngineDouble_Trace() { return g_trace.c_str(); }
SUITE_EXPORT void EngineDouble_Reset(int startResult)
{
    g_trace.clear();
    g_startResult = startResult;
}

SUITE_EXPORT int VARSKRECORDER_Init()
{
    Note("Init");
    return 1;
}
SUITE_EXPORT void VARSKRECORDER_Release() { Note("Release"); }
SUITE_EXPORT void VARSKRECORDER_AudioMixWithSpeaker(int mix) { Note("AudioMixWithSpeaker " + std::to_string(mix)); }
SUITE_EXPORT void VARSKRECORDER_SetAudioDevice(int device) { Note("SetAudioDevice " + std::to_string(device)); }
SUITE_EXPORT void VARSKRECORDER_SetOutput_AVI(const wchar_t* video, const wchar_t* audio)
{
    Note("SetOutput_AVI " + Text(video) + "|" + Text(audio));
}
SUITE_EXPORT void VARSKRECORDER_SetOutput_WMV(const wchar_t* profile) { Note("SetOutput_WMV " + Text(profile)); }
SUITE_EXPORT void VARSKRECORDER_SetOutput_MP4(int channels, int audioBitrate, int sampleRate, int videoBitrate)
{
    Note("SetOutput_MP4 " + std::to_string(channels) + "," + std::to_string(audioBitrate) + "," +
         std::to_string(sampleRate) + "," + std::to_string(videoBitrate));
}
SUITE_EXPORT void VARSKRECORDER_SetOutputSize(int w, int h)
{
    Note("SetOutputSize " + std::to_string(w) + "x" + std::to_string(h));
}
SUITE_EXPORT void VARSKRECORDER_SetOverlayText(int x, int y, const wchar_t* text, int style, const wchar_t* face,
                                               int points, COLORREF colour)
{
    Note("SetOverlayText " + std::to_string(x) + "," + std::to_string(y) + " " + Text(text) + " style " +
         std::to_string(style) + " " + Text(face) + " " + std::to_string(points) + "pt " + std::to_string(colour));
}
SUITE_EXPORT int VARSKRECORDER_StartRecord(const wchar_t* path, int l, int t, int r, int b)
{
    Note("StartRecord " + Text(path) + " " + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) +
         "," + std::to_string(b));
    return g_startResult;
}
SUITE_EXPORT void VARSKRECORDER_PauseRecord() { Note("PauseRecord"); }
SUITE_EXPORT void VARSKRECORDER_ResumeRecord() { Note("ResumeRecord"); }
SUITE_EXPORT int VARSKRECORDER_StopRecord()
{
    Note("StopRecord");
    return 1;
}
}
