/*
 * Stateless helpers that turn stored measurement data and a chosen path into the wording of the
 * reports. None of them reports an error: a text with no match or nothing but blanks comes back
 * empty.
 */
#include "reports/ReportTexts.h"

#include <charconv>
#include <utility>

namespace {} // namespace

std::string StandardText(const std::string& standardWord) {
    static const std::pair<const char*, const char*> kTexts[] = {
        {"Cofdm", "DVB-T/H"}, {"QAM", "DVB-C"},     {"Qpsk", "DVB-S"},      {"Anologic", "ANALOG"},
        {"DSS", "DSS"},       {"8VSB", "8-VSB"},    {"QAM_B", "ITU I.83B"}, {"DVB-S2", "DVB-S2"},
        {"DVB-T2", "DVB-T2"}, {"ISDB-T", "ISDB-T"},
    };
    for (const auto& [word, text] : kTexts) {
        if (SameTextIgnoringCase(standardWord, word)) {
            return text;
        }
    }
    return {};
}

double ChannelFrequencyMhz(const DataloggerChannel& channel) {
    const float khz =
        IsAnalogStandard(channel.strStandard) ? channel.fFrequency1 : channel.fFrequency2;
    // Dividing by a double keeps the result from being rounded to float again.
    return khz / 1000.0;
}

std::string TwoDecimals(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    // to_chars writes no closing null, so the length comes from the end pointer.
    return std::string(buffer, result.ptr);
}

// With dBm and V/A values the result is "( dBm & dB )": each level unit brings its own "&".
std::string UnitsHeader(const DataloggerStore& store) {
    std::string header = "( ";
    if (store.hasLevel) {
        header += store.hasDbm ? "dBm &" : "";
        header += store.hasDbmv ? "dBmV &" : "";
        header += store.hasDbuv ? "dBuV &" : "";
    }
    if (store.hasVa) {
        header += " dB";
    }
    return header + " )";
}

std::string ReportBaseName(const std::string& chosenPath,
                           std::initializer_list<std::string_view> suffixes) {
    constexpr std::string_view kWhiteSpace = " \t\r\n\f\v";
    const size_t first = chosenPath.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos) {
        return {};
    }
    std::string base =
        chosenPath.substr(first, chosenPath.find_last_not_of(kWhiteSpace) - first + 1);
    // With ".pdf" and ".xml", "a.xml.pdf" becomes "a.xml", as the loop ends after one cut. The
    // size test keeps the subtraction from wrapping on short names.
    for (std::string_view suffix : suffixes) {
        if (base.size() >= suffix.size() &&
            SameTextIgnoringCase(std::string_view(base).substr(base.size() - suffix.size()),
                                 suffix)) {
            base.resize(base.size() - suffix.size());
            break;
        }
    }
    return base;
}

// Removes spaces only; tabs and line ends stay, unlike in ReportBaseName.
std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
