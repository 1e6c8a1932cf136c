// A program that records through the kit until it is ended: the screen's top left
// 320 × 240 with the default microphone into the path it is given. It prints
// "recording" once the recording runs, so a test can end it at a known point.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "kits/scnlib/ScnLib.h"
#include "platform/TextCodec.h"

int main(int argc, char** argv)
{
    if (argc < 2 || !ScnLib_Initialize())
        return 2;
    ScnLib_SetCaptureRegion(0, 0, 320, 240);
    ScnLib_SetVideoFrameRate(25.0);
    ScnLib_RecordAudioSource(FALSE, TRUE);
    ScnLib_SetVideoPathW(platform::FromUtf8(argv[1]).c_str());
    if (!ScnLib_StartRecording())
        return 3;
    std::printf("recording\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
