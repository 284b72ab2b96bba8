/*
 * Creates the report page before any file is read, because the page itself supplies the reader for
 * its first file. ReadBeforeOpening then runs that reader and, afterwards, the step that puts the
 * page into a modal frame.
 */
#include "ui/reports/RegulatoryReportOpener.h"

#include "ui/reports/ReportHolder.h"
#include "ui/reports/ReportOpening.h"
#include "ui/reports/Tdt2006Dlg.h"
#include "ui/widgets/WindowModal.h"

#include <QPointer>

ReportShown OpenRegulatoryReport(const ReportRequest& request) {
    auto* reportPage = new CTdt2006Dlg;
    reportPage->m_nReportType = request.reportType;
    reportPage->m_strFileList = request.fileList;
    reportPage->m_strFolder = request.folder;
    if (!reportPage->TakeSelectedFiles()) {
        // The page has no parent yet, so nothing else would free it.
        delete reportPage;
        return {};
    }
    // Weak, because the page can be destroyed along with its parent before the frame is built.
    const QPointer<CTdt2006Dlg> waiting = reportPage;
    const ReportShown shown =
        ReadBeforeOpening(request, reportPage->m_strCurrentFile, reportPage->FirstFileReader(),
                          [waiting, reportType = request.reportType, page = request.page] {
                              if (!waiting)
                                  return;
                              // The frame's scroll area takes ownership of the page, so the page
                              // is destroyed with this local frame.
                              ReportHolder frame(waiting, reportType, page);
                              ExecModalToItsWindow(frame);
                          });
    // Until the frame takes it, the report page goes with the reading.
    if (shown.child)
        reportPage->setParent(shown.child);
    else
        delete reportPage;
    return shown;
}
