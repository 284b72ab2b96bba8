#pragma once
// Finds the instrument on the serial ports, tells normal from BOOT mode against the entries of
// Equipment.xml, reads the identity into g_pEquipmentInfo. No window: the main window, the
// resource window and the Advanced-utilities window call the same object, and it reaches the
// user through IDetectionView and Prompts().
//
// Stops: everything here looks at the stop of the job on the calling thread (core/JobStop.h). A
// stopped detection sends nothing more, shows no box, starts no new scan and is not taken for a
// silent instrument.
#include "core/DetectionView.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Results of CheckBootMode (the numbers are those the callers compare).
enum class BootModeResult {
    BootWindowOpened = 0, // BOOT mode, the user accepted the BOOT-mode update
    Normal = 1,           // the entry's instrument in normal mode
    OtherInstrument = 2,  // not this entry; the walk moves on
    BootDeclined = 3,     // BOOT mode, the user declined
    NoAnswer = 4,         // nothing answers at the port
    Stopped = 5,          // the job was asked to stop: nothing more was sent or shown
    BootModeFound = 6,    // BOOT mode, seen by a detection that asks no question
    PortNotOpened = 7,    // the port could not be opened: the probe ended with its reason
};

// The three windows detect with the same scan and walk. The resource window asks nothing, resets
// no record and restarts no scan; a BOOT-mode instrument only ends the walk (BootModeFound()).
// The Advanced-utilities window reports a BOOT-mode instrument without a question and scans again
// itself after a failure; it has its own log lines.
enum class DetectionVariant { MainWindow, ResourceWindow, AdvancedUtilities };

// How a port scan reports. The main window's scan fills the port list with at most 50 finds;
// the PRO-file window's leaves the list alone, keeps every find and puts the first port and the
// baud it answered at into the instrument record.
struct PortScanOptions {
    bool fillPortList = true;
    size_t maxFound = 50; // 0: no limit
    bool recordFirstFind = false;
};

class CEquipmentDetector {
public:
    // Talks to the view installed with SetDetectionView at the time of each call.
    CEquipmentDetector() = default;
    explicit CEquipmentDetector(IDetectionView& view) : m_view(&view) {}
    explicit CEquipmentDetector(DetectionVariant variant) : m_variant(variant) {}
    CEquipmentDetector(IDetectionView& view, DetectionVariant variant)
        : m_view(&view), m_variant(variant) {}

    // The resource window's detection: every port is scanned, then the walk runs at the first
    // port found. True when an instrument in normal mode was identified.
    bool DetectForResources();
    // The last walk met the instrument in BOOT mode.
    bool BootModeFound() const { return m_bootModeFound; }

    // Detection for the entry selected in the port list ("Auto": scan, then the Equipment.xml
    // walk at the first port found). Disables the controls while it works. True when an
    // instrument in normal mode was identified.
    bool DetectEquipment();
    bool DetectModelsAuto();
    bool DetectModelAtPort(const std::string& port);

    // Probes ports 1..ComPort (Client.xml) at every baud of Equipment.xml and fills the port
    // list with "Auto" and the ports where an instrument answers "*" with XOFF.
    void ScanComPorts() { ScanComPorts(PortScanOptions{}); }
    // The same scan for a window that keeps its own finds (PortScanOptions).
    void ScanComPorts(const PortScanOptions& options);
    std::vector<std::string> FoundPorts() const;
    // The ports of the last scan that another program held.
    std::vector<std::string> BusyPorts() const;
    bool IsScanning() const;
    // The box for a scan that found no instrument: the ports another program held are named,
    // whatever the other ports gave; with none held the user is asked to connect and switch on
    // the instrument.
    void ShowNoEquipment();

    BootModeResult CheckBootMode(int baud, const std::string& name, const std::string& command,
                                 const std::string& bootFlag, const std::string& recoveryFilePath,
                                 const std::string& id, const std::string& port,
                                 const std::string& cmdType);
    // Opens the port, sends the password command of the command type and reads name, version,
    // product number and ID word into g_pEquipmentInfo. True on success; false at once on a stop.
    // The capability word comes from this instrument's ID word alone: without one it is empty.
    bool GetEquipmentDetails(const std::string& port, int baud, const std::string& nameCommand,
                             const std::string& idCommand, const std::string& versionCommand,
                             const std::string& cmdType);

    // Product-number reads: the decoded number or "ERR".
    std::string ReadProductNumberPP();
    std::string ReadProductNumberCfg();
    std::string ReadProductNumberCfgHd();

    // Empties the identity (record with its capability word, value fields, status texts) before
    // a detection.
    void ResetIdentity();
    // Empties the identity and has the window restart the port-scan worker.
    void ResetAndRescan();

    // Bodies of the two workers. The detect worker runs the reminder check after a successful
    // detection with both Detect buttons disabled.
    void RunDetectWorker(const std::function<void()>& checkReminder);
    void RunPortScanWorker();

private:
    bool WalkEntries(const std::string& port, bool selectPort);
    // What the window does after a walk that found no instrument in normal mode.
    void ResetAfterFailedWalk();
    void ReportBootMode();
    // The box for a port that could not be opened, by its reason.
    void ShowPortNotOpened(const std::string& port, int32_t result);
    bool Shows() const { return !ForResources(); }
    void ShowDetectedIdentity(const std::string& portToSelect);
    // The baud the instrument at the port answered at, or nothing.
    void KeepFind(const std::string& port, int baud, const PortScanOptions& options);
    std::optional<int> ProbeForInstrument(const std::string& port,
                                          const std::vector<std::string>& bauds);
    // Whether the port may be tried: free. A port another program holds is logged and kept.
    bool IsFreePort(const std::string& port);
    bool ReadProductNumberFor(const std::string& name, std::string& productNumber);
    enum class StepResult { Done, Failed, Stopped };
    StepResult ReadCapabilities(const std::string& idCommand);
    std::string ReadProductNumberFromFile(const std::string& openCommand);

    IDetectionView& View() const { return m_view ? *m_view : DetectionView(); }

    bool ForResources() const { return m_variant == DetectionVariant::ResourceWindow; }
    bool ForAdvanced() const { return m_variant == DetectionVariant::AdvancedUtilities; }

    IDetectionView* m_view = nullptr;
    DetectionVariant m_variant = DetectionVariant::MainWindow;
    bool m_bootModeFound = false;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_foundPorts;
    std::vector<std::string> m_busyPorts;
    bool m_scanning = false;
};
