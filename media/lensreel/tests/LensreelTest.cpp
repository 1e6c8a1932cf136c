// The camera library's webcam path with the engine's test cameras (set for this
// program: "Test Camera" 640x480 and 1280x720, "Second Camera" 1280x720), and its
// board path without a board.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "media/lensreel/Lensreel.h"
#include "media/lensreel/tests/FrameCapture.h"

namespace {

std::wstring DeviceList(int* result = nullptr)
{
    std::wstring out(LENSREEL_LIST_CHARS, L'\x7f');
    const int r = Lensreel_GetDeviceList(out.data());
    if (result)
        *result = r;
    return out.c_str();
}

std::wstring Resolutions(int camIdx)
{
    std::wstring out(LENSREEL_LIST_CHARS, L'\x7f');
    Lensreel_GetDeviceResolution(camIdx, out.data());
    return out.c_str();
}

// The library is set up once per process; the lists are empty before.
class InitOnce : public ::testing::Environment {
public:
    void SetUp() override
    {
        int result = 0;
        EXPECT_EQ(L"", DeviceList(&result));
        EXPECT_LT(result, 0);
        ASSERT_EQ(1, Lensreel_Init(HWND(), 3));
        Lensreel_SetCallbakFunc(reinterpret_cast<void*>(&FrameCapture::Callback), 1);
    }
    void TearDown() override
    {
        Lensreel_StopCapture();
        Lensreel_SetCallbakFunc(nullptr, 1);
        Lensreel_Release();
    }
};
const auto* const g_init = ::testing::AddGlobalTestEnvironment(new InitOnce);

class LensreelTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Lensreel_StopCapture();
        Lensreel_SetFlipVertical(0);
    }
};

TEST_F(LensreelTest, ListsTheEngineCamerasAndSizes)
{
    int result = 0;
    EXPECT_EQ(L"Test Camera|Second Camera|", DeviceList(&result));
    EXPECT_EQ(2, result);
    EXPECT_EQ(L"640\x01" L"480\x01\x02" L"1280\x01" L"720\x01\x02", Resolutions(0));
    EXPECT_EQ(L"1280\x01" L"720\x01\x02", Resolutions(1));
    EXPECT_EQ(L"", Resolutions(2));
    EXPECT_EQ(0, Lensreel_Init(HWND(), 0)) << "set up once";
}

TEST_F(LensreelTest, CutsLongListsAfterAWholeEntry)
{
    std::string sizes;
    for (int i = 0; i < 300; ++i)
        sizes += (sizes.empty() ? "" : ",") + std::to_string(1000 + i) + "x" + std::to_string(2000 + i);
    const std::string setting = "Test Camera=" + sizes + "|Second Camera=1280x720";
    ::setenv("VARSK_TEST_CAMERAS", setting.c_str(), 1);
    DeviceList();
    const std::wstring text = Resolutions(0);
    ::setenv("VARSK_TEST_CAMERAS", "Test Camera=640x480,1280x720|Second Camera=1280x720", 1);
    DeviceList();

    ASSERT_FALSE(text.empty());
    EXPECT_LT(text.size(), static_cast<std::size_t>(LENSREEL_LIST_CHARS));
    EXPECT_GT(text.size(), static_cast<std::size_t>(LENSREEL_LIST_CHARS) - 12);
    EXPECT_EQ(L'\x02', text.back());
    EXPECT_EQ(0u, text.rfind(L"1000\x01" L"2000\x01\x02", 0));
}

TEST_F(LensreelTest, DeliversTwentyFramesAt1280x960)
{
    FrameCapture& capture = FrameCapture::Instance();
    ASSERT_EQ(1, Lensreel_StartCapture(0, 0, 0, 30));
    EXPECT_EQ(1, Lensreel_IsStartCapture());
    ASSERT_TRUE(capture.WaitFrames(20));
    const auto [header, bits] = capture.Last();
    EXPECT_EQ(1280, header.biWidth);
    EXPECT_EQ(960, header.biHeight);
    EXPECT_EQ(24, header.biBitCount);
    EXPECT_EQ(BI_RGB, header.biCompression);
    EXPECT_EQ(1280u * 960u * 3u, header.biSizeImage);
    EXPECT_EQ(bits.size(), header.biSizeImage);
}

TEST_F(LensreelTest, FlipsFramesWhenAsked)
{
    FrameCapture& capture = FrameCapture::Instance();
    ASSERT_EQ(1, Lensreel_StartCapture(1, 0, 0, 30));
    ASSERT_TRUE(capture.WaitFrames(2));
    const auto upright = capture.Last().second;
    Lensreel_SetFlipVertical(1);
    ASSERT_TRUE(capture.WaitFrames(2));
    const auto flipped = capture.Last().second;
    ASSERT_EQ(upright.size(), flipped.size());
    constexpr std::size_t row = 1280 * 3;
    const std::size_t rows = upright.size() / row;
    // The test picture's upper part is still (its lower part has moving noise).
    for (std::size_t r : {rows / 2, rows * 3 / 4, rows - 1})
        EXPECT_EQ(0, std::memcmp(upright.data() + r * row, flipped.data() + (rows - 1 - r) * row, row)) << r;
    EXPECT_NE(0, std::memcmp(upright.data(), flipped.data(), row)) << "the test picture is not symmetric";
}

TEST_F(LensreelTest, StopKeepsTheRunningFlagAndStopCaptureClearsIt)
{
    FrameCapture& capture = FrameCapture::Instance();
    ASSERT_EQ(1, Lensreel_StartCapture(0, 0, 0, 30));
    ASSERT_TRUE(capture.WaitFrames(1));
    Lensreel_Stop();
    EXPECT_EQ(1, Lensreel_IsStartCapture());
    // A start while a camera runs stops it first.
    ASSERT_EQ(1, Lensreel_StartCapture(1, 0, 0, 30));
    ASSERT_EQ(1, Lensreel_StartCapture(0, 0, 0, 30));
    ASSERT_TRUE(capture.WaitFrames(1));
    Lensreel_StopCapture();
    EXPECT_EQ(0, Lensreel_IsStartCapture());
    EXPECT_EQ(0, Lensreel_StartCapture(5, 0, 0, 30)) << "no such camera";
    EXPECT_EQ(0, Lensreel_IsStartCapture());
}

TEST_F(LensreelTest, FramesCarryAnEmptyUserId)
{
    FrameCapture& capture = FrameCapture::Instance();
    Lensreel_SetSelfInfo(L"teacher01");
    ASSERT_EQ(1, Lensreel_StartCapture(0, 0, 0, 30));
    ASSERT_TRUE(capture.WaitFrames(1));
    std::lock_guard lock(capture.mutex);
    EXPECT_EQ(L"", capture.userId);
}

TEST_F(LensreelTest, BoardPathIsOffWithoutTheWrapper)
{
    EXPECT_EQ(0, Lensreel_DLStartCapture(L"Decklink Video Capture", L"1080p30"));
    EXPECT_EQ(0, Lensreel_IsStartCapture());
    EXPECT_EQ(0u, Lensreel_DLGetModelCount());
    EXPECT_EQ(nullptr, Lensreel_DLGetModelName(0));
    EXPECT_EQ(0u, Lensreel_DLGetModelIndexByName(L"Decklink Video Capture"));
}

TEST_F(LensreelTest, KeepsTheHostFlagsAndAnEmptyUserList)
{
    Lensreel_SetDataSend(0);
    Lensreel_SetPaused(1);
    EXPECT_EQ(0, Lensreel_IsDataSend());
    EXPECT_EQ(1, Lensreel_IsPaused());
    EXPECT_EQ(1, Lensreel_UserAdd(L"student"));
    EXPECT_EQ(0u, Lensreel_UserCount());
    EXPECT_EQ(nullptr, Lensreel_UserID(0));
    Lensreel_Release();
    EXPECT_EQ(1, Lensreel_IsDataSend());
    EXPECT_EQ(0, Lensreel_IsPaused());
    Lensreel_SetCallbakFunc(reinterpret_cast<void*>(&FrameCapture::Callback), 1);
}

}  // namespace
