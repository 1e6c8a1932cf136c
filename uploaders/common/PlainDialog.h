#pragma once
// The uploaders' dialog base: a plain system dialog (no skin, no caption painted into
// the client area) with the kit's dialog behaviour: DoModal through the modal service,
// WindowProc for messages and timers, OnOK and OnCancel for Enter, Esc and the close box.
#include "uikit/ResizableDialogEx.h"

class CPlainDialog : public CResizableDialogEx {
public:
    using CResizableDialogEx::CResizableDialogEx;

protected:
    BOOL OnEraseBkgnd(QPainter&) override { return TRUE; }
};
