#pragma once
// A recording double of the screen-recorder kit: every ScnLib_* call is written to the
// trace as one line ("SetVideoQuality 23"), with the kit's states (idle, recording,
// paused) kept as the kit keeps them. StartRecording succeeds unless told otherwise.
#include <string>
#include <utility>
#include <vector>

namespace scnlib_trace {

std::vector<std::string>& Trace();
void Reset();
void SetStartResult(bool succeeds);
// What ScnLib_GetLastRecordingLoss answers after the next stops (nothing lost until set).
void SetLoss(int soundLostAtMs, int soundLostMs, int soundDroppedMs, int pictureDroppedMs, bool unfinished);
// The stretches without sound ScnLib_GetLastRecordingLostStretch answers after the next
// stops, place and length in ms; unset, the one SetLoss gives (none without a place).
void SetLostStretches(std::vector<std::pair<int, int>> stretches);
// What ScnLib_GetLastRecordingGaps answers after the next stops (none until set).
void SetGaps(int mutedAtMs, int mutedMs, int droppedAtMs);
// The stretches the microphone gave nothing that ScnLib_GetLastRecordingMutedStretch
// answers after the next stops; unset, the one SetGaps gives. ScnLib_GetLastRecording-
// MissingStretch answers both kinds in order, those that touch or overlap as one.
void SetMutedStretches(std::vector<std::pair<int, int>> stretches);
// Lines of the trace that begin with `prefix`.
std::vector<std::string> Lines(const std::string& prefix);

}  // namespace scnlib_trace
