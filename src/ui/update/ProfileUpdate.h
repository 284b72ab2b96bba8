#pragma once
// The PRO-file update window ("Profile"): a PRO script chosen on disk runs on the instrument
// once a support test has found an instrument that takes PRO files.
#include "core/DetectionView.h"
#include "ui/update/FileUpdateWindow.h"

#include <memory>

class ProfileUpdate : public FileUpdateWindow {
    Q_OBJECT
public:
    // mainView: the main window's detection view, whose port list names the port to use.
    ProfileUpdate(QWidget* mainWindow, ReturnMarks& marks, UpdateProgressRouter& router,
                  std::shared_ptr<IDetectionView> mainView);

    bool IsUpdating() const override {
        return m_supportJob.IsRunning() || FileUpdateWindow::IsUpdating();
    }

    void OnUpdate() override;

protected:
    std::string BrowseStartFolder() const override;
    std::optional<std::string> ChooseFile(const std::string& startFolder) override;
    void ApplyTexts() override;
    void StopJobs() override;

private:
    void EnableNavigationForRecord();
    void StartRun();

    std::shared_ptr<IDetectionView> m_mainView;
    JobSlot m_supportJob{this};
};
