#pragma once
// The base of every report object: a parsed datalogger file, the kind each channel shows, and the
// two CSV exports.
#include "core/ReplaceFile.h"
#include "reports/DataLoggerParser.h"

#include <array>
#include <string>

// The shown slot of a channel for which no kind is listed: an empty kind and empty values.
inline constexpr int kNoShownKind = -1;

enum class CsvMeasurements { All, Shown };

class CGenericReports : public CDataLoggerParser {
public:
    // Slot of the kind the "Shown" export writes, per channel. Starts at slot 0; a slot the
    // channel does not have gives an empty kind and empty values.
    std::array<int, kMaxDataloggerChannels> m_nShownKind{};

    // The one CSV write of every report window: the text of the mode in Windows-1252, put in
    // place whole (a failure keeps the old file and says why).
    ReplaceResult WriteCsv(CsvMeasurements which, const std::string& blockName,
                           const std::string& path) const;

    // "All Measurement": every kind of every channel, with the user's list separator.
    // 0 when written, 1 when the file could not be written (the old file is then kept).
    int ExportListSeparated(const std::string& blockName, const std::string& path) const;
    // "Shown": the shown kind of each channel, separated by commas.
    int ExportCommaSeparated(const std::string& blockName, const std::string& path) const;

    // The texts the exports write, in UTF-8.
    std::string ListSeparatedText(const std::string& blockName, const std::string& separator) const;
    std::string CommaSeparatedText(const std::string& blockName) const;
};
