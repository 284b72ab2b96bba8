#pragma once
// The manual update as a job: the version the chosen INI file announces, the user's confirmation,
// and the run of the package in the file's folder through the update engine. The window has
// disabled its controls before it starts the job and reads the result once the job reports.
#include "core/Job.h"
#include "update/RunResult.h"

#include <optional>
#include <string>

class ManualUpdateJob : public Job {
public:
    explicit ManualUpdateJob(ChosenFile file) : m_file(std::move(file)) {}

    std::string Description() const override { return "Manual update"; }
    void Run(JobContext& context) override;

    // Whether the package ran (the user confirmed it); the window stays as it was otherwise.
    bool Ran() const { return m_action != nullptr; }
    int Result() const { return m_result; }
    // What the window does with the result; nullptr when nothing ran.
    const ResultAction* Action() const { return m_action; }

private:
    // The version of the file's "ID=V" line, or nothing (reported).
    std::optional<std::string> AnnouncedVersion(JobContext& context) const;
    // The engine reads the last ".INI" of the folder: a run of another description would update
    // to a version the user never confirmed.
    bool IsTheFolderDescription(JobContext& context) const;
    void RunPackage(JobContext& context, const std::string& version);

    ChosenFile m_file;
    int m_result = -1;
    const ResultAction* m_action = nullptr;
};
