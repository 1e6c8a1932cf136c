#include "media/lensreel/CLocVideo.h"

#include "media/lensreel/FrameRows.h"

namespace lensreel {

void CLocVideo::DeliverFrame(const BITMAPINFOHEADER& header, BYTE* bits)
{
    BITMAPINFOHEADER copy = header;
    if (m_flip)
        FlipRows(copy, bits);
    if (const LensreelFrameCallback callback = m_callback)
        callback(L"", &copy, bits);
}

}  // namespace lensreel
