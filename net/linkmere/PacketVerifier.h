#pragma once
// CPacketVerifier: the link session's reassembly buffer. It holds two maximum frames
// and takes chunks of up to one maximum frame.
#include "net/linkmere/FrameHeader.h"
#include "platform/FrameReassembler.h"

namespace linkmere {

constexpr int kMaxFrame = kHeaderBytes + kMaxPayload;
using CPacketVerifier = platform::FrameReassembler<2 * kMaxFrame, kMaxFrame, kMaxPayload>;

}  // namespace linkmere
