#pragma once
// Sheetwell: hosts a document control for the writing board in a borderless popup
// that the host lays over its own window. One dialog per process at a time; results
// are int values. The HWP check reads the settings store (platform/Registry.h).
#include <QWidget>

#include "platform/Rect.h"
#include "platform/WinTypes.h"

// 1 when the HWP word processor is installed (its program file exists), else 0.
SUITE_EXPORT int Sheetwell_IsInstalledHWP();
// 0 when HWP is not installed or a dialog exists; else creates the hidden dialog owned
// by `parent` and returns 1. `rect` is not used: place it with Sheetwell_MoveWindow.
SUITE_EXPORT int Sheetwell_Create(RECT rect, QWidget* parent);
SUITE_EXPORT void Sheetwell_Delete();
// Remembers path and type, opens the document and shows the dialog: 1; 0 without a
// dialog or when the control refuses (the dialog then stays hidden).
SUITE_EXPORT int Sheetwell_Open(const wchar_t* path, int docType);
SUITE_EXPORT int Sheetwell_Save();
SUITE_EXPORT int Sheetwell_Close();
// Shows the dialog with a non-zero command only while a document is open; hides it
// otherwise.
SUITE_EXPORT void Sheetwell_ShowWindow(int show);
// Screen coordinates.
SUITE_EXPORT void Sheetwell_MoveWindow(RECT rect);
// Kinds 0 to 9: "TOOLBAR_MENU" ... "TOOLBAR_NOTE"; other kinds do nothing.
SUITE_EXPORT void Sheetwell_AddToolBar(int kind);
SUITE_EXPORT int Sheetwell_IsOpened();
// The stored path (owned by Sheetwell), null without a dialog.
SUITE_EXPORT const wchar_t* Sheetwell_GetFilePath();
// The type given to the last Sheetwell_Open, -1 without a dialog.
SUITE_EXPORT int Sheetwell_GetDocType();
// 1 when a dialog exists, else 0; converts nothing.
SUITE_EXPORT int Sheetwell_ToImage(const wchar_t* path);
