#include "gearnook/EngineSlot.h"

EngineSlot& PlainEngineSlot()
{
    static EngineSlot slot;
    return slot;
}

EngineSlot& OlympiadEngineSlot()
{
    static EngineSlot slot;
    return slot;
}
