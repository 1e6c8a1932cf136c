#pragma once
// The device test engines of the wizards, one slot per engine kind and process: the
// plain engine of the four-step main wizard and of the three-step wizards, and the
// Olympiad engine of the Olympiad wizard. A wizard fills its slot when it sets itself
// up and empties it when its window goes; its panels read the slot each time they use
// the engine, so an empty slot means "no engine: do nothing".
#include <memory>

#include "gearnook/IDeviceBase.h"

using EngineSlot = std::unique_ptr<IDeviceBase>;

EngineSlot& PlainEngineSlot();
EngineSlot& OlympiadEngineSlot();
