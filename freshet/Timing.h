#pragma once
// The waits of the updater. The defaults are the product's own values; each can be
// changed in the settings file "freshet.ini" beside the program (section "Timing"),
// which the test programs use to run in milliseconds instead of seconds.
#include <string>

#include "platform/WinTypes.h"

struct FreshetTiming {
    DWORD replyWaitMs = 30000;     // ReplyWaitMs: default reply time-out (QTO)
    DWORD requestDelayMs = 100;    // RequestDelayMs: pause before each request is sent
    DWORD writableWaitMs = 30000;  // WritableWaitMs: wait for the socket to take a request
    DWORD connectWaitMs = 10000;   // ConnectWaitMs: wait for a TCP connect
    DWORD proxyWaitMs = 10000;     // ProxyWaitMs: wait for a proxy handshake
    DWORD proxyRetryMs = 10;       // ProxyRetryMs: pause between handshake send attempts
    DWORD lookupSettleMs = 100;    // LookupSettleMs: pause after the lookup connect (start only)
    DWORD workerStartMs = 200;     // WorkerStartMs: pause after a download or unpack worker starts
    DWORD loaderIdleMs = 300000;   // LoaderIdleMs: the loader service ends after this long without a call or dialog
    DWORD updateWaitMs = 120000;   // UpdateWaitMs: a start waits this long for an update under way to end
};

// The process's waits, read from the settings file on first use.
FreshetTiming GetFreshetTiming();
// Replaces the process's waits (tests); call before any connection is made.
void SetFreshetTiming(const FreshetTiming& timing);
// Reads the waits from a settings file; keys that are absent keep the defaults.
FreshetTiming LoadFreshetTiming(const std::wstring& file);
