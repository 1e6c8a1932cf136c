#pragma once
// The device lists name audio devices by their position in the server's lists, which
// the platform's audio endpoint query keeps for every module.
#include "platform/audio/AudioEndpoints.h"

namespace eyeglen {

using platform::AudioDeviceServerName;
using platform::AudioEndpoint;
using platform::AudioEndpoints;
using platform::QueryAudioEndpoints;

}  // namespace eyeglen
