#pragma once
// The offer of a newer program version: download the installer now, or be reminded later. The
// installer is saved where the user chooses and handed to the desktop only when both the reply
// that named it and the installer came over verified https from the update server
// (MayOpenInstaller); the program never runs it itself.
#include "ui/widgets/JobSlot.h"
#include "update/ServerQueries.h"

#include <QDialog>

#include <string>

class QComboBox;
class QLabel;
class QRadioButton;
class ThemeButton;
class ProgramDownloadJob;

class UpdateSoftware : public QDialog {
    Q_OBJECT
public:
    // The offer is the program-version servlet's reply: its whole text is the installer's address.
    UpdateSoftware(QWidget* parent, ServerReply offer);

    QRadioButton* DownloadNowButton() const { return m_downloadNow; }
    QRadioButton* RemindLaterButton() const { return m_remindLater; }
    QComboBox* ReminderChoice() const { return m_reminder; }
    ThemeButton* OkButton() const { return m_ok; }
    bool IsDownloading() const { return m_job.IsRunning(); }

    void OnBnClickedOk();

    void reject() override;

private:
    void ApplyTexts();
    void OnBnClickedDownloadNow();
    void OnBnClickedRemindLater();
    void DownloadNewVersion();
    void OnDownloaded(const ProgramDownloadJob& job, JobOutcome outcome);

    ServerReply m_offer;
    QLabel* m_message;
    QRadioButton* m_downloadNow;
    QLabel* m_downloadNowLabel;
    QRadioButton* m_remindLater;
    QLabel* m_remindLaterLabel;
    QLabel* m_reminderLabel;
    QComboBox* m_reminder;
    ThemeButton* m_ok;
    JobSlot m_job{this};
};
