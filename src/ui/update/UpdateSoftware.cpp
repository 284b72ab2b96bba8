/*
 * Lets the user fetch a newer program version or put the offer off. Ok either hides the dialog and
 * goes on to a Save As and a download job, whose end arrives in OnDownloaded, or stores a reminder
 * date in the client setting Rem_Date. The dialog owns both the offer and the job, so it has to
 * outlive the download even while hidden. It deletes itself when the offer is settled, so a
 * pointer kept to it elsewhere can go stale.
 */
#include "ui/update/UpdateSoftware.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Settings.h"
#include "core/UserPrompts.h"
#include "ui/widgets/DesktopOpen.h"
#include "ui/widgets/FixedWindow.h"
#include "ui/widgets/JobFailureBox.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"
#include "update/ProgramOffer.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <ctime>

namespace {

// The folder offered for the installer: the user's downloads, else the home folder.
std::string SuggestedInstallerPath(const std::string& name) {
    // Qt may return an empty string or a folder that was never created, so both are tested. With
    // the home folder /home/u and the name a.exe the result is /home/u/a.exe.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return (folder + "/").toStdString() + name;
}

} // namespace

UpdateSoftware::UpdateSoftware(QWidget* parent, ServerReply offer)
    : QDialog(parent), m_offer(std::move(offer)), m_message(new QLabel(this)),
      m_downloadNow(new QRadioButton(this)), m_downloadNowLabel(new QLabel(this)),
      m_remindLater(new QRadioButton(this)), m_remindLaterLabel(new QLabel(this)),
      m_reminderLabel(new QLabel(this)), m_reminder(new QComboBox(this)),
      m_ok(new ThemeButton(this)) {
    setObjectName("UpdateSoftware");
    setWindowTitle("ZORVIK");
    setWindowIcon(QIcon(":/velmora3/icon.png"));
    setModal(false);
    m_message->setObjectName("OfferMessage");
    m_message->setWordWrap(true);
    m_downloadNow->setObjectName("DownloadNow");
    m_remindLater->setObjectName("RemindLater");
    m_reminder->setObjectName("ReminderChoice");
    m_ok->setObjectName("Ok");
    m_ok->setFixedSize(90, 28);
    m_ok->SetSkin("Tahoma", 1);
    m_downloadNowLabel->setBuddy(m_downloadNow);
    m_remindLaterLabel->setBuddy(m_remindLater);
    m_reminderLabel->setBuddy(m_reminder);

    auto* choices = new QGridLayout;
    choices->addWidget(m_downloadNow, 0, 0);
    choices->addWidget(m_downloadNowLabel, 0, 1, 1, 2);
    choices->addWidget(m_remindLater, 1, 0);
    choices->addWidget(m_remindLaterLabel, 1, 1, 1, 2);
    choices->addWidget(m_reminderLabel, 2, 1);
    choices->addWidget(m_reminder, 2, 2);
    choices->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addLayout(choices);
    layout->addWidget(m_ok, 0, Qt::AlignHCenter);

    connect(m_downloadNow, &QRadioButton::clicked, this, &UpdateSoftware::OnBnClickedDownloadNow);
    connect(m_remindLater, &QRadioButton::clicked, this, &UpdateSoftware::OnBnClickedRemindLater);
    connect(m_ok, &QPushButton::clicked, this, &UpdateSoftware::OnBnClickedOk);
    ApplyTexts();
    m_downloadNow->setChecked(true);
    // Matches the preselected download choice. setChecked emits no clicked signal, so
    // OnBnClickedDownloadNow does not run here to do it.
    m_reminder->setEnabled(false);
    // Comes after ApplyTexts, since the height hint depends on the texts in the labels.
    setFixedSize(360, layout->sizeHint().height());
    KeepWindowUnmaximised(this);
}

void UpdateSoftware::ApplyTexts() {
    m_message->setText(UiText(TextId::NewProgramVersionAvailable));
    m_downloadNowLabel->setText(UiText(TextId::DownloadNow));
    m_remindLaterLabel->setText(UiText(TextId::RemindMeLater));
    m_reminderLabel->setText(UiText(TextId::RemindMeWhen));
    m_reminder->clear();
    // The order of the entries must match the values of OfferReminder: OnBnClickedOk casts the
    // chosen index straight to that enum.
    m_reminder->addItems({UiText(TextId::OfferTomorrow), UiText(TextId::OfferNextMonday),
                          UiText(TextId::OfferFirstOfNextMonth)});
    m_reminder->setCurrentIndex(0);
    m_ok->setText(UiText(TextId::Ok));
}

void UpdateSoftware::OnBnClickedDownloadNow() {
    m_remindLater->setChecked(false);
    m_reminder->setEnabled(false);
}

void UpdateSoftware::OnBnClickedRemindLater() {
    m_downloadNow->setChecked(false);
    m_reminder->setEnabled(true);
}

void UpdateSoftware::OnBnClickedOk() {
    if (m_downloadNow->isChecked()) {
        // Hidden, not closed through reject, which would delete the dialog before the download it
        // is about to run.
        hide();
        // The Save As opens once the offer has gone from the screen.
        QTimer::singleShot(0, this, &UpdateSoftware::DownloadNewVersion);
        return;
    }
    // ApplyTexts selects index 0, so Ok with an untouched list takes the first entry, tomorrow.
    const auto choice = static_cast<OfferReminder>(m_reminder->currentIndex());
    const ReminderDate date = OfferReminderDate(choice, LocalDate(std::time(nullptr)));
    SetClientSetting(FormatReminderDate(date), "Rem_Date");
    // The base version closes the dialog without the job check of this class's own reject; the
    // deletion follows on the next line.
    QDialog::reject();
    deleteLater();
}

void UpdateSoftware::DownloadNewVersion() {
    const std::optional<std::string> target = Prompts().ChooseSaveFile(
        {"Save As", SuggestedInstallerPath(SuggestedInstallerName(m_offer.text)), "All Files (*)",
         ""});
    // Cancelling the Save As ends the offer: no reminder date is stored, and the hidden dialog is
    // deleted.
    if (!target) {
        deleteLater();
        return;
    }
    m_job.Start(
        std::make_unique<ProgramDownloadJob>(m_offer, *target),
        [this](ProgramDownloadJob& job, JobOutcome outcome) { OnDownloaded(job, outcome); });
}

void UpdateSoftware::OnDownloaded(const ProgramDownloadJob& job, JobOutcome outcome) {
    // Asked for once at the top so that each return below is covered. The deletion waits until
    // control is back in the event loop that delivered this call, so the object can still be used
    // in the rest of the method, message boxes included.
    deleteLater();
    if (outcome == JobOutcome::Failed) {
        ShowJobFailureUnlessExiting(job);
        return;
    }
    const DownloadResult& result = job.Result();
    // Tested before the general failure check, so that a stopped download leaves a log line and no
    // error box.
    if (result.status == DownloadStatus::Aborted) {
        WriteLog("Download of the new program version stopped");
        return;
    }
    if (!result) {
        Prompts().ShowMessage(OfferFailureMessage(result), LanguageText(TextId::Error),
                              BoxKind::Error, BoxButtons::Ok);
        return;
    }
    // The file stays on disk either way; MayOpen decides only whether it is handed to the desktop.
    if (!job.MayOpen()) {
        WriteLog("New program version saved but not opened, it did not come over a verified "
                 "https connection from the update server : " +
                 job.Target());
        Prompts().ShowMessage("The new version was saved as " + job.Target() +
                                  ".\nIt was not opened because it did not come over a verified "
                                  "https connection from the update server.",
                              LanguageText(TextId::Information), BoxKind::Information,
                              BoxButtons::Ok);
        return;
    }
    WriteLog("New program version downloaded : " + job.Target());
    Prompts().ShowMessage(LanguageText(TextId::NewVersionDownloaded),
                          LanguageText(TextId::Information), BoxKind::Information, BoxButtons::Ok);
    OpenFileWithDesktop(job.Target());
}

// Closing cancels the offer; a download that runs meanwhile keeps the hidden offer alive.
void UpdateSoftware::reject() {
    QDialog::reject();
    // While a download runs, the deletion is left to OnDownloaded; deleting here would destroy
    // m_job and the target of its callback in mid-run.
    if (!m_job.IsRunning())
        deleteLater();
}
