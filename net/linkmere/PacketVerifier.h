#pragma once
// CPacketVerifier: the link session's reassembly buffer. It holds two maximum frames
// and takes chunks of up to one maximum frame.
#include "net/linkmere/FrameHeader.h"
#include "net/FrameReassembler.h"

namespace linkmere {

constexpr int kMaxFrame = kHeaderBytes + kMaxPayload;
using CPacketVerifier = net::FrameReassembler<2 * kMaxFrame, kMaxFrame, kMaxPayload>;

}  // namespace linkmere
