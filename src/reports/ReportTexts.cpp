#include "reports/ReportTexts.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

namespace {

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::string StandardText(const std::string& standardWord) {
    static const std::pair<const char*, const char*> kTexts[] = {
        {"Cofdm", "DVB-T/H"}, {"QAM", "DVB-C"},     {"Qpsk", "DVB-S"},      {"Anologic", "ANALOG"},
        {"DSS", "DSS"},       {"8VSB", "8-VSB"},    {"QAM_B", "ITU I.83B"}, {"DVB-S2", "DVB-S2"},
        {"DVB-T2", "DVB-T2"}, {"ISDB-T", "ISDB-T"},
    };
    for (const auto& [word, text] : kTexts) {
        if (EqualIgnoringCase(standardWord, word)) {
            return text;
        }
    }
    return {};
}

double ChannelFrequencyMhz(const DataloggerChannel& channel) {
    const float khz = EqualIgnoringCase(channel.strStandard, "Anologic") ? channel.fFrequency1
                                                                         : channel.fFrequency2;
    return khz / 1000.0;
}

std::string TwoDecimals(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
}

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

std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
