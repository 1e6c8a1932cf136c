#pragma once
// The recorder's sound formats: PCM, or GSM 6.10 in its WAV49 packing (two 160-sample
// frames in 65 bytes), and the sizes of the capture buffers.
#include <cstdint>
#include <memory>
#include <vector>

#include "media/framewick/AviWriter.h"

namespace framewick {

constexpr unsigned kGsmTag = 0x31;
constexpr int kGsmSamplesPerBlock = 320;
constexpr int kGsmBlockBytes = 65;

struct AudioSetup {
    unsigned type = static_cast<unsigned>(-1);  // the audio codec type: 2-4 PCM, others GSM 6.10
    WaveFormat wave;
    int bufferBytes = 0;  // one capture buffer, in the format's bytes
};

bool IsPcmType(unsigned type);
// The fixed format of a type: PCM 8000 Hz mono 16 bits, 960-byte buffers; otherwise
// GSM 6.10 mono at 44100 samples per second, 8957 bytes per second, 650-byte buffers.
AudioSetup FixedAudio(unsigned type);
// A format built from values: PCM with `a` channels, `b` bits, `c` samples per second
// and buffers of c / 25 bytes; GSM 6.10 with `a` samples and `b` bytes per second.
AudioSetup BuiltAudio(unsigned type, unsigned a, int b, unsigned c);
// The stream header values of the audio stream for a setup.
AviAudioFormat StreamFormatOf(const AudioSetup& setup);

// GSM 6.10 in WAV49 blocks: 320 samples of 16-bit mono in, 65 bytes out.
class GsmEncoder {
public:
    GsmEncoder();
    ~GsmEncoder();
    GsmEncoder(const GsmEncoder&) = delete;
    GsmEncoder& operator=(const GsmEncoder&) = delete;
    // Encodes whole blocks of `samples` and appends them to `out`.
    void Encode(const std::int16_t* samples, std::size_t count, std::vector<std::uint8_t>& out);

private:
    void* m_state;
};

}  // namespace framewick
