#pragma once
// Valid firmware images for the tests: `dataLines` data records of 16 bytes each at rising
// addresses, the same bytes in both formats, CR LF line ends.
#include <string>

// An S0 header, the S1 data records and an S9 end record.
std::string BuildMotorolaImage(int dataLines);
// The type 00 data records and the end record. With a version, one more data record carries the
// text "VERSION=" and the version (ImageVersion reads it back, as an instrument would).
std::string BuildIntelHexImage(int dataLines, const std::string& version = {});

inline constexpr const char* kImageVersionTag = "VERSION=";
