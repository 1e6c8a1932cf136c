// What a stop found, as the kit's loss calls give it: whole milliseconds, each stretch
// of each kind in its place, and every stretch without sound, whatever its reason, in
// order, those that touch or overlap as one.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "kits/scnlib/RecordingPipeline.h"

namespace {

TEST(RecordingLoss, EachStretchIsKeptInItsPlaceAndTheMissingOnesTogetherInOrder)
{
    scnlib::RecordingResult result;
    result.soundLostAt = 4.0;
    result.soundLostFor = 3.5;
    result.soundLostStretches = {{4.0, 2.5}, {7.0, 1.0}};
    result.soundMutedAt = 6.0;
    result.soundMutedFor = 2.3;
    result.soundMutedStretches = {{6.0, 2.0}, {20.0004, 0.3}};
    const scnlib::RecordingLossMs ms(result);
    using Stretches = std::vector<std::pair<int, int>>;
    EXPECT_EQ(ms.soundLostAt, 4000);
    EXPECT_EQ(ms.soundLost, 3500);
    EXPECT_EQ(ms.soundMutedAt, 6000);
    EXPECT_EQ(ms.soundMuted, 2300);
    EXPECT_EQ(ms.soundLostStretches, (Stretches{{4000, 2500}, {7000, 1000}}));
    EXPECT_EQ(ms.soundMutedStretches, (Stretches{{6000, 2000}, {20000, 300}}));
    EXPECT_EQ(ms.soundMissingStretches, (Stretches{{4000, 4000}, {20000, 300}}));
    EXPECT_EQ(scnlib::RecordingLossMs(scnlib::RecordingResult{}).soundMutedAt, -1);
}

}  // namespace
