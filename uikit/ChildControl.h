#pragma once
// What the kit's controls share as children of a dialog: how Create attaches them
// (parent, place, control id, WS_DISABLED, and for buttons their text and the check
// box types), how they report to the parent (WM_COMMAND with the control id in the low
// word of wParam, the code in the high word and the control's handle in lParam), and
// how they repaint the part of the parent under themselves, so that transparent parts
// show the parent's skin.
#include <QAbstractButton>
#include <QWidget>

#include "platform/Rect.h"
#include "platform/WinTypes.h"

void AttachChildControl(QWidget& control, DWORD style, const RECT& rect, QWidget* parent, UINT id);
void AttachChildButton(QAbstractButton& button, const QString& text, DWORD style, const RECT& rect, QWidget* parent,
                       UINT id);
void NotifyParentCommand(QWidget* control, UINT code);
void RedrawParentArea(QWidget* control);
