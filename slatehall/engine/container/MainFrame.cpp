#include "slatehall/engine/container/MainFrame.h"

#include "uikit/DFVView.h"

void CMainFrame::showEvent(QShowEvent* event)
{
    CDFVFrameWnd::showEvent(event);
    if (CDFVView* view = GetActiveView())
        view->show();
}

void CMainFrame::hideEvent(QHideEvent* event)
{
    CDFVFrameWnd::hideEvent(event);
    if (CDFVView* view = GetActiveView())
        view->hide();
}
