#pragma once
// The time between two starts of a timed attempt, counted by clocks that no one at this
// computer sets: the classroom server's own time, and this computer's time since it
// started (time asleep included). The wall clock counts for nothing here: set back
// between a kill and the next start it would give time back; set ahead (or put right by
// the network after a crash) it would take the test away.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace markscan {

// What the clocks read at one moment.
struct ClockReading {
    std::int64_t server = 0;  // the classroom server's time in seconds (its own count); 0: not known
    std::string boot;         // the id of this computer's start; empty: not known
    std::int64_t up = -1;     // seconds since that start; -1: not known
    bool operator==(const ClockReading&) const = default;
};

// The classroom server's time as read once, and when by the steady clock: later
// readings add what passed since, so the server is asked once a start.
struct ServerClock {
    std::int64_t seconds = 0;
    std::chrono::steady_clock::time_point at;
};

struct TimeBetween {
    enum class By { Nothing, Server, Boot, NewBoot };
    std::int64_t seconds = 0;
    By by = By::Nothing;  // which clock gave `seconds`
};

// The seconds that passed from `then` to `now`, never fewer than zero. Under the same
// start of this computer, the time since that start: no one sets it, so the server's
// count stands only where the two agree within what two readings of the same time can
// differ (a few seconds: whole seconds read, a reply on its way), and rounding never
// decides which clock counted; a server's count further off either way means its clock
// was moved. After another start of the computer, the server's count where both
// readings hold its time, and at least the whole time since that start (the earlier
// reading came before it): the larger, the computer's only when larger by more than
// readings differ. Without the server, this computer's count alone. Nothing measured
// (zero) when the readings share none.
TimeBetween TimeBetweenReadings(const ClockReading& then, const ClockReading& now);

// The clocks now: the server's time from `server` (when it was read) moved on by the
// steady clock, and this computer's start and the time since it.
ClockReading ReadClocks(const std::optional<ServerClock>& server);

// The seconds that a server time text "YYYY-MM-DD HH:MM:SS" names, counted from
// 1970-01-01 00:00:00 without a time zone (the server is asked for its UTC time, so a
// change of its zone or a daylight-saving step moves nothing); none for any other text.
std::optional<std::int64_t> ServerSecondsOf(std::wstring_view text);

}  // namespace markscan
