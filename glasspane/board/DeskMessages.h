#pragma once
// The desktop board's window messages and commands.
#include "platform/ui/Messages.h"

namespace glasspane {

// To the canvas: set empty scroll sizes (the canvas never scrolls); returns 1.
inline constexpr UINT UM_RESET_SCROLL = WM_USER + 103;
// To the board container: a new page background colour (wParam); returns 1.
inline constexpr UINT UM_BOARD_BACKCOLOR = WM_USER + 201;

// Canvas commands (WM_COMMAND): the background colour dialog and the background pick.
inline constexpr UINT ID_BACKGROUND_COLOUR = 32799;
inline constexpr UINT ID_PICK_BACKGROUND = 32800;

}  // namespace glasspane
