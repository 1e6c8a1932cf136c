#include "platform/audio/LooksForSound.h"

#include <gtest/gtest.h>

#include <chrono>

using platform::LooksForSound;

namespace {

using LookClock = std::chrono::steady_clock;
LookClock::time_point LookAt(double seconds)
{
    return LookClock::time_point(std::chrono::hours(1)) +
           std::chrono::duration_cast<LookClock::duration>(std::chrono::duration<double>(seconds));
}

// A reader looks every 0.1 s after sound last came at 0: it takes the server for stopped
// once it has looked in vain for as long as the device keeps sound (2 s), not sooner;
// a reader held up itself meanwhile (no look for longer than 0.25 s) begins again where
// it looks again, and sound that comes begins the looks anew.
TEST(LooksForSound, LookedInVainForAsLongAsTheDeviceKeepsSoundOnlyWhileTheReaderRan)
{
    constexpr auto kHeldUp = std::chrono::milliseconds(250);
    LooksForSound looks(kHeldUp, LooksForSound::kDeviceKeeps);
    for (double t = 0.1; t < 1.95; t += 0.1) {
        looks.FoundNothing(LookAt(t), LookAt(0));
        EXPECT_FALSE(looks.Stalled()) << t;
    }
    looks.FoundNothing(LookAt(2.05), LookAt(0));
    EXPECT_TRUE(looks.Stalled());

    looks.Reset();
    for (double t = 0.1; t < 1.05; t += 0.1)
        looks.FoundNothing(LookAt(t), LookAt(0));
    // Held up from 1.0 s to 1.6 s: the looks begin again there.
    for (double t = 1.6; t < 3.55; t += 0.1)
        looks.FoundNothing(LookAt(t), LookAt(0));
    EXPECT_FALSE(looks.Stalled()) << "1.9 s of looks since the hold-up";
    looks.FoundNothing(LookAt(3.65), LookAt(0));
    EXPECT_TRUE(looks.Stalled());
    looks.Reset();
    EXPECT_FALSE(looks.Stalled());
    EXPECT_FALSE(looks.Span());
}

}  // namespace
