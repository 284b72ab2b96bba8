/*
 * Hands ReadBeforeOpening two steps, one that reads the files and one that shows the window; both
 * hold the same report and files objects by shared pointer, so what the first fills in is what the
 * second displays.
 */
#include "ui/reports/NimboReportOpener.h"

#include "ui/reports/ReportOpening.h"
#include "ui/reports/VM3NimboDlg.h"
#include "ui/widgets/WindowModal.h"

#include <QPointer>

ReportShown OpenNimboReport(const ReportRequest& request) {
    auto report = std::make_shared<CVM3NimboReports>();
    auto files = std::make_shared<NimboFiles>();
    // The window itself tells the user of each file that did not read.
    const auto read = [report, files, folder = request.folder, list = request.fileList] {
        *files = ReadNimboFiles(*report, folder, list);
        return DataloggerRead{};
    };
    return ReadBeforeOpening(
        request, {}, read, [report, files, request, page = QPointer(request.page)] {
            // The page is held weakly: if it was destroyed in the meantime, no window is built.
            if (!page)
                return;
            CVM3NimboDlg dialog(report, *files, request.folder, request.title, page);
            ExecModalToItsWindow(dialog);
        });
}
