#pragma once
// The audio devices of the PulseAudio server (the audio endpoints), asked over one short
// connection. The device lists, the device settings' sound objects and the recording
// stack share it, so that a device id (a position in these lists) names the same device
// for all of them.
#include <string>
#include <vector>

namespace platform {

struct AudioEndpoint {
    std::wstring name;        // the device's description
    std::string serverName;   // the server's name of the device (for opening it)
    bool hasFormats = false;  // the server reports at least one stream format
};

struct AudioEndpoints {
    std::vector<AudioEndpoint> inputs;   // sources, monitors of outputs left out
    std::vector<AudioEndpoint> outputs;  // sinks
    bool answered = false;               // a sound server gave both lists
};

// Both lists in the server's order; empty, and not answered, when no server answers
// within a second and a half. Never starts a server.
AudioEndpoints QueryAudioEndpoints();
// The server's name of input (source) or output (sink) `deviceId`, a position in the
// lists above; empty when there is none.
std::string AudioDeviceServerName(bool input, int deviceId);

}  // namespace platform
