/*
 * Splits the file list, finds the plan kind of each file, then parses the chosen file of each
 * kind. One report object does all the reading, so each result is taken out of it before the next
 * file is read.
 */
#include "ui/reports/NimboFiles.h"

#include "reports/RegulatoryRules.h"

namespace {

// Each list shows its files last first: its first file is the last of its kind in the file list.
std::string LastOfKind(const std::vector<NimboFiles::Entry>& entries, int planKind) {
    // An entry that was not read is passed over, whatever its planKind holds.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        if (entry->read && entry->planKind == planKind)
            return entry->name;
    return {};
}

void ReadFirst(CVM3NimboReports& report, const std::string& folder, NimboFiles::First& first) {
    if (first.name.empty())
        return;
    first.read = report.ParseDataloggerFile(folder, first.name);
    if (first.read)
        first.set = report.ParsedSet();
}

} // namespace

NimboFiles ReadNimboFiles(CVM3NimboReports& report, const std::string& folder,
                          const std::string& fileList) {
    NimboFiles files;
    size_t start = 0;
    // A name counts only with its semicolon: "a.dl;b.dl;" gives two entries, "a.dl;b.dl" gives
    // one. An empty name ends the loop.
    for (size_t end = fileList.find(';'); end != std::string::npos && end > start;
         start = end + 1, end = fileList.find(';', start)) {
        NimboFiles::Entry entry{fileList.substr(start, end - start), false, {}, 0};
        entry.found = CDataLoggerParser::DataloggerFileExists(folder, entry.name);
        if (entry.found) {
            entry.read = report.ReadPlanKind(folder, entry.name);
            entry.planKind = report.PlanKind();
        }
        files.entries.push_back(std::move(entry));
    }
    files.terrestrial.name = LastOfKind(files.entries, kTerrestrialPlan);
    files.satellite.name = LastOfKind(files.entries, kSatellitePlan);
    // With no file of a kind the name is empty, and read and set keep their defaults.
    ReadFirst(report, folder, files.terrestrial);
    ReadFirst(report, folder, files.satellite);
    return files;
}
