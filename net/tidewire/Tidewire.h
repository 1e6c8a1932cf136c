#pragma once
// The byte transport: one TCP, TLS or UDP connection per handle. Outgoing blocks are
// queued and written in order; received bytes are handed to the caller's
// CTidewire_transport on a dispatch thread of the connection, in order. A TCP or TLS
// stream is never cut: while 500 received blocks wait, reading pauses. A UDP backlog
// of more than 500 datagrams is dropped.
#include "platform/WinTypes.h"

// What the upper layer derives from to receive a connection's events.
class SUITE_EXPORT CTidewire_transport {
public:
    CTidewire_transport();
    CTidewire_transport(const CTidewire_transport& other);
    CTidewire_transport& operator=(const CTidewire_transport& other);

    // One received block, on the connection's dispatch thread. The host text is
    // always "127.0.0.1" and the port 0.
    virtual void OnReceive(const wchar_t* host, int port, const char* data, int length) = 0;
    // A read failed because the peer refused the connection (I/O thread).
    virtual void OnConnectRefused() = 0;
    // The connection was lost (on the I/O thread, or on the dispatch thread of a plain
    // TCP connection when its read found the link gone); reported once, never after
    // Tidewire_Disconnect.
    virtual void OnClose() = 0;

protected:
    ~CTidewire_transport() = default;
};

// Stores the CA file of trusted certificates (null or empty clears it). While one is
// set, TCP connections are made over TLS and the server must present a certificate
// that chains to it and names the host that was asked for. Always 1.
SUITE_EXPORT int Tidewire_Init(const char* caFile);
// Opens a connection. Net type 1 is UDP: a socket bound to `port` on every local
// address. Any other net type connects to host:port over TCP (TLS while a CA file is
// set), waiting at most 15000 ms. Null on failure. Connections are independent: a
// connect under way delays no other connection.
SUITE_EXPORT void* Tidewire_Connect(int netType, const char* host, int port, CTidewire_transport* sink);
// Closes the connection, stops its threads and frees the handle; reports nothing.
// Must not be called from the sink's callbacks.
SUITE_EXPORT void Tidewire_Disconnect(void* handle);
SUITE_EXPORT int Tidewire_IsConnected(void* handle);
// Queues one block of 1 to 38608 bytes (a maximum frame of the frame layer). With a positive `queueLimit` the block is
// dropped (still returning 1) when more than that many blocks wait. 1 while
// connected, 0 otherwise (also for a block of no or too many bytes, and while 500
// blocks wait to be written: queued bytes are never thrown away).
SUITE_EXPORT int Tidewire_SendPacket(void* handle, const char* data, int length, int queueLimit);
// Tidewire_SendPacket of one block made of two parts sent back to back (`second` may be
// empty): a frame's header and its payload go without being copied together first.
SUITE_EXPORT int Tidewire_SendParts(void* handle, const char* first, int firstLength, const char* second,
                                    int secondLength, int queueLimit);
// Waits at most `timeoutMs` until every block queued so far was handed to the
// socket, or the connection was lost. 1 when that came about in time, 0 on time-out
// (and for null).
SUITE_EXPORT int Tidewire_WaitSent(void* handle, DWORD timeoutMs);
// The UDP destination, a numeric IPv4 address and a port; no effect on TCP and TLS.
SUITE_EXPORT void Tidewire_SetRemoteNet(void* handle, const char* host, int port);
SUITE_EXPORT void Tidewire_Release();
