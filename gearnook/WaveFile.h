#pragma once
// The sound of the speaker test and the fixed format of the device tests: PCM, one
// channel, 8000 samples per second, 16 bits, in buffers of 160 samples (320 bytes).
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace gearnook {

constexpr int kSampleRate = 8000;
constexpr int kBitsPerSample = 16;
constexpr int kSamplesPerBuffer = 160;
constexpr int kBufferBytes = kSamplesPerBuffer * kBitsPerSample / 8;

// The peak of a buffer from 0 to 100: for 16-bit samples the largest magnitude
// x 100 / 32767, for 8-bit samples the largest distance from 127 x 100 / 127; 0 for
// other sample sizes.
int PeakLevel(const BYTE* data, int bytes, int bitsPerSample);

}  // namespace gearnook

// The sample sound: the "data" bytes of a WAV file.
class CRscWaveOut {
public:
    virtual ~CRscWaveOut() = default;
    std::vector<BYTE> m_data;
};

// Reads the "data" chunk of a RIFF "WAVE" file into `sample` (at most the first 16
// bytes of its "fmt " chunk, which must come first, are read). False for a missing or
// empty file, a file that is not RIFF WAVE, a missing chunk, or a chunk whose size
// runs past the end of the file; `sample` is then left empty.
BOOL LoadWaveFile(const std::wstring& path, CRscWaveOut& sample);
