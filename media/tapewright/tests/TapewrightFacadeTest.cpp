// The facade's rules and its calls into the engine, against an engine double loaded by
// name like the real engine.
#include <gtest/gtest.h>

#include <string>

#include "media/tapewright/OverlayRules.h"
#include "media/tapewright/Tapewright.h"
#include "media/tapewright/TapewrightEngine.h"
#include "platform/Module.h"

namespace {

class TapewrightFacadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_double = platform::Module::Load("TapewrightEngineDouble");
        ASSERT_TRUE(m_double);
        tapewright::SetEngineModuleName("TapewrightEngineDouble");
        Tapewright_SetRecordLib(0);
        Tapewright_Init(0, HWND());
        Tapewright_StopRecord();  // a known state: stopped
        Tapewright_ShowS2VText(0);
        Reset(1);
    }
    void TearDown() override { Tapewright_Release(); }

    void Reset(int startResult) { m_double->ResolveAs<void (*)(int)>("EngineDouble_Reset")(startResult); }
    std::string Trace() const { return m_double->ResolveAs<const char* (*)()>("EngineDouble_Trace")(); }

    std::unique_ptr<platform::Module> m_double;
};

TEST(TapewrightRules, FormatListsEndInEmptyTexts)
{
    EXPECT_EQ(Tapewright_GetWMVFormatCount(), 5);
    EXPECT_EQ(std::wstring(Tapewright_GetWMVFormatString(0)), L"320 x 240");
    EXPECT_EQ(std::wstring(Tapewright_GetWMVFormatString(4)), L"1280 x 1024");
    EXPECT_EQ(std::wstring(Tapewright_GetWMVFormatString(5)), L"");
    EXPECT_EQ(Tapewright_GetMP4FormatCount(), 15);
    EXPECT_EQ(std::wstring(Tapewright_GetMP4FormatString(14)), L"1280x720 25FPS");
    EXPECT_EQ(std::wstring(Tapewright_GetMP4FormatString(15)), L"");
    EXPECT_EQ(std::wstring(Tapewright_GetMP4FormatString(-1)), L"");
}

TEST(TapewrightRules, OverlayTextPlacementByPosition)
{
    const RECT area{100, 50, 740, 530};  // 640 × 480
    const SIZE text{100, 40};             // w = 540, h = 440
    const struct {
        int position;
        POINT at;
    } cases[] = {{1, {20, 20}},   {2, {270, 20}},   {3, {520, 20}},   {4, {20, 220}},  {5, {270, 220}},
                 {6, {520, 220}}, {7, {20, 420}},   {8, {270, 420}},  {9, {520, 420}}, {0, {10, 10}},
                 {10, {10, 10}}};
    for (const auto& c : cases)
        EXPECT_EQ(tapewright::PlaceOverlayText(area, text, c.position), c.at) << c.position;
    // A 120-pixel text on a 100-pixel area does not fit.
    EXPECT_EQ(tapewright::PlaceOverlayText(RECT{0, 0, 100, 300}, SIZE{120, 20}, 5), (POINT{10, 10}));
    EXPECT_EQ(tapewright::PlaceOverlayText(RECT{0, 0, 300, 20}, SIZE{120, 20}, 5), (POINT{10, 10}));
}

TEST(TapewrightRules, FontStyleCodesTakeItalicWithWeightFirst)
{
    const struct {
        LONG weight;
        BYTE italic;
        BYTE underline;
        int style;
    } cases[] = {{700, 1, 1, 3}, {0, 1, 1, 2}, {400, 0, 1, 1}, {0, 0, 1, 4}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        LOGFONTW font{};
        font.lfWeight = c.weight;
        font.lfItalic = c.italic;
        font.lfUnderline = c.underline;
        EXPECT_EQ(tapewright::OverlayFontStyle(font), c.style) << c.weight << c.italic << c.underline;
    }
}

TEST_F(TapewrightFacadeTest, EachFormatCallsTheEngineInItsOrder)
{
    const RECT area{0, 0, 640, 480};
    Tapewright_SetRecordFormat(0);
    ASSERT_EQ(Tapewright_StartRecord(HWND(), area, 2, L"/r/a.avi", nullptr), 1);
    EXPECT_EQ(Trace(),
              "AudioMixWithSpeaker 0\nSetAudioDevice 2\nSetOutput_AVI x264vfw - H.264/MPEG-4 AVC codec|PCM\n"
              "StartRecord /r/a.avi 0,0,640,480\n");
    EXPECT_EQ(Tapewright_GetRecordState(), 1);
    EXPECT_EQ(Tapewright_StopRecord(), 1);

    Reset(1);
    Tapewright_SetRecordFormat(1);
    Tapewright_SetWMVProfile(L"640 x 480");
    ASSERT_EQ(Tapewright_StartRecord(HWND(), area, 0, L"/r/b.wmv", nullptr), 1);
    Tapewright_StopRecord();
    EXPECT_EQ(Trace(), "AudioMixWithSpeaker 0\nSetAudioDevice 0\nSetOutput_WMV 640 x 480\n"
                       "StartRecord /r/b.wmv 0,0,640,480\nStopRecord\n");

    Reset(1);
    Tapewright_SetRecordFormat(2);
    Tapewright_SetAudioChannel(2);
    Tapewright_SetAudioBitrate(224000);
    Tapewright_SetAudioSamplerate(48000);
    Tapewright_SetVideoBitrate(9);
    ASSERT_EQ(Tapewright_StartRecord(HWND(), area, 1, L"/r/c.mp4", nullptr), 1);
    Tapewright_StopRecord();
    ASSERT_EQ(Tapewright_StartRecord(HWND(), area, RECT{0, 0, 800, 600}, 1, L"/r/d.mp4", nullptr), 1);
    Tapewright_StopRecord();
    EXPECT_EQ(Trace(),
              "AudioMixWithSpeaker 0\nSetAudioDevice 1\nSetOutput_MP4 2,224000,48000,9\nSetOutputSize 1280x720\n"
              "StartRecord /r/c.mp4 0,0,640,480\nStopRecord\n"
              "AudioMixWithSpeaker 0\nSetAudioDevice 1\nSetOutput_MP4 2,224000,48000,9\nSetOutputSize 800x600\n"
              "StartRecord /r/d.mp4 0,0,640,480\nStopRecord\n");

    // Another format starts nothing.
    Reset(1);
    Tapewright_SetRecordFormat(3);
    EXPECT_EQ(Tapewright_StartRecord(HWND(), area, 0, L"/r/e.avi", nullptr), 0);
    EXPECT_EQ(Trace(), "");
}

TEST_F(TapewrightFacadeTest, OverlayTextGoesBeforeTheStartWhenShown)
{
    Tapewright_SetRecordFormat(0);
    LOGFONTW font{};
    font.lfHeight = -20;
    font.lfWeight = FW_BOLD;
    const std::u16string face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), font.lfFaceName);
    const int height = Tapewright_SetS2VTextOption(1, RGB(255, 0, 0), font, L"Lesson");
    ASSERT_GT(height, 0);
    ASSERT_EQ(Tapewright_StartRecord(HWND(), RECT{0, 0, 640, 480}, 0, L"/r/a.avi", nullptr), 1);
    EXPECT_EQ(Trace(), "AudioMixWithSpeaker 0\nSetAudioDevice 0\nSetOutput_AVI x264vfw - H.264/MPEG-4 AVC codec|PCM\n"
                       "SetOverlayText 20,20 Lesson style 1 DejaVu Sans 15pt 255\nStartRecord /r/a.avi 0,0,640,480\n");
    Tapewright_StopRecord();

    // An empty text switches the overlay off.
    EXPECT_EQ(Tapewright_SetS2VTextOption(1, 0, font, L""), 0);
    Reset(1);
    ASSERT_EQ(Tapewright_StartRecord(HWND(), RECT{0, 0, 640, 480}, 0, L"/r/b.avi", nullptr), 1);
    EXPECT_EQ(Trace().find("SetOverlayText"), std::string::npos);
}

TEST_F(TapewrightFacadeTest, StateRulesDecideWhichCallsReachTheEngine)
{
    Tapewright_SetRecordFormat(2);
    // From stopped: pause does not reach the engine but the state becomes 2; the resume
    // after it (state 2 is neither 0 nor 3) does.
    EXPECT_EQ(Tapewright_PauseRecord(), 0);
    EXPECT_EQ(Tapewright_GetRecordState(), 2);
    EXPECT_EQ(Tapewright_ResumeRecord(), 0);
    EXPECT_EQ(Tapewright_GetRecordState(), 1);
    EXPECT_EQ(Trace(), "ResumeRecord\n");

    Reset(1);
    EXPECT_EQ(Tapewright_StopRecord(), 1);
    EXPECT_EQ(Tapewright_StopRecord(), 1);
    EXPECT_EQ(Tapewright_GetRecordState(), 3);
    EXPECT_EQ(Trace(), "StopRecord\n");

    // A failed start leaves the state as it was.
    Reset(0);
    EXPECT_EQ(Tapewright_StartRecord(HWND(), RECT{0, 0, 64, 64}, 0, L"/r/x.mp4", nullptr), 0);
    EXPECT_EQ(Tapewright_GetRecordState(), 3);

    // The second engine is never there: nothing starts, nothing is called.
    Reset(1);
    Tapewright_SetRecordLib(1);
    EXPECT_EQ(Tapewright_StartRecord(HWND(), RECT{0, 0, 64, 64}, 0, L"/r/x.mp4", nullptr), 0);
    Tapewright_PauseRecord();
    EXPECT_EQ(Trace(), "");
    Tapewright_SetRecordLib(0);
}

TEST_F(TapewrightFacadeTest, SlotsOutsideZeroTo17AreRefused)
{
    Tapewright_SetRecordCamera(4, 1);
    Tapewright_SetRecordCamera(5, 9);
    Tapewright_SetRecordCamera(18, 7);
    Tapewright_SetRecordCamera(-1, 7);
    Tapewright_SetRecordFormat(0);
    // Slot 4 was set through the slot call: the overlay goes out with no text measured.
    ASSERT_EQ(Tapewright_StartRecord(HWND(), RECT{0, 0, 640, 480}, 0, L"/r/a.avi", nullptr), 1);
    EXPECT_NE(Trace().find("SetOverlayText"), std::string::npos);
}

}  // namespace
