/*
 * Supplies the fixed words for the channel settings and the band, and turns a word into its
 * position. The tables are constants that live as long as the program, so the spans given out stay
 * valid. ListWordsFor picks a table by setting, IsSortedList tells which settings use alphabetical
 * order, and SortedWords makes that order as a copy. A position therefore means something only
 * together with the order it was taken from.
 */
#include "plans/PlanVocabulary.h"

#include <algorithm>
#include <array>

namespace {

using namespace std::string_view_literals;

// The sv suffix makes std::array deduce string_view elements and the length; with plain literals
// the elements would be pointers, which the spans below cannot view.
constexpr std::array kTypeWords = {"8-VSB"sv,  "ANALOG"sv,  "DSS"sv,       "DVB-C"sv,  "DVB-S"sv,
                                   "DVB-S2"sv, "DVB-T/H"sv, "ITU J.83B"sv, "DVB-T2"sv, "ISDB-T"sv};
constexpr std::array kSystemWords = {"NTSC M"sv,  "PAL BG"sv,    "PAL DK"sv,   "PAL I"sv,
                                     "PAL M"sv,   "PAL N"sv,     "SECAM BG"sv, "SECAM DK"sv,
                                     "SECAM L"sv, "SAT.ANALOG"sv};
// Not in sorted order: "EXTERNAL LNB" is 0 here but 7 once sorted.
constexpr std::array kLnbWords = {"EXTERNAL LNB"sv,  "5V LNB"sv,       "13V LNB"sv,
                                  "15V LNB"sv,       "18V LNB"sv,      "24V LNB"sv,
                                  "13V+22KHz LNB"sv, "18V+22KHz LNB"sv};
constexpr std::array kSpectralInversionWords = {"SP.INV.OFF"sv, "SP.INV.ON"sv};
constexpr std::array kCodeRateWords = {
    "1/2 CODE RATE"sv, "1/4 CODE RATE"sv, "2/3 CODE RATE"sv, "3/4 CODE RATE"sv, "4/5 CODE RATE"sv,
    "5/6 CODE RATE"sv, "6/7 CODE RATE"sv, "7/8 CODE RATE"sv, "1/3 CODE RATE"sv, "2/5 CODE RATE"sv,
    "3/5 CODE RATE"sv, "8/9 CODE RATE"sv, "9/10 CODE RATE"sv};
constexpr std::array kConstellationWords = {
    "16 QAM CONSTEL"sv,  "32 QAM CONSTEL"sv, "64 QAM CONSTEL"sv, "128 QAM CONSTEL"sv,
    "256 QAM CONSTEL"sv, "QPSK CONSTEL"sv,   "8PSK CONSTEL"sv};
constexpr std::array kCarriersWords = {"8K CARRIERS"sv, "2K CARRIERS"sv, "4K CARRIERS"sv};
constexpr std::array kGuardWords = {"1/4 GUARD"sv, "1/8 GUARD"sv, "1/16 GUARD"sv, "1/32 GUARD"sv};
constexpr std::array kBandWords = {"TER"sv, "SAT"sv};

} // namespace

std::span<const std::string_view> TypeListWords() {
    return kTypeWords;
}
std::span<const std::string_view> SystemListWords() {
    return kSystemWords;
}
std::span<const std::string_view> LnbListWords() {
    return kLnbWords;
}
std::span<const std::string_view> SpectralInversionListWords() {
    return kSpectralInversionWords;
}
std::span<const std::string_view> CodeRateListWords() {
    return kCodeRateWords;
}
std::span<const std::string_view> ConstellationListWords() {
    return kConstellationWords;
}
std::span<const std::string_view> CarriersListWords() {
    return kCarriersWords;
}
std::span<const std::string_view> GuardListWords() {
    return kGuardWords;
}
std::span<const std::string_view> BandListWords() {
    return kBandWords;
}

// Gives the words in table order, even where IsSortedList is true. Offset, bandwidth and symbol
// rate have no word list and get an empty span, in which IndexOfWord finds nothing.
std::span<const std::string_view> ListWordsFor(ChannelSetting setting) {
    switch (setting) {
    case ChannelSetting::Type:
        return kTypeWords;
    case ChannelSetting::System:
        return kSystemWords;
    case ChannelSetting::Lnb:
        return kLnbWords;
    case ChannelSetting::SpectralInversion:
        return kSpectralInversionWords;
    case ChannelSetting::CodeRate:
        return kCodeRateWords;
    case ChannelSetting::Constellation:
        return kConstellationWords;
    case ChannelSetting::Carriers:
        return kCarriersWords;
    case ChannelSetting::Guard:
        return kGuardWords;
    case ChannelSetting::Offset:
    case ChannelSetting::Bandwidth:
    case ChannelSetting::SymbolRate:
        break;
    }
    return {};
}

// True does not mean that the table itself is in order: "8K CARRIERS" is 0 in its table and 2
// after SortedWords. Settings without a word list give false through the default.
bool IsSortedList(ChannelSetting setting) {
    switch (setting) {
    case ChannelSetting::Lnb:
    case ChannelSetting::SpectralInversion:
    case ChannelSetting::Constellation:
    case ChannelSetting::Carriers:
    case ChannelSetting::Guard:
        return true;
    default:
        return false;
    }
}

// Compares character by character, not by number: "128 QAM CONSTEL" comes before "16 QAM CONSTEL",
// and "5V LNB" after "24V LNB". The result owns its strings, and the table keeps its order.
std::vector<std::string> SortedWords(std::span<const std::string_view> words) {
    std::vector<std::string> sorted(words.begin(), words.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Needs an exact match, case and blanks included, and gives -1 otherwise. The position is that of
// the span passed in: "QPSK CONSTEL" is 5 in its table but 6 in the sorted list.
int IndexOfWord(std::span<const std::string_view> words, std::string_view word) {
    const auto found = std::find(words.begin(), words.end(), word);
    return found == words.end() ? -1 : static_cast<int>(found - words.begin());
}
