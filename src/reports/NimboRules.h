#pragma once
// The rules of the installation certificate window that need no window: the limits of
// Nimbo_Config.xml, the colour of a measurement cell, the offset and flat-type checks, the row
// order of a pane and the values the certificate prints.
#include "core/TextIds.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Whole numbers in tenths of the unit they are compared with (600 stands for 60.0).
struct NimboLimits {
    int terAnalogMin = 0, terAnalogMax = 0;
    int fmPowerMin = 0, fmPowerMax = 0;
    int dabPowerMin = 0, dabPowerMax = 0;
    int terDigitalCnMin = 0;
    int terDigitalPowerMin = 0, terDigitalPowerMax = 0;
    int satDigitalCnMin = 0;
    int satDigitalPowerMin = 0, satDigitalPowerMax = 0;
};

// The element names under NimboReport, in the order of the members above.
const std::vector<std::string>& NimboLimitElements();
// Reads the limits of a file; a missing file, element or text gives 0. A file that does not
// parse goes the way of every broken configuration file (the reader's fatal box).
NimboLimits ReadNimboLimits(const std::string& path);
// ConfigFiles/Nimbo_Config.xml of the data folder.
NimboLimits ReadNimboLimits();

// The services a terrestrial channel can carry: the empty name first, then "A1" .. "Mux D".
const std::vector<std::string>& NimboServiceNames();
// The flat types: the empty name, then residential, off-air and launch (language texts).
std::vector<std::string> NimboFlatTypeNames();

enum class NimboPaneSide { Terrestrial, Satellite };
enum class NimboCellColour {
    Normal,     // not a number, or a measurement without limits: black on green
    InRange,    // black on green
    OutOfRange, // red on cyan
};
// The colour of a measurement cell. standard is the channel's standard word; measurement and
// service the texts the column's drop-downs show (service is ignored on the satellite side). A
// level is judged in dBµV, as LevelInDbuv gives it, by its exact value; an invalid reading is out
// of range. Of an analogue channel only the level has limits.
NimboCellColour NimboCellColourOf(const std::string& text, NimboPaneSide side,
                                  const std::string& standard, const std::string& measurement,
                                  const std::string& service, const NimboLimits& limits);

// An offset as typed: nothing when it may stay; else the box to show (the text becomes "0").
// An empty text is not refused: it becomes "0" without a box.
std::optional<TextId> CheckOffsetText(const std::string& text);

struct FlatTypeCheck {
    std::optional<TextId> failure;
    int offAirRow = -1;
    int launchRow = -1;
    int residentialCount = 0;
};
// types: the flat type of each row of the pane (empty without a selection); flatCount: the rows
// of the file the flat names come from. Exactly one off-air and one launch row, 1 to 25
// residential rows below flatCount.
FlatTypeCheck CheckFlatTypes(const std::vector<std::string>& types, int flatCount);

// Moves the entry at `from` to `to`; the entries between shift by one toward the vacated place.
template <class T> void MoveEntry(std::vector<T>& entries, int from, int to) {
    const int size = static_cast<int>(entries.size());
    if (from < 0 || to < 0 || from >= size || to >= size || from == to) {
        return;
    }
    T moved = std::move(entries[from]);
    entries.erase(entries.begin() + from);
    entries.insert(entries.begin() + to, std::move(moved));
}

// A value as the certificate reads it: ">" or "<" and the number behind it; "!!", an empty
// text and anything that does not begin with a number have no number.
struct CertificateValue {
    std::string prefix;
    std::optional<double> number;
};
CertificateValue ReadCertificateValue(const std::string& text);
// A level or C/N as the certificate prints it, with the offset typed in the window added ("" for
// none), and whether it stands on a box: the exact value is judged against min .. max (tenths,
// limits included). Printed with one decimal, the sign and flag kept: to the nearest tenth (halves
// up) inside the range, away from the range outside it, so the figure never reads as inside a
// range its box says it left ("66.75" against a minimum of 66.8 prints "66.7"). An invalid
// reading ("!!") is outside every range; an empty place is outside none; another text that does
// not begin with a number is written as it stands and counts as 0.
struct JudgedValue {
    std::string text;
    bool outside = false;
};
JudgedValue JudgeCertificateValue(const std::string& valueText, const std::string& offsetText,
                                  int min, int max);
