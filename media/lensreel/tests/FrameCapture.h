#pragma once
// What the camera library's frame callback received, for the tests: the callback runs
// on the capture thread and keeps a copy of the last frame.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/lensreel/Lensreel.h"

struct FrameCapture {
    std::mutex mutex;
    BITMAPINFOHEADER header{};
    std::vector<BYTE> bits;
    std::wstring userId;
    std::atomic<int> frames{0};

    static FrameCapture& Instance()
    {
        static FrameCapture capture;
        return capture;
    }
    static int Callback(const wchar_t* userId, BITMAPINFOHEADER* header, BYTE* bits)
    {
        FrameCapture& c = Instance();
        std::lock_guard lock(c.mutex);
        c.header = *header;
        c.bits.assign(bits, bits + header->biSizeImage);
        c.userId = userId;
        ++c.frames;
        return 0;
    }
    // Waits until `count` more frames have come, at most `limit`.
    bool WaitFrames(int count, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        const int target = frames + count;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (frames < target) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // The last frame's header and bits.
    std::pair<BITMAPINFOHEADER, std::vector<BYTE>> Last()
    {
        std::lock_guard lock(mutex);
        return {header, bits};
    }
};
