/*
 * Maps instrument families to model folders, kinds to extensions and folders, and finds or repairs
 * the local store. The lookups work from fixed tables and plain string comparisons, while the
 * store functions read Resource.xml settings on every call, so a changed setting takes effect at
 * the next call. StoreRoot only reads and falls back; EnsureResourceFolders also writes the
 * setting and creates folders, so it belongs before anything is stored.
 */
#include "resources/ResourceStore.h"

#include "core/EquipmentFamily.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/Settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The order is the pane order, and KindsForFamily inserts by position, so a kind added before
// "Generic" moves the place of "Language".
constexpr std::array<std::string_view, 10> kFullKinds = {
    "Carrier", "ChannelPlan", "Constellation", "Datalogger", "Generic",
    "Image",   "PrintScreen", "Skins",         "Spectrum",   "Video"};

// The error_code overload keeps a bad or unreachable path from throwing; it simply counts as no
// folder.
bool IsFolder(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

// The leading decimal number of a text, as the instrument's version is read; 0 without one.
float LeadingDecimal(std::string_view text) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return 0.0F;
    float value = 0.0F;
    // Reading stops at the first character that does not fit: "1.22b" gives 1.22 and "1.2.5" gives
    // 1.2, but "v1.2" gives 0.
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value,
                                              std::chars_format::fixed);
    return error == std::errc() ? value : 0.0F;
}

} // namespace

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    // The lambda takes unsigned char because toupper is undefined for negative char values.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
    return UpperAscii(text).find(UpperAscii(part)) != std::string::npos;
}

std::string ModelFolderForFamily(int familyId) {
    const std::string folder = FamilyFolderName(familyId);
    return folder.empty() ? "Error" : folder;
}

std::string ModelFolderForFamily() {
    return ModelFolderForFamily(g_pEquipmentInfo->Identity().familyId);
}

// Searches by way of ModelFolderForFamily, so both directions share one set of names; a new family
// must be added to this list too.
int FamilyForModelFolder(std::string_view model) {
    for (const int family : {10, 20, 60})
        if (ModelFolderForFamily(family) == model)
            return family;
    return -1;
}

// The kind must match in exact case, while the model folder may be in any case.
std::string ExtensionForKind(std::string_view kind, std::string_view model) {
    if (kind == "Ter" || kind == "Sat")
        return ".can";
    if (kind == "Image") {
        if (EqualsNoCase(model, "VARDEX-II"))
            return ".fim";
        return EqualsNoCase(model, "VARDEX-HD") ? ".m1v" : "";
    }
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kExtensions = {{
        {"Datalogger", ".dl"},
        {"Skins", ".ski"},
        {"Video", ".ts"},
        {"Spectrum", ".sp.csv"},
        {"Constellation", ".con.csv"},
        {"Carrier", ".cr.csv"},
        {"Generic", ".gen.csv"},
        {"PrintScreen", ".bmp"},
        {"Language", ""},
    }};
    for (const auto& [name, extension] : kExtensions)
        if (name == kind)
            return std::string(extension);
    return {};
}

bool IsKindFolderName(std::string_view name) {
    return name == "Ter" || name == "Sat" || name == "Language" ||
           std::find(kFullKinds.begin(), kFullKinds.end(), name) != kFullKinds.end();
}

std::vector<std::string> KindsForFamily(int familyId) {
    if (familyId == 10)
        return {"ChannelPlan", "Datalogger"};
    if (familyId != 20 && familyId != 60)
        return {};
    std::vector<std::string> kinds(kFullKinds.begin(), kFullKinds.end());
    // Position 4 puts "Language" between "Datalogger" and "Generic".
    if (familyId == 60)
        kinds.insert(kinds.begin() + 4, "Language");
    return kinds;
}

std::string LocalKindFolder(std::string_view kind) {
    if (kind == "Ter" || kind == "Sat")
        return "ChannelPlan/" + std::string(kind);
    return std::string(kind);
}

std::string StoreRoot() {
    const std::string configured = GetResourceSetting("2");
    return IsFolder(configured) ? configured : g_strUserFolder;
}

std::string StoreResourceFolder() {
    return StoreRoot() + "/Resource";
}

std::string EnsureResourceFolders() {
    std::string root = GetResourceSetting("2");
    if (!IsFolder(root)) {
        root = g_strUserFolder;
        SetResourceSetting(root, "2");
    }
    // With a Resource folder present, each model's tree is handled separately; otherwise the whole
    // tree is created in one call.
    if (IsFolder(root + "/Resource")) {
        CreateResourceTreeVardex(root);
        CreateResourceTreeVardexII(root);
        CreateResourceTreeVardexHD(root);
    } else {
        CreateResourceTree(root);
    }
    return root;
}

bool TextTransferSelected() {
    return GetResourceSetting("1") == "Text";
}

bool SendRefusedByVersion(int familyId, std::string_view kind, std::string_view versionText) {
    if (familyId != 20)
        return false;
    // The instrument's number is held in single precision and compared in double, as the
    // instrument's own tools do: "1.2" passes the 1.2 gate.
    const double version = static_cast<double>(LeadingDecimal(versionText));
    // As a float, 1.22 is about 1.22000003, so "1.22" passes its gate too, while "1.21" does not.
    // A text without a number reads as 0 and is refused for the gated kinds.
    if (kind == "Spectrum" || kind == "Constellation" || kind == "Carrier")
        return version < 1.2;
    if (kind == "Generic" || kind == "PrintScreen")
        return version < 1.22;
    return false;
}

NameParts SplitFileName(std::string_view fileName) {
    const size_t dot = fileName.find('.');
    if (dot == std::string_view::npos)
        return {std::string(fileName), {}};
    // "a.gen.csv,5" gives the base "a" and the extension "GEN.CSV"; without a comma the whole rest
    // is kept.
    std::string_view extension = fileName.substr(dot + 1);
    extension = extension.substr(0, extension.find(','));
    return {std::string(fileName.substr(0, dot)), UpperAscii(extension)};
}
