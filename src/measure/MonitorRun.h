#pragma once
// The Monitor's run from the tuning to the panel choice, as a job: it reopens the link at the
// instrument record's baud, tunes, lets the instrument identify the signal (or sets analogue FM),
// reads the signal type and asks the page to open the panel. Boxes go through the job's prompts;
// the page is reached through IMonitorView. A stop ends the run quietly at its next step. A port
// that hangs up ends the run with an error that names it, and the port is closed.
#include "core/Job.h"
#include "measure/MonitorChecks.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

// Set just before a DVBS panel opens: true for DVB-S (type 3), false for DSS (type 4).
extern std::atomic<bool> g_bDvbSNotDss;

// The wait between two "*?AI" polls, before the timing table's scaling.
inline constexpr int kIdentificationPollMs = 3000;

enum class MonitorMode { AutoIdentify, AnalogFm };

// The page as the run sees it. Called on the job's thread.
class IMonitorView {
public:
    virtual ~IMonitorView() = default;
    // Unlocks the page and its window after a failure; returns at once.
    virtual void EnablePage() = 0;
    // Records the panel state and opens its panel; false when none was opened (the run was
    // stopped meanwhile). Returns once the panel exists.
    virtual bool OpenPanel(const PanelChoice& choice) = 0;
};

class MonitorRunJob : public Job {
public:
    MonitorRunJob(std::shared_ptr<IMonitorView> view, std::string frequencyText, MonitorMode mode)
        : m_view(std::move(view)), m_frequencyText(std::move(frequencyText)), m_mode(mode) {}

    std::string Description() const override { return "Monitor"; }
    LinkUse UsesLink() const override { return LinkUse::WaitForLink; }
    void Run(JobContext& context) override;

    // The panel the run opened; none after a failure, a stop or a signal type above 8.
    std::optional<PanelChoice> Opened() const { return m_opened; }
    // True when the run ended with a box and unlocked the page.
    bool Failed() const { return m_failed; }

private:
    bool SetFrequency(JobContext& context);
    void AutoIdentify(JobContext& context);
    void IdentifyAnalogFm(JobContext& context);
    void DetectSignalAndOpenPanel(JobContext& context);
    std::optional<PanelChoice> ChoiceByFrequency(JobContext& context);
    void OpenPanel(const PanelChoice& choice, const std::string& logLine);
    void Fail(JobContext& context, TextId text, const std::string& logLine);

    std::shared_ptr<IMonitorView> m_view;
    std::string m_frequencyText;
    MonitorMode m_mode;
    std::optional<PanelChoice> m_opened;
    bool m_failed = false;
};
