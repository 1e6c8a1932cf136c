#pragma once
// The uploaders' dialog base: a plain system dialog (no skin, no caption painted into
// the client area) with the kit's dialog behaviour: DoModal through the modal service,
// WindowProc for messages and timers, OnOK and OnCancel for Enter, Esc and the close box.
#include "uikit/ResizableDialogEx.h"

class CPlainDialog : public CResizableDialogEx {
public:
    using CResizableDialogEx::CResizableDialogEx;

    // Runs the dialog as the program's window until it ends (the program's own modal
    // loop, which no test answerer stands in for); `hidden` keeps it out of sight
    // until it shows itself.
    int RunProgram(bool hidden = false);

protected:
    BOOL OnEraseBkgnd(QPainter&) override { return TRUE; }
};
