#pragma once
// ScnLib: the screen-recorder kit the client shell records lectures with. Plain C
// exports; one recording at a time per process. The stop may run on a thread of its own
// while another thread asks the state: a recording that is stopping is no longer
// recording, and no new one starts until its stop has returned (ScnLib_IsStopping).
//
// A recording takes the capture region of the screen at the frame rate, with the
// chosen sound, into an MP4 file (H.264 and AAC). Quality is x264's constant rate
// factor: 0 best, 51 smallest. States: idle → recording (start) ⇄ paused → idle
// (stop); while paused ScnLib_IsRecording stays TRUE and ScnLib_IsPaused is TRUE, and
// the file continues where it paused.
#include "platform/WinGdi.h"
#include "platform/WinTypes.h"

extern "C" {

// Sets the kit up (GStreamer); FALSE when it cannot record at all.
SUITE_EXPORT BOOL ScnLib_Initialize();
// Stops a running recording (the file is finished) and releases the kit.
SUITE_EXPORT void ScnLib_Uninitialize();
// Kept for callers that ask for hardware encoding; this kit always encodes in software.
SUITE_EXPORT void ScnLib_EnableGPUAcceleration(BOOL enable);

SUITE_EXPORT BOOL ScnLib_IsRecording();
SUITE_EXPORT BOOL ScnLib_IsPaused();

// Screen rectangle to record; right and bottom lie one past the last pixel. An empty
// rectangle records the whole screen.
SUITE_EXPORT void ScnLib_SetCaptureRegion(int left, int top, int right, int bottom);
SUITE_EXPORT void ScnLib_SetVideoFrameRate(double fps);
// x264's constant rate factor, kept within 0 to 51.
SUITE_EXPORT void ScnLib_SetVideoQuality(int quality);
SUITE_EXPORT int ScnLib_GetVideoQuality();

// The device of one sound source: source 0 the microphone, 1 the speaker; `device`
// is the position in the audio endpoints (inputs for the microphone, outputs for the
// speaker, whose sound is taken from the output's monitor). An unknown position uses
// the default device.
SUITE_EXPORT void ScnLib_SelectAudioSourceDevice(int source, int device);
// Which sounds go into the recording: the speaker's, the microphone's, both (mixed)
// or none.
SUITE_EXPORT void ScnLib_RecordAudioSource(BOOL speaker, BOOL microphone);

// Text drawn over the recording (null or empty: none) with the font's face, pixel
// height (lfHeight, negative or positive), weight and italic, in `colour`.
// `show` FALSE takes the text off.
SUITE_EXPORT void ScnLib_SetLogoTextW(const wchar_t* text, const LOGFONTW* font, COLORREF colour, BOOL show);
// Where the text sits: `anchor` 0-7 clockwise from the top left corner (0 top left,
// 1 top centre, 2 top right, 3 right middle, 4 bottom right, 5 bottom centre,
// 6 bottom left, 7 left middle), 8 the centre; kept `marginX`, `marginY` pixels from
// the edges it is anchored to.
SUITE_EXPORT void ScnLib_SetLogoPosition(int anchor, int marginX, int marginY);

SUITE_EXPORT void ScnLib_SetVideoPathW(const wchar_t* path);
// The file the last recording started writes: the path set, or the next free name
// ("record_2.mp4" for "record.mp4") when a file of that name was there already, which a
// recording never opens. Copies it into `buffer` (at most `size` characters with the
// ending NUL) and answers its length; 0 before the first start.
SUITE_EXPORT int ScnLib_GetVideoPathW(wchar_t* buffer, int size);
// TRUE when a new recording started: not while one is recording or paused, not
// without a path, not when the screen or the file cannot be opened.
SUITE_EXPORT BOOL ScnLib_StartRecording();
// Each TRUE when it changed the state: pause only while recording, resume only while
// paused. Stop ends a recording or paused recording and answers TRUE when its file
// was finished; FALSE without a recording or when the recording failed (the file then
// holds what was written before the failure).
SUITE_EXPORT BOOL ScnLib_PauseRecording();
SUITE_EXPORT BOOL ScnLib_ResumeRecording();
SUITE_EXPORT BOOL ScnLib_StopRecording();
// TRUE while a stop is finishing the file.
SUITE_EXPORT BOOL ScnLib_IsStopping();
// What the last stop found, in milliseconds of the recording (paused time not counted):
// where its sound first stopped because the sound server went away (-1: it never did)
// and how long the recording is without sound for that; the sound and the picture
// the disk could not take (dropped); whether the stop had to give up on finishing the
// file (TRUE: the file holds what was written up to then). Any pointer may be null.
// FALSE before the first stop.
SUITE_EXPORT BOOL ScnLib_GetLastRecordingLoss(int* soundLostAtMs, int* soundLostMs, int* soundDroppedMs,
                                              int* pictureDroppedMs, BOOL* unfinished);
// Where in the last stop's recording the microphone first gave no sound (suspended; -1:
// it always gave) and how long it gave none in all, in milliseconds. FALSE before the
// first stop.
SUITE_EXPORT BOOL ScnLib_GetLastRecordingGaps(int* mutedAtMs, int* mutedMs, int* droppedAtMs);
// Each stretch of the last stop's recording without sound because the sound server went
// away, stopped answering or dropped sound, in order from `index` 0: where it begins and
// how long it is, in milliseconds (ScnLib_GetLastRecordingLoss gives the first's place
// and all of them together). FALSE past the last one, and before the first stop.
SUITE_EXPORT BOOL ScnLib_GetLastRecordingLostStretch(int index, int* atMs, int* lengthMs);
// The same for each stretch of the last stop's recording its microphone gave nothing
// (suspended; ScnLib_GetLastRecordingGaps gives the first's place and all together), and
// for every stretch without sound, whatever the reason (those that touch or overlap are
// one), as ScnLib_GetRecordingLostStretch gives them while it records.
SUITE_EXPORT BOOL ScnLib_GetLastRecordingMutedStretch(int index, int* atMs, int* lengthMs);
SUITE_EXPORT BOOL ScnLib_GetLastRecordingMissingStretch(int index, int* atMs, int* lengthMs);
// The same for the recording running now (or paused), as found so far, with the
// stretches its microphone gave nothing too (suspended): every stretch without sound,
// whatever the reason. A stretch still going on is as long as up to now. FALSE past the last one, and without a recording.
// Each call looks at the recording anew: a caller that wants them all asks while they
// are few, as a loss is rare.
SUITE_EXPORT BOOL ScnLib_GetRecordingLostStretch(int index, int* atMs, int* lengthMs);
// TRUE when the last stop's recording was cut by a full disk (no room left for its
// file: the disk, the account's share of it, or the largest file the disk takes); the
// file ends where the disk filled. FALSE before the first stop.
SUITE_EXPORT BOOL ScnLib_LastRecordingFilledTheDisk();
// TRUE when the running recording failed part-way (the disk full): it records nothing
// more, stays "recording" until it is stopped, and the stop answers FALSE. Noticed when
// it happens. A sound device or server that goes away is no failure: the recording goes
// on without sound until it comes back, and ScnLib_GetLastRecordingLoss tells of it.
SUITE_EXPORT BOOL ScnLib_HasFailed();
}
