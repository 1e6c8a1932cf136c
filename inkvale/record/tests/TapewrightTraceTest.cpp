// The recorder's calls into the kit, in order and with their values, traced by the
// kit's recording double; no sound server is reachable, so the microphone is the
// stored position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "inkvale/record/Tapewright.h"
#include "inkvale/record/tests/ScnLibTrace.h"
#include "inkvale/shell/ClientConfig.h"
#include "kits/scnlib/ScnLib.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "testing/TestFolder.h"

namespace {

using scnlib_trace::Lines;
using Trace = std::vector<std::string>;

class TapewrightTraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("PULSE_SERVER", ("unix:" + (folder / "no-sound-server").string()).c_str(), 1);
        config.m_szRecordPath = platform::FromUtf8((folder / "record").string());
        config.m_nRecAutoSave = 1;
        config.m_nMicrophone = 2;
        CTapewright::Initialize(config);
        scnlib_trace::Reset();
    }
    void TearDown() override
    {
        CTapewright::Uninitialize();
        platform::SetClockOffset({});
    }
    BOOL Start() { return CTapewright::ScnLib_StartRecording(HWND{}, 10, 20, 810, 620); }

    TestFolder folder;
    CClientConfig config;
};

// Each of `said` is in `text`, in that order.
void ExpectSaidInOrder(const std::wstring& text, const std::vector<std::wstring>& said)
{
    std::size_t at = 0;
    for (const std::wstring& part : said) {
        const std::size_t found = text.find(part, at);
        EXPECT_NE(found, std::wstring::npos) << platform::ToUtf8(part) << " in " << platform::ToUtf8(text);
        at = found == std::wstring::npos ? at : found + part.size();
    }
}

TEST_F(TapewrightTraceTest, AStartSetsTheKitUpInOrderWithAnAutomaticName)
{
    platform::SetLocalClock(platform::LocalTime{2024, 3, 0, 3, 9, 5, 7, 0});
    config.m_nRecQualityMp4 = 10;
    config.m_nRecTextPosition = 0;
    ASSERT_TRUE(Start());
    const std::string path = (folder / "record" / "record_20240303_090507.mp4").string();
    const Trace expected = {"SetCaptureRegion 10,20,810,620", "SetVideoFrameRate 25", "SetVideoQuality 41",
                            "SelectAudioSourceDevice 0,2", "RecordAudioSource 1,0", "RecordAudioSource 0,1",
                            "SetVideoPathW " + path, "StartRecording"};
    EXPECT_EQ(scnlib_trace::Trace(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "record"));
    EXPECT_EQ(CTapewright::IsRecording(), 1);

    // Stop files the recording as the last one.
    CTapewright::ScnLib_StopRecording();
    EXPECT_EQ(platform::ToUtf8(CTapewright::LastRecordedPath()), path);
    EXPECT_EQ(CTapewright::IsRecording(), 0);
}

TEST_F(TapewrightTraceTest, QualityIs51MinusTheStoredValueAnd28OutsideTheRange)
{
    const std::pair<int, std::string> cases[] = {
        {60, "SetVideoQuality 23"}, {0, "SetVideoQuality 51"}, {51, "SetVideoQuality 0"}, {-1, "SetVideoQuality 23"}};
    for (const auto& [stored, line] : cases) {
        scnlib_trace::Reset();
        config.m_nRecQualityMp4 = stored;
        ASSERT_TRUE(Start());
        EXPECT_EQ(Lines("SetVideoQuality"), Trace{line}) << stored;
        CTapewright::ScnLib_StopRecording();
    }
}

TEST_F(TapewrightTraceTest, OverlayPositionZeroSetsNoTextAndFiveTheCentre)
{
    config.m_nRecTextPosition = 0;
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Lines("SetLogo").empty());
    CTapewright::ScnLib_StopRecording();

    scnlib_trace::Reset();
    config.m_nRecTextPosition = 5;
    config.m_szRecTextValue = L"Lesson";
    config.m_nRecTextColor = 255;
    ASSERT_TRUE(Start());
    EXPECT_EQ(Lines("SetLogo"), (Trace{"SetLogoTextW Lesson,255,1", "SetLogoPosition 8,0,0"}));
    CTapewright::ScnLib_StopRecording();

    EXPECT_EQ(LogoPlacementOf(1), (LogoPlacement{0, 20, 20}));
    EXPECT_EQ(LogoPlacementOf(4), (LogoPlacement{7, 10, 0}));
    EXPECT_EQ(LogoPlacementOf(9), (LogoPlacement{4, 20, 20}));
    EXPECT_EQ(LogoPlacementOf(10), (LogoPlacement{}));
}

TEST_F(TapewrightTraceTest, StartWhilePausedOnlyResumesAndStartWhileRecordingDoesNothing)
{
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Start());
    EXPECT_EQ(scnlib_trace::Trace().back(), "StartRecording");  // nothing after the first start
    ASSERT_TRUE(::ScnLib_PauseRecording());
    scnlib_trace::Trace().clear();
    EXPECT_FALSE(Start());
    EXPECT_EQ(scnlib_trace::Trace(), Trace{"ResumeRecording"});
}

TEST_F(TapewrightTraceTest, StopWhileIdleKeepsTheLastPath)
{
    ASSERT_TRUE(Start());
    CTapewright::ScnLib_StopRecording();
    const std::wstring last = CTapewright::LastRecordedPath();
    ASSERT_FALSE(last.empty());
    scnlib_trace::Trace().clear();
    CTapewright::ScnLib_StopRecording();
    EXPECT_TRUE(Lines("StopRecording").empty());
    EXPECT_EQ(CTapewright::LastRecordedPath(), last);
}

TEST_F(TapewrightTraceTest, WithoutAutomaticNamesTheSavePromptNamesTheFile)
{
    config.m_nRecAutoSave = 0;
    platform::SetLocalClock(platform::LocalTime{2024, 3, 0, 3, 9, 5, 7, 0});
    std::wstring suggested;
    {
        platform::ScopedModalAnswerer cancel([&](platform::ModalRequest& r) {
            suggested = r.fileName;
            return IDCANCEL;
        });
        EXPECT_FALSE(Start());
    }
    EXPECT_EQ(suggested, platform::FromUtf8((folder / "record").string()) + L"/record_20240303_090507")
        << "the prompt opens in the recording folder of the settings";
    EXPECT_TRUE(scnlib_trace::Trace().empty());

    const std::string chosen = (folder / "lesson.mp4").string();
    platform::ScopedModalAnswerer save([&](platform::ModalRequest& r) {
        r.fileName = platform::FromUtf8(chosen);
        return IDOK;
    });
    ASSERT_TRUE(Start());
    EXPECT_EQ(Lines("SetVideoPathW"), Trace{"SetVideoPathW " + chosen});
}

TEST_F(TapewrightTraceTest, ARecordFolderThatCannotBeMadeStartsNothing)
{
    TestFolder::Write(folder / "file", "x");
    config.m_szRecordPath = platform::FromUtf8((folder / "file" / "record").string());
    std::wstring text;
    platform::ScopedModalAnswerer answer([&](platform::ModalRequest& r) {
        text = r.text;
        return IDOK;
    });
    EXPECT_FALSE(Start());
    EXPECT_EQ(text, L"녹화폴더 생성실패.");
    EXPECT_TRUE(scnlib_trace::Trace().empty());
}

// What a stop lost, in the person's words: where the sound stopped (as the recording
// time shows it) and for how long, where the microphone gave none, from where the disk
// dropped what, a file not finished; whole seconds rounded up, so that a loss is never
// told as none.
TEST_F(TapewrightTraceTest, WhatAStopLostIsToldInWholeSeconds)
{
    const struct {
        int lostAt, lost, soundDropped, pictureDropped;
        bool unfinished;
        std::vector<std::wstring> said;  // each in the text, in order
        std::size_t lines;
        int mutedAt = -1, muted = 0, droppedAt = -1;
    } cases[] = {
        {-1, 0, 0, 0, false, {}, 0},
        {65000, 5400, 0, 0, false, {L"00:01:05", L" 6"}, 1},
        {3723000, 200, 0, 0, false, {L"01:02:03", L" 1"}, 1},
        {-1, 0, 7300, 11000, false, {L"00:00:07", L" 8", L" 11"}, 1, -1, 0, 7900},
        {-1, 0, 0, 0, true, {}, 1},
        {4000, 1000, 0, 0, true, {L"00:00:04"}, 2},
        {-1, 0, 0, 0, false, {L"00:02:01", L" 4"}, 1, 121500, 3100},
        {4000, 1000, 2000, 2000, false, {L"00:00:04", L" 1", L"00:00:30", L" 4", L"00:00:09", L" 2"}, 3, 30000, 3100,
         9000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lostAt);
        ASSERT_TRUE(Start());
        scnlib_trace::SetLoss(c.lostAt, c.lost, c.soundDropped, c.pictureDropped, c.unfinished);
        scnlib_trace::SetGaps(c.mutedAt, c.muted, c.droppedAt);
        CTapewright::ScnLib_StopRecording();
        const std::wstring text = CTapewright::LastStopLoss();
        EXPECT_EQ(text.empty(), c.lines == 0) << platform::ToUtf8(text);
        ExpectSaidInOrder(text, c.said);
        if (c.lines > 0)
            EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), L'\n')) + 1,
                      c.lines + (c.unfinished ? 1 : 0))
                << platform::ToUtf8(text);
    }
}

// Every stretch without sound is told where it lies and as long as it was: two freezes
// are two places, not one span from the first over the second; past the first three,
// the rest are counted together with their length.
TEST_F(TapewrightTraceTest, EveryStretchWithoutSoundIsToldInItsPlace)
{
    using Stretches = std::vector<std::pair<int, int>>;
    const struct {
        Stretches stretches;
        std::vector<std::wstring> said;  // each in the text, in order
        std::size_t lines;
    } cases[] = {
        {{{4000, 2500}, {14000, 2500}}, {L"00:00:04", L" 3", L"00:00:14", L" 3"}, 2},
        {{{3000, 1500}, {6000, 1500}, {9000, 1500}, {12000, 1500}, {15000, 1500}, {18000, 1600}},
         {L"00:00:03", L" 2", L"00:00:06", L" 2", L"00:00:09", L" 2", L" 3", L" 5"},
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stretches.size());
        ASSERT_TRUE(Start());
        int total = 0;
        for (const auto& s : c.stretches)
            total += s.second;
        scnlib_trace::SetLoss(c.stretches.front().first, total, 0, 0, false);
        scnlib_trace::SetLostStretches(c.stretches);
        CTapewright::ScnLib_StopRecording();
        const std::wstring text = CTapewright::LastStopLoss();
        ExpectSaidInOrder(text, c.said);
        EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), L'\n')) + 1, c.lines)
            << platform::ToUtf8(text);
        EXPECT_EQ(text.find(L"00:00:12"), std::wstring::npos) << "the fourth is told with the rest";
    }
}

// Each time the microphone gave nothing (suspended) is told in its own place and as long
// as it was, not as one span at the first one's place with the total; and what a stop
// keeps for the hand-in (what the recording lacks) holds those stretches beside the
// stretches the server lost, in order, those that overlap as one, so that a recording
// stopped by a logout while its microphone was suspended is offered with its words.
TEST_F(TapewrightTraceTest, EverySuspendIsToldInItsPlaceAndKeptWithWhatTheRecordingLacks)
{
    using Stretches = std::vector<std::pair<int, int>>;
    const struct {
        Stretches lost, muted;
        std::vector<std::wstring> said;  // each in the text, in order
        std::size_t lines;
        Stretches kept;
    } cases[] = {
        {{}, {{10000, 1200}, {20000, 800}, {30000, 600}}, {L"00:00:10", L" 2", L"00:00:20", L" 1", L"00:00:30", L" 1"},
         3, {{10000, 1200}, {20000, 800}, {30000, 600}}},
        {{{4000, 2500}, {7000, 1000}}, {{6000, 2000}}, {L"00:00:04", L" 3", L"00:00:07", L" 1", L"00:00:06", L" 2"}, 3,
         {{4000, 4000}}},
        {{}, {{1000, 100}, {2000, 100}, {3000, 100}, {4000, 100}, {5000, 300}},
         {L"00:00:01", L"00:00:02", L"00:00:03", L" 2", L" 1"}, 4,
         {{1000, 100}, {2000, 100}, {3000, 100}, {4000, 100}, {5000, 300}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.muted.size());
        ASSERT_TRUE(Start());
        int total = 0;
        for (const auto& s : c.muted)
            total += s.second;
        scnlib_trace::SetGaps(c.muted.front().first, total, -1);
        scnlib_trace::SetMutedStretches(c.muted);
        scnlib_trace::SetLostStretches(c.lost);
        CTapewright::ScnLib_StopRecording();
        const std::wstring text = CTapewright::LastStopLoss();
        ExpectSaidInOrder(text, c.said);
        EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), L'\n')) + 1, c.lines)
            << platform::ToUtf8(text);
        EXPECT_EQ(CTapewright::LastStopLostStretches(), c.kept);
    }
}

}  // namespace
