#include "uikit/ChildControl.h"

#include "platform/ui/RectConvert.h"
#include "platform/ui/Window.h"
#include "uikit/WinUser.h"

void AttachChildControl(QWidget& control, DWORD style, const RECT& rect, QWidget* parent, UINT id)
{
    control.setParent(parent);
    control.setGeometry(platform::ToQRect(rect));
    platform::SetDlgCtrlID(&control, static_cast<int>(id));
    control.setEnabled(!(style & WS_DISABLED));
}

void AttachChildButton(QAbstractButton& button, const QString& text, DWORD style, const RECT& rect, QWidget* parent,
                       UINT id)
{
    AttachChildControl(button, style, rect, parent, id);
    button.setText(text);
    const DWORD type = style & BS_TYPEMASK;
    button.setCheckable(type == BS_AUTOCHECKBOX || type == BS_CHECKBOX);
}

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
