// The camera engine with test cameras (VARSK_TEST_CAMERAS): lists, selection, the
// frames a stream delivers, and the counted start-up shared by several callers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kits/viewcast/Viewcast.h"

namespace {

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// What the frame callbacks saw; the callbacks run on the streaming thread.
struct Seen {
    std::mutex mutex;
    BITMAPINFOHEADER header{};
    std::vector<BYTE> bits;
    std::atomic<int> frames{0};
};
Seen g_first;
Seen g_second;

void Record(Seen& seen, BITMAPINFO* info, BYTE* bits)
{
    std::lock_guard lock(seen.mutex);
    seen.header = info->bmiHeader;
    seen.bits.assign(bits, bits + info->bmiHeader.biSizeImage);
    ++seen.frames;
}
void OnFirst(BITMAPINFO* info, BYTE* bits) { Record(g_first, info, bits); }
void OnSecond(BITMAPINFO* info, BYTE* bits) { Record(g_second, info, bits); }

std::string DeviceList(int* count = nullptr)
{
    std::vector<char> buffer(4096, '\x7f');
    const int n = RPL_EnumVideoDev(buffer.data());
    if (count)
        *count = n;
    return n < 0 ? std::string("<none>") : std::string(buffer.data());
}

std::string Resolutions(int camIdx, int* count = nullptr)
{
    std::vector<char> buffer(4096, '\x7f');
    const int n = RPL_EnumVideoResolution(camIdx, buffer.data());
    if (count)
        *count = n;
    return n < 0 ? std::string("<none>") : std::string(buffer.data());
}

class ViewcastTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("VARSK_TEST_CAMERAS", "Desk Camera=640x480,1280x720|Bad Sizes=0x480,axb,320X240|Plain", 1);
        ASSERT_EQ(1, RPL_Initialize(HWND(), 4101));
    }
    void TearDown() override
    {
        RPL_ReleaseDevices();
        while (RPL_Finalize() > 0) {
        }
    }
};

TEST_F(ViewcastTest, ListsTheTestCamerasAndTheirSizes)
{
    int count = 0;
    EXPECT_EQ("Desk Camera|Bad Sizes|Plain|", DeviceList(&count));
    EXPECT_EQ(3, count);
    EXPECT_EQ("640\x01" "480\x01\x02" "1280\x01" "720\x01\x02", Resolutions(0, &count));
    EXPECT_EQ(2, count);
    EXPECT_EQ("320\x01" "240\x01\x02", Resolutions(1));  // malformed sizes are left out
    EXPECT_EQ("640\x01" "480\x01\x02", Resolutions(2));  // the default size
    EXPECT_EQ("<none>", Resolutions(3));
    EXPECT_EQ("<none>", Resolutions(-1));
}

TEST_F(ViewcastTest, ListStaysWithinItsBufferAndEndsAfterAWholeName)
{
    std::string setting;
    for (int i = 0; i < 100; ++i)
        setting += "Camera with a rather long name " + std::to_string(100 + i) + "|";
    ::setenv("VARSK_TEST_CAMERAS", setting.c_str(), 1);
    int count = 0;
    const std::string text = DeviceList(&count);
    EXPECT_LT(text.size(), static_cast<std::size_t>(RPL_DEVICE_LIST_BYTES));
    EXPECT_GT(text.size(), static_cast<std::size_t>(RPL_DEVICE_LIST_BYTES) - 40);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ('|', text.back());
    EXPECT_EQ(count, static_cast<int>(std::count(text.begin(), text.end(), '|')));
    EXPECT_LT(count, 100);
}

TEST_F(ViewcastTest, SelectsByIndexAndNamesTheCamera)
{
    DeviceList();
    wchar_t name[RPL_SELECTED_NAME_BYTES / sizeof(wchar_t)];
    std::wmemset(name, L'x', std::size(name));
    EXPECT_EQ(1, RPL_SelectDevices(0, -1, name));
    EXPECT_STREQ(L"Desk Camera", name);
    EXPECT_EQ(0, RPL_SelectDevices(3, 0, name));
    EXPECT_EQ(0, RPL_SelectDevices(-1, 0, nullptr));
    EXPECT_EQ(0, RPL_StartPreview(0, 30.0, &OnFirst)) << "the failed selection leaves none";
    EXPECT_EQ(0, RPL_SetVideoFormat(0, 480));
    EXPECT_EQ(0, RPL_SetVideoFormat(640, 9000));
}

TEST_F(ViewcastTest, DeliversBottomUpBgrFramesAtTheAskedSize)
{
    g_first.frames = 0;
    ASSERT_EQ(1, RPL_SelectDevices(0, 0, nullptr));
    ASSERT_EQ(1, RPL_SetVideoFormat(322, 240));  // rows of 966 bytes, padded to 968
    ASSERT_EQ(1, RPL_StartPreview(0, 30.0, &OnFirst));
    ASSERT_TRUE(WaitUntil([] { return g_first.frames >= 3; }));
    RPL_StopPreview();

    std::lock_guard lock(g_first.mutex);
    const BITMAPINFOHEADER& h = g_first.header;
    EXPECT_EQ(40u, h.biSize);
    EXPECT_EQ(322, h.biWidth);
    EXPECT_EQ(240, h.biHeight);
    EXPECT_EQ(24, h.biBitCount);
    EXPECT_EQ(BI_RGB, h.biCompression);
    EXPECT_EQ(968u * 240u, h.biSizeImage);
    // The test picture has grey bars on top and a dark strip at the bottom: the
    // first row in memory is the bottom one.
    const BYTE* bottom = g_first.bits.data();
    const BYTE* top = g_first.bits.data() + 968u * 239u;
    EXPECT_GT(top[0], 150);  // grey: blue, green and red alike
    EXPECT_EQ(top[0], top[1]);
    EXPECT_EQ(top[1], top[2]);
    EXPECT_NE(0, std::memcmp(top, bottom, 966));
}

TEST_F(ViewcastTest, NoCallbackAfterStopAndANewStreamReplacesTheOld)
{
    g_first.frames = 0;
    g_second.frames = 0;
    ASSERT_EQ(1, RPL_SelectDevices(2, 0, nullptr));
    ASSERT_EQ(1, RPL_SetVideoFormat(160, 120));
    ASSERT_EQ(1, RPL_StartPreview(0, 60.0, &OnFirst));
    ASSERT_TRUE(WaitUntil([] { return g_first.frames >= 2; }));
    RPL_StopCapture();
    const int stoppedAt = g_first.frames;
    // The selection stays: the next stream starts without selecting again.
    ASSERT_EQ(1, RPL_StartPreview(0, 60.0, &OnSecond));
    ASSERT_TRUE(WaitUntil([] { return g_second.frames >= 5; }));
    EXPECT_EQ(stoppedAt, g_first.frames.load());
    // Starting again replaces the running stream.
    ASSERT_EQ(1, RPL_StartPreview(0, 60.0, &OnFirst));
    const int secondAt = g_second.frames;
    ASSERT_TRUE(WaitUntil([&] { return g_first.frames >= stoppedAt + 5; }));
    EXPECT_EQ(secondAt, g_second.frames.load());
    RPL_UnselectDevices();
    EXPECT_EQ(0, RPL_StartPreview(0, 60.0, &OnFirst));
}

TEST_F(ViewcastTest, StartUpIsCountedAcrossCallers)
{
    // A second caller (the device wizard beside the camera library) comes and goes
    // while the first one's stream runs.
    g_first.frames = 0;
    ASSERT_EQ(1, RPL_SelectDevices(0, 0, nullptr));
    ASSERT_EQ(1, RPL_SetVideoFormat(160, 120));
    ASSERT_EQ(1, RPL_StartPreview(0, 60.0, &OnFirst));
    ASSERT_EQ(1, RPL_Initialize(HWND(), 0));
    EXPECT_EQ(1, RPL_Finalize());
    const int before = g_first.frames;
    EXPECT_TRUE(WaitUntil([&] { return g_first.frames >= before + 3; })) << "the stream survives";

    EXPECT_EQ(0, RPL_Finalize());
    const int after = g_first.frames;
    EXPECT_EQ("<none>", DeviceList()) << "no user left";
    EXPECT_EQ(0, RPL_SelectDevices(0, 0, nullptr));
    EXPECT_EQ(0, RPL_Finalize()) << "a finalise too many changes nothing";
    EXPECT_EQ(after, g_first.frames.load()) << "the last finalise stopped the stream";
    ASSERT_EQ(1, RPL_Initialize(HWND(), 0));
    EXPECT_EQ(3, [] { int n = 0; DeviceList(&n); return n; }());
}

TEST_F(ViewcastTest, AStreamOfItsOwnLeavesTheSharedStreamRunning)
{
    // The camera viewer streams through the shared calls; the device wizard comes,
    // streams the same camera under its own window, and goes.
    g_first.frames = 0;
    g_second.frames = 0;
    ASSERT_EQ(1, RPL_SelectDevices(0, 0, nullptr));
    ASSERT_EQ(1, RPL_SetVideoFormat(160, 120));
    ASSERT_EQ(1, RPL_StartPreview(0, 60.0, &OnFirst));

    const HWND wizard(7);
    ASSERT_EQ(1, RPL_Initialize(wizard, 4101));
    EXPECT_EQ(-1, RPL_StartPreviewFor(wizard, 3, 320, 240, 60.0, &OnSecond)) << "no such camera";
    ASSERT_EQ(1, RPL_StartPreviewFor(wizard, 0, 320, 240, 60.0, &OnSecond));
    int first = g_first.frames;
    EXPECT_TRUE(WaitUntil([&] { return g_second.frames >= 3 && g_first.frames >= first + 3; }))
        << "both streams run side by side";
    {
        std::lock_guard lock(g_second.mutex);
        EXPECT_EQ(g_second.header.biWidth, 320) << "the wizard's stream has its own size";
    }
    ASSERT_EQ(1, RPL_StopPreviewFor(wizard));
    const int stoppedAt = g_second.frames;
    EXPECT_EQ(1, RPL_Finalize());
    first = g_first.frames;
    EXPECT_TRUE(WaitUntil([&] { return g_first.frames >= first + 3; })) << "the viewer's stream runs on";
    EXPECT_EQ(stoppedAt, g_second.frames.load()) << "no frame after the stop";

    // Stopping the shared stream leaves a stream of its own alone.
    ASSERT_EQ(1, RPL_Initialize(wizard, 4101));
    ASSERT_EQ(1, RPL_StartPreviewFor(wizard, 1, 160, 120, 60.0, &OnSecond));
    RPL_StopPreview();
    RPL_ReleaseDevices();
    RPL_UnselectDevices();
    const int second = g_second.frames;
    EXPECT_TRUE(WaitUntil([&] { return g_second.frames >= second + 3; }));
    RPL_StopPreviewFor(wizard);
    RPL_Finalize();
}

}  // namespace
