#pragma once
// A datalogger file parsed on a job's thread into the report object of a window (which the job
// holds too, so a window closed meanwhile leaves it nothing to free).
#include "core/Job.h"
#include "reports/DataLoggerParser.h"

#include <functional>
#include <string>

class JobSlot;
class ReportJobBar;

class DataloggerReadJob : public Job {
public:
    // `read` parses the file into the report object it holds.
    DataloggerReadJob(std::string fileName, std::function<DataloggerRead()> read)
        : m_fileName(std::move(fileName)), m_read(std::move(read)) {}

    std::string Description() const override { return "Datalogger file read"; }
    void Run(JobContext& context) override {
        context.Progress().Report({0, 0, m_fileName, {}});
        m_result = m_read();
    }

    const std::string& FileName() const { return m_fileName; }
    const DataloggerRead& Result() const { return m_result; }

private:
    std::string m_fileName;
    std::function<DataloggerRead()> m_read;
    DataloggerRead m_result;
};

// Reads a file of a report window in the window's slot, its bar shown meanwhile (the parse is
// short and cannot be cancelled). The user is told when the file cannot be used; then `onRefused`
// runs, else `onRead`. False when the slot was busy.
bool StartDataloggerRead(JobSlot& slot, ReportJobBar& bar, const std::string& fileName,
                         std::function<DataloggerRead()> read, std::function<void()> onRead,
                         std::function<void()> onRefused);
