#pragma once
// How instrument detection reaches the windows: the port list, the identity fields, the
// controls it disables while it works and the status texts. Message boxes and questions go
// through Prompts() (core/UserPrompts.h). The desktop program installs an implementation that
// posts to the GUI thread (blocking where an answer is read); tests install a recorder.
#include <string>
#include <vector>

// Controls that detection enables and disables.
enum class DetectionControl {
    PortList,          // the port list (1015)
    MainMenu,          // the menu bar of the main window
    AutomaticUpdate,   // family button (1057)
    ManualUpdate,      // family button (1058)
    Resource,          // family button (1059)
    RunProFile,        // (1000)
    AdvancedUtilities, // (1069)
    Detect,            // the main window's Detect button (1079)
    AdvancedDetect,    // the Detect button of the Advanced-utilities window (1113)
};

// The four value fields beside Model:, Product No:, Version: and Port:.
struct IdentityFields {
    std::string name;
    std::string productNumber;
    std::string version;
    std::string port;
};

class IDetectionView {
public:
    virtual ~IDetectionView() = default;

    // Port list: "Auto" followed by the ports found.
    virtual void SetPortList(const std::vector<std::string>& entries) = 0;
    virtual void SelectPortListEntry(const std::string& entry) = 0;
    // The text of the selected entry (empty when none is selected).
    virtual std::string SelectedPortListEntry() = 0;

    virtual void EnableControl(DetectionControl control, bool enable) = 0;

    virtual void ShowIdentityFields(const IdentityFields& fields) = 0;
    virtual void ClearIdentityFields() = 0;

    // The main window's status text (3511).
    virtual void SetStatusText(const std::string& text) = 0;
    // The status text of the Advanced-utilities window (1268).
    virtual void SetAdvancedStatusText(const std::string& text) = 0;
    // Stops the status blinker and empties its line (1283).
    virtual void StopStatusBlinker() = 0;
    virtual void ClearStatusLine() = 0;

    // Set while a port scan runs (the tray tooltip shows it); cleared at its end, which puts the
    // tooltip back to "Velmora3".
    virtual void SetScanning(bool scanning) = 0;

    // The user accepted a BOOT-mode update: hide the main window, show the BOOT-mode window.
    virtual void ShowBootModeWindow() = 0;
    // Stops a port scan that still runs and starts the port-scan worker again.
    virtual void RestartPortScan() = 0;
};

// A view that shows nothing; its selected port list entry is "Auto". Also the base of views that
// answer one call and pass over the rest, of this interface or of one derived from it.
template <class View = IDetectionView> class SilentDetectionViewOf : public View {
public:
    void SetPortList(const std::vector<std::string>&) override {}
    void SelectPortListEntry(const std::string&) override {}
    std::string SelectedPortListEntry() override { return "Auto"; }
    void EnableControl(DetectionControl, bool) override {}
    void ShowIdentityFields(const IdentityFields&) override {}
    void ClearIdentityFields() override {}
    void SetStatusText(const std::string&) override {}
    void SetAdvancedStatusText(const std::string&) override {}
    void StopStatusBlinker() override {}
    void ClearStatusLine() override {}
    void SetScanning(bool) override {}
    void ShowBootModeWindow() override {}
    void RestartPortScan() override {}
};
using SilentDetectionView = SilentDetectionViewOf<>;

// The view in force. Without an installed implementation it is a SilentDetectionView.
IDetectionView& DetectionView();
// Installs an implementation (not owned); nullptr restores the default.
void SetDetectionView(IDetectionView* view);
