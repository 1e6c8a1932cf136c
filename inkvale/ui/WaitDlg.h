#pragma once
// The wait popup: a small modeless popup with a language text that stays on screen
// while the UI thread does a long blocking job. It shows from its constructor and
// goes with the object (or earlier with Close):
//
//   CWaitDlg wait(136, mainWindow);
//   PumpMessages();        // let it paint before the thread blocks
//   ...the blocking job...
//
// While it shows, the program's end waits for it (a NestedWaitScope): a close or a
// signal that comes while the job runs the event loop is carried out once the job has
// returned, never under it (the popup is the main window's child on the caller's stack).
#include <QPointer>

#include <optional>

#include "platform/ui/ModalService.h"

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
    std::optional<platform::NestedWaitScope> m_waiting;
};

// Runs what waits in the UI thread's event queue (paints included), then returns 1.
int PumpMessages();
