/*
 * Builds a measurement report as separated text and writes it to a file, with either every kind
 * slot of each channel or one chosen slot per channel. WriteCsv picks the layout, encodes the
 * finished text and replaces the target file; the two export functions reduce its result to a
 * number. Both layouts place a title, the file name, a units row and a header row above the value
 * rows and finish with an end line. They read the parsed store, so parsing has to come first.
 * Texts pass through Field before separators are added, which keeps the columns aligned.
 */
#include "reports/GenericReports.h"

#include "core/EquipmentInfo.h"
#include "core/ListSeparator.h"
#include "core/ReplaceFile.h"
#include "core/TextCodec.h"
#include "core/TextIds.h"
#include "reports/ReportClock.h"
#include "reports/ReportTexts.h"

namespace {

const std::string kHashes(50, '#');

// A field that holds the separator, a quotation mark or a line break goes in quotation marks,
// its own marks doubled, as spreadsheets read it; every other field stays as it is.
std::string Field(const std::string& text, const std::string& separator) {
    // An empty separator is tested first because searching for an empty text succeeds in every
    // string, which would put all fields in quotation marks.
    const bool plain = text.find_first_of("\"\r\n") == std::string::npos &&
                       (separator.empty() || text.find(separator) == std::string::npos);
    if (plain) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        // With a comma as separator, a,b becomes "a,b", and 5" becomes "5""" with its own mark
        // doubled.
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    }
    return quoted + "\"";
}

// A line of one field.
std::string Line(const std::string& text, const std::string& separator) {
    return Field(text, separator) + "\n";
}

std::string TitleLine() {
    // No blank is added between heading and date, so any gap comes from the two texts themselves.
    return TrimBlanks("## " + LanguageText(TextId::MeasurementReport) +
                      ReportDateText(ReportNow()));
}

std::string FileLine(const std::string& blockName) {
    return LanguageText(TextId::DataloggerFileLabel) + ": " + blockName;
}

// The fields the file holds; one its block does not reach is left out, not written as 0.
std::string IdentificationLines(const DataloggerIdentification& id, const std::string& s) {
    // The labels are fixed words, not language texts. A block length of 21, for example, gives
    // serial number, day and year, but no month, hour or minute.
    std::string lines = Line("Serial number: " + id.strSerial, s);
    if (id.HasDay()) {
        lines += Line("Day: " + std::to_string(id.byDay), s);
    }
    // The month depends on the minute, not on the day, because the store keeps it only for blocks
    // that reach the minute.
    if (id.HasMinute()) {
        lines += Line("Month: " + id.strMonth, s);
    }
    if (id.HasYear()) {
        lines += Line("Year: " + std::to_string(id.nYear), s);
    }
    if (id.HasHour()) {
        lines += Line("hours: " + std::to_string(id.byHour), s);
    }
    if (id.HasMinute()) {
        lines += Line("Minutes: " + std::to_string(id.byMinute), s);
    }
    return lines;
}

// The lead must hold as many separators as the header row has fixed fields, three or four, so that
// the first unit stands above the first test point's column.
std::string UnitsRow(const DataloggerStore& store, const std::string& lead,
                     const std::string& separator) {
    std::string row = kHashes + lead;
    const std::string units = Field(UnitsHeader(store), separator);
    for (size_t t = 0; t < store.TestPointCount(); ++t) {
        row += units + separator;
    }
    return row + "\n";
}

// The fields, each followed by the separator.
std::string Fields(std::initializer_list<std::string> texts, const std::string& separator) {
    // The trailing separator lets the test point columns be appended directly.
    std::string fields;
    for (const std::string& text : texts) {
        fields += Field(text, separator) + separator;
    }
    return fields;
}

std::string TestPointNames(const DataloggerStore& store, const std::string& separator) {
    std::string names;
    for (const std::string& name : store.testPoints) {
        names += Field(name, separator) + separator;
    }
    return names;
}

// Runs over the same test points in the same order as TestPointNames, so each value falls under
// its name. A slot the channel lacks still gives one empty field per test point.
std::string Values(const DataloggerStore& store, size_t c, size_t slot,
                   const std::string& separator) {
    std::string values;
    for (size_t t = 0; t < store.TestPointCount(); ++t) {
        values += Field(store.ReportValue(c, slot, t), separator) + separator;
    }
    return values;
}

} // namespace

std::string CGenericReports::ListSeparatedText(const std::string& blockName,
                                               const std::string& s) const {
    const DataloggerStore& store = Store();
    std::string text = Line(TitleLine(), s) + Line(FileLine(blockName), s);
    // A length of 0 means that no identification was read, so even the serial number line is left
    // out.
    if (store.id.byIdLength != 0) {
        text += IdentificationLines(store.id, s);
    }
    text += "\n" + UnitsRow(store, s + s + s, s);
    text += Fields({LanguageText(TextId::ReportStandard), LanguageText(TextId::ReportChannel),
                    LanguageText(TextId::ReportMeasurementHead)},
                   s) +
            TestPointNames(store, s) + "\n";
    for (size_t c = 0; c < store.ChannelCount(); ++c) {
        const DataloggerChannel& channel = store.channels[c];
        // The channel's own data is spread down the first rows: with four slots, row one has
        // standard and name, row two the frequency, row three the attributes, and row four leaves
        // both cells empty. A channel without slots gives no row.
        for (int i = 0; i < store.KindCount(c); ++i) {
            std::string first, second;
            if (i == 0) {
                first = StandardText(channel.strStandard);
                second = channel.strName;
            } else if (i == 1) {
                first = TwoDecimals(ChannelFrequencyMhz(channel)) + " MHz";
            } else if (i == 2 && c < store.attributes.size()) {
                first = store.attributes[c];
            }
            text +=
                Fields({first, second, store.KindName(c, i)}, s) + Values(store, c, i, s) + "\n";
        }
    }
    // The end line is the last text of the file and has no line break after it.
    return text + Field("## " + LanguageText(TextId::ReportEnd), s);
}

// One row per channel, so the frequency gets a column of its own. The identification lines are not
// part of this layout.
std::string CGenericReports::CommaSeparatedText(const std::string& blockName) const {
    const DataloggerStore& store = Store();
    const std::string s = ",";
    std::string text = Line(TitleLine(), s) + Line(FileLine(blockName), s) + "\n";
    text += UnitsRow(store, ",,,,", s);
    text +=
        Fields({LanguageText(TextId::ReportStandard), LanguageText(TextId::ReportChannel),
                LanguageText(TextId::ReportFrequency), LanguageText(TextId::ReportMeasurementHead)},
               s) +
        TestPointNames(store, s) + "\n";
    for (size_t c = 0; c < store.ChannelCount(); ++c) {
        const DataloggerChannel& channel = store.channels[c];
        // kNoShownKind (-1) turns into the largest size_t, which lies outside every channel's
        // slots. The row is then still written with standard, name and frequency, but with an
        // empty kind and empty values.
        const size_t slot = static_cast<size_t>(m_nShownKind[c]);
        text +=
            Fields({StandardText(channel.strStandard), channel.strName,
                    TwoDecimals(ChannelFrequencyMhz(channel)) + " MHz", store.KindName(c, slot)},
                   s) +
            Values(store, c, slot, s) + "\n";
    }
    return text + Field("## " + LanguageText(TextId::ReportEnd), s);
}

ReplaceResult CGenericReports::WriteCsv(CsvMeasurements which, const std::string& blockName,
                                        const std::string& path) const {
    // The user's list separator applies to the full export only; the shown kinds are separated by
    // commas whatever that setting is.
    const std::string text = which == CsvMeasurements::All
                                 ? ListSeparatedText(blockName, ListSeparator())
                                 : CommaSeparatedText(blockName);
    return ReplaceFileContents(path, Utf8ToCp1252(text));
}

int CGenericReports::ExportListSeparated(const std::string& blockName,
                                         const std::string& path) const {
    // Success is true in the result but 0 for the caller. The reason for a failure is lost here;
    // WriteCsv itself returns it.
    return WriteCsv(CsvMeasurements::All, blockName, path) ? 0 : 1;
}

int CGenericReports::ExportCommaSeparated(const std::string& blockName,
                                          const std::string& path) const {
    return WriteCsv(CsvMeasurements::Shown, blockName, path) ? 0 : 1;
}
