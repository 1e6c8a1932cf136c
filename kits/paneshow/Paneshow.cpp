#include "kits/paneshow/Paneshow.h"

// Without a sharing service there is nothing to start, so nothing ever posts to the
// host and no state is kept.

extern "C" BOOL Paneshow_Init(HWND) { return TRUE; }

extern "C" BOOL Paneshow_Start(HWND) { return FALSE; }

extern "C" void Paneshow_Stop() {}

extern "C" BOOL Paneshow_IsStarted() { return FALSE; }

extern "C" void Paneshow_Release() {}
