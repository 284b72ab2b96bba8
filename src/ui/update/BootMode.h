#pragma once
// The BOOT-mode window ("Boot"): an instrument whose firmware is damaged is named, and Update
// runs the recovery package of its Equipment.xml entry. The window always hands back to the
// main window, and only once the run has reported.
#include "ui/update/UpdateWindowBase.h"
#include "ui/widgets/JobSlot.h"

class QPlainTextEdit;

class CBootMode : public UpdateWindowBase {
    Q_OBJECT
public:
    CBootMode(QWidget* mainWindow, ReturnMarks& marks, UpdateProgressRouter& router);

    bool IsUpdating() const { return m_job.IsRunning(); }
    QString Explanation() const;

    void OnUpdate() override;

protected:
    void OnExitIdle() override;
    void StopJobs() override;
    void ApplyTexts() override;

private:
    void RunBootUpdate();
    void ReportResult(int code);
    void ReportFailure(const Job& job);
    void FinishBootUpdate();

    QPlainTextEdit* m_explanation;
    JobSlot m_job{this};
};
