#pragma once
// A microphone that hears a steady tone, on a test's private PulseAudio daemon: a
// null sink that a child process plays a sine into, and a source remapped from that
// sink's monitor, so the device lists show it as an input (monitors are left out) and
// it delivers sound at a real device's pace. Call after pulse.UseInThisProcess().
//
//     ToneMicrophone mic(pulse, "suite_mic");
//     ASSERT_TRUE(mic.Running());
#include <memory>
#include <string>

#include "testing/ChildProcess.h"
#include "testing/PulseAudioServer.h"

class ToneMicrophone {
public:
    ToneMicrophone(const PulseAudioServer& pulse, const std::string& name, int frequency = 440)
    {
        const std::string feed = name + "_feed";
        if (!pulse.Pactl({"load-module", "module-null-sink", "sink_name=" + feed}) ||
            !pulse.Pactl({"load-module", "module-remap-source", "master=" + feed + ".monitor", "source_name=" + name}))
            return;
        try {
            m_player = std::make_unique<ChildProcess>(std::vector<std::string>{
                "/usr/bin/gst-launch-1.0", "-q", "audiotestsrc", "is-live=true", "volume=0.5",
                "freq=" + std::to_string(frequency), "!", "pulsesink", "device=" + feed});
        } catch (const std::exception&) {
        }
    }
    bool Running() const { return m_player && m_player->Running(); }

private:
    std::unique_ptr<ChildProcess> m_player;
};
