#pragma once
// AVI files written as the recorder writes them, for the writer's tests and the program
// that grows one until it is killed: raw 32-bit frames, each followed by a chunk of
// sound in the fixed format of 8 kHz.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

#include "media/framewick/AudioFormats.h"
#include "media/framewick/AviWriter.h"

struct TestAvi {
    framewick::AviVideoFormat video;
    std::vector<BYTE> frame;
    std::vector<BYTE> sound;  // silence unless a test fills it

    TestAvi(LONG width, LONG height, DWORD rate, std::size_t soundBytes) : sound(soundBytes, 0)
    {
        video.header.biWidth = width;
        video.header.biHeight = height;
        video.header.biBitCount = 32;
        video.header.biSizeImage = static_cast<DWORD>(width * height * 4);
        video.rate = rate;
        frame.resize(video.header.biSizeImage);
    }
    std::unique_ptr<framewick::AviWriter> Create(const std::filesystem::path& file,
                                                 framewick::AviLimits limits = {}) const
    {
        return framewick::AviWriter::Create(file.string(), video, framewick::StreamFormatOf(framewick::FixedAudio(2)),
                                            limits);
    }
    // Frame `index`, every byte of it index × 4, and its sound.
    bool Write(framewick::AviWriter& writer, int index)
    {
        std::fill(frame.begin(), frame.end(), static_cast<BYTE>(index * 4));
        return writer.WriteVideo(index, frame.data(), frame.size(), true) &&
               writer.WriteAudio(sound.data(), sound.size());
    }
};
