#pragma once
// The two upper-case hexadecimal digits by which the instrument names a folder in its file
// commands, written directly after the command word.
#include <string_view>

namespace FolderCode {
inline constexpr std::string_view TerReadOnly = "01";
inline constexpr std::string_view TerReadWrite = "02";
inline constexpr std::string_view SatReadOnly = "04";
inline constexpr std::string_view SatReadWrite = "05";
inline constexpr std::string_view Image = "06";
inline constexpr std::string_view Datalogger = "0A";
inline constexpr std::string_view Skins = "11";
inline constexpr std::string_view Video = "12";
inline constexpr std::string_view VideoIndex = "13";
inline constexpr std::string_view Spectrum = "14";
inline constexpr std::string_view Constellation = "15";
inline constexpr std::string_view Carrier = "16";
inline constexpr std::string_view Generic = "17";
inline constexpr std::string_view PrintScreen = "18";
inline constexpr std::string_view Language = "19";
} // namespace FolderCode

// The code of a kind that has exactly one ("Image", "Datalogger", "Skins", "Video", "Spectrum",
// "Constellation", "Carrier", "Generic", "PrintScreen", "Language"); empty for the channel-plan
// kinds, whose code depends on the plan's attribute, and for names outside the table.
std::string_view FolderCodeForKind(std::string_view kind);

// The code of a kind for a plan attribute: Ter "01"/"02", Sat "04"/"05"; the other kinds as
// FolderCodeForKind. Empty for names outside the table.
std::string_view FolderCodeForKind(std::string_view kind, bool readOnly);
// The code of an instrument pane entry: plans by their tag ("R" read only, anything else
// read/write), the other kinds by the table.
std::string_view FolderCodeForEntry(std::string_view kind, std::string_view tag);
