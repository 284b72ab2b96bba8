/*
 * Carries a Monitor run from reopening the serial port to an open panel. A KALDER instrument goes
 * straight to signal detection; others are tuned first, then either identify the signal themselves
 * or are set to analogue FM. A step that is refused, fails or is stopped ends the run early, and
 * failures are reported through Fail. The panel choice comes from the "*?SA" answer, or from the
 * frequency and spectrum queries, and ends in OpenPanel, which keeps it for Opened().
 */
#include "measure/MonitorRun.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/JobStop.h"
#include "link/EquipmentCommands.h"
#include "link/LinkTiming.h"
#include "link/PasswordCommands.h"
#include "link/PortFailure.h"
#include "measure/MeasurementPanels.h"

std::atomic<bool> g_bDvbSNotDss{true};

namespace {

const char* const kSuccess = "SUCCESS";
const char* const kAnalyserNotSet = "Signal Analyser screen cannot be set in the Equipment.";
const char* const kAnalyserSet = "Signal Analyser screen set in the Equipment.";

} // namespace

void MonitorRunJob::Run(JobContext& context) {
    ReopenSerialPort();
    if (IsKalder(g_pEquipmentInfo->Identity().name)) {
        DetectSignalAndOpenPanel(context);
        return;
    }
    if (!SetFrequency(context))
        return;
    if (m_mode == MonitorMode::AutoIdentify)
        AutoIdentify(context);
    else
        IdentifyAnalogFm(context);
}

void MonitorRunJob::Fail(JobContext& context, TextId text, const std::string& logLine) {
    if (context.StopRequested())
        return; // Stop has unlocked the page; a step cut short is no failure of the instrument
    // Must come before the box: a port that is gone leaves here by exception, so m_failed stays
    // false and this step's message does not hide the port's own error.
    ThrowIfLinkPortGone();
    m_failed = true;
    context.Prompts().ShowMessage(LanguageText(text), LanguageText(TextId::Error), BoxKind::Error,
                                  BoxButtons::Ok);
    m_view->EnablePage();
    if (!logLine.empty())
        WriteLog(logLine);
}

bool MonitorRunJob::SetFrequency(JobContext& context) {
    const FrequencyEntry entry = ReadFrequencyEntry(m_frequencyText);
    if (entry.refusal) {
        Fail(context, entry.refusal->text, entry.refusal->logLine);
        return false;
    }
    // An empty box gives neither refusal nor digits, so no "*FR" is sent and the run goes on
    // without tuning.
    if (entry.kHzDigits && CEquipmentCommands().SendCommand("*FR" + *entry.kHzDigits) != kSuccess) {
        Fail(context, TextId::FrequencySettingFailed, "Frequency setting failed.");
        return false;
    }
    return !context.StopRequested();
}

void MonitorRunJob::AutoIdentify(JobContext& context) {
    CEquipmentCommands commands;
    if (commands.SendCommand(ShortPasswordCommand()) != kSuccess)
        return Fail(context, TextId::NoResponseFromEquipment, "");
    if (commands.SendCommand("*EM5") != kSuccess)
        return Fail(context, TextId::AutoIdentificationFailed, "Auto identification failed.");
    WriteLog("Auto identification success.");
    const std::chrono::milliseconds period(CurrentLinkTiming().ScaleMs(kIdentificationPollMs));
    // The wait precedes each poll, the first included. A stop makes it return false, which ends
    // the run with no box and no panel.
    while (SleepUnlessStopped(period)) {
        const std::string answer = commands.QueryEquipment("*?AI");
        if (context.StopRequested())
            return;
        if (IsFailureWord(answer))
            return Fail(context, TextId::AutoIdentificationCheckFailed,
                        "Error while checking Auto Identification process. Check equipment "
                        "connectivity.");
        // IsFailureWord has already taken out the empty answer, so back() has a character to read.
        // A final '0' means finished; anything else waits another period.
        if (answer.back() != '0') {
            WriteLog("Auto Idenfication is in progress.");
            continue;
        }
        WriteLog("Auto Identification process finished.");
        if (commands.SendCommand("*EM2") != kSuccess)
            return Fail(context, TextId::AnalyserScreenNotSet, kAnalyserNotSet);
        DetectSignalAndOpenPanel(context);
        WriteLog(kAnalyserSet);
        return;
    }
}

void MonitorRunJob::IdentifyAnalogFm(JobContext& context) {
    CEquipmentCommands commands;
    if (commands.SendCommand("*EM2") != kSuccess)
        return Fail(context, TextId::AnalyserScreenNotSet, kAnalyserNotSet);
    WriteLog(kAnalyserSet);
    // Only an instrument that took the type shows analogue FM readings.
    if (commands.SendCommand("*SA8") != kSuccess)
        return Fail(context, TextId::AnalogFmTypeNotSet,
                    "Error while setting the signal type ANALOG FM to the equipment.");
    // The type was just set, so it is not queried and the choice is fixed at state 8. The log line
    // differs in case from the "ANALOG FM" of PanelOpenedLine.
    OpenPanel(PanelChoice{8, false}, "Analog FM screen opened.");
}

void MonitorRunJob::DetectSignalAndOpenPanel(JobContext& context) {
    const std::string answer = CEquipmentCommands().QueryEquipment("*?SA");
    if (context.StopRequested())
        return;
    if (IsFailureWord(answer))
        return Fail(context, TextId::SignalTypeNotIdentified,
                    "Signal type cannot be identified, please check equipment connectivity.");
    // An answer that does not end in a digit also reads as 0 and so takes the frequency path.
    const int signalType = LastDigitOf(answer);
    std::optional<PanelChoice> choice =
        signalType == 0 ? ChoiceByFrequency(context) : ChoiceForSignalType(signalType);
    if (!choice || context.StopRequested())
        return; // a failure was shown, or a type above 8 opens nothing until Stop
    // Written before the view opens the panel, so the value is in place while the panel is built.
    // Other types leave the flag as it was.
    if (choice->state == 3 || choice->state == 4)
        g_bDvbSNotDss = choice->dvbSNotDss;
    OpenPanel(*choice, PanelOpenedLine(*choice));
}

std::optional<PanelChoice> MonitorRunJob::ChoiceByFrequency(JobContext& context) {
    CEquipmentCommands commands;
    // The check accepts only the echo followed by a whole number of kHz. DecideBand reads just the
    // leading number, so a garbled answer could otherwise pass for a low frequency and open
    // Terrestrial.
    const std::string frequency =
        commands.QueryMeasurement("*?FR", FailureLine::Logged, [](const std::string& answer) {
            return IsReadingAnswer({"*?FR", Decoding::Frequency}, answer);
        });
    if (IsFailureWord(frequency)) {
        Fail(context, TextId::FrequencyNotRead, "Error while getting frequency of the equipment.");
        return std::nullopt;
    }
    switch (DecideBand(frequency)) {
    case BandDecision::Terrestrial:
        return PanelChoice{0, false};
    case BandDecision::Satellite:
        return PanelChoice{0, true};
    case BandDecision::AskSpectrum:
        break;
    }
    const std::string spectrum = commands.QueryEquipment("*?EM3");
    if (SpectrumAnswerFailed(spectrum)) {
        Fail(context, TextId::SpectrumCommandFailed, "Spectrum analyser command failed.");
        return std::nullopt;
    }
    return PanelChoice{0, SpectrumAnswerMeansSatellite(spectrum)};
}

void MonitorRunJob::OpenPanel(const PanelChoice& choice, const std::string& logLine) {
    // Nothing is recorded or logged unless the view confirms the panel, so Opened() stays empty
    // when a stop came first.
    if (!m_view->OpenPanel(choice))
        return;
    m_opened = choice;
    WriteLog(logLine);
}
