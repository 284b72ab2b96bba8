/*
 * Starts a background read behind a progress bar and opens the report when it succeeds. The bar
 * decides the slot's lifetime: deleting it deletes the slot too.
 */
#include "ui/reports/ReportOpening.h"

#include "ui/reports/DataloggerReadJob.h"
#include "ui/reports/ReportJobBar.h"
#include "ui/widgets/GuiThread.h"
#include "ui/widgets/JobSlot.h"

ReportShown ReadBeforeOpening(const ReportRequest& request, const std::string& fileName,
                              std::function<DataloggerRead()> read, std::function<void()> open) {
    auto* bar = new ReportJobBar(request.page);
    bar->setGeometry(request.frame);
    auto* slot = new JobSlot(bar);
    QObject::connect(bar, &QObject::destroyed, [slot] { delete slot; });
    const bool started = StartDataloggerRead(
        *slot, *bar, fileName, std::move(read),
        [bar, open = std::move(open)] {
            PostToGui(bar, [bar, open] {
                open();
                bar->deleteLater();
            });
        },
        [bar] { bar->deleteLater(); });
    if (!started) {
        // Nothing will call back, so the bar goes at once and the caller gets an unloaded result.
        delete bar;
        return {};
    }
    return {true, bar};
}
