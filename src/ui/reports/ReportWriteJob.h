#pragma once
// Report files written one after another on a job's thread. The bar counts the files; the text
// beside it counts the pages (or megabytes) of the one under way. A stop ends the file under way
// at its next page or megabyte: it is not put in place, the earlier file of its name stays, and
// the files after it are not written. A stopped run names in the day log and in a box which
// files were written and which were not.
#include "core/Job.h"

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class JobSlot;
class ReportJobBar;

class ReportWriteJob : public Job {
public:
    // Writes one file and gives the writer's result (0 when written).
    struct Writer {
        std::string path;
        std::function<int()> write;
    };
    struct Written {
        std::string path;
        int result = 0;
    };

    explicit ReportWriteJob(std::vector<Writer> writers) : m_writers(std::move(writers)) {}

    std::string Description() const override { return "Report writing"; }
    void Run(JobContext& context) override;

    // The files whose writers ran to their end, in order.
    const std::vector<Written>& Results() const { return m_results; }
    // True when a stop ended the run before every file was written.
    bool Stopped() const { return m_stopped; }
    // The files of the run that are in place now, and the others, in the order they were asked.
    std::vector<std::string> WrittenPaths() const;
    std::vector<std::string> UnwrittenPaths() const;

private:
    std::vector<Writer> m_writers;
    std::vector<Written> m_results;
    bool m_stopped = false;
};

// The report runs of every window, as the exits and the datalogger page see them. GUI thread.
class ReportRuns : public QObject {
    Q_OBJECT
public:
    static ReportRuns& Instance();

    bool AnyRunning() const { return !m_runs.empty(); }
    // True from StopAll until the last run has reported.
    bool Stopping() const { return !m_afterStop.empty(); }
    // Asks every run to stop; `then` runs once the last of them has reported and its box has been
    // answered (at once when none runs).
    void StopAll(std::function<void()> then);

    // A run of the window whose bar this is; it ends when the run has reported or the bar has gone
    // with its window.
    void Add(const QObject* bar, std::function<void()> stop);
    void Remove(const QObject* bar);

signals:
    void RunningChanged(bool running);

private:
    struct Run {
        const QObject* bar;
        std::function<void()> stop;
        QMetaObject::Connection gone;
    };
    std::vector<Run> m_runs;
    std::vector<std::function<void()>> m_afterStop;
};

// Writes the files in the window's slot, its bar and Cancel shown meanwhile; `onWritten` gets the
// job once it has run to its end (an error in it was shown to the user; a stopped run has had its
// box). False when the slot was busy.
bool StartReportWrite(JobSlot& slot, ReportJobBar& bar, std::vector<ReportWriteJob::Writer> writers,
                      std::function<void(const ReportWriteJob&)> onWritten);
