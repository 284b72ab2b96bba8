#pragma once
// The PRO-file update's two jobs. The support test makes sure an instrument answers at the port
// chosen in the main window (with "Auto" it scans the ports first) and takes PRO files; the run
// sends the chosen script through the update engine at the instrument record's port and baud.
#include "core/DetectionView.h"
#include "core/Job.h"
#include "update/RunResult.h"

#include <memory>
#include <string>

class ProfileSupportJob : public Job {
public:
    // portEntry: the entry selected in the main window's port list; mainView: that window's
    // view, whose list gets "Auto" alone when the scan finds nothing.
    ProfileSupportJob(std::string portEntry, std::shared_ptr<IDetectionView> mainView)
        : m_portEntry(std::move(portEntry)), m_mainView(std::move(mainView)) {}

    std::string Description() const override { return "PRO file support test"; }
    LinkUse UsesLink() const override { return LinkUse::WaitForLink; }
    void Run(JobContext& context) override;

    // An instrument answered and supports PRO files: the run may start.
    bool Supported() const { return m_supported; }

private:
    // The port scan; false (reported) when no instrument answered.
    bool ScanForInstrument(JobContext& context);
    bool TakesProFiles();

    std::string m_portEntry;
    std::shared_ptr<IDetectionView> m_mainView;
    bool m_supported = false;
};

class ProfileRunJob : public Job {
public:
    explicit ProfileRunJob(ChosenFile file) : m_file(std::move(file)) {}

    std::string Description() const override { return "PRO file update " + m_file.name; }
    LinkUse UsesLink() const override { return LinkUse::WaitForLink; }
    void Run(JobContext& context) override;

    int Result() const { return m_result; }
    // What the window does with the result; set once the job has run.
    const ResultAction* Action() const { return m_action; }

private:
    ChosenFile m_file;
    int m_result = -1;
    const ResultAction* m_action = nullptr;
};
