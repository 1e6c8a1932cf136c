#pragma once
// The older framed TCP client: one object per connection connects, frames payloads
// with the 8-byte frame header ("YOLM" or "YOLR"), queues and writes them, and cuts the
// received stream back into frames. No control frames, TLS, UDP or encryption.
#include "platform/WinTypes.h"

// What the application derives from to receive a connection's frames and events.
class SUITE_EXPORT CMeshline_transport {
public:
    CMeshline_transport();
    CMeshline_transport(const CMeshline_transport& other);
    CMeshline_transport& operator=(const CMeshline_transport& other);

    // One received frame's payload; the host text is empty and the port 0. I/O thread.
    virtual void OnReceive(const char* host, int port, const char* data, int length) = 0;
    // The link was lost (I/O thread); reported once, never after Meshline_Disconnect.
    virtual void OnClose() = 0;
    virtual ~CMeshline_transport();
};

SUITE_EXPORT int Meshline_Init();
// Frame mode 0 sends "YOLM" frames, 1 "YOLR" with relay flag 1, 2 "YOLR" with relay
// flag 0. Waits at most 15000 ms for the connection. Null on failure.
SUITE_EXPORT void* Meshline_Connect(int frameMode, const char* host, int port, CMeshline_transport* sink);
// Must not be called from the sink's callbacks.
SUITE_EXPORT void Meshline_Disconnect(void* handle);
SUITE_EXPORT int Meshline_IsConnected(void* handle);
// Frames and queues a payload of up to 38604 bytes. 1 while connected (a connection
// of another frame mode sends nothing), 0 otherwise or for a payload that does not fit.
SUITE_EXPORT int Meshline_SendPacket(void* handle, const char* data, int length);
SUITE_EXPORT void Meshline_Release();
