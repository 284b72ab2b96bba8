#pragma once
// Detection from the Advanced-utilities window: the scan and the walk of CEquipmentDetector in
// this window's variant (a BOOT-mode instrument is only reported) and, after a successful
// detection, the firmware check on the update server, for which the job no longer holds the link.
// The job reaches the window through its view and Prompts().
#include "core/DetectionView.h"
#include "core/Job.h"
#include "link/EquipmentDetector.h"

#include <functional>
#include <memory>
#include <string>

// What the detection of this window changes beside the port lists and status texts.
class IBrantixDetectionView : public IDetectionView {
public:
    // The editor's three plan-transfer buttons.
    virtual void EnablePlanTransferButtons(bool enable) = 0;
    // The detection proper is over and the link is free (before the server check): the window
    // takes input again.
    virtual void DetectionEnded() = 0;
};

// The firmware servlet query: (servlet path suffix, firmware version, product number) → reply.
using FirmwareQuery =
    std::function<std::string(const std::string& pathSuffix, const std::string& firmwareVersion,
                              const std::string& productNumber)>;

// How a reply of the firmware servlet is taken.
enum class ServerVerdict {
    NewerFirmware, // text 163 in both status texts
    UpToDate,      // text 30 in both status texts
    ServerDown,    // logged only
    ServerProblem, // logged only
};
ServerVerdict ClassifyServerAnswer(const std::string& reply);

// Asks the server about the detected instrument and shows the verdict; nothing for a family the
// server does not know.
void CheckBxServerVersion(IDetectionView& view, const FirmwareQuery& query);

class BrantixDetectJob : public Job {
public:
    // `selectedPort` is the entry of the window's port list when Detect was pressed ("Auto" scans).
    BrantixDetectJob(std::shared_ptr<IBrantixDetectionView> view, std::string selectedPort,
                     FirmwareQuery query);

    std::string Description() const override { return "Instrument detection (Advanced utilities)"; }
    LinkUse UsesLink() const override { return LinkUse::WaitForLink; }
    void Run(JobContext& context) override;

    bool Detected() const { return m_detected; }

    bool RunDetection();

private:
    std::shared_ptr<IBrantixDetectionView> m_view;
    CEquipmentDetector m_detector;
    std::string m_selectedPort;
    FirmwareQuery m_query;
    bool m_detected = false;
};
