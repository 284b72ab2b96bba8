#pragma once
// View reads a report's files in a job before the report opens, and a modal report runs from the
// event loop after that: waits until the page is back from both.
#include "support/EventBound.h"
#include "ui/UiWait.h"
#include "ui/reports/DataLoggerDlg.h"
#include "ui/reports/ReportJobBar.h"

inline bool WaitForReportOpening(const CDataLoggerDlg& page) {
    return WaitUntil(
        [&page] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !qobject_cast<ReportJobBar*>(page.ReportWindow());
        },
        kEventBoundMs);
}
