#include "gearnook/DeviceSettings.h"

namespace gearnook {

DeviceSettings& CurrentSettings()
{
    static DeviceSettings settings;
    return settings;
}

}  // namespace gearnook
