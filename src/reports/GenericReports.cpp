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

std::string TitleLine() {
    return TrimBlanks("## " + LanguageText(TextId::MeasurementReport) +
                      ReportDateText(ReportNow()));
}

std::string FileLine(const std::string& blockName) {
    return LanguageText(TextId::DataloggerFileLabel) + ": " + blockName;
}

std::string IdentificationLines(const DataloggerIdentification& id) {
    return "Serial number: " + id.strSerial + "\nDay: " + std::to_string(id.byDay) +
           "\nMonth: " + id.strMonth + "\nYear: " + std::to_string(id.nYear) +
           "\nhours: " + std::to_string(id.byHour) + "\nMinutes: " + std::to_string(id.byMinute) +
           "\n";
}

std::string UnitsRow(const DataloggerStore& store, const std::string& lead,
                     const std::string& separator) {
    std::string row = kHashes + lead;
    for (size_t t = 0; t < store.TestPointCount(); ++t) {
        row += UnitsHeader(store) + separator;
    }
    return row + "\n";
}

std::string TestPointNames(const DataloggerStore& store, const std::string& separator) {
    std::string names;
    for (const std::string& name : store.testPoints) {
        names += name + separator;
    }
    return names;
}

std::string Values(const DataloggerStore& store, size_t c, size_t slot,
                   const std::string& separator) {
    std::string values;
    for (size_t t = 0; t < store.TestPointCount(); ++t) {
        values += store.Value(c, slot, t) + separator;
    }
    return values;
}

int WriteCsv(const std::string& path, const std::string& text) {
    return ReplaceFileContents(path, Utf8ToCp1252(text)) ? 0 : 1;
}

} // namespace

std::string CGenericReports::ListSeparatedText(const std::string& blockName,
                                               const std::string& s) const {
    const DataloggerStore& store = Store();
    std::string text = TitleLine() + "\n" + FileLine(blockName) + "\n";
    if (store.id.byIdLength != 0) {
        text += IdentificationLines(store.id);
    }
    text += "\n" + UnitsRow(store, s + s + s, s);
    text += LanguageText(TextId::ReportStandard) + s + LanguageText(TextId::ReportChannel) + s +
            LanguageText(TextId::ReportMeasurementHead) + s + TestPointNames(store, s) + "\n";
    for (size_t c = 0; c < store.ChannelCount(); ++c) {
        const DataloggerChannel& channel = store.channels[c];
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
                first + s + second + s + store.KindName(c, i) + s + Values(store, c, i, s) + "\n";
        }
    }
    return text + "## " + LanguageText(TextId::ReportEnd);
}

std::string CGenericReports::CommaSeparatedText(const std::string& blockName) const {
    const DataloggerStore& store = Store();
    const std::string s = ",";
    std::string text = TitleLine() + "\n" + FileLine(blockName) + "\n\n";
    text += UnitsRow(store, ",,,,", s);
    text += LanguageText(TextId::ReportStandard) + s + LanguageText(TextId::ReportChannel) + s +
            LanguageText(TextId::ReportFrequency) + s +
            LanguageText(TextId::ReportMeasurementHead) + s + TestPointNames(store, s) + "\n";
    for (size_t c = 0; c < store.ChannelCount(); ++c) {
        const DataloggerChannel& channel = store.channels[c];
        const size_t slot = static_cast<size_t>(m_nShownKind[c]);
        text += StandardText(channel.strStandard) + s + channel.strName + s +
                TwoDecimals(ChannelFrequencyMhz(channel)) + " MHz" + s + store.KindName(c, slot) +
                s + Values(store, c, slot, s) + "\n";
    }
    return text + "## " + LanguageText(TextId::ReportEnd);
}

int CGenericReports::ExportListSeparated(const std::string& blockName,
                                         const std::string& path) const {
    return WriteCsv(path, ListSeparatedText(blockName, ListSeparator()));
}

int CGenericReports::ExportCommaSeparated(const std::string& blockName,
                                          const std::string& path) const {
    return WriteCsv(path, CommaSeparatedText(blockName));
}
