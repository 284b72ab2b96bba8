#pragma once
// Valid firmware images for the tests and the benchmark.
#include <string>
#include <vector>

// An S0 header, `dataLines` S1 records of 16 bytes each and an S9 end record, CR LF line ends.
std::string MotorolaImage(int dataLines);
// `dataLines` Intel-HEX data records of 16 bytes each and the end record, CR LF line ends.
std::string IntelHexImage(int dataLines);
// The lines of a text without their line ends.
std::vector<std::string> TextLines(const std::string& text);
