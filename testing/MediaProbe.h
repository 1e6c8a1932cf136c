#pragma once
// What a recorded file holds, read by ffprobe and ffmpeg (from Debian's ffmpeg), so
// that the recorders are checked by a reader that shares none of their code.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// The file's bytes, as a recording's container is walked below.
inline std::string FileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Whether an MP4 file is whole boxes to its last byte: a player reads a box that runs
// past the end of the file as damage ("Invalid data found").
inline bool EndsOnAWholeBox(const std::filesystem::path& file)
{
    const std::string bytes = FileBytes(file);
    const auto be = [&](std::size_t at, int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        return v;
    };
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        std::uint64_t size = be(at, 4);
        if (size == 1 && at + 16 <= bytes.size())
            size = be(at + 8, 8);
        if (size < 8 || size > bytes.size() - at)
            return false;
        at += static_cast<std::size_t>(size);
    }
    return at == bytes.size();
}

// Whether an AVI file is whole chunks to its last byte, as its sizes say: its RIFF list
// as long as the file, and the chunks of its movi list ending where the list ends. A
// player trusts those sizes (and reads a chunk that runs past the end as damage).
inline bool AviIsWholeChunks(const std::filesystem::path& file)
{
    const std::string bytes = FileBytes(file);
    const auto le = [&](std::size_t at) {
        std::uint64_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        return v;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || le(4) + 8 != bytes.size())
        return false;
    bool movi = false;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint64_t size = le(at + 4);
        const std::uint64_t end = at + 8 + size + (size & 1);
        if (end > bytes.size())
            return false;
        if (bytes.compare(at, 4, "LIST") == 0 && size >= 4 && bytes.compare(at + 8, 4, "movi") == 0) {
            movi = true;
            std::uint64_t chunk = at + 12;
            while (chunk + 8 <= at + 8 + size)
                chunk += 8 + le(chunk + 4) + (le(chunk + 4) & 1);
            if (chunk != at + 8 + size)
                return false;
        }
        at = end;
    }
    return movi && at == bytes.size();
}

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
