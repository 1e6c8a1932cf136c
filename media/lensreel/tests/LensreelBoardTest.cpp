// The camera library's board path with the test capture board (two cameras; every
// luma byte of board i is 0x10 * (i + 1)), found in the folder this program is
// pointed to.
#include <gtest/gtest.h>

#include "media/lensreel/Lensreel.h"
#include "media/lensreel/tests/FrameCapture.h"

namespace {

class LensreelBoardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(1, Lensreel_Init(HWND(), 0));
        Lensreel_SetCallbakFunc(reinterpret_cast<void*>(&FrameCapture::Callback), 1);
    }
    void TearDown() override { Lensreel_StopCapture(); }
};

// The luma of the last frame, after checking that it is a board frame.
int LastBoardLuma()
{
    const auto [header, bits] = FrameCapture::Instance().Last();
    EXPECT_EQ(MAKEFOURCC('U', 'Y', 'V', 'Y'), header.biCompression);
    EXPECT_EQ(16, header.biBitCount);
    EXPECT_EQ(1280, header.biWidth);
    EXPECT_EQ(720, header.biHeight);
    EXPECT_EQ(1280u * 16u * 720u / 8u, header.biSizeImage);
    return bits.size() > 1 ? bits[1] : -1;
}

TEST_F(LensreelBoardTest, NamesTheBoardModels)
{
    EXPECT_EQ(2u, Lensreel_DLGetModelCount());
    EXPECT_STREQ(L"Decklink Video Capture (2)", Lensreel_DLGetModelName(1));
    EXPECT_EQ(1u, Lensreel_DLGetModelIndexByName(L"Decklink Video Capture (2)"));
}

TEST_F(LensreelBoardTest, StartsTheBoardCameraTheNameGives)
{
    const struct {
        const wchar_t* name;
        int luma;  // 0: the start fails
    } cases[] = {
        {L"Decklink Video Capture", 0x10},
        {L"Decklink Video Capture (2)", 0x20},
        {L"Decklink Video Capture (12)", 0x10},
        {L"Decklink Video Capture (0)", 0},
        {L"Integrated Webcam", 0},
        {L"Decklink Video Capture (3)", 0},  // the board has two cameras
    };
    FrameCapture& capture = FrameCapture::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        EXPECT_EQ(c.luma ? 1 : 0, Lensreel_DLStartCapture(c.name, L"1080p30"));
        EXPECT_EQ(c.luma ? 1 : 0, Lensreel_IsStartCapture());
        if (c.luma) {
            ASSERT_TRUE(capture.WaitFrames(2));
            EXPECT_EQ(c.luma, LastBoardLuma());
        }
        Lensreel_StopCapture();
    }
    EXPECT_EQ(0, Lensreel_DLStartCapture(nullptr, L"1080p30"));
}

TEST_F(LensreelBoardTest, WebcamStartStopsTheBoard)
{
    FrameCapture& capture = FrameCapture::Instance();
    ASSERT_EQ(1, Lensreel_DLStartCapture(L"Decklink Video Capture (2)", L"1080p30"));
    ASSERT_TRUE(capture.WaitFrames(1));
    ASSERT_EQ(1, Lensreel_StartCapture(0, 0, 0, 30));
    ASSERT_TRUE(capture.WaitFrames(2));
    EXPECT_EQ(BI_RGB, capture.Last().first.biCompression);
    ASSERT_EQ(1, Lensreel_DLStartCapture(L"Decklink Video Capture", L"1080p30"));
    ASSERT_TRUE(capture.WaitFrames(2));
    EXPECT_EQ(0x10, LastBoardLuma());
}

}  // namespace
