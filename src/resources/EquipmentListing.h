#pragma once
// The instrument pane: browsing its levels, listing a kind folder over the link with the
// folder-information query ("*?FI") and the video index check of VARDEX-HD instruments.
#include "link/ListingAnswers.h"
#include "resources/PreTransferCheck.h"
#include "resources/ResourceView.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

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
    bool ListVideoIndex(std::unordered_set<std::string>& names);

    IResourceView& m_view;
    ResourceActivity& m_activity;
    ResourceDetection& m_detection;
    int m_entryCounter = 0;
    std::vector<std::string> m_addedThisAttempt;
    std::optional<std::unordered_set<std::string>> m_videoIndexNames; // folder "13", in capitals
};
