#pragma once
// A microphone that hears a steady tone, on a test's private PulseAudio daemon: a
// null sink that a child process plays a sine into, and a source remapped from that
// sink's monitor, so the device lists show it as an input (monitors are left out) and
// it delivers sound at a real device's pace. Call after pulse.UseInThisProcess().
// With `clickEvery` it hears a click instead (ten periods of the tone) that often, the
// first at once.
//
//     ToneMicrophone mic(pulse, "suite_mic");
//     ASSERT_TRUE(mic.Running());
#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/PulseAudioServer.h"

class ToneMicrophone {
public:
    ToneMicrophone(const PulseAudioServer& pulse, const std::string& name, int frequency = 440,
                   std::chrono::milliseconds clickEvery = {})
    {
        const std::string feed = name + "_feed";
        if (!pulse.Pactl({"load-module", "module-null-sink", "sink_name=" + feed}) ||
            !pulse.Pactl({"load-module", "module-remap-source", "master=" + feed + ".monitor", "source_name=" + name}))
            return;
        std::vector<std::string> player = {"/usr/bin/gst-launch-1.0", "-q", "audiotestsrc", "is-live=true",
                                           "volume=0.5", "freq=" + std::to_string(frequency)};
        if (clickEvery.count() > 0)
            player.insert(player.end(),
                          {"wave=ticks", "tick-interval=" + std::to_string(clickEvery.count() * 1000000LL)});
        player.insert(player.end(), {"!", "pulsesink", "device=" + feed});
        try {
            m_player = std::make_unique<ChildProcess>(std::move(player));
        } catch (const std::exception&) {
            return;
        }
        // The player takes a while to connect on a loaded machine: until its sink runs,
        // a recording would hear nothing at all.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_player->Running() && std::chrono::steady_clock::now() < deadline) {
            if (SinkRuns(pulse, feed)) {
                m_flowing = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // The player runs and its tone reaches the microphone.
    bool Running() const { return m_flowing && m_player && m_player->Running(); }

private:
    // `pactl list short sinks`: index, name, driver, sample format, state.
    static bool SinkRuns(const PulseAudioServer& pulse, const std::string& sink)
    {
        const std::optional<std::string> sinks = pulse.Pactl({"list", "short", "sinks"});
        std::istringstream lines(sinks.value_or(""));
        for (std::string line; std::getline(lines, line);)
            if (line.find("\t" + sink + "\t") != std::string::npos && line.find("RUNNING") != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<ChildProcess> m_player;
    bool m_flowing = false;
};
