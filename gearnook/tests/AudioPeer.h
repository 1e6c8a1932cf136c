#pragma once
// The sound devices of the audio tests: a private PulseAudio daemon with a null sink
// "spk" (output id 1, after the daemon's own "Null Output") and a microphone "mic"
// that hears what "spk" plays (a remap of its monitor; input id 0, since monitors are
// never listed). Started once for the test program.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/PulseAudioServer.h"

constexpr int kSpeakerId = 1;
constexpr int kMicId = 0;

PulseAudioServer& AudioPeer();

// Loads "spk" and "mic" (so named in the device lists as well) into the daemon and
// starts a listener on the speaker's monitor, which the returned object ends: an idle
// null sink renders in two-second blocks; a listener that asks for 20 ms keeps it in
// short ones, as a sound card runs, from the sink's next start on. Null when the
// listener did not come within 10 s.
inline std::unique_ptr<ChildProcess> AddSpeakerAndMicrophone(PulseAudioServer& pulse)
{
    if (!pulse.Pactl({"load-module", "module-null-sink", "sink_name=spk", "sink_properties=device.description=spk"}) ||
        !pulse.Pactl({"load-module", "module-remap-source", "master=spk.monitor", "source_name=mic",
                      "source_properties=device.description=mic"}))
        return nullptr;
    auto listener = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/bin/sh", "-c",
        "exec /usr/bin/parec --server=" + pulse.Server() + " -d spk.monitor --latency-msec=20 --raw >/dev/null 2>&1"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pulse.Pactl({"list", "short", "source-outputs"}).value_or("").empty()) {
        if (std::chrono::steady_clock::now() > deadline)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!pulse.Pactl({"suspend-sink", "spk", "1"}) || !pulse.Pactl({"suspend-sink", "spk", "0"}))
        return nullptr;
    return listener;
}
