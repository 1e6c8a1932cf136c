#pragma once
// The recorder engine module of the facade, loaded by name from the program folder.
#include <string>

#include "platform/WinTypes.h"

namespace tapewright {

// "VarskRecorder" unless changed; tests load an engine double under another name.
SUITE_EXPORT void SetEngineModuleName(const std::string& name);

}  // namespace tapewright
