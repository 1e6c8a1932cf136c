#include "gearnook/StepState.h"

#include <QWidget>

#include <memory>

#include "platform/ui/Window.h"

namespace {

std::unique_ptr<stSTEP_STATE>& StateRecord()
{
    static std::unique_ptr<stSTEP_STATE> record;
    return record;
}

}  // namespace

stSTEP_STATE* StepState() { return StateRecord().get(); }

void CreateStepState() { StateRecord() = std::make_unique<stSTEP_STATE>(); }

void DeleteStepState() { StateRecord().reset(); }

void RedrawWizard()
{
    if (const stSTEP_STATE* state = StepState())
        if (QWidget* wizard = platform::FromHandle(state->hWnd))
            wizard->update();
}

void SetSpeakerDone(int result)
{
    if (stSTEP_STATE* state = StepState())
        state->speakerDone = result;
    RedrawWizard();
}

void SetMicDone(int result)
{
    if (stSTEP_STATE* state = StepState())
        state->micDone = result;
    RedrawWizard();
}
