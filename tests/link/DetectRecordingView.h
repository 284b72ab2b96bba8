/*
 * Stands in for the detection windows in the link tests: calls from detection are stored or
 * counted as they come in, and the test reads the results back through const getters. Both sides
 * take the same mutex, so detection may run on another thread while a test looks on. The object
 * registers itself as the detection view for as long as it lives, so a test keeps one of them at a
 * time.
 */
#pragma once
// Records what detection does to the windows; answers the port list selection from the test.
#include "core/DetectionView.h"

#include <map>
#include <mutex>
#include <optional>

class DetectRecordingView : public IDetectionView {
public:
    DetectRecordingView() { SetDetectionView(this); }
    // The destructor body runs before the members are destroyed, so the view is taken out of use
    // while its mutex still exists.
    ~DetectRecordingView() override { SetDetectionView(nullptr); }

    void SetPortList(const std::vector<std::string>& entries) override {
        std::lock_guard lock(m_mutex);
        m_portList = entries;
        // A new list drops the old selection, so a selection seen after a scan was made after the
        // list was filled.
        m_selected.reset();
    }
    void SelectPortListEntry(const std::string& entry) override {
        std::lock_guard lock(m_mutex);
        m_selected = entry;
    }
    std::string SelectedPortListEntry() override {
        std::lock_guard lock(m_mutex);
        // With nothing selected the caller gets an empty string; Selected() keeps the two cases
        // apart.
        return m_selected.value_or(std::string());
    }
    void EnableControl(DetectionControl control, bool enable) override {
        std::lock_guard lock(m_mutex);
        // Keeps only the latest state. The separate count below lets a test see that a control was
        // disabled in between, although it ended enabled.
        m_enabled[control] = enable;
        if (!enable) {
            ++m_disableCount[control];
        }
    }
    void ShowIdentityFields(const IdentityFields& fields) override {
        std::lock_guard lock(m_mutex);
        m_fields = fields;
    }
    void ClearIdentityFields() override {
        std::lock_guard lock(m_mutex);
        m_fields.reset();
    }
    void SetStatusText(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        m_statusText = text;
    }
    void SetAdvancedStatusText(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        m_advancedStatusText = text;
    }
    void StopStatusBlinker() override {
        std::lock_guard lock(m_mutex);
        ++m_blinkerStops;
    }
    void ClearStatusLine() override {}
    void SetScanning(bool scanning) override {
        std::lock_guard lock(m_mutex);
        m_scanning = scanning;
    }
    void ShowBootModeWindow() override {
        std::lock_guard lock(m_mutex);
        ++m_bootWindowShown;
    }
    void RestartPortScan() override {
        std::lock_guard lock(m_mutex);
        // Counts the request and starts no scan, so a failed detection ends here instead of
        // looping.
        ++m_rescans;
    }

    // The getters return copies, so the result stays valid once the lock is released.
    std::vector<std::string> PortList() const {
        std::lock_guard lock(m_mutex);
        return m_portList;
    }
    std::optional<std::string> Selected() const {
        std::lock_guard lock(m_mutex);
        return m_selected;
    }
    // Unknown until detection has set the control.
    std::optional<bool> Enabled(DetectionControl control) const {
        std::lock_guard lock(m_mutex);
        // Looks up without operator[], which would add an entry and make an untouched control look
        // disabled.
        const auto it = m_enabled.find(control);
        return it == m_enabled.end() ? std::nullopt : std::optional<bool>(it->second);
    }
    int DisableCount(DetectionControl control) const {
        std::lock_guard lock(m_mutex);
        const auto it = m_disableCount.find(control);
        return it == m_disableCount.end() ? 0 : it->second;
    }
    std::optional<IdentityFields> Fields() const {
        std::lock_guard lock(m_mutex);
        return m_fields;
    }
    std::string StatusText() const {
        std::lock_guard lock(m_mutex);
        return m_statusText;
    }
    std::string AdvancedStatusText() const {
        std::lock_guard lock(m_mutex);
        return m_advancedStatusText;
    }
    bool Scanning() const {
        std::lock_guard lock(m_mutex);
        return m_scanning;
    }
    int BootWindowShown() const {
        std::lock_guard lock(m_mutex);
        return m_bootWindowShown;
    }
    int Rescans() const {
        std::lock_guard lock(m_mutex);
        return m_rescans;
    }

private:
    // Mutable so that the const getters can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_portList;
    std::optional<std::string> m_selected;
    std::map<DetectionControl, bool> m_enabled;
    std::map<DetectionControl, int> m_disableCount;
    std::optional<IdentityFields> m_fields;
    std::string m_statusText;
    std::string m_advancedStatusText;
    int m_blinkerStops = 0;
    bool m_scanning = false;
    int m_bootWindowShown = 0;
    int m_rescans = 0;
};
