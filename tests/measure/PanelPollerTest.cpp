/*
 * Runs the panel poller against the simulated instrument and checks which queries it sends, what
 * it shows and how it ends. Polling starts with the poller's construction and ends with
 * StopPolling or its destructor, so a scope around the poller limits its life. The updates arrive
 * while the test goes on, which is why RecordingSink stores them under a lock and the tests wait
 * for a number of updates before they look. The sink has to outlive the poller and is therefore
 * created first. Two tests pass their own query function and need no instrument.
 */
#include "MonitorSimFixture.h"

#include "core/JobFailure.h"
#include "measure/PanelPoller.h"
#include "support/EventBound.h"
#include "support/OpenDescriptors.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Keeps every update the poller shows.
class RecordingSink : public IReadingSink {
public:
    // Wakes the waiting test after each update; the waits check their own condition again.
    void Show(const ReadingUpdate& update) override {
        std::lock_guard lock(m_mutex);
        m_updates.push_back(update);
        m_changed.notify_all();
    }
    // Keeps the finished text and not the job, so nothing refers to the job after this call.
    void PollingFailed(const Job& job) override {
        std::lock_guard lock(m_mutex);
        m_failures.push_back(JobFailureText(job));
        m_changed.notify_all();
    }
    bool WaitForFailure(int timeoutMs) const {
        std::unique_lock lock(m_mutex);
        // The condition is checked before waiting, so a failure that came earlier returns at once.
        // False means that the time ran out.
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return !m_failures.empty(); });
    }
    std::vector<std::string> Failures() const {
        std::lock_guard lock(m_mutex);
        return m_failures;
    }
    // Hands out a copy made under the lock, so a test can walk through it while the poller adds
    // more.
    std::vector<ReadingUpdate> Updates() const {
        std::lock_guard lock(m_mutex);
        return m_updates;
    }
    // Counts from the creation of the sink, not from the call. To wait for new updates, add the
    // number already seen.
    bool WaitForUpdates(size_t count, int timeoutMs) const {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_updates.size() >= count; });
    }
    // The texts shown for one control, in order.
    std::vector<std::string> TextsOf(int control) const {
        // Works on the copy from Updates and so takes no lock itself; locking here as well would
        // block on the same mutex.
        std::vector<std::string> texts;
        for (const ReadingUpdate& update : Updates())
            for (const ControlText& text : update.texts)
                if (text.control == control)
                    texts.push_back(text.text);
        return texts;
    }

private:
    // Mutable because the const readers and waits have to lock it too.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<ReadingUpdate> m_updates;
    std::vector<std::string> m_failures;
};

struct PanelCycle {
    PanelName name;
    int signalType; // the simulator's signal type that shows this panel's measurements
    std::vector<std::string> queries;
};

// Each panel's queries of one cycle, in order.
const std::vector<PanelCycle>& PanelCycles() {
    // The order inside a row is part of the check. Some tests also pick an update by its place in
    // the cycle, such as the fifth one of DvbTH, "*?VB".
    static const std::vector<PanelCycle> cycles = {
        {PanelName::Satellite, 0, {"*?FR", "*?CN", "*?LV"}},
        {PanelName::Terrestrial, 0, {"*?FM", "*?FR", "*?LV", "*?CN", "*?VA"}},
        {PanelName::DvbTH, 1, {"*?FR", "*?CN", "*?LV", "*?CB", "*?VB", "*?ME"}},
        {PanelName::DVBC, 2, {"*?FR", "*?CN", "*?LV", "*?ME", "*?VB"}},
        {PanelName::DVBS, 3, {"*?FR", "*?CN", "*?LV", "*?ME", "*?CB", "*?VB"}},
        {PanelName::VSB, 5, {"*?FR", "*?SE", "*?CN", "*?LV", "*?ME", "*?VB"}},
        {PanelName::ITUJ83, 6, {"*?FR", "*?CN", "*?LV", "*?ME", "*?VB"}},
        {PanelName::DVBS2, 7, {"*?FR", "*?VB", "*?LV", "*?CN", "*?ME", "*?CB", "*?PE"}},
        {PanelName::ANOLOGFM, 8, {"*?FR", "*?FM", "*?LV"}},
    };
    return cycles;
}

} // namespace

class PanelPollerTest : public MonitorSimFixture {
protected:
    // Polls until `cycles` complete cycles have run, then stops.
    void PollCycles(const PanelSpec& spec, int cycles) {
        // The poller is local, so its polling is over when this returns, and the caller can read
        // the sink without more updates coming in.
        PanelPoller poller(spec, m_sink);
        // At least, not exactly: another cycle may finish before the condition is looked at again.
        EXPECT_TRUE(AwaitCondition([&] { return poller.Cycles() >= cycles; })) << spec.className;
    }

    // A fixture member, so it outlives each poller made in a test body.
    RecordingSink m_sink;
};

TEST_F(PanelPollerTest, EachPanelAsksItsQueriesInOrderAndShowsMeasuredValues) {
    // Fails when a panel is added without a row here, which would otherwise go untested.
    ASSERT_EQ(PanelCycles().size(), AllPanelNames().size());
    for (const PanelCycle& expected : PanelCycles()) {
        const PanelSpec& spec = PanelSpecOf(expected.name);
        // A new simulator for each panel starts with an empty list of received lines, so the
        // comparison begins at the panel's first query.
        InstrumentSimulator& sim = StartInstrument();
        sim.SetMonitorSignalType(expected.signalType);
        RecordingSink sink;
        {
            PanelPoller poller(spec, sink);
            const std::vector<std::string>& cycle = expected.queries;
            // Two cycles are needed to see that the poller starts over with the first query after
            // the last one.
            ASSERT_TRUE(sim.WaitForLines(2 * cycle.size(), kEventBoundMs)) << spec.className;
            std::vector<std::string> lines = sim.ReceivedLines();
            // Cuts off the lines of a third cycle that may already have begun. The wait above
            // guarantees that there are enough, so this does not fill up with empty lines.
            lines.resize(2 * cycle.size());
            std::vector<std::string> twoCycles = cycle;
            twoCycles.insert(twoCycles.end(), cycle.begin(), cycle.end());
            EXPECT_EQ(lines, twoCycles) << spec.className;
            // A line that reached the instrument is not yet a shown value, so the updates get a
            // wait of their own before the scope ends the poller.
            ASSERT_TRUE(sink.WaitForUpdates(cycle.size(), kEventBoundMs));
        }
        for (const ReadingUpdate& update : sink.Updates())
            for (const ControlText& text : update.texts)
                EXPECT_TRUE(text.text != "Err" && text.text != "---")
                    << spec.className << " " << text.control << " " << text.text;
    }
}

TEST_F(PanelPollerTest, ValuesChangeFromCycleToCycle) {
    StartInstrument();
    const PanelSpec& spec = PanelSpecOf(PanelName::DvbTH);
    PollCycles(spec, 2);
    const std::vector<std::string> levels = m_sink.TextsOf(3537);
    // Two complete cycles must have left two texts for this control; without this check the
    // comparison below could read past the end.
    ASSERT_GE(levels.size(), 2u);
    EXPECT_NE(levels[0], levels[1]);
}

TEST_F(PanelPollerTest, NoXonShowsErrThenTheValuesComeBack) {
    InstrumentSimulator& sim = StartInstrument();
    sim.SetNoXon(true);
    const PanelSpec& spec = PanelSpecOf(PanelName::DvbTH);
    PanelPoller poller(spec, m_sink);
    // One update for each reading, so the whole panel has failed once.
    ASSERT_TRUE(m_sink.WaitForUpdates(spec.readings.size(), kEventBoundMs));
    for (const ReadingUpdate& update : m_sink.Updates())
        EXPECT_EQ(update.texts.front().text, "Err");
    EXPECT_EQ(m_sink.Updates()[4].bar, 0); // "*?VB" drives the bar
    sim.SetNoXon(false);
    // Queries that fail just around the switch may still arrive after this count. Two further
    // cycles leave room for them and for the frequency to be read again.
    const size_t failed = m_sink.Updates().size();
    ASSERT_TRUE(m_sink.WaitForUpdates(failed + 2 * spec.readings.size(), kEventBoundMs));
    const std::vector<std::string> frequencies = m_sink.TextsOf(3527);
    EXPECT_EQ(frequencies.back(), "474.25");
}

// While the instrument gives no XON every reading shows "Err"; the day log says so once for each
// run of failed queries, not once per query.
TEST_F(PanelPollerTest, EachRunOfFailedQueriesWritesOneLogLine) {
    // Compares only the beginning of an entry, because the command follows it.
    const auto xonLines = [] {
        const std::vector<std::string> entries = LogEntries();
        return std::count_if(entries.begin(), entries.end(), [](const std::string& entry) {
            return entry.starts_with("XON not received for the command :");
        });
    };
    InstrumentSimulator& sim = StartInstrument();
    sim.SetNoXon(true);
    const PanelSpec& spec = PanelSpecOf(PanelName::DvbTH);
    const size_t cycle = spec.readings.size();
    PanelPoller poller(spec, m_sink);
    ASSERT_TRUE(m_sink.WaitForUpdates(cycle, kEventBoundMs));
    for (const ReadingUpdate& update : m_sink.Updates())
        EXPECT_EQ(update.texts.front().text, "Err");
    // Six queries have failed by now, and one line stands for them together.
    EXPECT_EQ(xonLines(), 1);

    sim.SetNoXon(false);
    size_t shown = m_sink.Updates().size();
    ASSERT_TRUE(m_sink.WaitForUpdates(shown + 2 * cycle, kEventBoundMs));
    ASSERT_EQ(m_sink.TextsOf(3527).back(), "474.25");

    sim.SetNoXon(true);
    shown = m_sink.Updates().size();
    // One more than a cycle, because the query under way during the switch may still succeed.
    ASSERT_TRUE(m_sink.WaitForUpdates(shown + cycle + 1, kEventBoundMs));
    EXPECT_EQ(m_sink.Updates().back().texts.front().text, "Err");
    // The good answers in between ended the first run of failures, so the second run gets its own
    // line.
    EXPECT_EQ(xonLines(), 2);
}

size_t CountLogLines(const std::string& start) {
    const std::vector<std::string> entries = LogEntries();
    return static_cast<size_t>(
        std::count_if(entries.begin(), entries.end(),
                      [&](const std::string& entry) { return entry.starts_with(start); }));
}

// A line that garbles every answer but keeps the handshake: every reading shows "Err", and the
// day log says so once for the whole run instead of a result line per query.
TEST_F(PanelPollerTest, GarbledAnswersAreFailedQueriesWithOneLineARun) {
    // The handshake still works here, so the answers do arrive; what fails is the check that they
    // read whole as a reading.
    InstrumentSimulator& sim = StartInstrument();
    sim.SetGarbledAnswers(true);
    const PanelSpec& spec = PanelSpecOf(PanelName::DvbTH);
    const size_t cycle = spec.readings.size();
    PanelPoller poller(spec, m_sink);
    // Waits for two cycles, so the count of one line below also holds across the start of a new
    // cycle.
    ASSERT_TRUE(m_sink.WaitForUpdates(2 * cycle, kEventBoundMs));
    for (const ReadingUpdate& update : m_sink.Updates())
        for (const ControlText& text : update.texts)
            EXPECT_EQ(text.text, "Err") << text.control;
    EXPECT_EQ(m_sink.Updates()[4].bar, 0); // "*?VB" drives the bar
    EXPECT_EQ(CountLogLines("Garbled answer received for the command :"), 1u);
    // A garbled answer must not be logged as a result, not even when its beginning would give a
    // number.
    EXPECT_EQ(CountLogLines("Result for the command"), 0u);

    sim.SetGarbledAnswers(false);
    const size_t shown = m_sink.Updates().size();
    ASSERT_TRUE(m_sink.WaitForUpdates(shown + 2 * cycle, kEventBoundMs));
    EXPECT_EQ(m_sink.TextsOf(3527).back(), "474.25");
    EXPECT_GE(CountLogLines("Result for the command *?FR : "), 1u);
    // Garbled answers are shown and logged, but they do not end the polling as a lost port does.
    EXPECT_TRUE(m_sink.Failures().empty());
}

// The port hangs up under the poller: the polling ends with the error that names the port, as the
// terminal's does, and the port is closed, its descriptor with it.
TEST_F(PanelPollerTest, AVanishedPortEndsThePollingAndIsClosed) {
    InstrumentSimulator& sim = StartInstrument();
    // Read while the simulator is still connected, as the expected messages and the descriptor
    // counts need the path after the cable is pulled.
    const std::string port = sim.SlavePath();
    const PanelSpec& spec = PanelSpecOf(PanelName::DvbTH);
    PanelPoller poller(spec, m_sink);
    ASSERT_TRUE(m_sink.WaitForUpdates(spec.readings.size(), kEventBoundMs));
    // Taken after the first cycle, when the poller certainly has the port open; the closed port
    // must later show as exactly one descriptor fewer.
    const int held = DescriptorsOn(port);
    sim.PullCable();
    ASSERT_TRUE(m_sink.WaitForFailure(kEventBoundMs));
    // The failure is reported once, and polling ends with it.
    ASSERT_EQ(m_sink.Failures().size(), 1u);
    // The name of the job comes first, and the reason follows on a line of its own.
    EXPECT_EQ(m_sink.Failures().front(),
              "This could not be finished: Measurement panel.\nThe serial port " + port +
                  " is gone: it was unplugged or its device was closed.");
    EXPECT_FALSE(g_SerialPort.IsOpen());
    EXPECT_EQ(DescriptorsOn(port), held - 1);
    EXPECT_EQ(CountLogLines("Measurement panel ended with an error : The serial port " + port), 1u);
}

TEST_F(PanelPollerTest, OversizeAnswersNeverCrashAndThePanelRecovers) {
    InstrumentSimulator& sim = StartInstrument();
    sim.SetMonitorSignalType(7);
    // Makes the answers longer than the panel expects; 0 switches this off again further down.
    sim.SetOversizeAnswer(40);
    const PanelSpec& spec = PanelSpecOf(PanelName::DVBS2);
    PanelPoller poller(spec, m_sink);
    ASSERT_TRUE(m_sink.WaitForUpdates(2 * spec.readings.size(), kEventBoundMs));
    sim.SetOversizeAnswer(0);
    const size_t before = m_sink.Updates().size();
    // Bytes left over from the long answers may spoil the first queries after the switch, so three
    // cycles are allowed before the last frequency has to be right.
    ASSERT_TRUE(m_sink.WaitForUpdates(before + 3 * spec.readings.size(), kEventBoundMs));
    EXPECT_EQ(m_sink.TextsOf(3556).back(), "474.25");
}

// The 23-byte read takes "*?PE" whole: no CR and XON left over to spoil the next query.
TEST_F(PanelPollerTest, FiveDvbS2CyclesWithoutErr) {
    InstrumentSimulator& sim = StartInstrument();
    sim.SetMonitorSignalType(7);
    // What one cycle left unread would show as "Err" in a later one, so a single cycle would prove
    // little.
    PollCycles(PanelSpecOf(PanelName::DVBS2), 5);
    for (const ReadingUpdate& update : m_sink.Updates())
        for (const ControlText& text : update.texts)
            EXPECT_NE(text.text, "Err") << text.control;
    EXPECT_GE(m_sink.TextsOf(3554).size(), 5u);
}

TEST_F(PanelPollerTest, NoQueryWithinTheFirstPeriod) {
    // Atomic, because the query functions that write these two values run while the test goes on.
    std::atomic<int> queries{0};
    std::atomic<long long> firstAfterMs{-1};
    const auto opened = Clock::now();
    const PanelSpec& spec = PanelSpecOf(PanelName::Satellite);
    {
        // The query function takes the place of the instrument. This poller is destroyed at once,
        // during its first waiting period, so the function must not have been called.
        PanelPoller closedAtOnce(spec, m_sink, [&](const std::string&) {
            ++queries;
            return std::string("NAK");
        });
    }
    EXPECT_EQ(queries.load(), 0);
    {
        PanelPoller poller(spec, m_sink, [&](const std::string&) {
            long long none = -1;
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - opened);
            // Stores a time only while the value is still -1, so later queries leave the time of
            // the first one in place.
            firstAfterMs.compare_exchange_strong(none, ms.count());
            return std::string("*?F474250");
        });
        ASSERT_TRUE(m_sink.WaitForUpdates(1, kEventBoundMs));
    }
    // The period is scaled in the same way as the fixture's shortened link timing; comparing with
    // the unscaled constant would ask for too long a wait.
    EXPECT_GE(firstAfterMs.load(), CurrentLinkTiming().ScaleMs(kPollPeriodMs));
}

TEST_F(PanelPollerTest, StopCutsAStalledQueryWithinAFewStopChecks) {
    // Unstopped, the stalled query waits out its XON time-out, long beside the stop checks.
    LinkTiming timing = CurrentLinkTiming();
    // The time-out is a hundred stop checks long, so an end brought by the stop and one brought by
    // the time-out lie far apart. It is set before the poller exists, so the first query already
    // uses it.
    timing.xonTimeoutMs = 100 * timing.stopCheckMs;
    SetLinkTiming(timing);
    InstrumentSimulator& sim = StartInstrument();
    PanelPoller poller(PanelSpecOf(PanelName::DvbTH), m_sink);
    // The first query has to arrive before the stall is switched on, so polling is known to be
    // running.
    ASSERT_TRUE(sim.WaitForLines(1, kEventBoundMs));
    sim.SetStalled(true);
    ASSERT_TRUE(sim.WaitForStall(kEventBoundMs)); // the poller waits for its XON
    const auto asked = Clock::now();
    poller.StopPolling();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
    // The limit is half the time-out, or fifty stop checks: generous for a slow machine, but out
    // of reach if StopPolling had to wait for the XON time-out.
    EXPECT_LT(took.count(), timing.xonTimeoutMs / 2);
}
