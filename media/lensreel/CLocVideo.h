#pragma once
// The capture object: both capture paths, and the delivery of their frames to the
// host's callback (flipped first when asked).
#include <atomic>

#include "media/lensreel/CCamInterface.h"
#include "media/lensreel/Lensreel.h"

namespace lensreel {

class CLocVideo : public CCamInterface {
public:
    void SetFrameCallback(LensreelFrameCallback callback) { m_callback = callback; }
    void SetFlipVertical(bool on) { m_flip = on; }

    // No lock and no allocation: runs once per frame on the delivering thread.
    void DeliverFrame(const BITMAPINFOHEADER& header, BYTE* bits) override;

private:
    std::atomic<LensreelFrameCallback> m_callback{nullptr};
    std::atomic<bool> m_flip{false};
};

}  // namespace lensreel
