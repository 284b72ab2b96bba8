#pragma once
// The update windows' question to the server whether newer firmware exists for the instrument
// (servlet "5"): the trimmed reply and how to read it. The window that started it shows the
// outcome; a stopped check has nothing to show.
#include "core/Job.h"
#include "update/ServerRules.h"

#include <string>

class FirmwareCheckJob : public Job {
public:
    std::string Description() const override { return "Firmware availability check"; }
    void Run(JobContext& context) override;

    const std::string& Reply() const { return m_reply; }
    AvailabilityVerdict Verdict() const { return m_verdict; }
    bool WasStopped() const { return m_stopped; }

private:
    std::string m_reply;
    AvailabilityVerdict m_verdict = AvailabilityVerdict::ServerError;
    bool m_stopped = false;
};
