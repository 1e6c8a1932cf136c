#pragma once
// LinkFrameReader: the link session's frame reassembly buffer. It holds two maximum frames
// and takes chunks of up to one maximum frame.
#include "net/linkmere/FrameHeader.h"
#include "net/FrameReassembler.h"

namespace linkmere {

constexpr int kMaxFrame = kHeaderBytes + kMaxPayload;
using LinkFrameReader = net::FrameReassembler<2 * kMaxFrame, kMaxFrame, kMaxPayload>;

}  // namespace linkmere
