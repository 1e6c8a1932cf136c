#pragma once
// VarskRecorder: the recorder engine the recorder facade loads by name. The same
// recording stack as ScnLib, driven by the VARSKRECORDER_* calls: the output (AVI with
// H.264 and PCM, WMV with WMV2 and WMA, MP4 with H.264 and AAC), the sound device,
// the output size and the overlay text are set before each start and hold for that
// recording only (the output format stays until changed).
#include "platform/WinTypes.h"

extern "C" {

SUITE_EXPORT int VARSKRECORDER_Init();
SUITE_EXPORT void VARSKRECORDER_Release();
// 1: the default output's sound is mixed with the microphone's.
SUITE_EXPORT void VARSKRECORDER_AudioMixWithSpeaker(int mix);
// Position in the audio inputs; an unknown position records the default input.
SUITE_EXPORT void VARSKRECORDER_SetAudioDevice(int device);
// AVI: a video codec whose name names H.264 (for example "x264vfw - H.264/MPEG-4 AVC
// codec") and the audio codec "PCM"; other codecs make the next start fail.
SUITE_EXPORT void VARSKRECORDER_SetOutput_AVI(const wchar_t* videoCodec, const wchar_t* audioCodec);
// WMV: the profile names the frame size ("640 x 480"); empty keeps the area's size.
SUITE_EXPORT void VARSKRECORDER_SetOutput_WMV(const wchar_t* profile);
// MP4: sound channels, sound bit rate (bits per second), sample rate, and the video
// bit rate in kbit/s (below 100: x264's default quality instead).
SUITE_EXPORT void VARSKRECORDER_SetOutput_MP4(int channels, int audioBitrate, int sampleRate, int videoBitrate);
SUITE_EXPORT void VARSKRECORDER_SetOutputSize(int width, int height);
// Text at (x, y) from the area's top left corner; style bits 1 bold, 2 italic
// (3 both), 4 underline; the size in points (at 96 pixels per inch).
SUITE_EXPORT void VARSKRECORDER_SetOverlayText(int x, int y, const wchar_t* text, int fontStyle,
                                               const wchar_t* faceName, int pointSize, COLORREF colour);
// Starts recording the screen area into `path`; 1 when it runs, else 0.
SUITE_EXPORT int VARSKRECORDER_StartRecord(const wchar_t* path, int left, int top, int right, int bottom);
SUITE_EXPORT void VARSKRECORDER_PauseRecord();
SUITE_EXPORT void VARSKRECORDER_ResumeRecord();
// 1 while a recording runs that has failed part-way (a full disk): nothing more reaches
// its file, and the caller stops it; else 0.
SUITE_EXPORT int VARSKRECORDER_HasFailed();
// Ends the recording; 1 when its file was finished, 0 without a recording or when the
// recording failed part-way (the file holds what was written before the failure).
SUITE_EXPORT int VARSKRECORDER_StopRecord();
// What the last stop found, in milliseconds of the recording: where the sound first
// stopped because its sound server went away (-1: never) and how long the recording is
// without sound for that, the sound and the picture the disk could not take, and 1 in
// `unfinished` when the stop gave up on finishing the file (it holds what was written).
// Any pointer may be null; 0 before the first stop.
SUITE_EXPORT int VARSKRECORDER_GetLastLoss(int* soundLostAtMs, int* soundLostMs, int* soundDroppedMs,
                                           int* pictureDroppedMs, int* unfinished);
// Where the last stop's recording first had no sound from its microphone (suspended; -1
// never) and how long in all, in milliseconds; 0 before the first stop.
SUITE_EXPORT int VARSKRECORDER_GetLastGaps(int* mutedAtMs, int* mutedMs, int* droppedAtMs);
// Each stretch of the last stop's recording without sound (its server gone, stopped or
// dropping), from `index` 0 in order: where it begins and how long it is, in
// milliseconds; 0 past the last one and before the first stop.
SUITE_EXPORT int VARSKRECORDER_GetLastLostStretch(int index, int* atMs, int* lengthMs);
}
