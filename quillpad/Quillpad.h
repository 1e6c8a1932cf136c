#pragma once
// Quillpad: the essay writing board that a host program puts into one of its
// windows. A student writes an essay in an HWP document (through Sheetwell) or on
// manuscript paper (RTF essays exported as JPEG pages). Everything behind the exports
// lives in one container, made by QUILLPAD_Initialize and destroyed by
// QUILLPAD_Finalize; an export that needs it does nothing (and returns 0) without it.
// The board tells the host about documents with UM_WRITING_EVENT (WM_USER + 3010)
// posted to the window of QUILLPAD_SetMessageHandle: 1002 a local HWP document was
// submitted, 1003 a document was opened. Every export runs on the host's UI thread.
#include "platform/Rect.h"
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"
#include "quillpad/QuillpadModule.h"
#include "quillpad/WritingTools.h"

// Start, stop and placement. The last two arguments of QUILLPAD_Initialize are not used.
SUITE_EXPORT int QUILLPAD_Initialize(HWND boardParent, RECT* boardRect, HWND listParent, RECT* listRect, HWND,
                                     RECT*);
SUITE_EXPORT int QUILLPAD_Finalize();
// 0 HWP document mode, 1 manuscript paper; set before QUILLPAD_Initialize.
SUITE_EXPORT int QUILLPAD_SetWtringBoardType(int type);
SUITE_EXPORT int QUILLPAD_IsRunHWPCtrl();
SUITE_EXPORT void QUILLPAD_ReSizeBoard(HWND parent, RECT* rect);
SUITE_EXPORT void QUILLPAD_ReSizeContentsList(HWND parent, RECT* rect);

// Host settings. The two DWORD arguments are not used.
SUITE_EXPORT void QUILLPAD_SetFileServerInfo(const wchar_t* address, int port, DWORD, DWORD, const wchar_t* userId,
                                             const wchar_t* userName);
SUITE_EXPORT void QUILLPAD_SetUserInfo(const wchar_t* userId, const wchar_t* userName);
SUITE_EXPORT void QUILLPAD_SetOwnerID(const wchar_t* ownerId);
SUITE_EXPORT void QUILLPAD_SetFileStoragePath(const wchar_t* path);
SUITE_EXPORT void QUILLPAD_SetMessageHandle(HWND window);
SUITE_EXPORT void QUILLPAD_SetFileServerPathName(const wchar_t* pathName);
SUITE_EXPORT void QUILLPAD_SetLanguageID(WORD languageId);

// Commands 1 to 7 (eWritingTool); 1 with a container, also for values that do nothing.
SUITE_EXPORT int QUILLPAD_DocControlCommand(eWritingTool command, void* argument);

// The HWP window (HWP mode only).
SUITE_EXPORT void QUILLPAD_ShowControls();
SUITE_EXPORT void QUILLPAD_HideControls();
SUITE_EXPORT void QUILLPAD_MoveControls();
SUITE_EXPORT void QUILLPAD_AddHWPToolBar(int kind);
SUITE_EXPORT int QUILLPAD_GetHWPDocType();
SUITE_EXPORT const wchar_t* QUILLPAD_GetHWPDocFileName();
