#pragma once
// What a simulated instrument says about itself. The stock profiles match the entries of
// data/program/Equipment.xml, so detection against the simulator walks the shipped file.
#include <optional>
#include <string>
#include <vector>

struct SimProfile {
    std::string profileName; // "VARDEX", "VARDEX-II", "VARDEX-HD", "VARDEX-II-BOOT", ...
    int familyId = 0;        // 10, 20 or 60
    int baud = 115200;       // the instrument answers only while the port runs at this baud
    int commandType = 1;     // 0: answers echo 3 characters of the query, 1: 4 characters
    bool bootMode = false;   // a BOOT-mode instrument answers only the name query
    std::string name;        // answer to the name query
    std::string version;
    std::string idWord;        // family.options.model, as the ID-word query answers it
    std::string productNumber; // sent as hexadecimal pairs ending in "00"
    std::string nameQuery = "*?MN";
    std::string versionQuery = "*?VR";
    std::string idQuery = "*?ID";
};

// A query that only the simulator answers (with "DEMO", in BOOT mode too): the demo packages ask it
// first, so that they never send anything to a real instrument.
inline constexpr const char* kSimDemoQuery = "*?DEMO";

// The two password commands the instrument accepts (Client.xml defaults of the program).
inline constexpr const char* kSimShortPassword = "*8613&";
inline constexpr const char* kSimLongPassword = "*27491&";

SimProfile VardexProfile();
SimProfile VardexIIProfile();
SimProfile VardexHDProfile();
SimProfile VardexIIBootProfile();
SimProfile VardexHDBootProfile();
std::vector<SimProfile> AllSimProfiles();

// A profile by its name or family ("VARDEX-II", "20", "vardex-ii-boot", "boot"); letter case
// does not count. "boot" alone gives the VARDEX-II BOOT profile.
std::optional<SimProfile> FindSimProfile(const std::string& nameOrFamily);
