#pragma once
// The hidden owner window of the main program. It makes the main dialog when it is
// created and destroys it when it goes; posting WM_CLOSE to it is the one way the
// program ends: the dialog is destroyed and the message loop ends.
//
// WM_CLOSE always reaches it posted, so no handler of the dialog is running when the
// dialog is deleted. The window is never shown: the main dialog carries the program's
// entry in the task bar.
#include <QWidget>

#include <memory>

#include "platform/ui/Window.h"

class CInkvaleDlg;
class ShellContext;

class CInkvaleWnd : public QWidget, public platform::MessageWindow {
public:
    explicit CInkvaleWnd(ShellContext& context);
    ~CInkvaleWnd() override;

    // Takes the "/CAP:" caption as its title and creates and shows the main dialog.
    BOOL Create();
    BOOL DestroyWindow();
    bool IsWindowCreated() const { return m_created; }
    CInkvaleDlg* MainDialog() { return m_dlg.get(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    ShellContext& m_context;
    std::unique_ptr<CInkvaleDlg> m_dlg;
    bool m_created = false;
};
