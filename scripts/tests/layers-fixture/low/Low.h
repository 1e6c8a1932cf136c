// A lower folder that reaches up: the include below breaks the table.
#pragma once

#include <string>
#include "high/High.h"

inline std::string LowName() { return "low"; }
