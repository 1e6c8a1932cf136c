#pragma once
// libPortreeveEx.so, the content uploader's request gate: the same three functions as
// libReelgate.so, with its settings in "<all-users data>/PortreeveEx/gate.ini".
#include "kits/reelgate/Reelgate.h"
