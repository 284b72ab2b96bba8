/*
 * Runs whole Monitor jobs against a simulated instrument and compares what came out of them: the
 * command lines the instrument received, the panels the view was asked to open, the boxes shown
 * and the log entries. Most tests start the instrument and then let RunMonitor carry the job to
 * its end on the test's own thread. StartInstrument has to come first, because it writes the port,
 * baud and profile into the instrument record. Two tests put the job on a second thread, so that
 * they can stop it or pull the cable during identification. Two parameterised suites cover the
 * failing steps and the choice of panel.
 */
#include "MonitorSimFixture.h"
#include "support/EventBound.h"
#include "support/OpenDescriptors.h"

#include "link/LinkSession.h"

#include <algorithm>
#include <thread>

namespace {

// Takes the list by value, so the caller's copy keeps its lines; every equal line goes, not just
// the first.
std::vector<std::string> Without(std::vector<std::string> lines, const std::string& line) {
    std::erase(lines, line);
    return lines;
}

} // namespace

TEST_F(MonitorSimFixture, AutoIdentifyTunesIdentifiesAndOpensThePanelOfTheSignalType) {
    InstrumentSimulator& sim = StartInstrument();
    RunMonitor("474.25");
    // 474.25 MHz travels in kHz, padded to seven digits: 0474250. The whole list is compared, so
    // one poll too many or too few fails as well. The positions matter to the failure table
    // further down, whose SetNakAtLine numbers count from 1 in this sequence: 4 is the first
    // "*?AI", 7 is "*EM2" and 8 is "*?SA".
    const std::vector<std::string> expected{"*FR0474250", "*8613&", "*EM5", "*?AI",
                                            "*?AI",       "*?AI",   "*EM2", "*?SA"};
    EXPECT_EQ(sim.ReceivedLines(), expected);
    // An assertion that ends the test, since the next line would index an empty list.
    ASSERT_EQ(m_view->Panels().size(), 1u);
    EXPECT_EQ(m_view->Panels()[0].state, 1);
    EXPECT_EQ(m_view->Unlocks(), 0);
    EXPECT_TRUE(m_prompts.Boxes().empty());
    const std::vector<std::string> lines = LogEntries();
    // These lines must appear in this order, but other entries may stand between them.
    const std::vector<std::string> order{
        "Auto identification success.", "Auto Idenfication is in progress.",
        "Auto Identification process finished.", "DVBT/H screen opened.",
        "Signal Analyser screen set in the Equipment."};
    auto at = lines.begin();
    for (const std::string& line : order) {
        // Each search starts where the last one matched, which is what checks the order. After a
        // miss the iterator stays at the end, so the lines that follow are reported as missing
        // too.
        at = std::find(at, lines.end(), line);
        EXPECT_NE(at, lines.end()) << line;
    }
}

TEST_F(MonitorSimFixture, StartReopensTheLinkAtTheRecordsBaud) {
    SimProfile slow = VardexIIProfile();
    // StartInstrument copies this rate into the instrument record, so the rate the simulator sees
    // from the host shows that the run opened the port with the record's value.
    slow.baud = 9600;
    InstrumentSimulator& sim = StartInstrument(slow);
    RunMonitor("");
    EXPECT_EQ(sim.HostBaud(), 9600);
    ASSERT_EQ(m_view->Panels().size(), 1u);
    EXPECT_EQ(sim.ReceivedLines().front(), "*8613&"); // an empty box tunes nothing
}

TEST_F(MonitorSimFixture, KalderGoesStraightToTheSignalType) {
    InstrumentSimulator& sim = StartInstrument(VardexProfile());
    RunMonitor("474.25");
    // With this profile the given frequency is not sent and nothing is identified: the signal type
    // query is the only line.
    EXPECT_EQ(sim.ReceivedLines(), std::vector<std::string>{"*?SA"});
    ASSERT_EQ(m_view->Panels().size(), 1u);
}

TEST_F(MonitorSimFixture, AnalogFmSetsTheTypeAndOpensItsPanel) {
    InstrumentSimulator& sim = StartInstrument();
    RunMonitor("98.5", MonitorMode::AnalogFm);
    // 98.5 MHz becomes 98500 kHz, sent as 0098500. This mode sets the signal type with "*SA8"
    // instead of asking for it, and the panel opens with the same number 8 as its state.
    EXPECT_EQ(sim.ReceivedLines(), (std::vector<std::string>{"*FR0098500", "*EM2", "*SA8"}));
    ASSERT_EQ(m_view->Panels().size(), 1u);
    EXPECT_EQ(m_view->Panels()[0].state, 8);
    EXPECT_TRUE(Logged("Signal Analyser screen set in the Equipment."));
    EXPECT_TRUE(Logged("Analog FM screen opened."));
}

// One way for a run to fail, with the traces it must leave.
struct FailureCase {
    const char* name;
    // Applied after the simulator has started and before the run, so it can fail even the first
    // line sent.
    std::function<void(InstrumentSimulator&)> fault;
    std::string frequency;
    MonitorMode mode;
    // Number of the language text in the box; the fixture's texts read "T<n>", so 635 is expected
    // as "T635".
    int text;
    std::string logLine; // "" for none
};

// Each row is a test of its own, with a new fixture and a new simulator, so a fault set for one
// row does not reach the next.
class MonitorFailureTest : public MonitorSimFixture,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MonitorFailureTest, ShowsItsBoxLogsAndUnlocks) {
    const FailureCase& failure = GetParam();
    InstrumentSimulator& sim = StartInstrument();
    failure.fault(sim);
    RunMonitor(failure.frequency, failure.mode);
    const std::vector<ShownBox> boxes = m_prompts.Boxes();
    // Exactly one box: a failing step must not be followed by a second message from a later step.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "T" + std::to_string(failure.text));
    EXPECT_EQ(boxes[0].caption, "T99");
    EXPECT_EQ(boxes[0].kind, BoxKind::Error);
    // A failed run unlocks the page itself, exactly once; the runs that open a panel and the
    // stopped run expect no unlock.
    EXPECT_EQ(m_view->Unlocks(), 1);
    EXPECT_TRUE(m_view->Panels().empty());
    EXPECT_TRUE(m_failed);
    if (!failure.logLine.empty()) {
        EXPECT_TRUE(Logged(failure.logLine)) << failure.logLine;
    } else {
        // A row without a log line still checks one thing: the general identification failure must
        // not be logged for it.
        EXPECT_FALSE(Logged("Auto identification failed."));
    }
}

const auto kAuto = MonitorMode::AutoIdentify;
// A fault that does nothing, for rows whose input alone makes the run fail. The test calls the
// fault unconditionally, and an empty std::function would throw there.
const auto kNone = [](InstrumentSimulator&) {};

// The rows follow the order of the steps in a run. "EightDigits" shares box 635 with the other bad
// frequencies but has its own log line: 12000 MHz is 12000000 kHz, one digit more than the seven
// that "*FR" carries. For Analog FM the line numbers count in that mode's shorter sequence, so 2
// is "*EM2" there.
INSTANTIATE_TEST_SUITE_P(
    Steps, MonitorFailureTest,
    ::testing::Values(
        FailureCase{"Zero", kNone, "0", kAuto, 635,
                    "Frequency is out of range, enter frequency values between 0 to 15000."},
        FailureCase{"NoNumber", kNone, "abc", kAuto, 635,
                    "Frequency is out of range, enter frequency values between 0 to 15000."},
        FailureCase{"EightDigits", kNone, "12000", kAuto, 635,
                    "Frequency is out of range, the instrument takes frequencies below 10000 MHz."},
        FailureCase{"NoXon", [](InstrumentSimulator& s) { s.SetNoXon(true); }, "474.25", kAuto, 636,
                    "Frequency setting failed."},
        FailureCase{"FrequencyNak", [](InstrumentSimulator& s) { s.SetNakAtLine(1); }, "474.25",
                    kAuto, 636, "Frequency setting failed."},
        FailureCase{"PasswordNak", [](InstrumentSimulator& s) { s.SetNakAtLine(2); }, "474.25",
                    kAuto, 59, ""},
        FailureCase{"IdentifyNak", [](InstrumentSimulator& s) { s.SetNakAtLine(3); }, "474.25",
                    kAuto, 637, "Auto identification failed."},
        FailureCase{"PollNak", [](InstrumentSimulator& s) { s.SetNakAtLine(4); }, "474.25", kAuto,
                    640,
                    "Error while checking Auto Identification process. Check equipment "
                    "connectivity."},
        FailureCase{"AnalyserNak", [](InstrumentSimulator& s) { s.SetNakAtLine(7); }, "474.25",
                    kAuto, 638, "Signal Analyser screen cannot be set in the Equipment."},
        FailureCase{"TypeNak", [](InstrumentSimulator& s) { s.SetNakAtLine(8); }, "474.25", kAuto,
                    641, "Signal type cannot be identified, please check equipment connectivity."},
        FailureCase{"FrequencyQueryNak",
                    [](InstrumentSimulator& s) {
                        // Type 0 names no panel by itself, which makes the run go on to ask for
                        // the frequency, the query this row lets fail.
                        s.SetMonitorSignalType(0);
                        s.SetRefusedLine("*?FR");
                    },
                    "474.25", kAuto, 642, "Error while getting frequency of the equipment."},
        FailureCase{"FrequencyQueryGarbled",
                    [](InstrumentSimulator& s) {
                        s.SetMonitorSignalType(0);
                        // The leading 94 would read as a number, but an answer that is not a
                        // number as a whole counts as a failed query and gives the same box as a
                        // refused one.
                        s.SetQueryAnswer("*?FR", "94Z999");
                    },
                    "474.25", kAuto, 642, "Error while getting frequency of the equipment."},
        FailureCase{"AnalogScreenNak", [](InstrumentSimulator& s) { s.SetNakAtLine(2); }, "98.5",
                    MonitorMode::AnalogFm, 638,
                    "Signal Analyser screen cannot be set in the Equipment."},
        FailureCase{"AnalogTypeRefused", [](InstrumentSimulator& s) { s.SetRefusedLine("*SA8"); },
                    "98.5", MonitorMode::AnalogFm, 639,
                    "Error while setting the signal type ANALOG FM to the equipment."},
        FailureCase{"AnalogTypeUnacknowledged",
                    [](InstrumentSimulator& s) { s.SetUnacknowledgedLine("*SA8"); }, "",
                    MonitorMode::AnalogFm, 639,
                    "Error while setting the signal type ANALOG FM to the equipment."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(MonitorSimFixture, StopWhileIdentifyingEndsTheRunWithoutAnalyserOrPanel) {
    InstrumentSimulator& sim = StartInstrument();
    // So many polls keep the identification pending while the test sends its stop.
    sim.SetIdentificationPolls(1000);
    MonitorRunJob job(m_view, "474.25", MonitorMode::AutoIdentify);
    std::stop_source stop;
    // The run listens to the test's own stop source, not to the thread's. The thread is declared
    // after the job and the source, so it is joined before either is destroyed.
    std::jthread runner([&] { ExecuteJob(job, stop.get_token(), SilentProgress()); });
    // Waiting for the first poll makes sure that the stop falls into the identification and not
    // before it.
    ASSERT_TRUE(sim.WaitForLine("*?AI", 1, kEventBoundMs));
    stop.request_stop();
    runner.join();
    // How many polls were sent depends on timing, so they are taken out. The rest ends at "*EM5":
    // neither "*EM2" nor "*?SA" followed the stop.
    EXPECT_EQ(Without(sim.ReceivedLines(), "*?AI"),
              (std::vector<std::string>{"*FR0474250", "*8613&", "*EM5"}));
    EXPECT_TRUE(m_view->Panels().empty());
    EXPECT_TRUE(m_prompts.Boxes().empty());
    EXPECT_EQ(m_view->Unlocks(), 0);
    // An empty holder shows that the stopped run gave the link back.
    EXPECT_TRUE(LinkSession::Instance().Holder().empty());
}

// The port hangs up while the instrument identifies the signal: the run ends with the error that
// names the port, as the terminal's does, and the port is closed; no box of the instrument.
TEST_F(MonitorSimFixture, AVanishedPortEndsTheRunWithItsNameAndIsClosed) {
    InstrumentSimulator& sim = StartInstrument();
    const std::string port = sim.SlavePath();
    sim.SetIdentificationPolls(1000);
    MonitorRunJob job(m_view, "474.25", MonitorMode::AutoIdentify);
    // Starts as the opposite of the expected result, so the check passes only if the job's own
    // outcome was stored.
    JobOutcome outcome = JobOutcome::Completed;
    // This lambda takes the thread's own stop token, so if an assertion ends the test early, the
    // thread's destructor asks the job to stop before it joins.
    std::jthread runner(
        [&](std::stop_token stop) { outcome = ExecuteJob(job, stop, SilentProgress()); });
    ASSERT_TRUE(sim.WaitForLine("*?AI", 1, kEventBoundMs));
    // Counted while the run has the port open. Other descriptors on the same path may be in the
    // count, so the end of the test expects one fewer, not zero.
    const int held = DescriptorsOn(port);
    sim.PullCable();
    // The join comes before the outcome and the failure reason are read, because the other thread
    // writes them.
    runner.join();
    EXPECT_EQ(outcome, JobOutcome::Failed);
    EXPECT_EQ(job.FailureReason(),
              "The serial port " + port + " is gone: it was unplugged or its device was closed.");
    EXPECT_TRUE(m_prompts.Boxes().empty());
    EXPECT_FALSE(Logged("Error while checking Auto Identification process. Check equipment "
                        "connectivity."));
    EXPECT_FALSE(g_SerialPort.IsOpen());
    EXPECT_EQ(DescriptorsOn(port), held - 1);
}

// One set of instrument answers and the panel that must follow from it.
struct ChoiceCase {
    const char* name;
    std::string typeAnswer;
    std::string frequencyKhz; // "" leaves the simulator's own
    std::string spectrum;     // "" leaves the simulator's own
    // No value means that the run must end without opening a panel, and still without a box.
    std::optional<PanelName> panel;
    // Whether the run has to send "*?EM3" to decide; asking without need fails the row too.
    bool spectrumAsked;
};

class MonitorChoiceTest : public MonitorSimFixture,
                          public ::testing::WithParamInterface<ChoiceCase> {};

// KALDER runs go straight to the choice.
TEST_P(MonitorChoiceTest, TypeFrequencyAndSpectrumChooseThePanel) {
    const ChoiceCase& c = GetParam();
    InstrumentSimulator& sim = StartInstrument(VardexProfile());
    sim.SetQueryAnswer("*?SA", c.typeAnswer);
    if (!c.frequencyKhz.empty())
        sim.SetQueryAnswer("*?FR", c.frequencyKhz);
    if (!c.spectrum.empty())
        sim.SetSpectrumAnswer(c.spectrum);
    RunMonitor("");
    const std::vector<PanelChoice> panels = m_view->Panels();
    // Checked before the element is read, so a missing panel ends the test here.
    ASSERT_EQ(panels.size(), c.panel ? 1u : 0u);
    if (c.panel) {
        EXPECT_EQ(PanelOf(panels[0]), c.panel);
    }
    const std::vector<std::string> lines = sim.ReceivedLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "*?EM3"), c.spectrumAsked ? 1 : 0);
    EXPECT_TRUE(m_prompts.Boxes().empty());
    EXPECT_EQ(m_view->Unlocks(), 0);
}

// Types 1 to 8 name their panel directly and 9 opens none. With 0 or a non-digit the frequency in
// kHz decides: 949999 is Terrestrial without a further question, while 950000 asks for the
// spectrum, where ACK means Satellite and NACK or NAK means Terrestrial. 1000999 still asks and
// 1001000 is Satellite at once, so the upper limit goes by whole megahertz.
INSTANTIATE_TEST_SUITE_P(
    Table, MonitorChoiceTest,
    ::testing::Values(ChoiceCase{"Type1", "1", "", "", PanelName::DvbTH, false},
                      ChoiceCase{"Type2", "2", "", "", PanelName::DVBC, false},
                      ChoiceCase{"Type3", "3", "", "", PanelName::DVBS, false},
                      ChoiceCase{"Type4", "4", "", "", PanelName::DVBS, false},
                      ChoiceCase{"Type5", "5", "", "", PanelName::VSB, false},
                      ChoiceCase{"Type6", "6", "", "", PanelName::ITUJ83, false},
                      ChoiceCase{"Type7", "7", "", "", PanelName::DVBS2, false},
                      ChoiceCase{"Type8", "8", "", "", PanelName::ANOLOGFM, false},
                      ChoiceCase{"Type9", "9", "", "", std::nullopt, false},
                      ChoiceCase{"NotADigit", "x", "949999", "", PanelName::Terrestrial, false},
                      ChoiceCase{"At950", "0", "950000", "NACK", PanelName::Terrestrial, true},
                      ChoiceCase{"At950Ack", "0", "950000", "ACK", PanelName::Satellite, true},
                      ChoiceCase{"At1000Nak", "0", "1000999", "NAK", PanelName::Terrestrial, true},
                      ChoiceCase{"Above1000", "0", "1001000", "", PanelName::Satellite, false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

// Types 3 and 4 open the same panel, and only the global flag tells them apart. Running 4 first
// and 3 afterwards shows that each run sets the flag anew, in both directions.
TEST_F(MonitorSimFixture, DvbSOrDssTitleFollowsTheSignalType) {
    InstrumentSimulator& sim = StartInstrument(VardexProfile());
    sim.SetQueryAnswer("*?SA", "4");
    RunMonitor("");
    EXPECT_FALSE(g_bDvbSNotDss);
    EXPECT_TRUE(Logged("DSS screen opened."));
    sim.SetQueryAnswer("*?SA", "3");
    RunMonitor("");
    EXPECT_TRUE(g_bDvbSNotDss);
    EXPECT_TRUE(Logged("DVBS screen opened."));
}
