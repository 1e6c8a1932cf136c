#pragma once
// Records handed to a board canvas the way the packet receivers hand them: through the
// canvas's packet port into its record queue, which the event loop drains.
#include <utility>

#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/packets/BoardPacketTarget.h"
#include "testing/PumpEvents.h"

// Runs the event loop until the canvas's queue is empty; false when records are still
// waiting after the time limit.
inline bool DeliverRecords(CViewBoard& canvas)
{
    return PumpUntil([&] { return canvas.PendingRecords() == 0; });
}

// Queues `typed` for the canvas and waits until the canvas has applied it.
inline bool ReceiveRecord(CViewBoard& canvas, TypedRecord typed)
{
    CanvasRecord record;
    record.typed = std::move(typed);
    canvas.PacketPort()->PostRecord(std::move(record));
    return DeliverRecords(canvas);
}
