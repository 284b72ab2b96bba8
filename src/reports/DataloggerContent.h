#pragma once
// The datalogger reader as the judge of a file received from the instrument.
#include <string>
#include <string_view>

// Why the reader would refuse the bytes as a datalogger file; empty when it reads them to the end.
std::string DataloggerContentProblem(std::string_view bytes);
