#pragma once
// The recorder of the main program until the lecture recorder is built in: it never
// records. The recording time therefore stands still, the window always drags by its
// title band, and stopping finds nothing to stop.
#include "inkvale/shell/RecorderControl.h"

class CRecorderStandIn final : public IRecorderControl {
public:
    bool IsRecording() const override { return false; }
    bool IsPaused() const override { return false; }
    void StopRecording() override {}
};
