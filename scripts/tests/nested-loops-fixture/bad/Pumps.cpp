// Pumps whose guard is not theirs: held in another function, after the pump, or outside
// the lambda that pumps later.
#include <QCoreApplication>

#include "platform/ui/ModalService.h"

void Guarded()
{
    const platform::NestedWaitScope waiting;
}

void PumpElsewhere()
{
    Guarded();
    QCoreApplication::processEvents();
}

void GuardTooLate()
{
    QCoreApplication::sendPostedEvents();
    const platform::NestedWaitScope waiting;
}

void PumpLater(std::function<void(std::function<void()>)> keep)
{
    const platform::NestedWaitScope waiting;
    keep([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
}
