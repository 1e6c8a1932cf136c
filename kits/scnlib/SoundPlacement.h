#pragma once
// Where a piece of a source's sound goes on the recording's time line: at the moment it
// was captured, whenever it came. The piece carries that moment (SoundReader dates each
// piece by its place in the stream), so a piece that came late goes where it belongs,
// and what the stream lacks shows as a gap between the end of the sound before and the
// capture of the piece, as long as it is, wherever it lies: nothing waits or guesses.
//
// Within `slack` of where the sound before ends, a piece goes on from there, so that
// small steps of the reader's clock do not cut the sound up. A piece captured before
// that end goes on from it: its beginning is there already (the sound before, or the
// silence handed in while the source gave nothing, which is said as such).
#include <gst/gst.h>

#include <optional>
#include <utility>

namespace scnlib {

struct SoundPlace {
    GstClockTime at = 0;    // where the piece (what is left of it) goes
    GstClockTime skip = 0;  // how much of its beginning is left out
    // The stretch before it that holds no sound of the source.
    std::optional<std::pair<GstClockTime, GstClockTime>> gap;
};

// `soundEnd`: where the source's sound so far ends (GST_CLOCK_TIME_NONE before its first).
inline SoundPlace PlaceSound(GstClockTime soundEnd, GstClockTime captured, GstClockTime slack)
{
    if (!GST_CLOCK_TIME_IS_VALID(soundEnd))
        return {captured, 0, std::nullopt};
    if (captured + slack >= soundEnd && captured <= soundEnd + slack)
        return {soundEnd, 0, std::nullopt};
    if (captured > soundEnd)
        return {captured, 0, std::pair(soundEnd, captured)};
    return {soundEnd, soundEnd - captured, std::nullopt};
}

}  // namespace scnlib
