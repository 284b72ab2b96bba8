/*
 * Passes each job's Run on to its detector's worker or to the link session; the JobContext goes
 * unused.
 */
#include "link/DetectionJobs.h"

#include "link/LinkSession.h"

// m_view is declared before m_detector, so it is already set when the detector binds to it.
DetectJob::DetectJob(std::shared_ptr<IDetectionView> view, std::function<void()> checkReminder)
    : m_view(std::move(view)), m_detector(*m_view), m_checkReminder(std::move(checkReminder)) {}

void DetectJob::Run(JobContext&) {
    m_detector.RunDetectWorker(m_checkReminder);
}

PortScanJob::PortScanJob(std::shared_ptr<IDetectionView> view)
    : m_view(std::move(view)), m_detector(*m_view) {}

void PortScanJob::Run(JobContext&) {
    m_detector.RunPortScanWorker();
}

void ReopenPortJob::Run(JobContext&) {
    LinkSession::Instance().OpenAtRecord();
}
