#include "slatehall/engine/tools/PointerPackets.h"

#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/tools/OutgoingPackets.h"
#include "slatehall/engine/tools/ToolObj.h"

namespace {
int g_moveCalls = 0;  // library-wide, reset after each packet
}

void PointerPacketDown(CViewBoard& view, UINT, POINT client) { boardpkt::SendPointerPacket(view.ClientToDoc(client)); }

void PointerPacketMove(CViewBoard& view, UINT flags, POINT client)
{
    if (!(flags & MK_LBUTTON_FLAG))
        return;
    if (++g_moveCalls < 3)
        return;
    g_moveCalls = 0;
    boardpkt::SendPointerPacket(view.ClientToDoc(client));
}

void PointerPacketUp(CViewBoard&, UINT, POINT) { boardpkt::SendPointerPacket(boardpkt::kEndMarker); }
