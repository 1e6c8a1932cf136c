#include "slatehall/engine/settings/BoardSettings.h"

#include <QPrinterInfo>

BoardSettings& GetBoardSettings()
{
    static BoardSettings settings;
    return settings;
}

void ResetBoardSettings() { GetBoardSettings() = BoardSettings{}; }

bool PrintTargetAvailable()
{
    return !GetBoardSettings().printToFile.empty() || !QPrinterInfo::availablePrinterNames().isEmpty();
}
