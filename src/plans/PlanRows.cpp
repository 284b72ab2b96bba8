/*
 * Builds and splits the "(band)name" rows of the plan list and converts between band, protection
 * and folder code. The functions keep no state; splitting uses the first ")", so a name may itself
 * hold parentheses.
 */
#include "plans/PlanRows.h"

#include "resources/FolderCode.h"

#include <filesystem>
#include <utility>

std::string PlanRowLabel(std::string_view band, std::string_view name) {
    return "(" + std::string(band) + ")" + std::string(name);
}

PlanRowParts SplitPlanRow(std::string_view label) {
    const size_t close = label.find(')');
    if (close == std::string_view::npos)
        return {{}, std::string(label)};
    // "(TER)abc" gives "TER" and "abc"; without the opening "(" the band starts at the first
    // character.
    const size_t start = label.starts_with('(') ? 1 : 0;
    return {std::string(label.substr(start, close - start)), std::string(label.substr(close + 1))};
}

std::string WithBandPrefix(std::string_view label, std::string_view band) {
    const size_t close = label.find(')');
    // The tail is kept from ")" on: "(TER)abc" with "SAT" becomes "(SAT)abc". A label without a
    // prefix gets one in front.
    if (label.starts_with('(') && close != std::string_view::npos)
        return "(" + std::string(band) + std::string(label.substr(close));
    return PlanRowLabel(band, label);
}

std::string PlanFolderCode(std::string_view band, std::string_view protection) {
    const bool isProtected = protection == "PROT";
    if (band == "SAT")
        return std::string(isProtected ? FolderCode::SatReadOnly : FolderCode::SatReadWrite);
    return std::string(isProtected ? FolderCode::TerReadOnly : FolderCode::TerReadWrite);
}

std::string PlanProtectionOfFolderCode(std::string_view code) {
    if (code == FolderCode::TerReadOnly || code == FolderCode::SatReadOnly)
        return "PROT";
    if (code == FolderCode::TerReadWrite || code == FolderCode::SatReadWrite)
        return "MOD";
    return {};
}

ListedPlanName PlanNameFromFile(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    // A name of four characters or fewer becomes empty; the unsigned subtraction would wrap around
    // for a shorter one.
    name.resize(name.size() > 4 ? name.size() - 4 : 0);
    ListedPlanName listed;
    for (const auto& [tag, protection] : {std::pair{"(MOD)", "MOD"}, std::pair{"(PROT)", "PROT"}}) {
        if (!name.ends_with(tag))
            continue;
        listed.protection = protection;
        // The band prefix goes only together with a tag: "(TER)abc(MOD).CAN" gives "abc" and
        // "MOD", while "(TER)abc.CAN" stays "(TER)abc" without protection.
        name.resize(name.size() - std::string_view(tag).size());
        if (name.starts_with("(TER)") || name.starts_with("(SAT)"))
            name.erase(0, 5);
        break;
    }
    listed.name = std::move(name);
    return listed;
}
