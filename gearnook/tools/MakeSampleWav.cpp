// Writes the device test's sample sound: one second of a 440 Hz tone, 8000 Hz 16-bit
// mono PCM, faded in and out over 10 ms so that the endless loop does not click.
//   gearnook_make_sample OUTPUT.wav
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int kRate = 8000;
constexpr int kSamples = kRate;
constexpr double kTone = 440.0;
constexpr double kAmplitude = 12000.0;
constexpr int kFade = kRate / 100;

void Put16(std::vector<char>& out, unsigned v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::vector<char>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutTag(std::vector<char>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gearnook_make_sample OUTPUT.wav\n");
        return 2;
    }
    const std::uint32_t dataBytes = kSamples * 2;
    std::vector<char> wav;
    PutTag(wav, "RIFF");
    Put32(wav, 36 + dataBytes);
    PutTag(wav, "WAVE");
    PutTag(wav, "fmt ");
    Put32(wav, 16);
    Put16(wav, 1);          // PCM
    Put16(wav, 1);          // mono
    Put32(wav, kRate);
    Put32(wav, kRate * 2);  // bytes per second
    Put16(wav, 2);          // block
    Put16(wav, 16);         // bits
    PutTag(wav, "data");
    Put32(wav, dataBytes);
    const double pi = std::acos(-1.0);
    for (int i = 0; i < kSamples; ++i) {
        const double fade = std::min({1.0, static_cast<double>(i) / kFade, static_cast<double>(kSamples - 1 - i) / kFade});
        const auto sample = static_cast<std::int16_t>(std::lround(kAmplitude * fade * std::sin(2 * pi * kTone * i / kRate)));
        Put16(wav, static_cast<std::uint16_t>(sample));
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(wav.data(), static_cast<std::streamsize>(wav.size()));
    return out ? 0 : 1;
}
