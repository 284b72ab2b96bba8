#pragma once
// The live readings of one open panel: a thread that waits a second on its stop request, then
// asks the panel's queries in order, each answer shown at once through the sink, and waits again.
// The thread holds the instrument link while it polls, as a job of its own. Stopping is
// stop-and-join: a query under way gives up within one stop check of the timing table, and no
// reading is shown after it. An answer garbled on its way is a failed query ("Err"); a port that
// hangs up ends the polling with an error that names it, and the port is closed.
#include "core/Job.h"
#include "measure/MeasurementPanels.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class IReadingSink {
public:
    virtual ~IReadingSink() = default;
    // Called on the poller's thread; must not wait for the thread that stops the poller.
    virtual void Show(const ReadingUpdate& update) = 0;
    // The polling ended with an error (the job's failure reason); called once, on the poller's
    // thread, after the last reading. Must not wait for the thread that stops the poller.
    virtual void PollingFailed(const Job& job) = 0;
};

// One measurement query: the command in, the cleaned answer or a failure word out.
using MeasurementQuery = std::function<std::string(const std::string& command)>;

// The poller's wait between cycles, before the timing table's scaling.
inline constexpr int kPollPeriodMs = 1000;

class PanelPoller {
public:
    // Starts the thread. Without a query function the instrument's QueryMeasurement answers.
    PanelPoller(const PanelSpec& spec, IReadingSink& sink, MeasurementQuery query = {});
    ~PanelPoller() { StopPolling(); }
    PanelPoller(const PanelPoller&) = delete;
    PanelPoller& operator=(const PanelPoller&) = delete;

    // Asks the thread to stop and waits for its end; harmless twice.
    void StopPolling();
    // Complete cycles so far.
    int Cycles() const { return m_cycles.load(); }

    // The polling itself, on the poller's thread within its job.
    void Poll(const std::stop_token& stop);

private:
    void Run(std::stop_token stop);
    bool RunCycle(const std::stop_token& stop);
    std::string AskInstrument(const ReadingSpec& reading);

    const PanelSpec& m_spec;
    IReadingSink& m_sink;
    MeasurementQuery m_query;
    std::atomic<int> m_cycles{0};
    bool m_failing = false; // the last query failed; the poller's thread only
    std::jthread m_thread;  // last: starts once the members above exist
};
