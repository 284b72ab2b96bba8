/*
 * Works out what the PC pane shows and does for a double-click, a relist or a deletion in the
 * local store. PcDoubleClick takes the pane's state by value of its fields and returns a step with
 * the action, the items and the next state, so the caller has to carry that state into the next
 * call. ListFolder builds the items for browsing and relisting alike, with the file filter passed
 * in by the caller. DeleteFromPc is the part that changes the disk, and it reports through the
 * view and message boxes.
 */
#include "resources/PcPane.h"

#include "core/DayLog.h"
#include "core/FolderFiles.h"
#include "core/UserPrompts.h"
#include "resources/PcToEquipmentJob.h"
#include "resources/ResourceJob.h"
#include "resources/ResourceStore.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

PaneItem Item(const std::string& text, PaneIcon icon) {
    PaneItem item;
    item.text = text;
    item.icon = icon;
    return item;
}

std::optional<PaneIcon> ModelIcon(const std::string& name) {
    if (name == "VARDEX")
        return PaneIcon::Vardex;
    if (name == "VARDEX-II")
        return PaneIcon::VardexII;
    if (name == "VARDEX-HD")
        return PaneIcon::VardexHD;
    return std::nullopt;
}

// The error code form does not throw: a path that cannot be examined counts as no folder and goes
// on to the file filter.
bool IsFolder(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// Folders: the model folders with their icons, kind folders and ChannelPlan; then files that
// pass the filter.
std::vector<PaneItem> ListFolder(const std::string& folder, bool folders,
                                 const std::function<bool(const std::string&)>& fileShown) {
    // The ".." row comes first even when the folder is empty. Folders that are neither a model nor
    // a kind folder are dropped without a word.
    std::vector<PaneItem> items{Item("..", PaneIcon::Folder)};
    for (const std::string& name : SortedFolderEntries(folder)) {
        const std::string path = folder + "/" + name;
        if (IsFolder(path)) {
            if (!folders)
                continue;
            if (const auto icon = ModelIcon(name))
                items.push_back(Item(name, *icon));
            else if (IsKindFolderName(name))
                items.push_back(Item(name, PaneIcon::Folder));
        } else if (fileShown(name)) {
            items.push_back(Item(name, PaneIcon::File));
        }
    }
    return items;
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string LastOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

} // namespace

bool PcFileShown(const std::string& name, const std::string& folder, const std::string& kind,
                 const std::string& model) {
    // This catches ".tsi" and names such as "a.ts.bak" as well as videos, so the video rule alone
    // decides about them, whatever the kind.
    if (ContainsNoCase(name, ".ts"))
        return IsVideoFileListed(name, folder, model);
    const std::string extension = ExtensionForKind(kind, model);
    if (kind == "Generic" || extension.empty() || ContainsNoCase(name, extension))
        return true;
    // Capture kinds also accept the first part of a double extension and any csv name: with
    // ".sp.csv" the second dot is at position 3, which leaves ".sp".
    if (kind == "Spectrum" || kind == "Carrier" || kind == "Constellation")
        return ContainsNoCase(name, extension.substr(0, extension.find('.', 1))) ||
               ContainsNoCase(name, "csv");
    return false;
}

PcStep PcDoubleClick(const PcPaneState& state, const std::string& text) {
    PcStep step;
    step.state = state;
    // A dot in the text marks a file; the disk is not asked. A folder name becomes the kind before
    // the folder is listed, because the filter further down reads the new kind and model.
    const bool folderName = text.find('.') == std::string::npos;
    if (folderName && !text.empty()) {
        step.state.kind = text;
        if (ModelIcon(text))
            step.state.model = text;
    }
    if (text == "PC") {
        const std::string resource = EnsureResourceFolders() + "/Resource";
        step.action = PcAction::Show;
        step.items = ListFolder(resource, true, [](const std::string&) { return true; });
        // ListFolder also lets through kind folders and files, but at the top of the store just
        // ".." and the model folders belong.
        std::erase_if(step.items, [](const PaneItem& item) {
            return item.text != ".." && !ModelIcon(item.text);
        });
        step.state = {resource, "", "", ""};
        return step;
    }
    if (text == "..") {
        if (state.folder.empty())
            return step;
        const std::string up = ParentOf(state.folder);
        step.action = PcAction::Show;
        step.state.folder = up;
        step.state.displayPath = ParentOf(state.displayPath);
        // From "VARDEX-II/Spectrum" the path becomes "VARDEX-II", which is then both kind and
        // model. The model is set again just when one segment is left.
        step.state.kind = LastOf(step.state.displayPath);
        if (!step.state.displayPath.empty() &&
            step.state.displayPath.find('/') == std::string::npos)
            step.state.model = step.state.displayPath;
        // An empty display path means the store's top folder was shown. Going up from there leads
        // to the "PC" item with a cleared state, not to the folder above the store.
        if (state.displayPath.empty()) {
            step.items = {Item("PC", PaneIcon::Root)};
            step.state = {};
            return step;
        }
        step.items = ListFolder(up, true, [](const std::string&) { return true; });
        if (step.state.displayPath.empty())
            std::erase_if(step.items, [](const PaneItem& item) {
                return item.text != ".." && !ModelIcon(item.text);
            });
        return step;
    }
    if (!folderName) {
        // The size is raised to at least 3 before 3 is taken off, so a text of one or two
        // characters is compared whole instead of wrapping the position.
        if (EqualsNoCase(text.substr(std::max<size_t>(text.size(), 3) - 3), "bmp") ||
            EqualsNoCase(text.substr(std::max<size_t>(text.size(), 3) - 3), "csv")) {
            step.action = PcAction::OpenFile;
            step.fileToOpen = state.folder + "/" + text;
        }
        return step;
    }
    if (text.empty() || state.folder.empty())
        return step;
    const std::string folder = state.folder + "/" + text;
    step.action = PcAction::Show;
    step.state.folder = folder;
    step.state.displayPath = state.displayPath.empty() ? text : state.displayPath + "/" + text;
    const PcPaneState shown = step.state;
    // The filter gets the new folder, not the old one, because an HD video's index is looked up
    // beside the video.
    step.items = ListFolder(folder, true, [&](const std::string& name) {
        return PcFileShown(name, folder, shown.kind, shown.model);
    });
    return step;
}

std::vector<PaneItem> RelistPcFolder(const std::string& folder, const std::string& extension) {
    const bool capture =
        extension == ".sp.csv" || extension == ".cr.csv" || extension == ".con.csv";
    // ".con.csv" gives ".con". For an extension outside the three capture forms, the relist shows
    // every file but the index files.
    const std::string firstPart = capture ? extension.substr(0, extension.find('.', 1)) : "";
    return ListFolder(folder, false, [&](const std::string& name) {
        if (ContainsNoCase(name, ".tsi"))
            return false;
        return !capture || ContainsNoCase(name, extension) || ContainsNoCase(name, firstPart) ||
               ContainsNoCase(name, "csv");
    });
}

std::vector<std::string> DeleteFromPc(const PcPaneState& state,
                                      const std::vector<std::string>& selected,
                                      IResourceView& view) {
    std::vector<std::string> removed;
    if (selected.empty()) {
        ShowResourceError(ResourceText(TextId::SelectFilesFirst));
        return removed;
    }
    view.SetProgressRange(static_cast<int>(selected.size()));
    const bool generic = state.folder.find("Generic") != std::string::npos;
    const bool hdVideo = state.kind == "Video" && state.model == "VARDEX-HD";
    for (const std::string& name : selected) {
        // Outside a Generic folder a name needs a dot, which keeps kind folders from being
        // deleted. A refused name ends the loop, but the files deleted before it stay deleted and
        // are returned.
        const bool allowed = generic ? (!name.empty() && name != "..")
                                     : (name.find('.') != std::string::npos && name != "..");
        if (!allowed) {
            ShowResourceError(ResourceText(TextId::SelectFilesFirst));
            break;
        }
        const std::string path = state.folder + "/" + name;
        std::error_code error;
        bool deleted = fs::remove(path, error);
        if (hdVideo) {
            // The index beside the video, in any case; both deletions count.
            const auto index = FindFileInFolder(state.folder, name + "i");
            // The index is removed before the video's result is looked at, so it goes even if the
            // video could not be deleted. A missing index makes the pair count as not deleted.
            deleted = index && fs::remove(*index, error) && deleted;
        }
        // The name is returned and the progress moves on whether or not the deletion worked; a
        // failure shows in the box and the log.
        removed.push_back(name);
        view.SetProgress(static_cast<int>(removed.size()));
        if (!deleted) {
            ShowResourceError(ResourceText(TextId::LocalFileNotDeleted));
            WriteLog("File not found : " + path);
        }
    }
    view.SetProgress(0);
    return removed;
}
