#pragma once
// What the kit's owner-drawn controls do towards their parent: report an event as
// WM_COMMAND (the control id in the low word of wParam, the code in the high word, the
// control's handle in lParam), and repaint the part of the parent under themselves so
// that transparent parts show the parent's skin.
#include <QWidget>

#include "platform/WinTypes.h"

void NotifyParentCommand(QWidget* control, UINT code);
void RedrawParentArea(QWidget* control);
