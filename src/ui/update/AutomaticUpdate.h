#pragma once
// The automatic update window ("Automatic"): the firmware version and features the server
// offers, and Update, which runs the automatic update job (download, unpacking, package run).
#include "ui/update/TextBlinker.h"
#include "ui/update/UpdateWindowBase.h"
#include "ui/widgets/JobSlot.h"
#include "update/AutomaticUpdateJob.h"

#include <memory>
#include <string>

class AutomaticWindowView;
class QPlainTextEdit;

class AutomaticUpdate : public UpdateWindowBase {
    Q_OBJECT
public:
    AutomaticUpdate(QWidget* mainWindow, ReturnMarks& marks, UpdateProgressRouter& router);
    ~AutomaticUpdate() override;

    QString Features() const;
    QString AvailableVersion() const;
    bool IsUpdating() const { return m_job.IsRunning(); }
    // The update job waits at its next stage for the answer to the question asked meanwhile.
    bool JobWaitsForAnswer() const { return m_running && m_running->Gate().JobWaits(); }
    bool IsDownloadBlinking() const { return m_downloadBlinker.IsRunning(); }

    void OnUpdate() override;

protected:
    void OnExitIdle() override;
    void StopJobs() override;
    std::string NavigationLogLine(UpdateNav target) const override;
    void ApplyTexts() override;
    void showEvent(QShowEvent* event) override;

private:
    friend class AutomaticWindowView;

    bool AskToAbort(AutomaticStage stage);
    void RestoreAfterFailure(const Job& job);
    void ShowOffer();
    void SetDownloadBlink(bool on);
    void ClearOffer();

    std::shared_ptr<AutomaticWindowView> m_view;
    QLabel* m_featuresCaption;
    QPlainTextEdit* m_features;
    QLabel* m_versionCaption;
    QLabel* m_version;
    std::string m_availableVersion;
    TextBlinker m_downloadBlinker;
    JobSlot m_job{this};
    AutomaticUpdateJob* m_running = nullptr; // while m_job runs
};
