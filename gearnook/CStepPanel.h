#pragma once
// What every step panel of the device wizard holds besides its controls: the engine
// slot of its dialog (read at each use, as the dialog fills it after the panels exist),
// the dialog it was made on and the page it shows. A panel shows its controls for its
// own page codes only and hides them all for any other code.
#include <QWidget>

#include "gearnook/EngineSlot.h"
#include "gearnook/StepState.h"

class CStepPanel {
public:
    int GetPage() const { return m_page; }

protected:
    explicit CStepPanel(EngineSlot& slot) : m_engineSlot(slot) {}
    // The engine now; null while the slot is empty.
    IDeviceBase* Engine() const { return m_engineSlot.get(); }

    EngineSlot& m_engineSlot;
    QWidget* m_parent = nullptr;
    int m_page = kPageNone;
};
