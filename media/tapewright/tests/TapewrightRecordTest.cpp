// The facade over the real engine (VarskRecorder, the recording stack) on a private
// Xvfb and PulseAudio daemon: two seconds in each format, read back with ffprobe; a
// recording on a disk that fills up is not reported as done.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "media/tapewright/Tapewright.h"
#include "testing/FileSizeLimit.h"
#include "testing/MediaProbe.h"
#include "testing/RecordingRig.h"
#include "testing/TestFolder.h"

namespace {

TEST(TapewrightRecord, EachFormatHoldsVideoAndSound)
{
    RecordingRig rig(640, 480);
    ASSERT_TRUE(rig.Ready()) << rig.Error();
    TestFolder folder;

    ASSERT_EQ(Tapewright_Init(0, HWND()), 1);
    Tapewright_SetAudioChannel(2);
    Tapewright_SetAudioBitrate(128000);
    Tapewright_SetAudioSamplerate(48000);
    Tapewright_SetWMVProfile(L"320 x 240");
    const struct {
        int format;
        const char* name;
        const char* video;
        const char* audio;
        int width;
    } cases[] = {{0, "a.avi", "h264", "pcm_s16le", 320},
                 {1, "b.wmv", "wmv2", "wmav2", 320},
                 {2, "c.mp4", "h264", "aac", 320}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / c.name;
        Tapewright_SetRecordFormat(c.format);
        ASSERT_EQ(Tapewright_StartRecord(HWND(), RECT{0, 0, 320, 240}, RECT{0, 0, 320, 240}, 0,
                                         file.wstring().c_str(), nullptr),
                  1);
        EXPECT_EQ(Tapewright_GetRecordState(), 1);
        std::this_thread::sleep_for(std::chrono::seconds(2));  // the recording's length is under test
        EXPECT_EQ(Tapewright_StopRecord(), 1);
        const MediaInfo info = ProbeMedia(file);
        ASSERT_TRUE(info.readable);
        const MediaStream* video = info.Find("video");
        const MediaStream* audio = info.Find("audio");
        ASSERT_TRUE(video && audio);
        EXPECT_EQ(video->codec, c.video);
        EXPECT_EQ(video->width, c.width);
        EXPECT_EQ(audio->codec, c.audio);
        EXPECT_GT(info.duration, 1.3);
        EXPECT_LT(info.duration, 3.0);
        EXPECT_GT(Rms(DecodeAudio(file, 8000, 1)), 1000.0);
    }

    // The disk fills up part-way: the stop answers 0, and the MP4 still plays what was
    // written before.
    const auto full = folder / "full.mp4";
    Tapewright_SetRecordFormat(2);
    ASSERT_EQ(Tapewright_StartRecord(HWND(), RECT{0, 0, 320, 240}, RECT{0, 0, 320, 240}, 0, full.wstring().c_str(),
                                     nullptr),
              1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::filesystem::file_size(full) < 30000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        const std::uintmax_t limitBytes = std::filesystem::file_size(full) + 20000;
        const FileSizeLimit limit(limitBytes);
        // The writer reaches the limit by itself (sound alone fills 20 kB in about 1.3 s;
        // on a loaded machine later): the stop comes after a write has failed. The failed
        // write cuts the file back to its last whole fragment: a file that changed without
        // growing was cut (while recording it only grows).
        const auto filled = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::uintmax_t size = std::filesystem::file_size(full);
        auto changed = std::filesystem::last_write_time(full);
        bool failed = false;
        while (!failed && std::chrono::steady_clock::now() < filled) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::uintmax_t now = std::filesystem::file_size(full);
            const auto at = std::filesystem::last_write_time(full);
            failed = now >= limitBytes || now < size || (now == size && at != changed);
            size = now;
            changed = at;
        }
        EXPECT_TRUE(failed) << "the recording went on past the full disk";
        EXPECT_LE(std::filesystem::file_size(full), limitBytes);
        EXPECT_EQ(Tapewright_StopRecord(), 0);
    }
    EXPECT_EQ(Tapewright_GetRecordState(), 3);
    EXPECT_TRUE(ProbeMedia(full).readable);
    Tapewright_Release();
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
