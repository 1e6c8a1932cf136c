#pragma once
// The whiteboard canvas's live objects (LiveObjectOf.h).
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/tools/LiveObjectOf.h"

template <class T>
using CLiveObject = CLiveObjectOf<T, CViewBoard>;
