/*
 * Lets the user pick an INI file in an embedded file view and fetch further packages from a
 * server. Check Server starts a list job whose names fill the list; Download starts a fetch job
 * for the selected name, and a successful unpack moves the file view to the new folder. Both
 * handlers test IsBusy, so one job runs at a time, and each job's callback restores the controls.
 * A close during a job is parked in m_closingWith, which the callbacks look at before they enable
 * anything or show a message.
 */
#include "ui/update/PackageChooser.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/UserPrompts.h"
#include "ui/widgets/FixedWindow.h"
#include "ui/widgets/JobFailureBox.h"
#include "ui/widgets/UiText.h"
#include "update/PackageChooserJobs.h"
#include "update/PackageChooserRules.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kListSteps = 10;
} // namespace

// The result of exec is not needed: ChosenFile is set only when the file view was accepted with a
// selection.
std::optional<std::string> ChooseUpdatePackage(QWidget* parent, const std::string& startFolder) {
    MyFileDialog dialog(parent, startFolder);
    dialog.exec();
    return dialog.ChosenFile();
}

MyFileDialog::MyFileDialog(QWidget* parent, const std::string& startFolder)
    : QDialog(parent), m_files(new QFileDialog(this)), m_checkServer(new QPushButton(this)),
      m_download(new QPushButton(this)), m_list(new QListWidget(this)), m_busy(new QLabel(this)),
      m_busyMovie(new QMovie(":/velmora3/busy.gif", QByteArray(), this)),
      m_progress(new QProgressBar(this)), m_status(new QLabel(this)) {
    setObjectName("PackageChooser");
    setWindowTitle("Select firmware  file");
    // QFileDialog is a window of its own by default; as a plain widget it can sit in this dialog's
    // layout. It also has to be the Qt version, because a native dialog cannot be embedded.
    m_files->setWindowFlags(Qt::Widget);
    m_files->setOption(QFileDialog::DontUseNativeDialog);
    m_files->setFileMode(QFileDialog::ExistingFile);
    m_files->setAcceptMode(QFileDialog::AcceptOpen);
    m_files->setNameFilter("Zorvik INI(*.INI)");
    m_files->setDefaultSuffix("Zorvik");
    m_files->setDirectory(QString::fromStdString(startFolder));
    m_files->setSizeGripEnabled(false);
    // Open and Cancel of the embedded view end the whole dialog. The file is stored before done is
    // called, so it survives when done has to wait for a running job.
    connect(m_files, &QFileDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted && !m_files->selectedFiles().isEmpty())
            m_chosen = m_files->selectedFiles().first().toStdString();
        done(result);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_files);
    layout->addLayout(BuildServerPane());
    setFixedSize(720, 560);
    KeepWindowUnmaximised(this);
}

// Arranges widgets the constructor has already created and returns the layout for it to add.
// Download starts disabled, since there is no name to fetch until a list has arrived.
QLayout* MyFileDialog::BuildServerPane() {
    m_checkServer->setObjectName("CheckServer");
    m_checkServer->setText(UiText(TextId::CheckServerButton));
    m_download->setObjectName("DownloadToPc");
    m_download->setText(UiText(TextId::DownloadToPcButton));
    m_download->setEnabled(false);
    m_list->setObjectName("FileList");
    m_list->setFixedHeight(90);
    m_busy->setObjectName("BusyPicture");
    m_busy->setFixedSize(32, 32);
    m_busy->setMovie(m_busyMovie);
    m_busy->hide();
    m_progress->setObjectName("ChooserProgress");
    m_progress->setRange(1, kListSteps);
    m_progress->setTextVisible(false);
    m_progress->hide();
    m_status->setObjectName("ChooserStatus");
    m_status->setTextFormat(Qt::PlainText);
    m_status->setStyleSheet("color: rgb(0,0,255); background: rgb(236,233,216); "
                            "font: bold 14px Arial;");
    connect(m_checkServer, &QPushButton::clicked, this, &MyFileDialog::OnBnClickedCheckServer);
    connect(m_download, &QPushButton::clicked, this, &MyFileDialog::OnBnClickedDownload);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_checkServer);
    buttons->addWidget(m_download);
    buttons->addWidget(m_busy, 0, Qt::AlignHCenter);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(buttons);
    auto* pane = new QVBoxLayout;
    pane->addLayout(top);
    pane->addWidget(m_progress);
    pane->addWidget(m_status);
    return pane;
}

void MyFileDialog::SetBusyPicture(bool on) {
    // If the animation could not be loaded, the label stays hidden instead of leaving an empty
    // square.
    m_busy->setVisible(on && m_busyMovie->isValid());
    if (on && m_busyMovie->isValid())
        m_busyMovie->start();
    else
        m_busyMovie->stop();
}

void MyFileDialog::OnBnClickedCheckServer() {
    // Once a close is pending, no new job may start, because the dialog would then have to wait
    // for that one too.
    if (IsBusy() || m_closingWith)
        return;
    WriteLog("Checking Server in Manual Update for firmware files");
    m_progress->show();
    m_checkServer->setEnabled(false);
    m_progress->setRange(0, kListSteps);
    m_download->setEnabled(false);
    m_status->setText(UiText(TextId::CheckingServer));
    // A fixed mark, 6 of 10: the list job is started without a progress callback, so the bar stays
    // here until OnListReceived.
    m_progress->setValue(6);
    m_list->clear();
    SetBusyPicture(true);
    m_listJob.Start(std::make_unique<FileListJob>(),
                    [this](FileListJob& job, JobOutcome outcome) { OnListReceived(job, outcome); });
}

void MyFileDialog::OnListReceived(const FileListJob& job, JobOutcome outcome) {
    m_progress->setValue(kListSteps);
    const bool failed = outcome == JobOutcome::Failed;
    const bool listed = !failed && job.Result() == FileListJob::Verdict::Listed;
    if (listed) {
        for (const std::string& name : job.Names())
            m_list->addItem(QString::fromStdString(name));
        // Selects the first name so that Download works without a click in the list. With an empty
        // list there is no current item, and Download does nothing.
        m_list->setCurrentRow(0);
    }
    m_progress->setValue(0);
    m_progress->hide();
    m_status->clear();
    SetBusyPicture(false);
    // Checked before any message, so a closing dialog shows no error box. IsBusy must already be
    // false in this callback, otherwise done would only postpone the close again.
    if (m_closingWith) {
        done(*m_closingWith);
        return;
    }
    // After a list, Check Server waits until a download has been started.
    m_download->setEnabled(listed);
    m_checkServer->setEnabled(!listed);
    if (failed)
        ShowJobFailureUnlessExiting(job);
    else if (!listed)
        ShowError(UiText(TextId::CannotConnectToServer));
}

std::string MyFileDialog::SelectedName() const {
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->text().toStdString() : std::string();
}

void MyFileDialog::OnBnClickedDownload() {
    const std::string name = SelectedName();
    if (name.empty() || IsBusy() || m_closingWith)
        return;
    const std::string address = ArchiveAddressFor(ConfiguredArchiveServer(), name);
    // Both stay disabled until the download ends: a second click would start a second writer.
    m_checkServer->setEnabled(false);
    m_download->setEnabled(false);
    m_status->setText(UiText(TextId::Downloading));
    // The list check leaves the range at 0 to 10, where QProgressBar would ignore a value such as
    // 45; with 0 to 100 the job's progress.done can be set directly.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->show();
    SetBusyPicture(true);
    m_fetchJob.Start(
        std::make_unique<ArchiveFetchJob>(address, name),
        [this](ArchiveFetchJob& job, JobOutcome outcome) { OnFetched(job, outcome); },
        [this](const JobProgress& progress) { m_progress->setValue(progress.done); });
}

void MyFileDialog::OnFetched(const ArchiveFetchJob& job, JobOutcome outcome) {
    SetBusyPicture(false);
    m_status->clear();
    m_progress->setValue(0);
    m_progress->hide();
    if (m_closingWith) {
        done(*m_closingWith);
        return;
    }
    m_checkServer->setEnabled(true);
    m_download->setEnabled(true);
    if (outcome == JobOutcome::Failed) {
        ShowJobFailureUnlessExiting(job);
        return;
    }
    switch (job.Result()) {
    case ArchiveFetchJob::Verdict::Unpacked:
        // Only the view moves to the unpacked folder; the user still has to choose the INI file
        // there.
        m_files->setDirectory(QString::fromStdString(job.UnpackedFolder()));
        break;
    case ArchiveFetchJob::Verdict::UnpackFailed:
        ShowError("Unable to unzip the downloaded firmware file");
        break;
    // An aborted fetch shows no message and keeps the list, so the same name can be tried again.
    case ArchiveFetchJob::Verdict::Aborted:
        break;
    case ArchiveFetchJob::Verdict::DownloadFailed:
    case ArchiveFetchJob::Verdict::WrongFamily:
        // Takes back the enabling above: without a list there is nothing to download, and Check
        // Server has to be used again.
        m_list->clear();
        m_download->setEnabled(false);
        ShowError(UiText(TextId::CannotConnectToServer));
        return;
    }
}

void MyFileDialog::ShowError(const QString& text) {
    Prompts().ShowMessage(text.toStdString(), LanguageText(TextId::Error), BoxKind::Error,
                          BoxButtons::Ok);
}

// A running job is stopped first; the dialog ends when it has reported.
void MyFileDialog::done(int result) {
    // Accepting, rejecting and closing a QDialog all come through done, so this one test covers
    // every way out.
    if (!IsBusy()) {
        QDialog::done(result);
        return;
    }
    // Kept for the callback to finish with. Accepting a file during a download stores 1
    // (QDialog::Accepted); OnFetched then calls done(1), which finds no job running and closes.
    m_closingWith = result;
    // Disabled while waiting, so the user cannot press anything that would replace the stored
    // result.
    setEnabled(false);
    m_listJob.RequestStop();
    m_fetchJob.RequestStop();
}
