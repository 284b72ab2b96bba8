#pragma once
// The Monitor's decisions that need no instrument: whether a run may start, what the frequency
// box sends, and which panel a signal type and a frequency choose.
#include "core/EquipmentInfo.h"
#include "core/TextIds.h"

#include <optional>
#include <string>

// A refusal: the box's language text and the day-log line ("" for none).
struct MonitorRefusal {
    TextId text;
    std::string logLine;
};

bool IsEquipmentReady(const EquipmentIdentity& identity);
// Why a record that is not ready refuses a run.
MonitorRefusal NotReadyRefusal(const EquipmentIdentity& identity);
bool IsKalder(const std::string& instrumentName);

// What the frequency box asks for: nothing (empty box), the seven kHz digits of "*FR", or a
// refusal. The instrument's field holds seven kHz digits, so 10000 MHz and above are refused
// rather than cut to a tenth.
struct FrequencyEntry {
    std::optional<std::string> kHzDigits;
    std::optional<MonitorRefusal> refusal;
};
FrequencyEntry ReadFrequencyEntry(const std::string& boxText);

// "NAK", "PROTXFF", "PROTXON" or the empty answer.
bool IsFailureWord(const std::string& answer);
// The last character of an answer as a digit; anything else reads as 0.
int LastDigitOf(const std::string& answer);

// The open panel by its number: 0 undecided (Satellite or Terrestrial by the satellite flag),
// 1..8 the signal types, 9 none.
enum class PanelName { Satellite, Terrestrial, DvbTH, DVBC, DVBS, VSB, ITUJ83, DVBS2, ANOLOGFM };
inline constexpr int kNoPanelState = 9;

struct PanelChoice {
    int state = kNoPanelState;
    bool satellite = false;
    bool dvbSNotDss = true;
};
std::optional<PanelName> PanelOf(const PanelChoice& choice);
// The choice for a signal type 1..8; none for 0 (the frequency decides) and above 8.
std::optional<PanelChoice> ChoiceForSignalType(int signalType);

enum class BandDecision { Terrestrial, Satellite, AskSpectrum };
// From the "*?FR" answer (echo and kHz): below 950 MHz terrestrial, above 1000 satellite.
BandDecision DecideBand(const std::string& frequencyAnswer);
// "*?EM3": satellite when the answer, with or without the three echo characters, is "ACK".
bool SpectrumAnswerMeansSatellite(const std::string& answer);
// "PROTXFF", "PROTXON" or empty: the spectrum command failed ("NAK" counts as terrestrial).
bool SpectrumAnswerFailed(const std::string& answer);

// Day-log lines of a panel that opens or closes.
std::string PanelOpenedLine(const PanelChoice& choice);
std::string PanelClosedLine(const PanelChoice& choice);
