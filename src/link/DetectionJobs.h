#pragma once
// Detection and the port scan as jobs on the instrument link. Each works through a detector of
// its own on the view it is given, and keeps that view for its whole run: the window that
// started it may go before the job has stopped.
#include "core/Job.h"
#include "link/EquipmentDetector.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Detection for the entry selected in the port list (CEquipmentDetector::RunDetectWorker),
// with the reminder check after a successful one.
class DetectJob : public Job {
public:
    DetectJob(std::shared_ptr<IDetectionView> view, std::function<void()> checkReminder);

    std::string Description() const override { return "Instrument detection"; }
    LinkUse UsesLink() const override { return LinkUse::WaitForLink; }
    void Run(JobContext& context) override;

private:
    std::shared_ptr<IDetectionView> m_view;
    CEquipmentDetector m_detector;
    std::function<void()> m_checkReminder;
};

// The port scan (CEquipmentDetector::RunPortScanWorker): fills the port list.
class PortScanJob : public Job {
public:
    explicit PortScanJob(std::shared_ptr<IDetectionView> view);

    std::string Description() const override { return "Port scan"; }
    LinkUse UsesLink() const override { return LinkUse::WaitForLink; }
    void Run(JobContext& context) override;

    // The ports where an instrument answered, once the job has run.
    std::vector<std::string> FoundPorts() const { return m_detector.FoundPorts(); }

private:
    std::shared_ptr<IDetectionView> m_view;
    CEquipmentDetector m_detector;
};

// Opens g_SerialPort afresh at the instrument record's port and baud (LinkSession::OpenAtRecord)
// on the leased link, as the update windows want it before they start.
class ReopenPortJob : public Job {
public:
    std::string Description() const override { return "Reopening the instrument port"; }
    LinkUse UsesLink() const override { return LinkUse::WaitForLink; }
    void Run(JobContext& context) override;
};
