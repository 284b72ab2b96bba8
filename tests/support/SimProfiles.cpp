/*
 * Builds the stock instrument profiles and looks them up by name or family number. Each function
 * returns a fresh copy, so a caller can alter its profile without touching another's. The BOOT
 * profiles start from the normal profile of their family and change name and mode, and
 * FindSimProfile searches the list that AllSimProfiles puts together.
 */
#include "support/SimProfiles.h"

#include <algorithm>
#include <cctype>

SimProfile VardexProfile() {
    SimProfile profile;
    profile.profileName = "VARDEX";
    profile.familyId = 10;
    // The one stock profile that departs from the default command type; the rest leave it at 1.
    profile.commandType = 0;
    profile.name = "KALDER-5";
    profile.version = "1.62";
    profile.idWord = "10.0003F003.2";
    profile.productNumber = "0104512";
    return profile;
}

SimProfile VardexIIProfile() {
    SimProfile profile;
    profile.profileName = "VARDEX-II";
    profile.familyId = 20;
    profile.name = "TV-VARDEX-II";
    profile.version = "3.10";
    profile.idWord = "20.0FFFC003.1A";
    profile.productNumber = "2003417";
    return profile;
}

SimProfile VardexHDProfile() {
    SimProfile profile;
    profile.profileName = "VARDEX-HD";
    profile.familyId = 60;
    profile.name = "TV-VARDEX-HD";
    profile.version = "5.04";
    profile.idWord = "60.0FFFF7C3.3C";
    profile.productNumber = "6000982";
    return profile;
}

SimProfile VardexIIBootProfile() {
    // Family, version, ID word and product number carry over, so a change to the normal profile
    // reaches this one too.
    SimProfile profile = VardexIIProfile();
    profile.profileName = "VARDEX-II-BOOT";
    profile.bootMode = true;
    profile.name = "BOOT-VARDEX-II";
    return profile;
}

SimProfile VardexHDBootProfile() {
    SimProfile profile = VardexHDProfile();
    profile.profileName = "VARDEX-HD-BOOT";
    profile.bootMode = true;
    profile.name = "BOOT-VARDEX-HD";
    return profile;
}

std::vector<SimProfile> AllSimProfiles() {
    return {VardexProfile(), VardexIIProfile(), VardexHDProfile(), VardexIIBootProfile(),
            VardexHDBootProfile()};
}

namespace {

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

std::optional<SimProfile> FindSimProfile(const std::string& nameOrFamily) {
    const std::string wanted = Upper(nameOrFamily);
    // No profile bears this name, so the search below would miss it.
    if (wanted == "BOOT")
        return VardexIIBootProfile();
    for (const SimProfile& profile : AllSimProfiles()) {
        // BOOT profiles share their family number with the normal ones. Leaving them out makes
        // "20" mean VARDEX-II, whatever the order of the list.
        bool familyMatch = !profile.bootMode && wanted == std::to_string(profile.familyId);
        // The wanted text is in upper case by now, so a profile name with small letters would
        // never be found.
        if (wanted == profile.profileName || familyMatch)
            return profile;
    }
    return std::nullopt;
}
