// The monitor commands of the simulated instrument. Monitor and measurement queries echo three
// characters whatever the profile's command type.
#include "support/InstrumentSimulator.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <set>
#include <string_view>

namespace {

// The echo is cut from the query, so "*?LV" comes back as "*?L" in front of the value.
constexpr size_t kMonitorEcho = 3;
// The stepped signal types: every panel kind, the two undecided ones by frequency.
constexpr int kSteppedTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0};
constexpr char kSimXon = 0x11;
constexpr char kSimXoff = 0x13;

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The readings each signal type measures; others answer "!".
const std::set<std::string>& NativeReadings(int signalType) {
    static const std::set<std::string> kByType[] = {
        {"*?FR", "*?FM", "*?LV", "*?CN", "*?VA"},                 // 0: not identified
        {"*?FR", "*?CN", "*?LV", "*?CB", "*?VB", "*?ME"},         // 1: DVB-T/H
        {"*?FR", "*?CN", "*?LV", "*?ME", "*?VB"},                 // 2: DVB-C
        {"*?FR", "*?CN", "*?LV", "*?ME", "*?CB", "*?VB"},         // 3: DVB-S
        {"*?FR", "*?CN", "*?LV", "*?ME", "*?CB", "*?VB"},         // 4: DSS
        {"*?FR", "*?SE", "*?CN", "*?LV", "*?ME", "*?VB"},         // 5: 8-VSB
        {"*?FR", "*?CN", "*?LV", "*?ME", "*?VB"},                 // 6: ITU J.83 B
        {"*?FR", "*?VB", "*?LV", "*?CN", "*?ME", "*?CB", "*?PE"}, // 7: DVB-S2
        {"*?FR", "*?FM", "*?LV"},                                 // 8: analogue FM
    };
    // A type outside 0 to 8 is treated as not identified, which keeps the index inside the table.
    return kByType[signalType >= 0 && signalType <= 8 ? signalType : 0];
}

// The word a standard's error rate reads as when it is beyond the scale.
const char* FixedWordFor(const std::string& query, int signalType) {
    // Types 5 and 7 have no word for "*?VB" and keep answering it with numbers.
    if (query == "*?VB" && signalType >= 1 && signalType <= 4)
        return "QEF";
    if ((query == "*?VB" && signalType == 6) || (query == "*?SE" && signalType == 5))
        return "TOV";
    return nullptr;
}

// The frequency of a tuning command: kHz digits and nothing else.
std::optional<int> Khz(std::string_view digits) {
    int khz = 0;
    const char* const end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, khz);
    // from_chars reads a minus sign for an int, so it is turned away here. Empty text and a number
    // too large for an int come back as errors.
    if (digits.starts_with('-') || error != std::errc() || stop != end)
        return std::nullopt;
    return khz;
}

// The format must use long long conversions. A format with a single one ignores b.
std::string Formatted(const char* format, long long a, long long b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

int InstrumentSimulator::MonitorSignalType() const {
    // The order sets the priority: analogue FM beats a type set by SetMonitorSignalType, that
    // beats stepping, and the frequency decides last. Stepping has no say before the first "*EM5",
    // while stepIndex is still -1.
    if (m_monitor.analogFm)
        return 8;
    if (m_monitor.signalType >= 0)
        return m_monitor.signalType;
    if (m_monitor.stepSignalType && m_monitor.stepIndex >= 0)
        return kSteppedTypes[m_monitor.stepIndex];
    // 474250 kHz gives 1; exactly 950000 already gives 7.
    return m_monitor.tunedKhz < 950000 ? 1 : 7;
}

std::string InstrumentSimulator::MonitorReading(const std::string& query) {
    const int type = MonitorSignalType();
    // A refused reading leaves the step alone, so it doesn't shift the values that follow.
    if (!NativeReadings(type).count(query))
        return "!";
    // All values below are computed from this counter, so the same sequence of queries gives the
    // same readings. "*?FR" advances it too, though its answer is the tuned frequency.
    const long long n = ++m_monitor.step;
    const std::string prefix(1, m_monitor.forcedPrefix ? m_monitor.forcedPrefix : ' ');
    if (query == "*?FR")
        return std::to_string(m_monitor.tunedKhz);
    // Two fields of nine digits without a separator: the first reading gives "000000001003724000".
    if (query == "*?PE")
        return Formatted("%09lld%09lld", n % 1000, 3723000 + n * 1000);
    if (query == "*?VB" || query == "*?CB" || query == "*?SE") {
        const char* word = FixedWordFor(query, type);
        // The mantissa stays within 10 and 99. At n = 1 an error rate reads " +17E-04" with the
        // default prefix.
        const std::string mantissa = Formatted("+%02lld", 10 + (n * 7) % 90);
        // Every sixth step puts the word in place of the exponent: at n = 6 "*?VB" of type 1 reads
        // " +52EQEF".
        if (word && n % 6 == 0)
            return prefix + mantissa + "E" + word;
        return prefix + mantissa + Formatted("E-%02lld", 3 + n % 6);
    }
    // Runs from -100 to 499: n = 1 gives "-063" and n = 3 gives "+011". The sign is written apart
    // because a minus would take one of the three places of the padding.
    const long long tenths = (n * 37) % 600 - 100; // negatives included
    return prefix + (tenths < 0 ? "-" : "+") + Formatted("%03lld", std::llabs(tenths));
}

bool InstrumentSimulator::ReplyMonitor(const std::string& line) {
    // Tested before all else, so tuning commands and queries can be left unacknowledged as well.
    // The empty text switches this off.
    if (!m_monitor.unacknowledgedLine.empty() && line == m_monitor.unacknowledgedLine) {
        m_output.push_back({std::string{kSimXoff, '?'}});
        m_output.push_back({std::string(1, kSimXon), 5});
        return true;
    }
    if (StartsWith(line, "*FR")) {
        // "*FR474250" tunes to 474250 kHz. A malformed number is refused and the old frequency
        // stays.
        const std::optional<int> khz = Khz(std::string_view(line).substr(3));
        if (khz)
            m_monitor.tunedKhz = *khz;
        Reply(khz.has_value());
        return true;
    }
    if (line == "*EM5") {
        m_monitor.pollsLeft = m_monitor.identificationPolls;
        m_monitor.analogFm = false;
        // The first "*EM5" moves the index from -1 to 0, and after the last entry it wraps to the
        // first.
        if (m_monitor.stepSignalType)
            m_monitor.stepIndex = (m_monitor.stepIndex + 1) % std::size(kSteppedTypes);
        Reply(true);
        return true;
    }
    if (line == "*EM2" || line == "*SA8") {
        // "*EM2" leaves the flag as it stands; "*SA8" sets it and "*EM5" clears it.
        m_monitor.analogFm = m_monitor.analogFm || line == "*SA8";
        Reply(true);
        return true;
    }
    static const std::set<std::string> kQueries{"*?AI", "*?SA", "*?EM3", "*?FR", "*?LV",
                                                "*?CN", "*?ME", "*?VA",  "*?FM", "*?VB",
                                                "*?CB", "*?SE", "*?PE"};
    // Nothing has been queued or changed at this point, so a caller can offer the line elsewhere.
    if (!kQueries.count(line))
        return false;
    std::string value;
    // An answer from SetQueryAnswer goes first and has no side effects: neither the reading
    // counter nor pollsLeft moves. Otherwise two polls give "1", "1" and then "0" for good, as the
    // counter just runs on below zero.
    if (auto it = m_queryAnswers.find(line); it != m_queryAnswers.end())
        value = it->second;
    else if (line == "*?AI")
        value = m_monitor.pollsLeft-- > 0 ? "1" : "0";
    else if (line == "*?SA")
        value = std::to_string(MonitorSignalType());
    else if (line == "*?EM3")
        value = m_monitor.spectrumAnswer;
    else
        value = MonitorReading(line);
    // The padding goes before the carriage return, so the answer grows but still ends properly.
    value.append(m_oversizeBytes, 'Z');
    Reply(true, line.substr(0, kMonitorEcho) + value + '\r', m_answerDelayMs);
    return true;
}

// A negative type hands the choice back to stepping or the frequency.
void InstrumentSimulator::SetMonitorSignalType(int type) {
    std::lock_guard lock(m_mutex);
    m_monitor.signalType = type;
}

// Takes effect with the next "*EM5", which copies it into pollsLeft; an identification already
// running keeps its count.
void InstrumentSimulator::SetIdentificationPolls(int polls) {
    std::lock_guard lock(m_mutex);
    m_monitor.identificationPolls = polls;
}

// The index is kept when stepping is switched off, so switching it on again goes on from the same
// place.
void InstrumentSimulator::SetStepSignalType(bool on) {
    std::lock_guard lock(m_mutex);
    m_monitor.stepSignalType = on;
}

void InstrumentSimulator::SetSpectrumAnswer(std::string answer) {
    std::lock_guard lock(m_mutex);
    m_monitor.spectrumAnswer = std::move(answer);
}

// Zero brings back the default, a space.
void InstrumentSimulator::SetReadingPrefix(char prefix) {
    std::lock_guard lock(m_mutex);
    m_monitor.forcedPrefix = prefix;
}

void InstrumentSimulator::SetUnacknowledgedLine(std::string line) {
    std::lock_guard lock(m_mutex);
    m_monitor.unacknowledgedLine = std::move(line);
}

int InstrumentSimulator::TunedKhz() const {
    std::lock_guard lock(m_mutex);
    return m_monitor.tunedKhz;
}
