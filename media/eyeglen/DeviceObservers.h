#pragma once
// The registered Device_Change observers, in order of construction. Made and changed
// on the UI thread only.
#include <functional>
#include <vector>

class Device_Change;

namespace eyeglen {

std::vector<Device_Change*>& Observers();
// Calls `call` for every observer registered now that is still registered when its
// turn comes (an observer may go away while an earlier one is called).
void ForEachObserver(const std::function<void(Device_Change&)>& call);
// The kind an observer is told: 0 when the list differs at the same length (or did
// not change), 1 when it grew, -1 when it shrank.
char ChangeKind(int flags, int differBit, int moreBit, int fewerBit);

}  // namespace eyeglen
