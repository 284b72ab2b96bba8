#include "ui/reports/ReportTypes.h"

#include "ui/reports/BrantixRepDlg.h"
#include "ui/reports/NimboReportOpener.h"
#include "ui/reports/RegulatoryReportOpener.h"

#include <array>

namespace {

std::array<ReportOpener, kReportTypeCount> BuiltInOpeners() {
    std::array<ReportOpener, kReportTypeCount> openers;
    for (int type : {TdtReport, IctReport, FenitelIctReport, FenitelTdtReport})
        openers[type] = [](const ReportRequest& r) {
            return ReportShown{OpenRegulatoryReport(r.page, r.reportType, r.folder, r.fileList)};
        };
    openers[GenericReport] = &OpenGenericReport;
    openers[NimboReport] = [](const ReportRequest& r) {
        OpenNimboReport(r.page, r.folder, r.fileList, r.title);
        return ReportShown{true};
    };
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
    return IsReportType(reportType) ? Openers()[static_cast<size_t>(reportType)] : ReportOpener();
}

ReportOpener SetReportOpener(int reportType, ReportOpener opener) {
    if (!IsReportType(reportType))
        return {};
    std::swap(Openers()[static_cast<size_t>(reportType)], opener);
    return opener;
}
