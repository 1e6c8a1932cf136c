#pragma once
// The sound devices of the audio tests: a private PulseAudio daemon with a null sink
// "spk" (output id 1, after the daemon's own "Null Output") and a microphone "mic"
// that hears what "spk" plays (a remap of its monitor; input id 0, since monitors are
// never listed). Started once for the test program.
#include <gtest/gtest.h>

#include <memory>

#include "testing/PulseAudioServer.h"

constexpr int kSpeakerId = 1;
constexpr int kMicId = 0;

PulseAudioServer& AudioPeer();
