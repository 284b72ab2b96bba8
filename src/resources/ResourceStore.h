#pragma once
// The vocabulary of resource transfers: the kinds of resource file, the instrument families that
// have them, their local folders and extensions, the send gates, and the local store (a download
// folder holding a Resource tree per instrument model). Paths are joined with "/".
#include <string>
#include <string_view>
#include <vector>

// The model folder of a family id: 10 "VARDEX", 20 "VARDEX-II", 60 "VARDEX-HD", else "Error".
std::string ModelFolderForFamily(int familyId);
// The same for the connected instrument (g_pEquipmentInfo).
std::string ModelFolderForFamily();
// The family id of a model folder name (exact), -1 for any other name.
int FamilyForModelFolder(std::string_view model);

// The extension by which the PC pane recognises the kind's files in the model folder; empty for
// kinds without one ("Language", "ChannelPlan", names outside the table, "Image" outside the
// VARDEX-II and VARDEX-HD folders).
std::string ExtensionForKind(std::string_view kind, std::string_view model);

// True for the names of the kind table, "ChannelPlan" included.
bool IsKindFolderName(std::string_view name);
// The kind folders an instrument of the family shows, in pane order; empty for unknown families.
std::vector<std::string> KindsForFamily(int familyId);
// The folder of a kind below its model folder: "ChannelPlan/Ter", "ChannelPlan/Sat", else the kind.
std::string LocalKindFolder(std::string_view kind);

// The download folder of Resource.xml key "2" when it is an existing folder, else the data folder.
std::string StoreRoot();
// Makes sure key "2" names an existing folder (the data folder is written back when it does not)
// and that the Resource tree below it is complete. Gives the store root.
std::string EnsureResourceFolders();
// StoreRoot() + "/Resource".
std::string StoreResourceFolder();

// Transfer type of Resource.xml key "1": only "Text" asks for the text form of captures.
bool TextTransferSelected();

// Version gates of sends: for family 20, Spectrum, Constellation and Carrier need version 1.2,
// Generic and PrintScreen 1.22 (the version text read as its leading decimal number). True
// when the send is refused.
bool SendRefusedByVersion(int familyId, std::string_view kind, std::string_view versionText);

// A file name split at its first ".": the base name and the extension (up to the first ",",
// in upper case).
struct NameParts {
    std::string base;
    std::string extension;
};
NameParts SplitFileName(std::string_view fileName);

// Upper case of ASCII letters.
std::string UpperAscii(std::string_view text);
// Equal without regard to the case of ASCII letters.
bool EqualsNoCase(std::string_view a, std::string_view b);
// The text holds the part, without regard to the case of ASCII letters.
bool ContainsNoCase(std::string_view text, std::string_view part);
