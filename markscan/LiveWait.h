#pragma once
// Long waits of the answer-sheet library (the paper fetch, a submission) without a
// frozen interface: the work runs on a thread of its own while the interface thread
// goes on painting and running its timers.
#include <functional>

namespace markscan {

// Runs `work` on a new thread and, on the interface thread, handles events other
// than user input until it ended (windows repaint, timers and a wait notice go on;
// clicks and keys wait until afterwards, so nothing starts another transfer
// meanwhile); then its result. Anywhere else (another thread, no application) `work`
// runs on the calling thread. `work` must not touch windows, and must end by itself:
// its own waits are bounded (a Deadline), nothing here stops it.
bool RunKeepingWindowsLive(const std::function<bool()>& work);

}  // namespace markscan
