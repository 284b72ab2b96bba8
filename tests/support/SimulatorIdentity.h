#pragma once
#include "core/EquipmentInfo.h"
#include "support/InstrumentSimulator.h"

// The instrument record as a detection at the simulator leaves it: the name, baud rate, command
// type and family of its profile, at its port.
EquipmentIdentity SimulatorIdentity(const InstrumentSimulator& sim);
