#pragma once
// What a program that carries the desktop board's module itself (the host program and
// the module's tests) reaches beyond the exports: the active board's canvas, on which
// any board command runs (ExecuteBoardCommand).
namespace glasspane {

class CViewBoard;

// The canvas of the board; null without a board.
CViewBoard* ActiveBoardCanvas();

}  // namespace glasspane
