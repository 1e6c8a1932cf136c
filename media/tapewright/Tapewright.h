#pragma once
// Tapewright: one set of plain functions for recording the screen into a video file
// through a recorder engine loaded by name (VarskRecorder, engine choice 0; a second
// engine, choice 1, exists only where its marker file does, which is never here), and
// a client for the outside recorder program YOLBufRecorder (CExRecordClient.h).
//
// Recording state: 0 idle, 1 recording, 2 paused, 3 stopped. Formats: 0 AVI (H.264,
// PCM), 1 WMV, 2 MP4. Settings slots 0-17 (Tapewright_SetRecordCamera): slot 4 shows
// the overlay text, 5 its position 1-9, 6 its colour, 7 shows the icon image.
// All functions are for one host thread.
#include "platform/Rect.h"
#include "platform/WinGdi.h"
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

class QWidget;
class CDC;  // the caller's device context; not used
struct BITMAPINFO;

SUITE_EXPORT int Tapewright_Init(int recordLib, HWND owner);
SUITE_EXPORT void Tapewright_Release();
SUITE_EXPORT int Tapewright_SetRecordLib(int recordLib);
SUITE_EXPORT void Tapewright_SetRecordFormat(int format);
SUITE_EXPORT void Tapewright_SetAutoRecord(int on);
SUITE_EXPORT void Tapewright_SetRecordFolder(const wchar_t* folder);
// A slot outside 0-17 is refused (nothing stored).
SUITE_EXPORT void Tapewright_SetRecordCamera(int index, int value);
SUITE_EXPORT int Tapewright_SetTextOption(int position, COLORREF colour, LOGFONTW font, const wchar_t* text);
SUITE_EXPORT void Tapewright_SetBackgroundImage(const wchar_t* name, const wchar_t* imagePath);
SUITE_EXPORT int Tapewright_GetWMVFormatCount();
SUITE_EXPORT wchar_t* Tapewright_GetWMVFormatString(int index);
SUITE_EXPORT void Tapewright_SetWMVProfile(const wchar_t* profile);
SUITE_EXPORT int Tapewright_GetMP4FormatCount();
SUITE_EXPORT wchar_t* Tapewright_GetMP4FormatString(int index);
SUITE_EXPORT void Tapewright_SetMP4Profile(int index);
SUITE_EXPORT void Tapewright_SetAudioChannel(int value);
SUITE_EXPORT void Tapewright_SetAudioBitrate(int value);
SUITE_EXPORT void Tapewright_SetAudioSamplerate(int value);
SUITE_EXPORT void Tapewright_SetVideoBitrate(int value);
SUITE_EXPORT void Tapewright_ShowS2VText(int show);
// Measures the text in the font (needs the host's Qt application); the text height, or
// 0 (overlay off) for an empty text.
SUITE_EXPORT int Tapewright_SetS2VTextOption(int position, COLORREF colour, LOGFONTW font, const wchar_t* text);
SUITE_EXPORT void Tapewright_ShowS2VIconImage(int show);
SUITE_EXPORT void Tapewright_SetS2VIconImageOption(const wchar_t* imagePath);
SUITE_EXPORT int Tapewright_StartRecord(HWND window, RECT area, int audioDevice, const wchar_t* path, CDC* dc);
SUITE_EXPORT int Tapewright_StartRecord(HWND window, RECT area, RECT outputArea, int audioDevice, const wchar_t* path,
                                        CDC* dc);
SUITE_EXPORT int Tapewright_PauseRecord();
SUITE_EXPORT int Tapewright_ResumeRecord();
// 1, or 0 when the engine's recording failed part-way (a full disk): its file then
// holds what was written before the failure.
SUITE_EXPORT int Tapewright_StopRecord();
SUITE_EXPORT int Tapewright_GetRecordState();

// The recorder program's client (CExRecordClient.h); the handle is opaque. Start, pause,
// resume and stop answer 1 only when the recorder program confirmed them, 0 when it is
// gone or did not. A stop answers 1 only for a file finished whole; for one that lost
// part of its picture to the disk, or that the stop could not finish, it answers 0 and
// Tapewright_GetExRecordLoss says what was lost.
SUITE_EXPORT void* Tapewright_CreateExRecoder(QWidget* parent, int type);
SUITE_EXPORT void Tapewright_DeleteExRecoder(void* h);
SUITE_EXPORT int Tapewright_StartExRecord(void* h, BITMAPINFO* format, const wchar_t* outPath);
SUITE_EXPORT int Tapewright_PauseExRecord(void* h);
SUITE_EXPORT int Tapewright_ResumeExRecord(void* h);
SUITE_EXPORT int Tapewright_StopExRecord(void* h);
SUITE_EXPORT void Tapewright_PutDataExRecord(void* h, const char* frame, int size);
// What the recorder program found at the last stop of this client, in milliseconds of
// the recording: the picture the disk could not take (dropped) and where the first of
// it lies (-1: nothing was); whether the stop had to give up on finishing the file
// (TRUE: the file holds what was written up to then). Any pointer may be null. FALSE
// before a stop, and when the last stop brought no report (no recording ran, or the
// recorder program is gone or did not answer: nothing is known of its file).
SUITE_EXPORT BOOL Tapewright_GetExRecordLoss(void* h, int* pictureDroppedMs, int* droppedAtMs, BOOL* unfinished);
