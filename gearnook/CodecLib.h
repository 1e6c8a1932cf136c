#pragma once
// The two callback parts the capture object is given: where recorded buffers go, and
// where errors go.
#include "platform/WinTypes.h"

class CodecLib_transport {
public:
    virtual ~CodecLib_transport() = default;
    // One recorded buffer with its peak level (0 to 100), on the capture's data thread.
    virtual void OnWaveData(const BYTE* data, int bytes, int level) = 0;
};

class CodecLib_error {
public:
    virtual ~CodecLib_error() = default;
    virtual void error_handler(int code) = 0;
};
