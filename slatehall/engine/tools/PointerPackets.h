#pragma once
// The remote pointer's packet hooks: the pointer tool's accepted events send the
// pointer's page position to the room. The packet layer's pointer prototype takes
// them over when the branches meet.
#include "platform/WinGdi.h"
#include "platform/WinTypes.h"

class CViewBoard;

void PointerPacketDown(CViewBoard& view, UINT flags, POINT client);
// Only while the left button is down, and only every third call.
void PointerPacketMove(CViewBoard& view, UINT flags, POINT client);
// Ends the pointer: the position (-11111, -11111) hides it on the other boards.
void PointerPacketUp(CViewBoard& view, UINT flags, POINT client);
