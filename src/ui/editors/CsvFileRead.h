#pragma once
// Reading a CSV file for the viewer, on a job's thread: the bytes are read, cut into lines and
// fields and kept as the table the viewer shows in one step. The window stays free and shows the
// progress meanwhile.
#include "core/Job.h"
#include "ui/editors/CsvTable.h"

#include <string>

class CsvFileReadJob : public Job {
public:
    CsvFileReadJob(std::string path, char separator);

    std::string Description() const override { return "CSV file read"; }
    void Run(JobContext& context) override;

    const std::string& Path() const { return m_path; }
    // Set when the file could not be read: the path and the system's reason.
    const std::string& Failure() const { return m_failure; }
    // Whole once the job has returned without a failure or a stop.
    CsvTable& Table() { return m_table; }

private:
    bool ReadBytes(JobContext& context, std::string& bytes);

    std::string m_path;
    char m_separator;
    std::string m_failure;
    CsvTable m_table;
};
