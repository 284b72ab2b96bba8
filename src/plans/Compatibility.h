#pragma once
// Tests of a plan's values against the connected instrument, run only while a plan is written for
// sending. A refusal is shown three ways: the message window, an error box and a log line.
#include <cstdint>
#include <string_view>

// Logs the capability word, then: bits 0-30 the bit of the instrument's capability word; bit 31
// the bit and the answer to "*?IDEXT" (its text after 6 characters, read as hexadecimal, bit 2).
bool CheckInstrumentCapability(int bit);
// False for the option words the instrument's family and model cannot take ("PAL", "SECAM",
// "4K CARRIERS", the rare code rates, "8PSK CONSTEL").
bool IsOptionAllowedForModel(std::string_view option);
// False for video frequencies of 866 MHz and above on the models with that limit.
bool IsTerrestrialFrequencyAllowed(uint32_t videoKhz);

// The per-value tests. With `sending` clear they test nothing and return true; words that are
// never tested ("ANALOG", "NTSC M", "SAT.ANALOG", the common code rates...) return true.
bool CheckStandardCompatible(std::string_view type, bool sending);
bool CheckColourSystemCompatible(std::string_view system, bool sending);
bool CheckCodeRateCompatible(std::string_view codeRate, bool sending);
bool CheckConstellationCompatible(std::string_view constellation, bool sending);
bool CheckCarriersCompatible(std::string_view carriers, bool sending);
// The frequency test of a terrestrial channel; the refusal names the video text (kHz).
bool CheckTerrestrialFrequency(std::string_view videoText, uint32_t videoKhz, bool sending);
