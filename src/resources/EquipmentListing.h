#pragma once
// The instrument pane: browsing its levels, listing a kind folder over the link with the
// folder-information query ("*?FI") and the video index check of VARDEX-HD instruments.
#include "resources/PreTransferCheck.h"
#include "resources/ResourceView.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One entry of a folder listing answer: 3 characters, the entry's code (read as decimal), its
// size as 8 hexadecimal digits, its name in 16 characters.
struct ListedEntry {
    int code = 0;
    uint64_t size = 0;
    std::string name;
};

// A listing answer fails on the link's failure words, on "Err" in its first 13 characters, or
// when it is too short to hold what is read from it. Names such as "Errlog" list.
bool ListingAnswerFailed(const std::string& answer, size_t neededLength);
// The count of a count answer (characters 3 and 4, hexadecimal); nothing when it failed.
std::optional<int> ListingCount(const std::string& answer);
// The entry of an entry answer; nothing when it failed.
std::optional<ListedEntry> ListingEntry(const std::string& answer);
// An entry query: the count query and the index as two lower-case hexadecimal digits.
std::string EntryQuery(const std::string& countQuery, int index);

// Where the pane is: the kind folder listed last and where ".." leads ("Equipment", the family
// id as text, "ChannelPlan").
struct EquipmentPaneState {
    std::string parent;
    std::string kind;
};

enum class BrowseAction { None, Show, ListKind, Detect };

struct BrowseStep {
    BrowseAction action = BrowseAction::None;
    std::vector<PaneItem> items; // Show
    std::string pathLabel;       // Show, ListKind
    EquipmentPaneState state;    // the pane's state after the step
    int progressRange = 0;
};

// What a double-click on the item does at the pane's state, for the family of the record.
BrowseStep BrowseEquipmentItem(const std::string& text, const EquipmentPaneState& state,
                               int familyId);
// The instrument path label of a kind folder: "ChannelPlan/Sat", "ChannelPlan/Ter", else the kind.
std::string KindPathLabel(const std::string& kind);
// "..", then the kind folders of the family; empty for an unknown family.
std::vector<PaneItem> KindItems(int familyId);

class EquipmentListing {
public:
    EquipmentListing(IResourceView& view, ResourceActivity& activity, ResourceDetection& detection)
        : m_view(view), m_activity(activity), m_detection(detection) {}

    // The kind-folder listing: ".." and the folder's entries in the pane.
    void ListKindFolder(const std::string& kind, const std::string& pathLabel);
    // The detection at the root; shows the kinds of the family found. False when nothing is
    // to be shown any more (stopped).
    void DetectAtRoot();

    void ListEquipmentFolder(const std::string& kind);
    // True when every entry was listed or the folder is empty.
    bool ListFolderCode(const std::string& countQuery);
    // "Success", "Error", or empty when the index is not there.
    std::string VideoIndexExists(const std::string& videoName);

private:
    void FailListing(TextId text);
    bool ListCodeTwice(const std::string& countQuery);

    IResourceView& m_view;
    ResourceActivity& m_activity;
    ResourceDetection& m_detection;
    int m_entryCounter = 0;
    std::vector<std::string> m_addedThisAttempt;
};
