#pragma once
// The frame layer over the byte transport: every payload travels in a frame with an
// 8-byte header (magic, relay flag, payload length; little-endian); received bytes
// are cut back into frames, and the session-id, reconnect and disconnect control
// frames are told apart from data frames. Payloads can be encrypted with SEED.
#include "platform/WinTypes.h"

// What the upper layer derives from to receive a link's frames and events.
class SUITE_EXPORT CLinkmere_transport {
public:
    CLinkmere_transport();
    CLinkmere_transport(const CLinkmere_transport& other);
    CLinkmere_transport& operator=(const CLinkmere_transport& other);

    // One data frame's payload (followed in memory by two zero bytes). Host and port
    // are those the transport passed ("127.0.0.1" and 0). Dispatch thread.
    virtual void OnPacket(const wchar_t* host, int port, const char* data, int length) = 0;
    // The server's answer to a session-id request ("RCOP"). Dispatch thread.
    virtual void OnRCOPID(DWORD sessionId) = 0;
    // The server's answer to a reconnect ("RCON"). Dispatch thread.
    virtual void OnRCON(DWORD sessionId) = 0;
    // The server sent a disconnect notice ("DCON"). Dispatch thread.
    virtual void OnDCON() = 0;
    // The connection was lost (the transport's I/O or dispatch thread, see
    // CTidewire_transport::OnClose); never after Linkmere_Disconnect.
    virtual void OnClose() = 0;

protected:
    ~CLinkmere_transport() = default;
};

// Logs the frame magics and calls Tidewire_Init: a non-empty CA file makes later
// connections use TLS.
SUITE_EXPORT int Linkmere_Init(const char* caFile);
SUITE_EXPORT void Linkmere_Release();
// 1 selects SEED method 0, 2 SEED method 1, anything else no encryption; used by the
// connections made after the call.
SUITE_EXPORT void Linkmere_SetEncryptMethod(int method);
// Frame mode 0 sends "YOLM" frames, 1 "YOLR" with relay flag 1, 2 "YOLR" with relay
// flag 0, 3 "YOLF". Null on failure (also for another frame mode, or when
// encryption is on and the cipher cannot be set up).
SUITE_EXPORT void* Linkmere_Connect(int netType, int frameMode, const char* host, int port, CLinkmere_transport* sink);
// Must not be called from the sink's callbacks.
SUITE_EXPORT void Linkmere_Disconnect(void* handle);
SUITE_EXPORT int Linkmere_IsConnected(void* handle);
// Sends one data frame; the result of Tidewire_SendPacket (1 connected, 0 not). 0
// also for a payload that does not fit into one frame (38600 bytes after encryption).
SUITE_EXPORT int Linkmere_SendPacket(void* handle, const char* data, int length, int queueLimit);
// The control frames: "RCOP" with 0, "RCON" with the session id, "DCON" with 0, each
// in decimal. 1 for any handle, 0 for null.
SUITE_EXPORT int Linkmere_RequestRCOPID(void* handle);
SUITE_EXPORT int Linkmere_RequestRCON(void* handle, DWORD sessionId);
SUITE_EXPORT int Linkmere_SetDCON(void* handle);
// Waits at most `timeoutMs` until every frame sent so far was handed to the socket,
// or the link was lost (Tidewire_WaitSent). 0 for null.
SUITE_EXPORT int Linkmere_WaitSent(void* handle, DWORD timeoutMs);
