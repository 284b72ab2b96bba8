#pragma once
// View reads a report's files in a job before the report opens, and a modal report runs from the
// event loop after that; the generic panel opens at once and reads its first file itself: waits
// until the page is back from all of these.
#include "support/EventBound.h"
#include "ui/UiWait.h"
#include "ui/reports/BrantixRepDlg.h"
#include "ui/reports/DataLoggerDlg.h"
#include "ui/reports/ReportJobBar.h"

inline bool WaitForReportOpening(const CDataLoggerDlg& page) {
    return WaitUntil(
        [&page] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const QWidget* report = page.ReportWindow();
            const auto* panel = qobject_cast<const CBrantixRepDlg*>(report);
            return !qobject_cast<const ReportJobBar*>(report) && !(panel && panel->IsBusy());
        },
        kEventBoundMs);
}
