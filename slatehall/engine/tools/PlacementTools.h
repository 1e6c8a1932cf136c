#pragma once
// The tools that place text and pictures: typed text, the two stamps and captures.
#include "slatehall/engine/tools/ScrCapTool.h"
#include "slatehall/engine/tools/StampTools.h"
#include "slatehall/engine/tools/TextTool.h"
