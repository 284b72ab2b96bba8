#pragma once
// How the resource jobs reach the resource window: its three panes (items with the data the jobs
// need), labels, progress bar, controls and the file-attribute choice. The window implements it by
// posting to the GUI thread (blocking where an answer is awaited); tests install a recorder.
// Boxes and questions go through Prompts().
#include "core/TextIds.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

enum class ResourcePane { Server, Pc, Equipment };

// Icons of the pane image list.
enum class PaneIcon { Root = 0, Folder = 1, File = 2, VardexII = 3, Vardex = 4, VardexHD = 5 };

struct PaneItem {
    std::string text;
    PaneIcon icon = PaneIcon::File;
    // Instrument entries: the folder code and index they were listed under and their size.
    std::string code;
    int listIndex = -1;
    uint64_t size = 0;
    // Server entries: a folder, and the length the listing gives.
    bool isFolder = false;
};

// The one item a pane shows at its top level ("Server", "PC", "Equipment").
PaneItem PaneRootItem(ResourcePane pane);
// A count as a range or position of the progress bar, which holds an int.
int ProgressValue(uint64_t count);

enum class FileAttribute { None, ReadOnly, ReadWrite };

class IResourceView {
public:
    virtual ~IResourceView() = default;
    virtual void ShowPaneItems(ResourcePane pane, const std::vector<PaneItem>& items) = 0;
    virtual void AddPaneItem(ResourcePane pane, const PaneItem& item) = 0;
    // Removes the first item of that text.
    virtual void RemovePaneItem(ResourcePane pane, const std::string& text) = 0;
    virtual void DeselectAll(ResourcePane pane) = 0;
    // Scrolled to its first item, with the focus.
    virtual void ShowFirstItem(ResourcePane pane) = 0;
    // The pane back to its root item alone, its path label and kind empty, progress 0, message
    // label idle (ShowServerRoot, ShowPcRoot, ShowEquipmentRoot).
    virtual void ShowPaneRoot(ResourcePane pane) = 0;
    virtual void SetPathLabel(ResourcePane pane, const std::string& text) = 0;
    virtual void SetMessage(const std::string& text) = 0;
    virtual void SetMessageVisible(bool visible) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void SetProgressRange(int maximum) = 0;
    virtual void SetProgress(int position) = 0;
    // The five transfer buttons, Open Browse and the panes; Exit reads "Exit" when enabled,
    // "Stop" when not, and stays usable.
    virtual void SetTransferControlsEnabled(bool enabled) = 0;
    virtual void SetExitEnabled(bool enabled) = 0;
    virtual void SetWindowEnabled(bool enabled) = 0;
    // The status line blinks "Detecting equipment" while on.
    virtual void SetBlinking(bool on) = 0;
    // The File Attribute dialog, modal; answers the attribute chosen with OK.
    virtual FileAttribute ChooseFileAttribute() = 0;
    // Relists the PC pane with a folder the road has filled: its path, its display form
    // (model/kind), the kind's extension and the model folder.
    virtual void RefreshPc(const std::string& folder, const std::string& displayPath,
                           const std::string& extension, const std::string& model) = 0;
    // The two status labels of the main window and the Advanced-utilities window.
    virtual void SetMainStatusText(const std::string& text) = 0;
};

// What the window and its jobs share beyond the view.
struct ResourceActivity {
    // A road works; Exit asks before it stops it.
    std::atomic<bool> operationRunning{false};
    // A kind folder is listed and its entry queries have not begun: Exit is ignored.
    std::atomic<bool> listingRunning{false};
    // The last detection found the instrument in BOOT mode.
    std::atomic<bool> bootMode{false};
};

// Pauses of the resource roads, as the instrument needs them; applied through the timing table
// (LinkTiming::ScaleMs), so tests run them scaled.
namespace ResourcePause {
inline constexpr int SizeQueryMs = 200;
inline constexpr int DeleteRetryMs = 1000;
inline constexpr int ServerListingMs = 500;
inline constexpr int BootModeEnterMs = 2000;
inline constexpr int BootModeReopenMs = 6000;
inline constexpr int BootBaudSwitchMs = 3000;
inline constexpr int BootReopenedMs = 4000;
inline constexpr int StoppedVideoExitMs = 18000;
} // namespace ResourcePause

// A pause of the table above, scaled; false when the job on this thread was asked to stop.
bool ResourcePauseMs(int pauseMs);
