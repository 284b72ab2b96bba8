#pragma once
// The byte walk of a datalogger file: marker, name, plan block, identification, channel
// descriptors and test points, checked against the store's limits at every step.
#include "reports/DataloggerStore.h"

#include <string>
#include <string_view>

// Fills the store from the whole file. Empty when the file was read to its end, else the reason
// it was refused.
std::string ReadDataloggerBytes(std::string_view bytes, DataloggerStore& store);

// Names and serial numbers as the instrument wrote them: Windows-1252, as the plan files are read,
// so byte 0x80 is the euro sign here as in the plan editor. Zero bytes add nothing.
std::string InstrumentText(std::string_view bytes);
