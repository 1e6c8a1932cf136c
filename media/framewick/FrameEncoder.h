#pragma once
// The video compression of the recorder: frames stored as they are (uncompressed DIB
// rows, BI_RGB) or compressed with Microsoft Video 1 (libavcodec's msvideo1).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/WinBitmap.h"

namespace framewick {

constexpr DWORD kHandlerMsVideo1 = MAKEFOURCC('M', 'S', 'V', 'C');

class FrameEncoder {
public:
    // The encoder for a compressor FOURCC: MS Video 1 ('MSVC', 'msvc', 'CRAM'), or
    // uncompressed frames (0, 'DIB '). Null for any other compressor. MS Video 1 works
    // on 4 × 4 blocks: its frames lose the columns and rows past a multiple of four.
    static std::unique_ptr<FrameEncoder> Create(DWORD handler, const BITMAPINFOHEADER& input, int keyFrameEvery);
    virtual ~FrameEncoder() = default;

    // The stream's handler and frame format.
    virtual DWORD Handler() const = 0;
    virtual BITMAPINFOHEADER Format() const = 0;
    // One frame of the input layout; `out` holds the sample to store.
    virtual bool Encode(const BYTE* dib, std::vector<std::uint8_t>& out, bool& keyFrame) = 0;
};

}  // namespace framewick
