// The plan page's file commands: Load one Plan, the plans received from the instrument, Save one
// Plan, and plan sets loaded and saved. The files are read and written by jobs while the page is
// greyed; what a job did is listed and reported once it has reported.
#include "ui/advanced/ChannelPlanEditorPage.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "plans/ChannelPlanEditor.h"
#include "plans/PlanFileJobs.h"
#include "plans/PlanRows.h"
#include "plans/PlanStore.h"
#include "ui/advanced/ChannelList.h"
#include "ui/advanced/UtilityWindow.h"
#include "ui/widgets/JobFailureBox.h"
#include "ui/widgets/UiText.h"

#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>

namespace {

// A turn of the event loop lists this many plans of a plan set.
constexpr size_t kPlansListedPerTurn = 16;

} // namespace

// The page is greyed, and its window kept from closing or switching tabs, until the job reports
// and what it did is listed and reported; `always` runs however it ended.
template <class JobType>
void ChannelPlanEditorPage::StartFileJob(std::unique_ptr<JobType> job,
                                         std::type_identity_t<std::function<void(JobType&)>> onDone,
                                         std::function<void()> always) {
    const auto finish = [this, onDone = std::move(onDone), always](JobType& finished,
                                                                   JobOutcome outcome) {
        if (outcome == JobOutcome::Failed) {
            ShowJobFailureUnlessExiting(finished);
        } else if (outcome == JobOutcome::Completed) {
            // The lines of many plans go into the window in one step.
            m_heldMessages.emplace();
            onDone(finished);
            AppendMessage(*std::exchange(m_heldMessages, std::nullopt));
        }
        if (always)
            always();
        // A listing that goes on ends the work itself.
        if (!m_listing)
            EndFileJob();
    };
    g_bPlanTransferBusy = true;
    DisableEditor();
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    if (!m_fileJob.Start(std::move(job), finish, [this](const JobProgress& progress) {
            m_progress->setRange(0, std::max(1, progress.total));
            m_progress->setValue(progress.done);
        })) {
        EndFileJob();
        if (always)
            always();
    }
}

void ChannelPlanEditorPage::EndFileJob() {
    g_bPlanTransferBusy = false;
    EnableEditor();
    ShowProgressIdle();
}

std::string ChannelPlanEditorPage::AddPlanToList(int row, const std::string& path) {
    const std::string label = ListPlanRow(row, path);
    if (!label.empty())
        ShowListedPlan(row);
    return label;
}

std::string ChannelPlanEditorPage::ListPlanRow(int row, const std::string& path) {
    const std::string band = m_store->Record(row).m_strBand;
    if (band != "TER" && band != "SAT")
        return {};
    const ListedPlanName listed = PlanNameFromFile(path);
    if (!listed.protection.empty())
        m_store->SetProtection(row, listed.protection);
    const std::string label = PlanRowLabel(band, listed.name);
    m_planList->insertItem(row, QString::fromStdString(label));
    return label;
}

// Its band, name, protection, spacing controls, settings and channels.
void ChannelPlanEditorPage::ShowListedPlan(int row) {
    SelectPlanRow(row);
    ShowPlan();
    m_planList->setFocus();
}

void ChannelPlanEditorPage::OnBnClickedLoadOnePlan() {
    IUtilityWindow& window = UtilityWindowOf(*this);
    window.DisableMenuBar();
    const std::vector<std::string> paths = Prompts().ChooseOpenFiles(
        {LanguageText(TextId::LoadOnePlan), g_strUserFolder, "Channel Plan (*.CAN *.can)", {}});
    if (paths.empty()) {
        window.EnableMenuBar();
        AppendMessage(UiText(TextId::LoadingStoppedByUser) + "\n");
        WriteLog("User aborts load file ");
        return;
    }
    ForgetEditedRows();
    StartFileJob(std::make_unique<PlanReadJob>(paths, kMaxPlans - m_store->PlanCount()),
                 [this](PlanReadJob& job) {
                     ListReadPlans(job, [this](const std::string& path) {
                         AppendMessage(UiText(TextId::LoadingFile) + QString::fromStdString(path) +
                                       "\n");
                         WriteLog("Loading file:" + path);
                     });
                 });
}

// Each file read is listed in its order, and the last plan listed is shown; a file the store had
// no room for is refused once.
void ChannelPlanEditorPage::ListReadPlans(PlanReadJob& job,
                                          const std::function<void(const std::string&)>& before) {
    int listed = -1;
    const PlanStore::OnListed list = [this, &listed](int row, const std::string& path) {
        std::string label = ListPlanRow(row, path);
        listed = label.empty() ? listed : row;
        return label;
    };
    const std::vector<std::string>& paths = job.Paths();
    for (size_t i = 0; i < paths.size(); ++i) {
        before(paths[i]);
        SetSaveButtonsEnabled(true);
        if (i >= job.Reads().size()) {
            PlanStore::RefuseNewPlan();
            break;
        }
        if (m_store->ListReadPlan(std::move(job.Reads()[i]), list) ==
            PlanStore::LoadStep::StoreFull)
            break;
    }
    if (listed >= 0)
        ShowListedPlan(listed);
    ForgetEditedRows();
}

// Each received file is loaded, listed when it was read, and deleted whatever its load gave.
void ChannelPlanEditorPage::LoadReceivedPlans(const std::vector<std::string>& paths) {
    if (paths.empty())
        return;
    const auto removeFiles = [paths] {
        for (const std::string& path : paths) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    };
    StartFileJob(
        std::make_unique<PlanReadJob>(paths, kMaxPlans - m_store->PlanCount()),
        [this](PlanReadJob& job) { ListReadPlans(job, [](const std::string&) {}); }, removeFiles);
}

void ChannelPlanEditorPage::OnBnClickedSaveOnePlan() {
    const int plan = SelectedPlan();
    if (plan < 0 || m_channelList->count() == 0) {
        Prompts().ShowMessage(LanguageText(TextId::SelectPlanWithChannelsToSave),
                              LanguageText(TextId::Information), BoxKind::Information,
                              BoxButtons::Ok);
        return;
    }
    AppendMessage(UiText(TextId::SavingPlan) + "\n");
    const std::string path = ChannelPlanEditor::AskPlanSavePath();
    if (path.empty()) {
        AppendMessage(UiText(TextId::PlanSaveStopped) + "\n");
        WriteLog("User aborts save Plan");
        return;
    }
    const std::string label = m_planList->item(plan)->text().toStdString();
    StartFileJob(std::make_unique<PlanSaveJob>(m_store->Record(plan), path),
                 [this, plan, label](PlanSaveJob& job) {
                     if (job.Outcome() != PlanStore::WriteStep::Written)
                         return;
                     m_store->PlanSaved(plan, job.Path());
                     m_store->KeepPlan(plan, label, std::move(job.Written()));
                     m_store->RecomputeModifiedFlag();
                 });
}

void ChannelPlanEditorPage::OnBnClickedSavePlanSet() {
    const std::vector<std::string> labels = RowLabels();
    const std::optional<std::string> path = ChoosePlanSetToSave(*m_store, labels);
    if (!path)
        return;
    PlanSetLayout layout = LayOutPlanSet(*m_store, labels, *path);
    if (!MayWritePlanSet(layout))
        return;
    std::string text = PlanSetText(*m_store, labels, layout);
    std::vector<PlanSetPlanWrite> plans = PlanSetPlanWrites(*m_store, layout, *path);
    StartFileJob(
        std::make_unique<PlanSetWriteJob>(*path, std::move(text), std::move(plans),
                                          std::move(layout)),
        [this](PlanSetWriteJob& job) { ReportPlanSetWrite(*m_store, job.Path(), job.Write()); });
}

PlanSetPage ChannelPlanEditorPage::PlanSetControls(int* listed) {
    PlanSetPage page;
    page.enableMenuBar = [this] { UtilityWindowOf(*this).EnableMenuBar(); };
    page.checkModifiable = [this] { m_modifiable->setChecked(true); };
    page.clearPage = [this] { ClearPage(); };
    page.enableSaves = [this](bool enable) { SetSaveButtonsEnabled(enable); };
    page.uncheckPlanRadios = [this] { UncheckPlanRadios(); };
    page.addPlanToList = [this, listed](int row, const std::string& path) {
        std::string label = ListPlanRow(row, path);
        if (!label.empty() && listed)
            *listed = row;
        return label;
    };
    return page;
}

void ChannelPlanEditorPage::OnBnClickedLoadPlanSet() {
    const std::optional<std::string> path = ChoosePlanSetToLoad(PlanSetControls());
    if (!path)
        return;
    StartFileJob(std::make_unique<PlanSetReadJob>(*path), [this](PlanSetReadJob& job) {
        m_listedRow = -1;
        auto listing = std::make_unique<PlanSetListing>(*m_store, job.Path(), std::move(job.Read()),
                                                        PlanSetControls(&m_listedRow));
        if (!listing->Begin())
            return;
        m_listing = std::move(listing);
        QTimer::singleShot(0, this, &ChannelPlanEditorPage::ListPlanSetPart);
    });
}

// A few plans per turn of the event loop; the page stays greyed until the last is listed, and
// then shows it.
void ChannelPlanEditorPage::ListPlanSetPart() {
    m_heldMessages.emplace();
    const bool done = m_listing->ListNext(kPlansListedPerTurn);
    AppendMessage(*std::exchange(m_heldMessages, std::nullopt));
    if (!done) {
        QTimer::singleShot(0, this, &ChannelPlanEditorPage::ListPlanSetPart);
        return;
    }
    m_listing.reset();
    if (m_listedRow >= 0)
        ShowListedPlan(m_listedRow);
    ForgetEditedRows();
    EndFileJob();
}
