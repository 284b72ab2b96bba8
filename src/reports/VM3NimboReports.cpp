/*
 * Draws the one-page installation certificate: a fixed frame, then terrestrial and satellite
 * columns of measured values. WriteCertificatePdf starts the run; a column method prints the
 * frequency and name, fills a Place with the data set, channel, limits and offsets, and passes it
 * to DrawPointValues for the off-air and launch blocks and to DrawResidentialValues for the flats.
 * Orange boxes are drawn before their text, because later PDF drawing covers what lies beneath it.
 * The columns share m_flatNamesWritten, which must be cleared before the first of them is drawn.
 */
#include "reports/VM3NimboReports.h"

#include "core/EquipmentInfo.h"
#include "core/TextIds.h"
#include "reports/ReportTexts.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <optional>

namespace {

constexpr int kTerrestrialColumns = 13; // "A1" .. "Mux D"
// Counted from 0: columns before this one take analogue values, this one and those after it
// digital values.
constexpr int kFirstRadioColumn = 5;    // FM
constexpr int kFirstMuxColumn = 7;      // Mux 1
constexpr int kSatelliteColumnsPerBand = 4;
// Baseline of the level line of a block. The C/N stands 10 lower and the BER 20 lower, so the
// launch block follows at 417 - 30 = 387.
constexpr float kOffAirY = 417;
constexpr float kLaunchY = 387;
// Flat names stand between the page's left rule and the first value column's rule.
constexpr float kFlatNameX = 30;
// 85 is the left box edge of column 0 (87 - 2). Less 1.5 for the rule and the start at 30, a flat
// name has 53.5 points.
constexpr float kFlatNameWidth = 85 - 1.5f - kFlatNameX;
constexpr float kSmallestFlatName = 4.5f;

// The first `count` characters of a UTF-8 text and the rest.
std::pair<std::string, std::string> SplitAfterCharacters(const std::string& text, size_t count) {
    size_t at = 0;
    for (size_t seen = 0; at < text.size(); ++at) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are passed over, so the cut falls on
        // the first byte of a character. With "Channel" and 3 the loop stops at the fourth
        // character and gives "Cha" and "nnel"; a shorter text comes back whole with an empty
        // rest.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == count) {
            break;
        }
    }
    return {text.substr(0, at), text.substr(at)};
}

size_t CharacterCount(const std::string& text) {
    // Counts the bytes that begin a character, so "é" with its two bytes counts once.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Turns a row of the certificate window into a test point index. A row outside the order, such as
// the -1 of a row not chosen, gives -1.
int RowOrderAt(const std::vector<int>& order, int row) {
    return row >= 0 && row < static_cast<int>(order.size()) ? order[row] : -1;
}

} // namespace

// What the value writers need to know about one column. It refers to the data set and row order
// instead of copying them, so it may live only as long as those members stay in place. A levelSlot
// of -1 means that the channel has no level: DrawPointValues then leaves the level out and
// DrawResidentialValues draws nothing.
struct CVM3NimboReports::Place {
    Place(const NimboDataSet& s, const std::vector<int>& o) : set(s), order(o) {}
    const NimboDataSet& set;
    const std::vector<int>& order;
    int c = 0;
    float x = 0, boxLeft = 0, boxRight = 0;
    int levelSlot = -1;
    int levelMin = 0, levelMax = 0;
    std::optional<int> cnMin; // none: the C/N has no limit (analogue channels)
    bool withBer = false;
    std::string offAirOffset, launchOffset;
};

CVM3NimboReports::CVM3NimboReports() : m_limits(ReadNimboLimits()) {}

std::vector<int> CVM3NimboReports::IdentityRowOrder() {
    std::vector<int> order(kNimboRows);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

int CVM3NimboReports::WriteCertificatePdf(const std::string& path) {
    PdfDocument pdf;
    if (!pdf.IsOpen()) {
        return -1;
    }
    pdf.RecordDrawings(m_recordDrawings);
    pdf.AddPage(842, 595);
    DrawNimboCertificateFrame(pdf, m_strInfo, m_nResidentialCount);
    // The flag outlives a run, so without this reset a second certificate from the same object
    // would have no flat names.
    m_flatNamesWritten = false;
    // A data set of another plan kind is passed over, and its part of the page shows the frame
    // alone.
    if (m_TerSet.PlanKind() == 7) {
        DrawTerrestrialColumns(pdf);
    }
    if (m_SatSet.PlanKind() == 5) {
        DrawSatelliteColumns(pdf);
    }
    const int result = pdf.Save(path);
    // Taken whatever Save returned, so the drawings can be checked even when the file could not be
    // written.
    m_lastDrawings = pdf.Drawings();
    return result;
}

void CVM3NimboReports::DrawTerrestrialColumns(PdfDocument& pdf) {
    for (int j = 0; j < kTerrestrialColumns; ++j) {
        // Entry 0 of the service names has no column, hence j + 1; the list must hold at least
        // kTerrestrialColumns + 1 names.
        const std::string& service = m_strServiceName[j + 1];
        for (int c = 0; c < m_TerSet.ChannelCount(); ++c) {
            // The first channel with the service takes the column; later channels with the same
            // service are not printed.
            if (m_strService[c] == service) {
                DrawTerrestrialColumn(pdf, j, c);
                break;
            }
        }
    }
}

void CVM3NimboReports::DrawTerrestrialColumn(PdfDocument& pdf, int j, int c) {
    // Columns are 28 apart, from 87 for column 0 to 28 * 12 + 87 = 423 for column 12. Boxes run
    // from x - 2 to x + 26, so those of neighbouring columns meet without a gap.
    const float x = 28.0f * j + 87;
    pdf.Text(x, 453, TwoDecimals(m_TerSet.Frequency(c) / 1000.0));
    const std::string name = m_TerSet.Name(c);
    // The two radio columns share one heading, written with the first; neither prints its channel
    // name.
    if (j == kFirstRadioColumn) {
        pdf.Text(229, 433, "Average Levels");
    } else if (j != kFirstRadioColumn + 1) {
        if (CharacterCount(name) > 5) {
            const auto [top, bottom] = SplitAfterCharacters(name, 3);
            pdf.Text(x, 437, top);
            pdf.Text(x, 427, bottom);
        } else {
            pdf.Text(x, 433, name);
        }
    }
    const bool analogue = m_TerSet.IsAnalogue(c);
    // A channel whose kind does not fit its column keeps its frequency and heading but gets no
    // values, since the limits chosen below would not apply.
    if (analogue != (j < kFirstRadioColumn)) {
        return;
    }
    Place place(m_TerSet, m_nTerRowOrder);
    place.c = c;
    place.x = x;
    place.boxLeft = x - 2;
    place.boxRight = x + 26;
    place.withBer = j >= kFirstMuxColumn;
    place.offAirOffset = m_strTerOffAirOffset;
    place.launchOffset = m_strTerLaunchOffset;
    const std::string& service = m_strService[c];
    // cnMin stays empty on this path, so DrawPointValues prints the C/N without judging it.
    if (analogue) {
        place.levelSlot = m_TerSet.FindSlot(c, LanguageText(TextId::DataloggerLevel));
        place.levelMin = m_limits.terAnalogMin;
        place.levelMax = m_limits.terAnalogMax;
    } else {
        place.levelSlot = m_TerSet.FindSlot(c, LanguageText(TextId::DataloggerPower));
        place.cnMin = m_limits.terDigitalCnMin;
        const bool fm = SameTextIgnoringCase(service, "FM");
        const bool dab = SameTextIgnoringCase(service, "DAB");
        // FM and DAB have power limits of their own; other digital services share one pair. The
        // C/N minimum above is the same for all of them.
        place.levelMin =
            fm ? m_limits.fmPowerMin : (dab ? m_limits.dabPowerMin : m_limits.terDigitalPowerMin);
        place.levelMax =
            fm ? m_limits.fmPowerMax : (dab ? m_limits.dabPowerMax : m_limits.terDigitalPowerMax);
    }
    DrawPointValues(pdf, place, m_nOffAirRow, kOffAirY);
    DrawPointValues(pdf, place, m_nLaunchRow, kLaunchY);
    DrawResidentialValues(pdf, place);
}

void CVM3NimboReports::DrawSatelliteColumns(PdfDocument& pdf) {
    // Each band joins two offset kinds and has four places 42 apart: 454 to 580 for the first, 636
    // to 762 for the second. Matching channels beyond the fourth are left out.
    const struct {
        uint8_t kindA, kindB;
        float firstX;
    } kBands[] = {{1, 2, 454}, {3, 4, 636}};
    for (const auto& band : kBands) {
        int n = 0;
        for (int c = 0; c < m_SatSet.ChannelCount() && n < kSatelliteColumnsPerBand; ++c) {
            const uint8_t kind = m_SatSet.OffsetKind(c);
            if (kind == band.kindA || kind == band.kindB) {
                DrawSatelliteColumn(pdf, band.firstX + 42.0f * n++, c);
            }
        }
    }
}

void CVM3NimboReports::DrawSatelliteColumn(PdfDocument& pdf, float x, int c) {
    if (m_SatSet.IsAnalogue(c)) {
        return;
    }
    pdf.Text(x, 453, TwoDecimals(m_SatSet.Frequency(c) / 1000.0));
    pdf.Text(x, 433, m_SatSet.Name(c));
    Place place(m_SatSet, m_nSatRowOrder);
    place.c = c;
    place.x = x;
    // The box is 42 wide, the same as the column step.
    place.boxLeft = x - 5;
    place.boxRight = x + 37;
    place.withBer = true;
    place.offAirOffset = m_strSatOffAirOffset;
    place.launchOffset = m_strSatLaunchOffset;
    place.levelSlot = m_SatSet.FindSlot(c, LanguageText(TextId::DataloggerPower));
    place.levelMin = m_limits.satDigitalPowerMin;
    place.levelMax = m_limits.satDigitalPowerMax;
    place.cnMin = m_limits.satDigitalCnMin;
    DrawPointValues(pdf, place, m_nOffAirRow, kOffAirY);
    DrawPointValues(pdf, place, m_nLaunchRow, kLaunchY);
    DrawResidentialValues(pdf, place);
}

void CVM3NimboReports::DrawPointValues(PdfDocument& pdf, const Place& place, int row,
                                       float y) const {
    const int t = RowOrderAt(place.order, row);
    // The exact comparison of floats works because the callers pass the constants themselves. A
    // further block at another y would get the launch offset.
    const std::string& offset = y == kOffAirY ? place.offAirOffset : place.launchOffset;
    if (place.levelSlot >= 0) {
        const JudgedValue level =
            JudgeCertificateValue(place.set.ValueInLimitUnit(place.c, place.levelSlot, t), offset,
                                  place.levelMin, place.levelMax);
        if (level.outside) {
            DrawShadedBox(pdf, place.boxLeft, y - 2, place.boxRight, y + 8);
        }
        pdf.Text(place.x, y, level.text);
    }
    const int cnSlot = place.set.FindSlot(place.c, "C/N");
    if (cnSlot >= 0) {
        const std::string cn = place.set.Value(place.c, cnSlot, t);
        // The C/N has a lower limit alone, so INT_MAX stands in for the upper one.
        const JudgedValue judged = place.cnMin
                                       ? JudgeCertificateValue(cn, "", *place.cnMin, INT_MAX)
                                       : JudgedValue{cn, false};
        if (judged.outside) {
            DrawShadedBox(pdf, place.boxLeft, y - 12, place.boxRight, y - 2);
        }
        pdf.Text(place.x, y - 10, judged.text);
    }
    // The BER is printed as read, with no limit and no box.
    const int berSlot = place.withBer ? place.set.FindSlot(place.c, "VBER") : -1;
    if (berSlot >= 0) {
        pdf.Text(place.x, y - 20, place.set.Value(place.c, berSlot, t));
    }
}

void CVM3NimboReports::DrawResidentialValues(PdfDocument& pdf, const Place& place) {
    if (place.levelSlot < 0) {
        return;
    }
    const std::string residential = LanguageText(TextId::NimboResidential);
    // Read before the loop, because the loop sets the flag at its first value; testing the flag
    // inside would name one flat and leave out the rest.
    const bool withNames = !m_flatNamesWritten;
    int k = 0;
    for (int r = 0; r < m_nFlatCount && r < kNimboRows; ++r) {
        if (m_strFlatType[r] != residential) {
            continue;
        }
        // k grows for a residential flat even when its value is empty, so a flat keeps the same
        // line in every column: the third one stands at 347 - 20 = 327.
        const float y = 347.0f - 10 * k++;
        const JudgedValue value = JudgeCertificateValue(
            place.set.ValueInLimitUnit(place.c, place.levelSlot, RowOrderAt(place.order, r)), "",
            place.levelMin, place.levelMax);
        if (value.text.empty()) {
            continue;
        }
        if (value.outside) {
            DrawShadedBox(pdf, place.boxLeft, y - 2, place.boxRight, y + 8);
        }
        pdf.Text(place.x, y, value.text);
        if (withNames) {
            pdf.FittedText(kFlatNameX, y, kFlatNameWidth, "Flat : " + FlatName(r),
                           kSmallestFlatName);
        }
        // Set once a value has been drawn, so a column without values leaves the names to the next
        // column.
        m_flatNamesWritten = true;
    }
}

// Names come from the one file chosen for the flats, even while a column of the other file is
// drawn, so the row must go through that file's own order.
std::string CVM3NimboReports::FlatName(int row) const {
    if (m_bFlatsFromTerrestrial) {
        return m_TerSet.TestPointName(RowOrderAt(m_nTerRowOrder, row));
    }
    return m_SatSet.TestPointName(RowOrderAt(m_nSatRowOrder, row));
}
