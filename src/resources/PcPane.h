#pragma once
// The PC pane of the resource window: browsing the local store, its file filter, the relist
// after a transfer and Delete from PC. Paths are joined with "/"; folders end without "/".
#include "resources/ResourceView.h"

#include <string>
#include <vector>

struct PcPaneState {
    std::string folder;      // the folder shown; empty at the "PC" root item
    std::string displayPath; // the folder below the store's Resource folder ("VARDEX-II/Spectrum")
    std::string kind;        // the last folder name entered
    std::string model;       // "VARDEX", "VARDEX-II", "VARDEX-HD"
};

enum class PcAction { None, Show, OpenFile };

struct PcStep {
    PcAction action = PcAction::None;
    std::vector<PaneItem> items; // Show
    PcPaneState state;
    std::string fileToOpen; // OpenFile
};

// What a double-click on the item does.
PcStep PcDoubleClick(const PcPaneState& state, const std::string& text);
// The relist after a download or receive into the folder.
std::vector<PaneItem> RelistPcFolder(const std::string& folder, const std::string& extension);
// The pane shows the file: the video pair test for ".ts" names, else the kind's extension.
bool PcFileShown(const std::string& name, const std::string& folder, const std::string& kind,
                 const std::string& model);

// Delete from PC of the selected texts (".." row excluded): the texts that left the pane, and
// the boxes said. Stops at the first text that breaks the rule with text 160.
std::vector<std::string> DeleteFromPc(const PcPaneState& state,
                                      const std::vector<std::string>& selected,
                                      IResourceView& view);
