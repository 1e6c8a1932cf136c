// The pause time line: running time with the pauses taken out, as every source's
// buffers and every reported stretch are placed on the file's time line.
#include <gtest/gtest.h>

#include <optional>

#include "kits/scnlib/PauseTimeline.h"

namespace {

constexpr GstClockTime S(double seconds) { return static_cast<GstClockTime>(seconds * GST_SECOND); }

TEST(PauseTimeline, PausesAreTakenOutOfEveryLaterTimeAndWhatCameMeanwhileIsDropped)
{
    scnlib::PauseTimeline timeline;
    timeline.Begin(S(2));
    timeline.End(S(3));
    timeline.Begin(S(5));
    timeline.End(S(5.5));
    timeline.Begin(S(8));  // still paused
    const struct {
        double running;
        std::optional<double> mapped;  // none: dropped
        double file;
    } cases[] = {
        {1.0, 1.0, 1.0}, {2.5, std::nullopt, 2.0}, {3.0, 2.0, 2.0}, {4.0, 3.0, 3.0},
        {5.2, std::nullopt, 4.0}, {6.0, 4.5, 4.5}, {8.0, std::nullopt, 6.5}, {9.0, std::nullopt, 6.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.running);
        const std::optional<GstClockTime> mapped = timeline.Map(S(c.running));
        ASSERT_EQ(mapped.has_value(), c.mapped.has_value());
        if (mapped)
            EXPECT_EQ(*mapped, S(*c.mapped));
        EXPECT_EQ(timeline.FileTime(S(c.running)), S(c.file));
    }
    // Stopped while paused: the recording ends where the open pause began.
    EXPECT_EQ(timeline.EndAt(S(10)), std::pair(S(8), S(6.5)));
    timeline.End(S(9));
    EXPECT_EQ(timeline.EndAt(S(10)), std::pair(S(10), S(7.5)));
}

// A screen recording starts with its first frame: what comes before it is dropped and
// the time before it counts as paused.
TEST(PauseTimeline, ARecordingThatAwaitsItsFirstFrameStartsThere)
{
    scnlib::PauseTimeline timeline;
    timeline.AwaitStart();
    EXPECT_EQ(timeline.Map(S(0.2)), std::nullopt);
    EXPECT_EQ(timeline.FileTime(S(0.2)), 0u);
    EXPECT_EQ(timeline.EndAt(S(0.3)), std::pair(S(0.3), GstClockTime{0}));
    timeline.Start(S(0.4));
    timeline.Start(S(0.9));  // only the first start counts
    EXPECT_EQ(timeline.Map(S(0.3)), std::nullopt);
    EXPECT_EQ(timeline.Map(S(1.4)), S(1.0));
    EXPECT_EQ(timeline.FileTime(S(2.4)), S(2.0));
}

}  // namespace
