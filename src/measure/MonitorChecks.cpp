/*
 * Turns the equipment record, the frequency box text and raw instrument answers into the Monitor's
 * decisions, keeping no state between calls. NotReadyRefusal words the refusal for a record that
 * IsEquipmentReady turned down. For a panel, LastDigitOf extracts the signal type: 1 to 8 go to
 * ChoiceForSignalType, while 0 needs DecideBand and, from 950 to 1000 MHz, the spectrum answer.
 * The resulting PanelChoice then selects both the panel name and the log lines.
 */
#include "measure/MonitorChecks.h"

#include "core/ExactDecimal.h"
#include "core/Numbers.h"

#include <array>
#include <cctype>

namespace {

constexpr int kEchoLength = 3;
constexpr int64_t kLowestRefusedMhz = 15000;
constexpr int64_t kMaxKhz = 9999999; // seven digits
constexpr size_t kKhzDigits = 7;
constexpr int kSpectrumLowMhz = 950;
constexpr int kSpectrumHighMhz = 1000;

std::string EchoRemoved(const std::string& answer) {
    return answer.size() > kEchoLength ? answer.substr(kEchoLength) : std::string();
}

// Both texts are stored in full because one cannot be derived from the other: "8VSB" opens but
// "VSB" closes.
struct PanelLines {
    const char* opened;
    const char* closed;
};

// Indexed by panel state 1..8.
constexpr std::array<PanelLines, 9> kTypeLines{{
    {"", ""},
    {"DVBT/H screen opened.", "DVBT/H screen closed."},
    {"DVBC screen opened.", "DVBC screen closed."},
    {"DVBS screen opened.", "DVBS screen closed."},
    {"DSS screen opened.", "DSS screen closed."},
    {"8VSB screen opened.", "VSB screen closed."},
    {"ITUJ.83B screen opened.", "ITUJ.83 B screen closed."},
    {"DVBS2 screen opened.", "DVBS2 screen closed."},
    {"ANALOG FM screen opened.", "Analog FM screen closed."},
}};

} // namespace

bool IsEquipmentReady(const EquipmentIdentity& identity) {
    const bool known =
        identity.familyId == 10 || identity.familyId == 20 || identity.familyId == 60;
    return !identity.name.empty() && !identity.version.empty() && !identity.port.empty() &&
           identity.modelId != -1 && known;
}

MonitorRefusal NotReadyRefusal(const EquipmentIdentity& identity) {
    // All three must be absent to count as no equipment; a partly filled record falls through to
    // the model refusal.
    if (identity.familyId == -1 && identity.name.empty() && identity.port.empty())
        return {TextId::NoEquipmentConnected,
                "Please check whether the equipment is connected to PC or not."};
    return {TextId::ModelNotSupported, "Wrong family ID found."};
}

bool IsKalder(const std::string& instrumentName) {
    return instrumentName.find("KALDER") != std::string::npos;
}

FrequencyEntry ReadFrequencyEntry(const std::string& boxText) {
    if (boxText.empty())
        return {};
    const std::optional<ExactDecimal> mhz = ExactDecimal::ReadLeading(boxText);
    // The box is read in MHz. Text without a leading number is refused like zero, a negative
    // value, or 15000 and above.
    if (!mhz || mhz->CompareTo(0) <= 0 || mhz->CompareTo(kLowestRefusedMhz) >= 0)
        return {std::nullopt,
                MonitorRefusal{
                    TextId::FrequencyOutOfRange,
                    "Frequency is out of range, enter frequency values between 0 to 15000."}};
    // Digits below 1 kHz are cut, not rounded: 474.1239 becomes 474123. An entry from 10000 up to
    // 15000 passes the check above and is stopped by the next one.
    const int64_t kHz = mhz->ScaledTruncated(3);
    if (kHz > kMaxKhz)
        return {std::nullopt,
                MonitorRefusal{TextId::FrequencyOutOfRange,
                               "Frequency is out of range, the instrument takes frequencies "
                               "below 10000 MHz."}};
    std::string digits = std::to_string(kHz);
    // The limit above leaves at most seven digits, so the subtraction cannot wrap below zero; 474
    // MHz is 474000 kHz and becomes "0474000".
    digits.insert(0, kKhzDigits - digits.size(), '0');
    return {digits, std::nullopt};
}

bool IsFailureWord(const std::string& answer) {
    return answer.empty() || answer == "NAK" || answer == "PROTXFF" || answer == "PROTXON";
}

int LastDigitOf(const std::string& answer) {
    if (answer.empty() || !std::isdigit(static_cast<unsigned char>(answer.back())))
        return 0;
    return answer.back() - '0';
}

// States 3 and 4 share the DVBS panel and differ only in dvbSNotDss. State 0 stands as Terrestrial
// in the table, so the satellite flag has to be tested before the lookup.
std::optional<PanelName> PanelOf(const PanelChoice& choice) {
    static constexpr std::array<PanelName, 9> kByState{
        PanelName::Terrestrial, PanelName::DvbTH, PanelName::DVBC,
        PanelName::DVBS,        PanelName::DVBS,  PanelName::VSB,
        PanelName::ITUJ83,      PanelName::DVBS2, PanelName::ANOLOGFM};
    if (choice.state < 0 || choice.state >= kNoPanelState)
        return std::nullopt;
    if (choice.state == 0 && choice.satellite)
        return PanelName::Satellite;
    return kByState[static_cast<size_t>(choice.state)];
}

std::optional<PanelChoice> ChoiceForSignalType(int signalType) {
    if (signalType < 1 || signalType > 8)
        return std::nullopt;
    return PanelChoice{signalType, false, signalType != 4};
}

BandDecision DecideBand(const std::string& frequencyAnswer) {
    // The division drops the kHz remainder: 949999 gives 949 and is terrestrial, while 1000999
    // gives 1000 and still asks the spectrum.
    const int mhz = AtoiLeading(EchoRemoved(frequencyAnswer)) / 1000;
    if (mhz > kSpectrumHighMhz)
        return BandDecision::Satellite;
    if (mhz < kSpectrumLowMhz)
        return BandDecision::Terrestrial;
    return BandDecision::AskSpectrum;
}

bool SpectrumAnswerMeansSatellite(const std::string& answer) {
    return answer == "ACK" || (answer.size() == kEchoLength + 3 && EchoRemoved(answer) == "ACK");
}

bool SpectrumAnswerFailed(const std::string& answer) {
    return answer.empty() || answer == "PROTXFF" || answer == "PROTXON";
}

std::string PanelOpenedLine(const PanelChoice& choice) {
    if (choice.state == 0)
        return choice.satellite ? "Satellite screen opened." : "Terrestrial screen opened.";
    if (choice.state < 1 || choice.state > 8)
        return {};
    // Indexed by state rather than by panel name, so DSS (4) keeps its own line although it shares
    // the DVBS panel.
    return kTypeLines[static_cast<size_t>(choice.state)].opened;
}

std::string PanelClosedLine(const PanelChoice& choice) {
    if (choice.state == 0)
        return choice.satellite ? "Satellite screen closed." : "Terrestrial screen closed.";
    if (choice.state < 1 || choice.state > 8)
        return {};
    return kTypeLines[static_cast<size_t>(choice.state)].closed;
}
