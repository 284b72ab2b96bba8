#pragma once
// The PRO-file update window ("Profile"): a PRO script chosen on disk runs on the instrument
// once a support test has found an instrument that takes PRO files.
#include "ui/update/FileUpdateWindow.h"

class ProfileUpdate : public FileUpdateWindow {
    Q_OBJECT
public:
    ProfileUpdate(QWidget* mainWindow, ReturnMarks& marks, UpdateProgressRouter& router);

    bool IsUpdating() { return m_supportJob.IsRunning() || RunSlot().IsRunning(); }

    void OnUpdate() override;

protected:
    std::string BrowseStartFolder() const override;
    std::optional<std::string> ChooseFile(const std::string& startFolder) override;
    void ApplyTexts() override;
    void StopJobs() override;

private:
    void EnableNavigationForRecord();
    void StartRun();

    JobSlot m_supportJob{this};
};
