#include "ui/advanced/ReceivePlans.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Job.h"
#include "core/JobFailure.h"
#include "plans/PlanMessages.h"
#include "plans/PlanReceive.h"
#include "ui/widgets/UiText.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

class PlanListingJob : public Job {
public:
    std::string Description() const override { return "Plan listing"; }
    LinkUse UsesLink() const override { return LinkUse::WaitForLink; }
    void Run(JobContext&) override { listed = listing.ListAll(); }

    PlanFolderListing listing;
    bool listed = false;
};

class PlanReceiveJob : public Job {
public:
    explicit PlanReceiveJob(std::vector<std::string> chosen) : rows(std::move(chosen)) {}
    std::string Description() const override { return "Plan receive"; }
    LinkUse UsesLink() const override { return LinkUse::WaitForLink; }
    void Run(JobContext&) override { ReceivePlanRows(rows, received); }

    std::vector<std::string> rows;
    std::vector<std::string> received;
};

class PlanDeleteJob : public Job {
public:
    explicit PlanDeleteJob(std::vector<std::string> chosen) : rows(std::move(chosen)) {}
    std::string Description() const override { return "Plan delete"; }
    LinkUse UsesLink() const override { return LinkUse::WaitForLink; }
    void Run(JobContext&) override { deleted = DeletePlanRows(rows); }

    std::vector<std::string> rows;
    int deleted = 0;
};

void ShowInformation(TextId text) {
    Prompts().ShowMessage(LanguageText(text), LanguageText(TextId::Information),
                          BoxKind::Information, BoxButtons::Ok);
}

void ShowError(TextId text) {
    Prompts().ShowMessage(LanguageText(text), LanguageText(TextId::Error), BoxKind::Error,
                          BoxButtons::Ok);
}

} // namespace

ReceivePlans::ReceivePlans(QWidget* parent) : QDialog(parent) {
    setObjectName("ReceivePlans");
    setWindowTitle(UiText(TextId::Receiving));
    setFixedSize(330, 300);
    m_list = new QListWidget(this);
    m_list->setObjectName("InstrumentPlans");
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setGeometry(10, 10, 310, 200);
    m_status = new QLabel(this);
    m_status->setObjectName("Status");
    m_status->setTextFormat(Qt::PlainText);
    m_status->setStyleSheet("font: bold 14pt \"Arial\"; color: rgb(0,0,255); "
                            "background: rgb(204,204,204);");
    m_status->setGeometry(10, 216, 310, 28);
    m_receive = new QPushButton(UiText(TextId::ReceiveButton), this);
    m_receive->setObjectName("Receive");
    m_receive->setGeometry(10, 256, 150, 30);
    m_deleteSelected = new QPushButton(UiText(TextId::DeleteSelectedButton), this);
    m_deleteSelected->setObjectName("DeleteSelected");
    m_deleteSelected->setGeometry(170, 256, 150, 30);
    connect(m_receive, &QPushButton::clicked, this, &ReceivePlans::OnBnClickedReceive);
    connect(m_deleteSelected, &QPushButton::clicked, this,
            &ReceivePlans::OnBnClickedDeleteSelected);
    SetButtonsEnabled(false);
    StartListing();
}

void ReceivePlans::StartListing() {
    m_status->setText(UiText(TextId::PleaseWait));
    m_listThread.Start(
        std::make_unique<PlanListingJob>(), [this](PlanListingJob& job, JobOutcome outcome) {
            // A listing that ended with an error ends as a failed listing does.
            if (outcome == JobOutcome::Failed)
                ShowError(TextId::PlansNotListed);
            OnListed(outcome == JobOutcome::Completed && job.listed, job.listing.Rows());
        });
}

// The rows as far as they were listed; a failed listing (already shown) closes the dialog.
void ReceivePlans::OnListed(bool listed, const std::vector<std::string>& rows) {
    for (const std::string& row : rows)
        m_list->addItem(QString::fromStdString(row));
    if (!listed || m_closeWhenIdle) {
        EndWhenIdle();
        return;
    }
    m_status->clear();
    SetButtonsEnabled(true);
}

std::vector<std::string> ReceivePlans::SelectedRows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected())
            rows.push_back(m_list->item(i)->text().toStdString());
    return rows;
}

void ReceivePlans::SetButtonsEnabled(bool enable) {
    m_receive->setEnabled(enable);
    m_deleteSelected->setEnabled(enable);
}

void ReceivePlans::OnBnClickedReceive() {
    if (JobRunning())
        return;
    if (m_list->selectedItems().isEmpty()) {
        ShowInformation(TextId::SelectPlanToReceive);
        return;
    }
    WriteLog("Worker thread created to list the Channel Plans in the connected equipment");
    AppendPlanEditorMessage(LanguageText(TextId::ReceivingPlansStarted) + "\n");
    SetButtonsEnabled(false);
    m_arrSelectedRows = SelectedRows();
    m_status->setText(UiText(TextId::ReceivingNow));
    m_receiveThread.Start(std::make_unique<PlanReceiveJob>(m_arrSelectedRows),
                          [this](PlanReceiveJob& job, JobOutcome outcome) {
                              if (outcome == JobOutcome::Failed)
                                  ShowError(TextId::ReceivingFilesFailed);
                              m_strReceivedPaths = job.received;
                              PlanProgressPosition(0);
                              m_status->clear();
                              SetButtonsEnabled(true);
                              EndWhenIdle();
                          });
}

void ReceivePlans::OnBnClickedDeleteSelected() {
    if (JobRunning())
        return;
    if (m_list->selectedItems().isEmpty()) {
        ShowInformation(TextId::SelectFilesFirst);
        return;
    }
    AppendPlanEditorMessage(LanguageText(TextId::DeleteFromEquipment) + "\n");
    SetButtonsEnabled(false);
    m_status->setText(UiText(TextId::PleaseWait));
    m_deleteThread.Start(std::make_unique<PlanDeleteJob>(SelectedRows()),
                         [this](PlanDeleteJob& job, JobOutcome outcome) {
                             if (outcome == JobOutcome::Failed)
                                 ShowJobFailure(job);
                             // The deleted rows are the first selected ones.
                             for (int done = 0; done < job.deleted; ++done) {
                                 const QList<QListWidgetItem*> selected = m_list->selectedItems();
                                 if (selected.isEmpty())
                                     break;
                                 int first = m_list->count();
                                 for (QListWidgetItem* item : selected)
                                     first = std::min(first, m_list->row(item));
                                 delete m_list->takeItem(first);
                             }
                             m_status->clear();
                             PlanProgressPosition(0);
                             SetButtonsEnabled(true);
                             if (m_closeWhenIdle)
                                 EndWhenIdle();
                         });
}

bool ReceivePlans::JobRunning() const {
    return m_listThread.IsRunning() || m_receiveThread.IsRunning() || m_deleteThread.IsRunning();
}

// Ends the dialog once no job runs; a running one is asked to stop and ends it when it reports.
void ReceivePlans::EndWhenIdle() {
    if (!JobRunning()) {
        PlanProgressPosition(0);
        done(QDialog::Rejected);
        return;
    }
    m_closeWhenIdle = true;
    for (const JobSlot* slot : {&m_listThread, &m_receiveThread, &m_deleteThread})
        slot->RequestStop();
}

// Neither Enter nor Escape closes the dialog.
void ReceivePlans::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ReceivePlans::closeEvent(QCloseEvent* event) {
    if (JobRunning()) {
        event->ignore();
        EndWhenIdle();
        return;
    }
    PlanProgressPosition(0);
    QDialog::closeEvent(event);
}
