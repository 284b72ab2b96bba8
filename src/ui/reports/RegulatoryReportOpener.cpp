#include "ui/reports/RegulatoryReportOpener.h"

#include "ui/reports/ReportHolder.h"
#include "ui/reports/Tdt2006Dlg.h"

bool OpenRegulatoryReport(QWidget* page, int reportType, const std::string& folder,
                          const std::string& fileList) {
    auto* reportPage = new CTdt2006Dlg(page);
    reportPage->m_nReportType = reportType;
    reportPage->m_strFileList = fileList;
    reportPage->m_strFolder = folder;
    if (!reportPage->LoadSelectedFiles()) {
        delete reportPage;
        return false;
    }
    ReportHolder frame(reportPage, reportType, page);
    frame.exec();
    return true;
}
