#pragma once
// The capture-board wrapper `Cardgrab`, an outside module loaded by name: the exports
// its callers resolve, with their types. A board camera delivers converted frames
// (UYVY, 16 bits per pixel) to a callback on the wrapper's own thread.
#include "platform/WinTypes.h"

using DeckLinkConvertedCallback = void (*)(int index, BYTE* bits, int width, int height, void* context);

using DeckLinkInitialFn = int (*)();                                   // >= 0: ready
using DeckLinkGetDeviceCountFn = int (*)();                            // board cameras
using DeckLinkSetConvertedCallbackFn = int (*)(int index, DeckLinkConvertedCallback callback, void* context);
using DeckLinkDeviceInitFn = int (*)(int index);                       // non-zero: ready
using DeckLinkStartFn = int (*)(int index, const wchar_t* format, int timeoutMs);  // >= 0: running
using DeckLinkStopFn = int (*)(int index);
using DeckLinkReleaseFn = void (*)();
using DeckLinkGetModelCountFn = unsigned (*)();
using DeckLinkGetModelNameFn = const wchar_t* (*)(unsigned index);
using DeckLinkGetModelIndexByNameFn = unsigned (*)(const wchar_t* name);
