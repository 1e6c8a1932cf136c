// A higher folder using a lower one: allowed.
#pragma once

#include "low/Low.h"

inline std::string HighName() { return LowName() + " and high"; }
