/*
 * Runs a datalogger parse in a job slot and routes its end to one of two callbacks. The bar ends
 * before a box can open, the box comes next, and onRead or onRefused runs last.
 */
#include "ui/reports/DataloggerReadJob.h"

#include "ui/reports/DataloggerBoxes.h"
#include "ui/reports/ReportJobBar.h"
#include "ui/widgets/JobFailureBox.h"
#include "ui/widgets/JobSlot.h"

bool StartDataloggerRead(JobSlot& slot, ReportJobBar& bar, const std::string& fileName,
                         std::function<DataloggerRead()> read, std::function<void()> onRead,
                         std::function<void()> onRefused) {
    const bool started = slot.Start(
        std::make_unique<DataloggerReadJob>(fileName, std::move(read)),
        [&bar, onRead = std::move(onRead), onRefused = std::move(onRefused)](DataloggerReadJob& job,
                                                                             JobOutcome outcome) {
            bar.End();
            if (outcome == JobOutcome::Failed)
                ShowJobFailureUnlessExiting(job);
            else
                ShowDataloggerReadFailure(job.FileName(), job.Result());
            // A completed job is not enough for onRead: the job can run to its end and still hold
            // a result that says the file was refused.
            if (outcome == JobOutcome::Completed && job.Result())
                onRead();
            else
                onRefused();
        },
        [&bar](const JobProgress& progress) { bar.Show(progress); });
    if (started)
        bar.Begin();
    return started;
}
