/*
 * Judges measurement texts against limits read from the configuration file and checks what the
 * user enters in the certificate window. Limits are whole tenths, so a parsed value is multiplied
 * by 10 before Outside compares it. Cell colours and printed values share that comparison and the
 * test for invalid readings, but the colour picks its limits through CellLimits, while
 * JudgeCertificateValue is handed min and max by its caller and adds the offset. The offset and
 * flat-type checks return the id of the text to show and open no box themselves.
 */
#include "reports/NimboRules.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/XmlTree.h"
#include "reports/CertificateInfo.h"
#include "reports/MeasurementKind.h"
#include "reports/NimboDataSet.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kMaxResidentialFlats = 25;
constexpr double kMaxOffset = 30.0;

// atoi stops at the first character that is not a digit, so "600.5" reads as 600.
int ReadLimit(const XmlTreeNode& root, const std::string& element) {
    return std::atoi(XmlTreeNode::ChildByName(root, element).Text().c_str());
}

// The number at the start of a text, as atof reads it, without the user's locale.
std::optional<double> LeadingNumber(const std::string& text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // std::from_chars does not accept a plus sign, so it is stepped over. Text after the number is
    // ignored: "12.5 dB" gives 12.5. A number too large for a double counts as none.
    if (begin != end && *begin == '+') {
        ++begin;
    }
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || result.ptr == begin) {
        return std::nullopt;
    }
    return value;
}

// Values carry a decimal or two; the margin keeps 44.9 x 10 (448.99...) from reading as below 449.
constexpr double kTenthsMargin = 1e-6;

bool Outside(double tenths, int min, int max) {
    return tenths < min - kTenthsMargin || tenths > max + kTenthsMargin;
}

// A whole number of tenths as "%.1f" writes it, without the rounding of a double.
std::string TenthsText(long tenths) {
    // The sign is written apart because the division loses it: -5 / 10 is 0, yet the text must be
    // "-0.5".
    const unsigned long magnitude = static_cast<unsigned long>(tenths < 0 ? -tenths : tenths);
    return (tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." +
           std::to_string(magnitude % 10);
}

// To a tenth: the nearest (halves up) inside the range; away from the range outside it, so the
// figure is outside too (limits are whole tenths, so the tenth beyond an outside value is).
long PrintedTenths(double tenths, int min, int max) {
    if (tenths < min - kTenthsMargin) {
        return std::lround(std::floor(tenths + kTenthsMargin));
    }
    if (tenths > max + kTenthsMargin) {
        return std::lround(std::ceil(tenths - kTenthsMargin));
    }
    return std::lround(std::floor(tenths + 0.5 + kTenthsMargin));
}

NimboCellColour RangeColour(bool outside) {
    return outside ? NimboCellColour::OutOfRange : NimboCellColour::InRange;
}

// Drops the flags wherever they stand in the text, whereas ReadCertificateValue takes off a single
// leading one and keeps it.
std::string WithoutFlags(const std::string& text) {
    std::string cleaned;
    for (char c : text) {
        if (c != '>' && c != '<') {
            cleaned += c;
        }
    }
    return cleaned;
}

// The limits a cell is judged against; none for a measurement that has no limits. C/N has a
// lower limit only.
struct LimitRange {
    int min = 0;
    int max = INT_MAX;
};

std::optional<LimitRange> CellLimits(NimboPaneSide side, const std::string& standard,
                                     const std::string& measurement, const std::string& service,
                                     const NimboLimits& limits) {
    // Measurements are recognised by the text shown, so power is compared with the current
    // language text, while "C/N" is the same in all languages.
    const bool power = SameTextIgnoringCase(measurement, LanguageText(TextId::DataloggerPower));
    const bool cn = SameTextIgnoringCase(measurement, "C/N");
    if (side == NimboPaneSide::Satellite) {
        if (power) {
            return LimitRange{limits.satDigitalPowerMin, limits.satDigitalPowerMax};
        }
        // Naming one value sets min and leaves max at INT_MAX, which makes it a lower limit alone.
        return cn ? std::optional(LimitRange{limits.satDigitalCnMin}) : std::nullopt;
    }
    // Must come before the power and C/N cases, or an analogue channel would be held to the
    // digital limits.
    if (IsAnalogStandard(standard)) {
        // Only the level of an analogue channel has limits; its C/N and the rest have none.
        const bool level = SameTextIgnoringCase(measurement, LanguageText(TextId::DataloggerLevel));
        return level ? std::optional(LimitRange{limits.terAnalogMin, limits.terAnalogMax})
                     : std::nullopt;
    }
    if (power) {
        if (SameTextIgnoringCase(service, "FM")) {
            return LimitRange{limits.fmPowerMin, limits.fmPowerMax};
        }
        if (SameTextIgnoringCase(service, "DAB")) {
            return LimitRange{limits.dabPowerMin, limits.dabPowerMax};
        }
        // Any other service, the empty one included, gets the general digital limits. FM and DAB
        // have limits of their own for power alone; their C/N falls through to the digital minimum
        // below.
        return LimitRange{limits.terDigitalPowerMin, limits.terDigitalPowerMax};
    }
    return cn ? std::optional(LimitRange{limits.terDigitalCnMin}) : std::nullopt;
}

// The instrument writes "!!" where it could not measure.
bool IsInvalidReading(const std::string& text) {
    // Searching backwards from position 0 can match at the start alone, so this is a "starts with"
    // test.
    return text.rfind("!!", 0) == 0;
}

std::string SixDecimals(double value) {
    // Large enough for any finite double: up to 309 digits before the point, a sign, the point and
    // six decimals.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

} // namespace

// The order must match the targets array in ReadNimboLimits, which pairs names and members by
// index.
const std::vector<std::string>& NimboLimitElements() {
    static const std::vector<std::string> kElements = {
        "TerAnalogMin",       "TerAnalogMax",    "FMPowerMin",         "FMPowerMax",
        "DABPowerMin",        "DABPowerMax",     "TerDigitalCNMin",    "TerDigitalPowerMin",
        "TerDigitalPowerMax", "SatDigitalCNMin", "SatDigitalPowerMin", "SatDigitalPowerMax"};
    return kElements;
}

NimboLimits ReadNimboLimits(const std::string& path) {
    XmlReadResult read = ReadXmlFile(path);
    // With all limits at 0, a positive level or power counts as out of range, while C/N has no
    // upper limit and passes from 0 up.
    if (read.code == kXmlFileNotFound) {
        WriteLog("Certificate limits not found, all limits are 0 : " + path);
        return {};
    }
    if (read.code != kXmlNoError) {
        read.node = XmlTreeNode::OpenFile(path);
    }
    const XmlTreeNode& document = read.node;
    // The reader may hand back the NimboReport element itself or a node that contains it; both are
    // accepted.
    const XmlTreeNode root = document.HasName() && XmlNamesEqual(document.Name(), "NimboReport")
                                 ? document
                                 : XmlTreeNode::ChildByName(document, "NimboReport");
    NimboLimits limits;
    int* const targets[] = {
        &limits.terAnalogMin,    &limits.terAnalogMax,       &limits.fmPowerMin,
        &limits.fmPowerMax,      &limits.dabPowerMin,        &limits.dabPowerMax,
        &limits.terDigitalCnMin, &limits.terDigitalPowerMin, &limits.terDigitalPowerMax,
        &limits.satDigitalCnMin, &limits.satDigitalPowerMin, &limits.satDigitalPowerMax};
    for (size_t i = 0; i < NimboLimitElements().size(); ++i) {
        *targets[i] = ReadLimit(root, NimboLimitElements()[i]);
    }
    return limits;
}

NimboLimits ReadNimboLimits() {
    return ReadNimboLimits(NimboCertificatePath());
}

const std::vector<std::string>& NimboServiceNames() {
    static const std::vector<std::string> kNames = {"",      "A1",    "A2",    "A3",    "A4",
                                                    "A5",    "FM",    "DAB",   "Mux 1", "Mux 2",
                                                    "Mux A", "Mux B", "Mux C", "Mux D"};
    return kNames;
}

// Looked up on each call, unlike the fixed service names, because these are language texts.
std::vector<std::string> NimboFlatTypeNames() {
    return {"", LanguageText(TextId::NimboResidential), LanguageText(TextId::NimboOffAir),
            LanguageText(TextId::NimboLaunch)};
}

NimboCellColour NimboCellColourOf(const std::string& text, NimboPaneSide side,
                                  const std::string& standard, const std::string& measurement,
                                  const std::string& service, const NimboLimits& limits) {
    const std::optional<LimitRange> range =
        CellLimits(side, standard, measurement, service, limits);
    if (!range) {
        return NimboCellColour::Normal;
    }
    // Has to precede the number test, which would find no number in "!!" and return Normal.
    if (IsInvalidReading(text)) {
        return NimboCellColour::OutOfRange;
    }
    const std::string cleaned = WithoutFlags(text);
    const double v = LeadingNumber(cleaned).value_or(0.0);
    // The text counts as a number if it occurs in its own value written with six decimals. "64.5"
    // is found in "64.500000"; "12 dB" is not found in "12.000000" and stays Normal. A value of
    // exactly -1 also stays Normal, whatever the limits.
    if (SixDecimals(v).find(cleaned) == std::string::npos || v == -1.0) {
        return NimboCellColour::Normal;
    }
    return RangeColour(Outside(v * 10, range->min, range->max));
}

std::optional<TextId> CheckOffsetText(const std::string& text) {
    // A minus sign is refused here as a wrong character, so negative offsets do not get as far as
    // the range test. 30 itself is still accepted.
    for (char c : text) {
        if ((c < '0' || c > '9') && c != '.') {
            return TextId::OnlyDigitsAndPoint;
        }
    }
    const double value = LeadingNumber(text).value_or(0.0);
    if (value < 0 || value > kMaxOffset) {
        return TextId::NimboOffsetOutOfRange;
    }
    return std::nullopt;
}

// Off-air and launch rows are counted over the whole pane, residential rows just below flatCount.
// The row numbers are filled in even when the check fails and then hold the last match, so look at
// failure before using them.
FlatTypeCheck CheckFlatTypes(const std::vector<std::string>& types, int flatCount) {
    FlatTypeCheck check;
    const std::string residential = LanguageText(TextId::NimboResidential);
    const std::string offAir = LanguageText(TextId::NimboOffAir);
    const std::string launch = LanguageText(TextId::NimboLaunch);
    int offAirRows = 0;
    int launchRows = 0;
    for (int k = 0; k < static_cast<int>(types.size()); ++k) {
        if (types[k] == offAir) {
            ++offAirRows;
            check.offAirRow = k;
        } else if (types[k] == launch) {
            ++launchRows;
            check.launchRow = k;
        }
        if (k < flatCount && types[k] == residential) {
            ++check.residentialCount;
        }
    }
    if (offAirRows != 1 || launchRows != 1 || check.residentialCount == 0) {
        check.failure = TextId::NimboFlatTypesWrong;
    } else if (check.residentialCount > kMaxResidentialFlats) {
        check.failure = TextId::NimboTooManyResidential;
    }
    return check;
}

CertificateValue ReadCertificateValue(const std::string& text) {
    CertificateValue value;
    std::string rest = text;
    // Takes off one flag at most: ">64.5" gives ">" and 64.5, but ">>5" leaves ">5", which has no
    // number.
    if (!rest.empty() && (rest[0] == '>' || rest[0] == '<')) {
        value.prefix = rest.substr(0, 1);
        rest.erase(0, 1);
    }
    value.number = LeadingNumber(rest);
    return value;
}

JudgedValue JudgeCertificateValue(const std::string& valueText, const std::string& offsetText,
                                  int min, int max) {
    if (valueText.empty()) {
        return {};
    }
    // Decided before any parsing, so the reading is printed unchanged and no offset is added to
    // it.
    if (IsInvalidReading(valueText)) {
        return {valueText, true};
    }
    const CertificateValue value = ReadCertificateValue(valueText);
    if (!value.number) {
        return {valueText, Outside(0, min, max)};
    }
    // The offset is added before judging, so it can move a value across a limit. ">64.5" with
    // offset "1.5" gives 660 tenths and prints ">66.0", inside limits of 600 to 800. The flag is
    // carried into the text and plays no part in the comparison.
    const double tenths = (*value.number + LeadingNumber(offsetText).value_or(0.0)) * 10;
    return {value.prefix + TenthsText(PrintedTenths(tenths, min, max)), Outside(tenths, min, max)};
}
