#pragma once
// The wait popup: a small modeless popup with a language text that stays on screen
// while the UI thread does a long blocking job. It shows from its constructor and
// goes with the object (or earlier with Close):
//
//   CWaitDlg wait(136, mainWindow);
//   PumpMessages();        // let it paint before the thread blocks
//   ...the blocking job...
#include <QPointer>

#include "uikit/CommonPopup.h"
#include "uikit/StaticColorEx.h"

class CWaitDlg : public CCommonPopup {
public:
    static constexpr UINT kTemplateId = 103;

    // Centred over `mainWindow` (over the screen without one).
    explicit CWaitDlg(int textId, QWidget* mainWindow = nullptr);
    ~CWaitDlg() override;

    // Nothing while the window does not exist; an empty text without the language module.
    void SetWaitText(int textId);
    QString GetWaitText() const { return m_text.GetWindowText(); }
    // Ends the popup early and enables the main window again.
    void Close();

protected:
    void PreInitDialog() override;

private:
    CStaticColorEx m_text;
};

// Runs what waits in the UI thread's event queue (paints included), then returns 1.
int PumpMessages();
