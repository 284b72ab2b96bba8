#include "measure/PanelPoller.h"

#include "core/JobStop.h"
#include "link/EquipmentCommands.h"
#include "link/JobExecution.h"
#include "link/LinkTiming.h"
#include "link/PortFailure.h"
#include "measure/MonitorChecks.h"

namespace {

class PanelPollJob : public Job {
public:
    explicit PanelPollJob(PanelPoller& poller) : m_poller(poller) {}
    std::string Description() const override { return "Measurement panel"; }
    // The Monitor's run hands the link over when it ends, a moment after the panel opened.
    LinkUse UsesLink() const override { return LinkUse::WaitForLink; }
    void Run(JobContext& context) override { m_poller.Poll(context.Stop()); }

private:
    PanelPoller& m_poller;
};

} // namespace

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
    PanelPollJob job(*this);
    if (ExecuteJob(job, std::move(stop), SilentProgress()) == JobOutcome::Failed)
        m_sink.PollingFailed(job);
}

void PanelPoller::Poll(const std::stop_token& stop) {
    const std::chrono::milliseconds period(CurrentLinkTiming().ScaleMs(kPollPeriodMs));
    if (!SleepUnlessStopped(period))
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
        const std::string answer = m_query ? m_query(reading.command) : AskInstrument(reading);
        if (stop.stop_requested())
            return false; // a query cut short is no reading
        m_sink.Show(ShowReading(m_spec, reading, answer));
    }
    return true;
}

// A run of failed queries writes its failure line once: an instrument that stopped answering,
// or a line that garbles every answer, would otherwise add a line to the day log for every query,
// several a second.
std::string PanelPoller::AskInstrument(const ReadingSpec& reading) {
    const std::string answer = CEquipmentCommands().QueryMeasurement(
        reading.command, m_failing ? FailureLine::Quiet : FailureLine::Logged,
        [&reading](const std::string& text) { return IsReadingAnswer(reading, text); });
    m_failing = IsFailureWord(answer);
    if (m_failing && !CurrentJobStopRequested())
        ThrowIfLinkPortGone();
    return answer;
}
