#pragma once
// Report files written one after another on a job's thread. The bar counts the files; the text
// beside it counts the pages (or megabytes) of the one under way. A stop ends the file under way
// at its next page or megabyte: it is not put in place, the earlier file of its name stays, and
// the files after it are not written.
#include "core/Job.h"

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

private:
    std::vector<Writer> m_writers;
    std::vector<Written> m_results;
    bool m_stopped = false;
};

// Writes the files in the window's slot, its bar and Cancel shown meanwhile; `onWritten` gets the
// job once it has ended (an error in it was shown to the user). False when the slot was busy.
bool StartReportWrite(JobSlot& slot, ReportJobBar& bar, std::vector<ReportWriteJob::Writer> writers,
                      std::function<void(const ReportWriteJob&)> onWritten);
