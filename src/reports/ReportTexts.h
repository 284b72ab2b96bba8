#pragma once
// Texts every report writer shares: the standard's display name, the channel's frequency and the
// units header.
#include "reports/DataloggerStore.h"

#include <initializer_list>
#include <string>
#include <string_view>

// "DVB-T/H" for "Cofdm" and so on (the word compared without regard to case); empty for others.
std::string StandardText(const std::string& standardWord);
// The video frequency for analogue channels, else the centre frequency, in MHz.
double ChannelFrequencyMhz(const DataloggerChannel& channel);
// A number with two decimals, without the user's locale.
std::string TwoDecimals(double value);
// "( " + the level units met + " dB" when V/A values were met + " )".
std::string UnitsHeader(const DataloggerStore& store);
// Leading and trailing blanks removed.
std::string TrimBlanks(const std::string& text);
// The output path the user chose, white space trimmed at both ends and the first of the suffixes
// it ends with (in any case) cut off: the base of the report's file names.
std::string ReportBaseName(const std::string& chosenPath,
                           std::initializer_list<std::string_view> suffixes);
