#pragma once
// The start-up question for a newer program version, as a job: it keeps the server's reply and
// whether the offer is due.
#include "core/Job.h"
#include "update/ServerChecks.h"

class ProgramVersionJob : public Job {
public:
    std::string Description() const override { return "Program version check"; }
    void Run(JobContext&) override { m_check = SoftwareVersionWorker(); }

    const ProgramVersionCheck& Check() const { return m_check; }

private:
    ProgramVersionCheck m_check;
};
