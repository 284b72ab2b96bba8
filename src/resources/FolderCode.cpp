/*
 * Translates a kind, and for plans their attribute, into the folder code used in instrument
 * commands. Plan kinds are settled first and everything else falls through to one table; names
 * match by exact case.
 */
#include "resources/FolderCode.h"

#include <array>
#include <utility>

std::string_view FolderCodeForKind(std::string_view kind) {
    // The views point at constants, so a returned code stays valid for the whole run.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kCodes = {{
        {"Image", FolderCode::Image},
        {"Datalogger", FolderCode::Datalogger},
        {"Skins", FolderCode::Skins},
        {"Video", FolderCode::Video},
        {"Spectrum", FolderCode::Spectrum},
        {"Constellation", FolderCode::Constellation},
        {"Carrier", FolderCode::Carrier},
        {"Generic", FolderCode::Generic},
        {"PrintScreen", FolderCode::PrintScreen},
        {"Language", FolderCode::Language},
    }};
    for (const auto& [name, code] : kCodes)
        if (name == kind)
            return code;
    return {};
}

std::string_view FolderCodeForKind(std::string_view kind, bool readOnly) {
    if (kind == "Ter")
        return readOnly ? FolderCode::TerReadOnly : FolderCode::TerReadWrite;
    if (kind == "Sat")
        return readOnly ? FolderCode::SatReadOnly : FolderCode::SatReadWrite;
    return FolderCodeForKind(kind);
}

std::string_view FolderCodeForEntry(std::string_view kind, std::string_view tag) {
    // An empty tag therefore means read/write.
    return FolderCodeForKind(kind, tag == "R");
}
