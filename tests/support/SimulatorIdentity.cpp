/*
 * Copies the simulator's profile once and fills the identity from it; the port comes from the
 * simulator itself.
 */
#include "support/SimulatorIdentity.h"

EquipmentIdentity SimulatorIdentity(const InstrumentSimulator& sim) {
    const SimProfile profile = sim.Profile();
    EquipmentIdentity identity;
    identity.name = profile.name;
    identity.port = sim.SlavePath();
    identity.baudRate = profile.baud;
    identity.commandType = profile.commandType;
    identity.familyId = profile.familyId;
    return identity;
}
