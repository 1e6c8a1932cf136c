// Where a piece of sound goes on the recording's time line: where it was captured,
// however late it came; a stretch before it that never came is a gap as long as it is.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "kits/scnlib/SoundPlacement.h"

namespace {

constexpr GstClockTime Ms(double ms) { return static_cast<GstClockTime>(ms * GST_MSECOND); }

TEST(SoundPlacement, APieceGoesWhereItWasCapturedAndWhatNeverCameIsAGapAsLongAsItIs)
{
    constexpr GstClockTime kSlack = Ms(20);
    const struct {
        const char* name;
        std::optional<GstClockTime> soundEnd;
        GstClockTime captured;
        GstClockTime at, skip;
        std::optional<std::pair<GstClockTime, GstClockTime>> gap;
    } cases[] = {
        {"the first piece", std::nullopt, Ms(1234), Ms(1234), 0, std::nullopt},
        {"right after the sound before", Ms(1000), Ms(1000), Ms(1000), 0, std::nullopt},
        {"a step of the reader's clock, later", Ms(1000), Ms(1015), Ms(1000), 0, std::nullopt},
        {"a step of the reader's clock, sooner", Ms(1000), Ms(985), Ms(1000), 0, std::nullopt},
        // Came late, all at once after the server stood still: still right after the
        // sound before, by when it was captured.
        {"late but whole", Ms(3000), Ms(3000), Ms(3000), 0, std::nullopt},
        {"30 ms never came", Ms(1000), Ms(1030), Ms(1030), 0, std::pair(Ms(1000), Ms(1030))},
        {"1.5 s never came", Ms(3000), Ms(4500), Ms(4500), 0, std::pair(Ms(3000), Ms(4500))},
        // Captured before the sound so far ends (silence went in while it had not come):
        // its beginning is left out, the rest goes on from there.
        {"its beginning there already", Ms(5000), Ms(4700), Ms(5000), Ms(300), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const scnlib::SoundPlaceOf<GstClockTime> place = scnlib::PlaceSound(c.soundEnd, c.captured, kSlack);
        EXPECT_EQ(place.at, c.at);
        EXPECT_EQ(place.skip, c.skip);
        EXPECT_EQ(place.gap, c.gap);
    }
}

}  // namespace
