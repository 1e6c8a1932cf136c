#pragma once
// The message boxes of the main program's shell, on its skinned message box.
#include <QWidget>

#include "platform/WinTypes.h"

// Shows `text` under `caption` in the skinned message box with the MB_* `style`, modally
// over `parent`; its result (IDOK, IDYES, IDNO, IDCANCEL). The strings may be null.
int ShowMessageBox(UINT style, const wchar_t* caption, QWidget* parent, const wchar_t* text);

// The student list of the school could not be read: the login cannot go on.
void ShowStudentInfoFailedBox(QWidget* parent, const wchar_t* caption);

// The fixed text of that box.
extern const wchar_t* const kStudentInfoFailedText;
