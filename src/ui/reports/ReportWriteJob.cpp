/*
 * Writes a list of report files on a job's thread and tracks the runs under way on the GUI thread.
 * StartReportWrite puts the job in the window's slot, shows the bar and registers the run with
 * ReportRuns; the slot's callback gives the controls back, shows the outcome and removes the run.
 * StopAll relies on that last step: what it was given waits until the list of runs is empty.
 */
#include "ui/reports/ReportWriteJob.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/TextIds.h"
#include "core/WriteSteps.h"
#include "ui/reports/ReportJobBar.h"
#include "ui/widgets/JobFailureBox.h"
#include "ui/widgets/JobSlot.h"

#include <QTimer>

#include <algorithm>
#include <filesystem>

namespace {

std::string Joined(const std::vector<std::string>& paths, const std::string& separator) {
    std::string text;
    // The separator goes in once the text holds something: "a" and "b" with ", " give "a, b".
    for (const std::string& path : paths)
        text += (text.empty() ? "" : separator) + path;
    return text;
}

std::string StoppedRunLogLine(const ReportWriteJob& job) {
    const auto listed = [](const std::vector<std::string>& paths) {
        return paths.empty() ? std::string("none") : Joined(paths, ", ");
    };
    return "Report writing stopped; written: " + listed(job.WrittenPaths()) +
           "; not written: " + listed(job.UnwrittenPaths());
}

void ShowStoppedRunBox(const ReportWriteJob& job) {
    std::string text = LanguageText(TextId::ReportWritingStopped);
    const auto section = [&text](TextId heading, const std::vector<std::string>& paths) {
        if (!paths.empty())
            text += "\n\n" + LanguageText(heading) + "\n" + Joined(paths, "\n");
    };
    section(TextId::ReportFilesWritten, job.WrittenPaths());
    section(TextId::ReportFilesNotWritten, job.UnwrittenPaths());
    Prompts().ShowMessage(text, LanguageText(TextId::Information), BoxKind::Information,
                          BoxButtons::Ok);
}

} // namespace

void ReportWriteJob::Run(JobContext& context) {
    const int total = static_cast<int>(m_writers.size());
    for (int done = 0; done < total && !m_stopped; ++done) {
        // A stop asked between two files is caught here; one asked within a file arrives as
        // WriteStopped from the writer.
        if (context.StopRequested()) {
            m_stopped = true;
            break;
        }
        const Writer& writer = m_writers[static_cast<size_t>(done)];
        const std::string name = std::filesystem::path(writer.path).filename().string();
        context.Progress().Report({done, total, name, {}});
        // The file count stays while the steps rise: step 3 of the second of four files reports 1
        // of 4 with "x.pdf (3)".
        const ScopedWriteSteps steps([&](size_t count) {
            context.Progress().Report({done, total, name + " (" + std::to_string(count) + ")", {}});
        });
        try {
            // A writer that throws adds no result, so its file counts as unwritten.
            m_results.push_back({writer.path, writer.write()});
        } catch (const WriteStopped&) {
            m_stopped = true;
        }
    }
    // Said here, so that it is said also when the window that ran it has gone.
    if (m_stopped)
        WriteLog(StoppedRunLogLine(*this));
    else
        context.Progress().Report({total, total, {}, {}});
}

std::vector<std::string> ReportWriteJob::WrittenPaths() const {
    std::vector<std::string> paths;
    for (const Written& written : m_results)
        if (written.result == 0)
            paths.push_back(written.path);
    return paths;
}

std::vector<std::string> ReportWriteJob::UnwrittenPaths() const {
    const std::vector<std::string> written = WrittenPaths();
    std::vector<std::string> paths;
    // Compared by path, so a failed file, the stopped one and those not started all count: with a
    // written, b stopped and c waiting, this gives b and c.
    for (const Writer& writer : m_writers)
        if (std::find(written.begin(), written.end(), writer.path) == written.end())
            paths.push_back(writer.path);
    return paths;
}

// Never destroyed, as the job runner: it may outlive the application object.
ReportRuns& ReportRuns::Instance() {
    static ReportRuns* runs = new ReportRuns;
    return *runs;
}

void ReportRuns::StopAll(std::function<void()> then) {
    if (!AnyRunning()) {
        then();
        return;
    }
    m_afterStop.push_back(std::move(then));
    // A stop must only ask, as a Remove during this loop would change the list being walked.
    for (const Run& run : m_runs)
        run.stop();
}

void ReportRuns::Add(const QObject* bar, std::function<void()> stop) {
    const QMetaObject::Connection gone =
        connect(bar, &QObject::destroyed, this, [this, bar] { Remove(bar); });
    m_runs.push_back({bar, std::move(stop), gone});
    if (m_runs.size() == 1)
        emit RunningChanged(true);
}

// What waited for the stop runs from the event loop: a run may end inside its window's
// destruction.
void ReportRuns::Remove(const QObject* bar) {
    const auto run = std::find_if(m_runs.begin(), m_runs.end(),
                                  [bar](const Run& each) { return each.bar == bar; });
    if (run == m_runs.end())
        return;
    // The bar may live on and run again; without this its end would call Remove once for each past
    // run.
    disconnect(run->gone);
    m_runs.erase(run);
    if (AnyRunning())
        return;
    // Stopping() is still true for slots called directly by this signal, as m_afterStop is emptied
    // below.
    emit RunningChanged(false);
    for (std::function<void()>& then : std::exchange(m_afterStop, {}))
        QTimer::singleShot(0, this, std::move(then));
}

bool StartReportWrite(JobSlot& slot, ReportJobBar& bar, std::vector<ReportWriteJob::Writer> writers,
                      std::function<void(const ReportWriteJob&)> onWritten) {
    const bool started = slot.Start(
        std::make_unique<ReportWriteJob>(std::move(writers)),
        [&bar, onWritten = std::move(onWritten)](ReportWriteJob& job, JobOutcome outcome) {
            bar.End();
            const bool exiting = JobRunner::Instance().IsShuttingDown();
            if (outcome == JobOutcome::Failed)
                ShowJobFailureUnlessExiting(job);
            else if (!job.Stopped())
                onWritten(job);
            else if (!exiting)
                ShowStoppedRunBox(job);
            // Last, so that StopAll's callbacks wait until any box above has been answered.
            ReportRuns::Instance().Remove(&bar);
        },
        [&bar](const JobProgress& progress) { bar.Show(progress); });
    if (!started)
        return false;
    // Only after a start: a busy slot's bar still belongs to the run under way.
    bar.Begin([&slot] { slot.RequestStop(); });
    ReportRuns::Instance().Add(&bar, [&slot] { slot.RequestStop(); });
    return true;
}
