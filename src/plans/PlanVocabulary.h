#pragma once
// The words of the plan editor's lists, in the order each list is filled. Stored plans hold
// exactly these texts (case and blanks count).
#include "plans/PlanRecord.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace PlanWord {
inline constexpr std::string_view Ter = "TER";
inline constexpr std::string_view Sat = "SAT";
inline constexpr std::string_view Analog = "ANALOG";
inline constexpr std::string_view SatAnalog = "SAT.ANALOG";
inline constexpr std::string_view NtscM = "NTSC M";
inline constexpr std::string_view Protected = "PROT";
inline constexpr std::string_view Modifiable = "MOD";
} // namespace PlanWord

// Positions the editor selects by number in the unsorted Type and Syst. lists.
inline constexpr int kAnalogTypeIndex = 1;
inline constexpr int kNtscSystemIndex = 0;
inline constexpr int kSatAnalogSystemIndex = 9;

// Insertion order of each list. Type: "8-VSB", "ANALOG", ... "ISDB-T"; Syst.: "NTSC M" ...
// "SAT.ANALOG"; band: "TER", "SAT".
std::span<const std::string_view> TypeListWords();
std::span<const std::string_view> SystemListWords();
std::span<const std::string_view> LnbListWords();
std::span<const std::string_view> SpectralInversionListWords();
std::span<const std::string_view> CodeRateListWords();
std::span<const std::string_view> ConstellationListWords();
std::span<const std::string_view> CarriersListWords();
std::span<const std::string_view> GuardListWords();
std::span<const std::string_view> BandListWords();

// The list of a choice setting (empty for Offset, BW and Symb.R, which are typed).
std::span<const std::string_view> ListWordsFor(ChannelSetting setting);
// True for the lists shown sorted: LNB (channel and header), Sp.Inv., Const., Carr., Guard, band.
bool IsSortedList(ChannelSetting setting);

// The words in code-point order, the order of the sorted lists ("13V LNB" before "13V+22KHz
// LNB", "EXTERNAL LNB" last).
std::vector<std::string> SortedWords(std::span<const std::string_view> words);
// The position of a word, -1 when it is not in the list.
int IndexOfWord(std::span<const std::string_view> words, std::string_view word);
