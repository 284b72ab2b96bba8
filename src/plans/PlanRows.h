#pragma once
// The rows of the plan list: "(TER)" or "(SAT)" followed by the plan name. Every command that
// reads a plan's band, name or instrument folder from its row goes through these rules.
#include <string>
#include <string_view>

// "(" + band + ")" + name.
std::string PlanRowLabel(std::string_view band, std::string_view name);

// A row taken apart at its first ")": the band between "(" and it, the name after it. A row
// without ")" is all name.
struct PlanRowParts {
    std::string band;
    std::string name;
};
PlanRowParts SplitPlanRow(std::string_view label);

// The row with the band word of its "(...)" prefix replaced; the name is untouched.
std::string WithBandPrefix(std::string_view label, std::string_view band);

// The folder under which the instrument files a plan: "SAT" gives "04" when protected ("PROT")
// and "05" otherwise; any other band counts as terrestrial, "01" or "02".
std::string PlanFolderCode(std::string_view band, std::string_view protection);
// The protection a folder code stands for: "PROT" for "01" and "04", "MOD" for "02" and "05";
// empty for any other code.
std::string PlanProtectionOfFolderCode(std::string_view code);

// The plan name of a loaded file: the file name less its last four characters. A trailing
// "(MOD)" or "(PROT)" tag names the protection and is taken off, together with a "(TER)" or
// "(SAT)" prefix (the form of received files); a name without that prefix keeps the rest whole.
struct ListedPlanName {
    std::string name;
    std::string protection; // "MOD", "PROT", or empty when the name carried no tag
};
ListedPlanName PlanNameFromFile(const std::string& path);
