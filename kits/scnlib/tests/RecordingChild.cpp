// A program that records through the kit as the main program does (the screen's top
// left 320 × 240 at 25 frames a second, the default microphone) into PATH.
//   scnlib_recording_child PATH
//       records until it is ended; prints "recording" once the recording runs.
//   scnlib_recording_child PATH SECONDS [PAUSE_AT PAUSE_FOR]
//       records for SECONDS of wall time from the start's return, pausing at PAUSE_AT
//       for PAUSE_FOR (or as soon as it runs again after that), and prints, the steady
//       clock in nanoseconds:
//         "recording STARTING RETURNED" around the start;
//         "paused BEFORE AFTER", "resumed BEFORE AFTER" around the pause and the resume;
//         "stopping NOW" as it asks for the stop;
//         "stopped FINISHED LOST_AT_MS LOST_MS SOUND_DROPPED_MS PICTURE_DROPPED_MS UNFINISHED RETURNED".
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "kits/scnlib/ScnLib.h"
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

}  // namespace

int main(int argc, char** argv)
{
    if ((argc != 2 && argc != 3 && argc != 5) || !ScnLib_Initialize())
        return 2;
    ScnLib_SetCaptureRegion(0, 0, 320, 240);
    ScnLib_SetVideoFrameRate(25.0);
    ScnLib_RecordAudioSource(TRUE, FALSE);
    ScnLib_RecordAudioSource(FALSE, TRUE);
    ScnLib_SetVideoPathW(platform::FromUtf8(argv[1]).c_str());
    const long long starting = Now();
    if (!ScnLib_StartRecording())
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
        const BOOL paused = ScnLib_PauseRecording();
        Say("paused", before, Now());
        std::this_thread::sleep_for(Span(std::atof(argv[4])));
        before = Now();
        const BOOL resumed = ScnLib_ResumeRecording();
        Say("resumed", before, Now());
        if (!paused || !resumed)
            std::fprintf(stderr, "scnlib_recording_child: pause %d, resume %d\n", paused, resumed);
    }
    std::this_thread::sleep_until(started + Span(std::atof(argv[2])));
    Say("stopping", Now(), Now());
    const BOOL finished = ScnLib_StopRecording();
    int lostAt = 0, lost = 0, soundDropped = 0, pictureDropped = 0;
    BOOL unfinished = FALSE;
    ScnLib_GetLastRecordingLoss(&lostAt, &lost, &soundDropped, &pictureDropped, &unfinished);
    std::printf("stopped %d %d %d %d %d %d %lld\n", finished, lostAt, lost, soundDropped, pictureDropped, unfinished,
                Now());
    std::fflush(stdout);
    ScnLib_Uninitialize();
    return 0;
}
