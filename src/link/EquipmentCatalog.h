#pragma once
// The entries of Equipment.xml (program folder): one per instrument model and mode, in file
// order. A field an entry lacks keeps the value an earlier entry gave it.
#include <string>
#include <vector>

struct EquipmentEntry {
    std::string name;    // the answer to command
    std::string baud;    // decimal
    std::string command; // name query
    std::string version; // version query
    std::string eid;     // ID-word query
    std::string cmdType; // "0" or "1"
    std::string recoveryFilePath;
    std::string bootFlag; // "True" or "False"
    std::string id;       // model id in BOOT mode, hexadecimal
};

// Reads the file (a missing or malformed file ends the program through the XML reader).
std::vector<EquipmentEntry> ReadEquipmentEntries();
// The distinct Baud texts of the entries in file order (at most 100); the element name is
// matched without regard to case and an entry without one gives the empty text.
std::vector<std::string> ReadScanBauds();
