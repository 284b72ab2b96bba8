/*
 * Keeps one opener for each report kind in a table indexed by the kind's number. The table takes
 * the built-in openers on first use, and both public functions check the range before touching it.
 */
#include "ui/reports/ReportTypes.h"

#include "ui/reports/BrantixRepDlg.h"
#include "ui/reports/NimboReportOpener.h"
#include "ui/reports/RegulatoryReportOpener.h"

#include <array>

namespace {

std::array<ReportOpener, kReportTypeCount> BuiltInOpeners() {
    std::array<ReportOpener, kReportTypeCount> openers;
    for (int type : {TdtReport, IctReport, FenitelIctReport, FenitelTdtReport})
        openers[type] = &OpenRegulatoryReport;
    openers[GenericReport] = &OpenGenericReport;
    openers[NimboReport] = &OpenNimboReport;
    return openers;
}

std::array<ReportOpener, kReportTypeCount>& Openers() {
    static std::array<ReportOpener, kReportTypeCount> openers = BuiltInOpeners();
    return openers;
}

bool IsReportType(int reportType) {
    return reportType >= 0 && reportType < kReportTypeCount;
}

} // namespace

ReportOpener FindReportOpener(int reportType) {
    // A kind such as 6 or -1 gives an empty function, which a caller must test before calling.
    return IsReportType(reportType) ? Openers()[static_cast<size_t>(reportType)] : ReportOpener();
}

ReportOpener SetReportOpener(int reportType, ReportOpener opener) {
    if (!IsReportType(reportType))
        return {};
    // The swap leaves the replaced opener in the parameter, which is returned.
    std::swap(Openers()[static_cast<size_t>(reportType)], opener);
    return opener;
}
