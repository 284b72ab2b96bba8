#pragma once
// The byte walk of a datalogger file: marker, name, plan block, identification, channel
// descriptors and test points, checked against the store's limits at every step.
#include "reports/DataloggerStore.h"

#include <string>
#include <string_view>

// Fills the store from the whole file. Empty when the file was read to its end, else the reason
// it was refused.
std::string ReadDataloggerBytes(std::string_view bytes, DataloggerStore& store);

// Bytes as characters of the same code (U+0000 .. U+00FF) in UTF-8; zero bytes add nothing.
std::string ByteCharacters(std::string_view bytes);
