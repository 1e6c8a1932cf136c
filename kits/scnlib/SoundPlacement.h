#pragma once
// Where a piece of a source's sound goes on the recording's time line: at the moment it
// was captured, whenever it came. The piece carries that moment (the sound readers date
// each piece by its place in the stream), so a piece that came late goes where it
// belongs, and what the stream lacks shows as a gap between the end of the sound before
// and the capture of the piece, as long as it is, wherever it lies: nothing waits or
// guesses.
//
// Within `slack` of where the sound before ends, a piece goes on from there, so that
// small steps of the reader's clock do not cut the sound up. A piece captured before
// that end goes on from it: its beginning is there already (the sound before, or the
// silence handed in while the source gave nothing, which is said as such).
//
// The time line's unit is the caller's (nanoseconds of a stack's running time, blocks of
// a file's sound track): any unsigned count.
#include <optional>
#include <type_traits>
#include <utility>

namespace scnlib {

template <typename T>
struct SoundPlaceOf {
    static_assert(std::is_unsigned_v<T>);
    T at = 0;    // where the piece (what is left of it) goes
    T skip = 0;  // how much of its beginning lies before `at`, where sound is already
    // The stretch before it that holds no sound of the source.
    std::optional<std::pair<T, T>> gap;
};

// `soundEnd`: where the source's sound so far ends (none before its first).
template <typename T>
constexpr SoundPlaceOf<T> PlaceSound(std::optional<T> soundEnd, T captured, T slack)
{
    if (!soundEnd)
        return {captured, 0, std::nullopt};
    const T end = *soundEnd;
    if (captured + slack >= end && captured <= end + slack)
        return {end, 0, std::nullopt};
    if (captured > end)
        return {captured, 0, std::pair(end, captured)};
    return {end, end - captured, std::nullopt};
}

}  // namespace scnlib
