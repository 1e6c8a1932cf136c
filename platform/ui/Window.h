#pragma once
// Window handles and the message handler of a widget.
//
// Any widget gets a handle with HandleOf (on the widget's thread); the handle goes
// stale when the widget is destroyed. A widget that handles messages derives from
// MessageWindow beside its Qt base and overrides WindowProc:
//
//   class CBoardView : public QWidget, public platform::MessageWindow {
//   public:
//       explicit CBoardView(QWidget* parent) : QWidget(parent), MessageWindow(this) {}
//   protected:
//       LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
//   };
//
// Its handle (GetSafeHwnd) is issued at construction and goes stale when the
// MessageWindow part is destroyed, before the rest of the widget.
#include <QWidget>

#include "platform/ui/Messages.h"

namespace platform {

class SUITE_EXPORT MessageWindow {
public:
    explicit MessageWindow(QWidget* self);
    virtual ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }

    // Every message sent or posted to the window, and WM_TIMER for its timers; runs
    // on the window's thread. Unhandled messages return 0.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    HWND m_hWnd;
};

// The handle of a widget, issued on first use; on the widget's thread only (a null
// handle elsewhere, and for a null widget).
SUITE_EXPORT HWND HandleOf(QWidget* widget);
// The live widget of a handle of this process, on that widget's thread; null for a
// stale or foreign handle and on any other thread.
SUITE_EXPORT QWidget* FromHandle(HWND window);

// Control ids: the number by which a dialog names its child (WM_COMMAND, WM_NOTIFY,
// layout rows). GetDlgItem looks among the direct children of `parent`.
SUITE_EXPORT void SetDlgCtrlID(QWidget* widget, int id);
SUITE_EXPORT int GetDlgCtrlID(const QWidget* widget);
SUITE_EXPORT QWidget* GetDlgItem(const QWidget* parent, int id);

}  // namespace platform
