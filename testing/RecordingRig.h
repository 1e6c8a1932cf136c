#pragma once
// What a real recording needs, private to one test: an X server and a PulseAudio daemon
// that this process uses, with a microphone "suite_mic" hearing a steady tone.
//
//     RecordingRig rig(640, 480);
//     ASSERT_TRUE(rig.Ready()) << rig.Error();
#include <optional>
#include <string>

#include "testing/PulseAudioServer.h"
#include "testing/ToneMicrophone.h"
#include "testing/XvfbServer.h"

class RecordingRig {
public:
    RecordingRig(int width, int height) : xvfb(width, height)
    {
        if (xvfb.Running())
            xvfb.UseInThisProcess();
        if (pulse.Running()) {
            pulse.UseInThisProcess();
            mic.emplace(pulse, "suite_mic");
        }
    }
    bool Ready() const { return xvfb.Running() && pulse.Running() && mic && mic->Running(); }
    std::string Error() const
    {
        if (!xvfb.Running())
            return "no X server";
        if (!pulse.Running())
            return "no PulseAudio: " + pulse.Error();
        return Ready() ? std::string() : "no tone microphone";
    }

    XvfbServer xvfb;
    PulseAudioServer pulse;
    std::optional<ToneMicrophone> mic;
};
