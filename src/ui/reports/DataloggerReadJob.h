#pragma once
// A datalogger file parsed on a job's thread into the report object of a window (which the job
// holds too, so a window closed meanwhile leaves it nothing to free).
#include "core/Job.h"
#include "reports/DataLoggerParser.h"

#include <functional>
#include <string>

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
