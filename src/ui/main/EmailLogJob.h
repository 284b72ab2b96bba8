#pragma once
// The sending of the day log by e-mail, as a job of the main window. The description and the
// account come in as arguments; the password is wiped once the server has taken it.
#include "core/Job.h"
#include "core/LogMail.h"

class EmailLogJob : public Job {
public:
    explicit EmailLogJob(LogMailRequest request) : m_request(std::move(request)) {}

    std::string Description() const override { return "E-mail of the day log"; }
    void Run(JobContext&) override { m_result = SendLogByEmail(m_request); }

    LogMailResult Result() const { return m_result; }

private:
    LogMailRequest m_request;
    LogMailResult m_result = LogMailResult::NotConnected;
};
