#pragma once
// What a recorded file holds, read by ffprobe and ffmpeg (from Debian's ffmpeg), so
// that the recorders are checked by a reader that shares none of their code.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/RunProgram.h"

struct MediaStream {
    std::string type;   // "video", "audio"
    std::string codec;  // ffprobe's codec name: "h264", "aac", "pcm_s16le", "wmv2", "gsm_ms", "msvideo1", ...
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    long frames = -1;  // -1 when the container does not tell
    double duration = 0;  // seconds, as the stream's header gives it; 0 when it does not
};

// How much longer an AAC track may last than the sound recorded into it: the track
// counts the encoder's priming (1024 samples) and pads its last packet to 1024 samples,
// so up to 2048 samples, 46 ms at 44.1 kHz. A track cut with its picture at one moment
// may run past the picture by that much, and end before it by less than a frame.
inline double AacTrackOverrun(const MediaStream& audio)
{
    return audio.sampleRate > 0 ? 2048.0 / audio.sampleRate : 2048.0 / 44100.0;
}

struct MediaInfo {
    bool readable = false;
    double duration = 0;  // seconds
    std::vector<MediaStream> streams;

    const MediaStream* Find(const std::string& type) const
    {
        for (const auto& s : streams)
            if (s.type == type)
                return &s;
        return nullptr;
    }
    int Count(const std::string& type) const
    {
        int n = 0;
        for (const auto& s : streams)
            n += s.type == type;
        return n;
    }
};

inline MediaInfo ProbeMedia(const std::filesystem::path& file)
{
    MediaInfo info;
    const auto out = RunProgram({"/usr/bin/ffprobe", "-v", "error", "-count_packets", "-show_entries",
                                 "stream=codec_type,codec_name,width,height,sample_rate,channels,nb_read_packets,duration:"
                                 "format=duration",
                                 "-of", "default=noprint_wrappers=0", file.string()});
    if (!out)
        return info;
    std::istringstream lines(*out);
    std::string line;
    MediaStream* current = nullptr;
    const auto number = [](const std::string& v) { return v == "N/A" ? 0.0 : std::atof(v.c_str()); };
    while (std::getline(lines, line)) {
        if (line == "[STREAM]") {
            info.streams.emplace_back();
            current = &info.streams.back();
            continue;
        }
        if (line.rfind("[/", 0) == 0 || line == "[FORMAT]") {
            current = nullptr;
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (!current) {
            if (key == "duration")
                info.duration = number(value);
            continue;
        }
        if (key == "codec_type")
            current->type = value;
        else if (key == "codec_name")
            current->codec = value;
        else if (key == "width")
            current->width = static_cast<int>(number(value));
        else if (key == "height")
            current->height = static_cast<int>(number(value));
        else if (key == "sample_rate")
            current->sampleRate = static_cast<int>(number(value));
        else if (key == "channels")
            current->channels = static_cast<int>(number(value));
        else if (key == "duration")
            current->duration = number(value);
        else if (key == "nb_read_packets" && value != "N/A")
            current->frames = std::atol(value.c_str());
    }
    info.readable = !info.streams.empty();
    return info;
}

// The file's sound decoded to 16-bit samples at `rate` and `channels`; empty when it
// cannot be decoded.
inline std::vector<std::int16_t> DecodeAudio(const std::filesystem::path& file, int rate, int channels)
{
    const auto out = RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-i", file.string(), "-vn", "-f", "s16le", "-ac",
                                 std::to_string(channels), "-ar", std::to_string(rate), "-"});
    std::vector<std::int16_t> samples;
    if (out) {
        samples.resize(out->size() / 2);
        std::memcpy(samples.data(), out->data(), samples.size() * 2);
    }
    return samples;
}

inline double Rms(const std::vector<std::int16_t>& samples)
{
    double sum = 0;
    for (const auto s : samples)
        sum += static_cast<double>(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// One frame at `seconds` as RGB24 rows (top-down), of the stream's size.
inline std::vector<std::uint8_t> DecodeFrame(const std::filesystem::path& file, double seconds)
{
    const auto out = RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-ss", std::to_string(seconds), "-i", file.string(),
                                 "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    return out ? std::vector<std::uint8_t>(out->begin(), out->end()) : std::vector<std::uint8_t>();
}

// Makes a fragmented MP4 of three seconds as the screen recorder writes them (H.264 and
// AAC, a fragment at each key frame, each second): the test pattern and a tone.
inline bool MakeTestRecording(const std::filesystem::path& file)
{
    return RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10",
                       "-f", "lavfi", "-i", "sine=frequency=440", "-t", "3", "-c:v", "libx264", "-g", "10", "-c:a",
                       "aac", "-movflags", "frag_keyframe+empty_moov", file.string()})
               .has_value() &&
           std::filesystem::exists(file);
}
