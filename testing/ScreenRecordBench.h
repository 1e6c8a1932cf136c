#pragma once
// The stage of the screen-recorder benchmarks: a private Xvfb of the given size with a
// moving test picture filling it (gst-launch-1.0 videotestsrc into ximagesink), a
// private PulseAudio daemon with a microphone that hears a tone. The reference programs
// are run with ProgramCpuSeconds (testing/RunProgram.h).
#include <memory>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/PollUntil.h"
#include "testing/PulseAudioServer.h"
#include "testing/RunProgram.h"
#include "testing/ToneMicrophone.h"
#include "testing/XvfbServer.h"

class ScreenRecordBench {
public:
    ScreenRecordBench(int width, int height, int fps) : m_xvfb(width, height)
    {
        if (!m_xvfb.Running() || !m_pulse.Running())
            return;
        m_xvfb.UseInThisProcess();
        m_pulse.UseInThisProcess();
        m_mic = std::make_unique<ToneMicrophone>(m_pulse, "bench_mic");
        const std::string caps = "video/x-raw,width=" + std::to_string(width) + ",height=" + std::to_string(height) +
                                 ",framerate=" + std::to_string(fps) + "/1";
        m_picture = std::make_unique<ChildProcess>(std::vector<std::string>{
            "/usr/bin/gst-launch-1.0", "-q", "videotestsrc", "is-live=true", "pattern=smpte", "horizontal-speed=2", "!",
            caps, "!", "videoconvert", "!", "ximagesink", "sync=false"});
        // Nothing is recorded before the picture's window shows.
        m_shows = PollUntil([&] { return m_xvfb.ShowsAWindow(); }, std::chrono::seconds(60));
    }
    bool Ready() const
    {
        return m_xvfb.Running() && m_pulse.Running() && m_mic && m_mic->Running() && m_picture && m_shows;
    }
    const std::string& Display() const { return m_xvfb.Display(); }

private:
    XvfbServer m_xvfb;
    PulseAudioServer m_pulse;
    std::unique_ptr<ToneMicrophone> m_mic;
    std::unique_ptr<ChildProcess> m_picture;
    bool m_shows = false;
};
