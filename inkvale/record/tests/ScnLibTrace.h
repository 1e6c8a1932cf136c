#pragma once
// A recording double of the screen-recorder kit: every ScnLib_* call is written to the
// trace as one line ("SetVideoQuality 23"), with the kit's states (idle, recording,
// paused) kept as the kit keeps them. StartRecording succeeds unless told otherwise.
#include <string>
#include <vector>

namespace scnlib_trace {

std::vector<std::string>& Trace();
void Reset();
void SetStartResult(bool succeeds);
// Lines of the trace that begin with `prefix`.
std::vector<std::string> Lines(const std::string& prefix);

}  // namespace scnlib_trace
