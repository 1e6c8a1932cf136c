#pragma once
// One-call message boxes of the main program, on its skinned message box.
#include <QWidget>

#include "platform/WinTypes.h"

// The information box (information icon, OK); returns its result. The strings may be
// null and need live only for the call.
int ShowInfoMessageBox(const wchar_t* text, const wchar_t* caption, QWidget* parent);

// An OK / Cancel question with the question icon: language text `textId` under the
// caption text 332. IDOK or IDCANCEL.
int ShowQuestionBox(int textId, QWidget* parent);
