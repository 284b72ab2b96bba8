#pragma once
// Firmware goes only into the instrument that was detected: before the first image line or
// BOOT-mode block of a run, the instrument on the port is asked for its name.
class IUpdateLink;

// kUpdateOk when the instrument answering is the detected one (its own name, or the name that
// Equipment.xml gives the same model in BOOT mode: a run may switch it to BOOT mode first), or when
// nothing was detected (the PRO-file window may run at a port its scan found). Another instrument:
// a box names both, and the result is kUpdateOtherInstrument; a failed query gives the link's code.
// Nothing else is sent either way.
int ConfirmFirmwareTarget(IUpdateLink& link);
