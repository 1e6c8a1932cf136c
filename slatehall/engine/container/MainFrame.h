#pragma once
// CMainFrame: the frame in which every user board's canvas sits: a plain borderless
// child that the frame host sizes; showing or hiding it shows or hides its canvas.
#include "uikit/DFVFrameWnd.h"

class CMainFrame : public CDFVFrameWnd {
protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};
