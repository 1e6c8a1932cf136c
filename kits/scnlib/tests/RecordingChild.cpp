// A program that records through the kit as the main program does (the screen's top
// left 320 × 240 at 25 frames a second, the default microphone) into PATH.
//   scnlib_recording_child PATH
//       records until it is ended; prints "recording" once the recording runs.
//   scnlib_recording_child PATH SECONDS [PAUSE_AT PAUSE_FOR]
//       records for SECONDS of wall time from the start's return, or until SIGUSR1
//       asks for the stop sooner or the recording fails (a full disk: it is stopped
//       then, as the main program stops it), pausing at PAUSE_AT for PAUSE_FOR (or as
//       soon as it runs again after that), and prints, the steady clock in nanoseconds:
//         "recording STARTING RETURNED" around the start;
//         "paused BEFORE AFTER", "resumed BEFORE AFTER" around the pause and the resume;
//         "failed NOW" when it noticed the recording had failed;
//         "stopping NOW" as it asks for the stop;
//         "lost AT_MS LENGTH_MS" for each stretch the stop found without sound, in order;
//         "muted AT_MS LENGTH_MS" for each stretch the microphone gave nothing (the kit);
//         "stopped FINISHED LOST_AT_MS LOST_MS SOUND_DROPPED_MS PICTURE_DROPPED_MS UNFINISHED
//                  MUTED_AT_MS MUTED_MS DROPPED_AT_MS RETURNED".
// With RECORDING_CHILD_ENGINE=varsk in its environment it records through the recorder
// facade's engine (VARSKRECORDER_*, MP4 with the default input) instead of the kit;
// RECORDING_CHILD_CONTAINER=avi or asf as well makes that engine write AVI (H.264 and
// PCM) or ASF (WMV and WMA) instead of MP4.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "kits/scnlib/ScnLib.h"
#include "kits/scnlib/VarskRecorder.h"
#include "platform/TextCodec.h"

namespace {

long long Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::chrono::steady_clock::duration Span(double seconds)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

void Say(const char* word, long long a, long long b)
{
    std::printf("%s %lld %lld\n", word, a, b);
    std::fflush(stdout);
}

// Waits until `deadline`, until SIGUSR1 comes (blocked in every thread, see main) or
// until `failed` says the recording failed, which is looked at this often.
constexpr auto kLookForFailure = std::chrono::milliseconds(20);
template <typename Failed>
void WaitForTheStop(std::chrono::steady_clock::time_point deadline, Failed failed)
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGUSR1);
    for (;;) {
        if (failed()) {
            Say("failed", Now(), Now());
            return;
        }
        const auto left = std::min<std::chrono::steady_clock::duration>(deadline - std::chrono::steady_clock::now(),
                                                                         kLookForFailure);
        if (left <= std::chrono::steady_clock::duration::zero())
            return;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        if (sigtimedwait(&stop, nullptr, &wait) == SIGUSR1)
            return;
    }
}

}  // namespace

// The calls of a recording through the kit or through the facade's engine.
struct Recorder {
    bool varsk = false;
    std::string container;  // the engine's: "avi", "asf", else MP4
    bool Start(const char* path)
    {
        const std::wstring file = platform::FromUtf8(path);
        if (varsk) {
            if (!VARSKRECORDER_Init())
                return false;
            VARSKRECORDER_SetAudioDevice(-1);
            if (container == "avi")
                VARSKRECORDER_SetOutput_AVI(L"x264vfw - H.264/MPEG-4 AVC codec", L"PCM");
            else if (container == "asf")
                VARSKRECORDER_SetOutput_WMV(L"320 x 240");
            else
                VARSKRECORDER_SetOutput_MP4(2, 128000, 44100, 0);
            return VARSKRECORDER_StartRecord(file.c_str(), 0, 0, 320, 240) == 1;
        }
        if (!ScnLib_Initialize())
            return false;
        ScnLib_SetCaptureRegion(0, 0, 320, 240);
        ScnLib_SetVideoFrameRate(25.0);
        ScnLib_RecordAudioSource(TRUE, FALSE);
        ScnLib_RecordAudioSource(FALSE, TRUE);
        ScnLib_SetVideoPathW(file.c_str());
        return ScnLib_StartRecording() != FALSE;
    }
    bool Pause()
    {
        if (varsk)
            VARSKRECORDER_PauseRecord();
        return varsk || ScnLib_PauseRecording();
    }
    bool Resume()
    {
        if (varsk)
            VARSKRECORDER_ResumeRecord();
        return varsk || ScnLib_ResumeRecording();
    }
    bool Failed() { return varsk ? VARSKRECORDER_HasFailed() != 0 : ScnLib_HasFailed() != FALSE; }
    // The stop's answer and what it lost: at, lost, sound dropped, picture dropped,
    // unfinished, muted at, muted, dropped at.
    bool Stop(int (&loss)[8])
    {
        if (varsk) {
            const bool finished = VARSKRECORDER_StopRecord() == 1;
            VARSKRECORDER_GetLastLoss(&loss[0], &loss[1], &loss[2], &loss[3], &loss[4]);
            VARSKRECORDER_GetLastGaps(&loss[5], &loss[6], &loss[7]);
            VARSKRECORDER_Release();
            return finished;
        }
        const bool finished = ScnLib_StopRecording() != FALSE;
        BOOL unfinished = FALSE;
        ScnLib_GetLastRecordingLoss(&loss[0], &loss[1], &loss[2], &loss[3], &unfinished);
        loss[4] = unfinished;
        ScnLib_GetLastRecordingGaps(&loss[5], &loss[6], &loss[7]);
        ScnLib_Uninitialize();
        return finished;
    }
    // The stop's `index`th stretch without sound; false past the last.
    bool LostStretch(int index, int& atMs, int& lengthMs)
    {
        if (varsk)
            return VARSKRECORDER_GetLastLostStretch(index, &atMs, &lengthMs) != 0;
        return ScnLib_GetLastRecordingLostStretch(index, &atMs, &lengthMs) != FALSE;
    }
    // The stop's `index`th stretch the microphone gave nothing; false past the last.
    bool MutedStretch(int index, int& atMs, int& lengthMs)
    {
        return !varsk && ScnLib_GetLastRecordingMutedStretch(index, &atMs, &lengthMs) != FALSE;
    }
};

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3 && argc != 5)
        return 2;
    // SIGUSR1 asks for the stop; blocked before the recorder starts its threads, so that
    // none of them takes it and only the wait below does.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    const char* engine = std::getenv("RECORDING_CHILD_ENGINE");
    const char* container = std::getenv("RECORDING_CHILD_CONTAINER");
    Recorder recorder{engine && std::string(engine) == "varsk", container ? container : ""};
    const long long starting = Now();
    if (!recorder.Start(argv[1]))
        return 3;
    const long long returned = Now();
    if (argc == 2) {
        std::printf("recording\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    const auto started = std::chrono::steady_clock::now();
    Say("recording", starting, returned);
    if (argc == 5) {
        std::this_thread::sleep_until(started + Span(std::atof(argv[3])));
        long long before = Now();
        const bool paused = recorder.Pause();
        Say("paused", before, Now());
        std::this_thread::sleep_for(Span(std::atof(argv[4])));
        before = Now();
        const bool resumed = recorder.Resume();
        Say("resumed", before, Now());
        if (!paused || !resumed)
            std::fprintf(stderr, "scnlib_recording_child: pause %d, resume %d\n", paused, resumed);
    }
    WaitForTheStop(started + Span(std::atof(argv[2])), [&] { return recorder.Failed(); });
    Say("stopping", Now(), Now());
    int loss[8] = {0, 0, 0, 0, 0, -1, 0, -1};
    const bool finished = recorder.Stop(loss);
    for (int i = 0, at = 0, ms = 0; recorder.LostStretch(i, at, ms); ++i)
        Say("lost", at, ms);
    for (int i = 0, at = 0, ms = 0; recorder.MutedStretch(i, at, ms); ++i)
        Say("muted", at, ms);
    std::printf("stopped %d %d %d %d %d %d %d %d %d %lld\n", finished ? 1 : 0, loss[0], loss[1], loss[2], loss[3],
                loss[4], loss[5], loss[6], loss[7], Now());
    std::fflush(stdout);
    return 0;
}
