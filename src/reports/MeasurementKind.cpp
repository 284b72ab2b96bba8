/*
 * Turns measurement kind codes into the texts shown to the user and back, and sorts kinds into
 * level, error rate and dB groups. KindName changes one name and leaves the rest to
 * KindChooserName, which joins the fixed table with language texts and a margin name that depends
 * on the standard. KindOfChooserName runs the same naming in reverse by trying the codes in turn.
 */
#include "reports/MeasurementKind.h"

#include "core/EquipmentInfo.h"
#include "core/TextIds.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// Kinds 0, 3 (language texts) and 9 (by the standard) are named apart.
constexpr std::array<const char*, kMeasurementKindCount> kFixedNames = {
    "",       "V/A",    "C/N", "",        "MER",      "CBER", "VBER",
    "OFFSET", "MPEG-2", "",    "REF ICT", "C/N Auto", "SER",  "LBER"};

std::string MarginName(std::string_view standard) {
    return standard == "DVB-S2" || standard == "DVB-T2" ? "LINK MARGIN" : "NOISE MARGIN";
}

bool SameName(std::string_view a, std::string_view b, NameCase compare) {
    return compare == NameCase::Any ? SameTextIgnoringCase(a, b) : a == b;
}

} // namespace

bool IsLevelKind(int kind) {
    return kind == MK_LEVEL || kind == MK_POWER || kind == MK_REF_ICT;
}

bool IsErrorRateKind(int kind) {
    return kind == MK_CBER || kind == MK_VBER || kind == MK_SER || kind == MK_LBER;
}

bool IsDbKind(int kind) {
    return kind == MK_VA || kind == MK_CN || kind == MK_MER || kind == MK_MARGIN ||
           kind == MK_CN_AUTO;
}

DataloggerTexts DataloggerTexts::Current() {
    return {LanguageText(TextId::DataloggerLevel), LanguageText(TextId::DataloggerPower),
            LanguageText(TextId::DataloggerLocked), LanguageText(TextId::DataloggerUnlocked)};
}

std::string KindChooserName(int kind, std::string_view standard, const DataloggerTexts& texts) {
    switch (kind) {
    case MK_LEVEL:
        return texts.level;
    case MK_POWER:
        return texts.power;
    case MK_MARGIN:
        return MarginName(standard);
    default:
        // The cases above answer for 0, 3 and 9, so their empty table entries are not read here.
        // The range check must come before the index: MK_NONE (100) lies outside the array.
        return kind >= 0 && kind < kMeasurementKindCount ? kFixedNames[kind] : std::string();
    }
}

std::string KindChooserName(int kind, std::string_view standard) {
    return KindChooserName(kind, standard, DataloggerTexts::Current());
}

std::string KindName(int kind, std::string_view standard, const DataloggerTexts& texts) {
    return kind == MK_OFFSET ? "OFFSET(kHz)" : KindChooserName(kind, standard, texts);
}

int KindOfChooserName(std::string_view name, NameCase compare) {
    // Without this an empty language text would match an empty name.
    if (name.empty()) {
        return -1;
    }
    // The loop below passes an empty standard, which yields "NOISE MARGIN" alone, so both margin
    // names are tried here and kind 9 is skipped there.
    if (SameName(name, MarginName("DVB-T2"), compare) || SameName(name, MarginName({}), compare)) {
        return MK_MARGIN;
    }
    const DataloggerTexts texts = DataloggerTexts::Current();
    for (int kind = 0; kind < kMeasurementKindCount; ++kind) {
        if (kind != MK_MARGIN && SameName(name, KindChooserName(kind, {}, texts), compare)) {
            return kind;
        }
    }
    return -1;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters of b as a has. The
    // casts are needed because std::tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
