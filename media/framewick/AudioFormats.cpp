#include "media/framewick/AudioFormats.h"

#include <gsm/gsm.h>

#include <algorithm>

namespace framewick {

namespace {
constexpr int kPcmRate = 8000;
constexpr int kPcmBufferBytes = 960;
constexpr int kGsmRate = 44100;
constexpr int kGsmBytesPerSec = 8957;
constexpr int kGsmBufferBytes = 650;
constexpr int kBuffersPerSecond = 25;
constexpr int kGsmFrameSamples = 160;
}  // namespace

bool IsPcmType(unsigned type) { return type >= 2 && type <= 4; }

namespace {

AudioSetup Gsm(unsigned type, DWORD samplesPerSec, DWORD bytesPerSec)
{
    AudioSetup s;
    s.type = type;
    s.wave = WaveFormat{static_cast<WORD>(kGsmTag), 1, samplesPerSec, bytesPerSec, kGsmBlockBytes, 0, 2,
                        kGsmSamplesPerBlock};
    s.bufferBytes = kGsmBufferBytes;
    return s;
}

}  // namespace

AudioSetup FixedAudio(unsigned type)
{
    if (!IsPcmType(type))
        return Gsm(type, kGsmRate, kGsmBytesPerSec);
    AudioSetup s;
    s.type = type;
    s.wave = WaveFormat{1, 1, kPcmRate, kPcmRate * 2, 2, 16, 0, 0};
    s.bufferBytes = kPcmBufferBytes;
    return s;
}

AudioSetup BuiltAudio(unsigned type, unsigned a, int b, unsigned c)
{
    if (!IsPcmType(type))
        return Gsm(type, a, static_cast<DWORD>(b));
    AudioSetup s;
    s.type = type;
    const WORD align = static_cast<WORD>((b / 8) * static_cast<int>(a));
    s.wave = WaveFormat{1, static_cast<WORD>(a), c, c * align, align, static_cast<WORD>(b), 0, 0};
    s.bufferBytes = static_cast<int>(c / kBuffersPerSecond);
    return s;
}

AviAudioFormat StreamFormatOf(const AudioSetup& setup)
{
    AviAudioFormat f;
    f.wave = setup.wave;
    f.suggestedBuffer = static_cast<DWORD>(setup.bufferBytes);
    if (setup.type == 2) {
        f.scale = 1;
        f.rate = setup.wave.samplesPerSec;
        f.formatBytes = 18;
    } else {
        f.scale = setup.wave.blockAlign;
        f.rate = setup.wave.avgBytesPerSec;
        f.formatBytes = 20;
    }
    return f;
}

GsmEncoder::GsmEncoder() : m_state(gsm_create())
{
    int wav49 = 1;
    gsm_option(static_cast<gsm>(m_state), GSM_OPT_WAV49, &wav49);
}

GsmEncoder::~GsmEncoder() { gsm_destroy(static_cast<gsm>(m_state)); }

void GsmEncoder::Encode(const std::int16_t* samples, std::size_t count, std::vector<std::uint8_t>& out)
{
    // In WAV49 packing the frames alternate 32 and 33 bytes: a pair fills one block.
    for (std::size_t at = 0; at + kGsmSamplesPerBlock <= count; at += kGsmSamplesPerBlock) {
        std::uint8_t block[kGsmBlockBytes];
        gsm_signal frame[kGsmFrameSamples];
        std::copy_n(samples + at, kGsmFrameSamples, frame);
        gsm_encode(static_cast<gsm>(m_state), frame, block);
        std::copy_n(samples + at + kGsmFrameSamples, kGsmFrameSamples, frame);
        gsm_encode(static_cast<gsm>(m_state), frame, block + 32);
        out.insert(out.end(), block, block + kGsmBlockBytes);
    }
}

}  // namespace framewick
