#pragma once
// A test's private PulseAudio daemon whose default input, kSource, clicks once each
// `period` (a ToneMicrophone at 1 kHz): the sound the recorders' held-up tests record
// and a tap of the same microphone hears. Start() points this process at the daemon;
// Restart() brings one that ended back, with its microphone.
//
//     ClickingMicrophone mic(std::chrono::seconds(1));
//     ASSERT_TRUE(mic.Start()) << mic.Error();
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "testing/PulseAudioServer.h"
#include "testing/ToneMicrophone.h"

class ClickingMicrophone {
public:
    static constexpr const char* kSource = "click_mic";

    explicit ClickingMicrophone(std::chrono::milliseconds period) : m_period(period) {}

    bool Start()
    {
        m_clicks.reset();
        m_server = std::make_unique<PulseAudioServer>();
        if (!m_server->Running())
            return Failed(m_server->Error());
        m_server->UseInThisProcess();
        return Click();
    }
    // The daemon started again (on the same socket) with a clicking microphone.
    bool Restart()
    {
        m_clicks.reset();
        m_server->Restart();
        if (!m_server->Running())
            return Failed(m_server->Error());
        return Click();
    }
    // Whether the microphone's player still runs: one whose daemon stood still for long
    // gives up.
    bool Playing() const { return m_clicks && m_clicks->Running(); }
    // The microphone stops playing into a daemon that went away.
    void StopClicking() { m_clicks.reset(); }

    PulseAudioServer& Server() { return *m_server; }
    const std::string& Error() const { return m_error; }

private:
    bool Click()
    {
        m_clicks = std::make_unique<ToneMicrophone>(*m_server, kSource, 1000, m_period);
        if (!m_clicks->Running())
            return Failed("the clicking microphone does not play");
        if (!m_server->Pactl({"set-default-source", kSource}))
            return Failed("the clicking microphone cannot be the default input");
        return true;
    }
    bool Failed(std::string why)
    {
        m_error = std::move(why);
        return false;
    }

    std::chrono::milliseconds m_period;
    std::string m_error;
    std::unique_ptr<PulseAudioServer> m_server;  // outlives the microphone playing into it
    std::unique_ptr<ToneMicrophone> m_clicks;
};

// While it lives, `source` is the server's default source (the one a recorder opens when
// no microphone is chosen); once it ends the clicking microphone is again.
class DefaultSourceWhile {
public:
    DefaultSourceWhile(ClickingMicrophone& mic, const std::string& source)
        : m_mic(mic), m_set(mic.Server().Pactl({"set-default-source", source}).has_value())
    {
    }
    ~DefaultSourceWhile() { m_mic.Server().Pactl({"set-default-source", ClickingMicrophone::kSource}); }
    DefaultSourceWhile(const DefaultSourceWhile&) = delete;
    DefaultSourceWhile& operator=(const DefaultSourceWhile&) = delete;

    bool Set() const { return m_set; }

private:
    ClickingMicrophone& m_mic;
    bool m_set;
};
