#include "slatehall/engine/settings/BoardSettings.h"

BoardSettings& GetBoardSettings()
{
    static BoardSettings settings;
    return settings;
}

void ResetBoardSettings() { GetBoardSettings() = BoardSettings{}; }
