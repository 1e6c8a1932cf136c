#pragma once
// The audio devices of the PulseAudio server, asked over one short connection.
#include <string>
#include <vector>

namespace eyeglen {

struct AudioEndpoint {
    std::wstring name;       // the device's description
    bool hasFormats = false;  // the server reports at least one stream format
};

struct AudioEndpoints {
    std::vector<AudioEndpoint> inputs;   // sources, monitors of outputs left out
    std::vector<AudioEndpoint> outputs;  // sinks
};

// Both lists in the server's order; empty when no server answers within a second and
// a half. Never starts a server.
AudioEndpoints QueryAudioEndpoints();

}  // namespace eyeglen
