#include "ui/reports/ReportWriteJob.h"

#include "core/WriteSteps.h"
#include "ui/reports/ReportJobBar.h"
#include "ui/widgets/JobFailureBox.h"
#include "ui/widgets/JobSlot.h"

#include <filesystem>

void ReportWriteJob::Run(JobContext& context) {
    const int total = static_cast<int>(m_writers.size());
    for (int done = 0; done < total; ++done) {
        if (context.StopRequested()) {
            m_stopped = true;
            return;
        }
        const Writer& writer = m_writers[static_cast<size_t>(done)];
        const std::string name = std::filesystem::path(writer.path).filename().string();
        context.Progress().Report({done, total, name, {}});
        const ScopedWriteSteps steps([&](size_t count) {
            context.Progress().Report({done, total, name + " (" + std::to_string(count) + ")", {}});
        });
        try {
            m_results.push_back({writer.path, writer.write()});
        } catch (const WriteStopped&) {
            m_stopped = true;
            return;
        }
    }
    context.Progress().Report({total, total, {}, {}});
}

bool StartReportWrite(JobSlot& slot, ReportJobBar& bar, std::vector<ReportWriteJob::Writer> writers,
                      std::function<void(const ReportWriteJob&)> onWritten) {
    const bool started = slot.Start(
        std::make_unique<ReportWriteJob>(std::move(writers)),
        [&bar, onWritten = std::move(onWritten)](ReportWriteJob& job, JobOutcome outcome) {
            bar.End();
            if (outcome == JobOutcome::Failed)
                ShowJobFailureUnlessExiting(job);
            else
                onWritten(job);
        },
        [&bar](const JobProgress& progress) { bar.Show(progress); });
    if (started)
        bar.Begin([&slot] { slot.RequestStop(); });
    return started;
}
