#include "slatehall/engine/canvas/GeometryBoard.h"

namespace {

CGeometryBoardUnavailable g_unavailable;
IGeometryBoard* g_board = &g_unavailable;

}  // namespace

IGeometryBoard& GetGeometryBoard() { return *g_board; }
void SetGeometryBoard(IGeometryBoard* board) { g_board = board ? board : &g_unavailable; }
