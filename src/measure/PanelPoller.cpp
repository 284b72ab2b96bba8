#include "measure/PanelPoller.h"

#include "core/JobStop.h"
#include "link/EquipmentCommands.h"
#include "link/LinkSession.h"
#include "link/LinkTiming.h"
#include "measure/MonitorChecks.h"

PanelPoller::PanelPoller(const PanelSpec& spec, IReadingSink& sink, MeasurementQuery query)
    : m_spec(spec), m_sink(sink), m_query(std::move(query)),
      m_thread([this](std::stop_token stop) { Run(std::move(stop)); }) {}

void PanelPoller::StopPolling() {
    if (!m_thread.joinable())
        return;
    m_thread.request_stop();
    m_thread.join();
}

void PanelPoller::Run(std::stop_token stop) {
    ScopedJobStop scoped(stop);
    const std::chrono::milliseconds period(CurrentLinkTiming().ScaleMs(kPollPeriodMs));
    if (!SleepUnlessStopped(period))
        return;
    // The Monitor's run hands the link over when it ends; a moment after the panel opened.
    LinkLease lease = LinkSession::Instance().Acquire("Measurement panel", stop);
    if (!lease)
        return;
    while (RunCycle(stop)) {
        ++m_cycles;
        if (!SleepUnlessStopped(period))
            return;
    }
}

bool PanelPoller::RunCycle(const std::stop_token& stop) {
    for (const ReadingSpec& reading : m_spec.readings) {
        if (stop.stop_requested())
            return false;
        const std::string answer =
            m_query ? m_query(reading.command) : AskInstrument(reading.command);
        if (stop.stop_requested())
            return false; // a query cut short is no reading
        m_sink.Show(ShowReading(m_spec, reading, answer));
    }
    return true;
}

// A run of failed queries writes its failure line once: an instrument that stopped answering
// would otherwise add a line to the day log for every query, several a second.
std::string PanelPoller::AskInstrument(const std::string& command) {
    const std::string answer = CEquipmentCommands().QueryMeasurement(
        command, m_failing ? FailureLine::Quiet : FailureLine::Logged);
    m_failing = IsFailureWord(answer);
    return answer;
}
