#include "uikit/ControlNotify.h"

#include "platform/ui/Window.h"
#include "uikit/WinUser.h"

void NotifyParentCommand(QWidget* control, UINT code)
{
    QWidget* parent = control ? control->parentWidget() : nullptr;
    if (!parent)
        return;
    const WPARAM wParam = MAKEWPARAM(static_cast<unsigned>(platform::GetDlgCtrlID(control)), code);
    platform::SendMessage(platform::HandleOf(parent), WM_COMMAND, wParam,
                          static_cast<LPARAM>(platform::HandleOf(control).ToWParam()));
}

void RedrawParentArea(QWidget* control)
{
    if (!control)
        return;
    if (QWidget* parent = control->parentWidget())
        parent->update(control->geometry());
    control->update();
}
