#pragma once
// The three-step wizard, modeless (VarskDev_CheckModaless2): one per process, made on
// the heap; it tells its status object when it opens and when it closes, and deletes
// itself once its window is gone. A camera chosen in its list starts at once, on any
// step.
#include <QPointer>

#include <vector>

#include "gearnook/CDeviceCheckDlg.h"

class CDeviceCheckExDlg : public CDeviceCheckDlg {
public:
    CDeviceCheckExDlg(VarskDev_CheckStatus* status, QWidget* owner, EngineMaker makeEngine = {});
    ~CDeviceCheckExDlg() override;

    // The wizard that is open, or null.
    static CDeviceCheckExDlg* OpenWizard();
    // Makes the window, shows it and records the wizard as the open one.
    BOOL CreateWizard();
    // When the library unloads: the open wizard's window is destroyed without a word to
    // its status object, and every wizard object still there is deleted.
    static void DestroyWizards();

protected:
    void PostNcDestroy() override;

private:
    struct Wizards {
        QPointer<CDeviceCheckExDlg> open;
        // Wizards whose windows are gone, waiting to be deleted.
        std::vector<QPointer<CDeviceCheckExDlg>> closing;
    };
    static Wizards& All();
};
